-- Vignette: darkens the picture toward its corners.
-- sliderVal1: strength (0 none .. 1 black corners); sliderVal2: radius where
-- the darkening starts (0 the centre .. 1 the corners). flagVal1: lighten to
-- white instead of darkening.
local strength = sliderVal1 > 0 and sliderVal1 or 0.8
local start = sliderVal2
local cx, cy = (width - 1) / 2, (height - 1) / 2
local far = math.sqrt(cx * cx + cy * cy)
if far == 0 then far = 1 end
for y = 0, height - 1 do
    if is_escape() == 1 then error("stopped") end
    for x = 0, width - 1 do
        local d = math.sqrt((x - cx) ^ 2 + (y - cy) ^ 2) / far
        local k = 0
        if d > start then k = strength * ((d - start) / (1 - start + 1e-9)) ^ 2 end
        if k > 1 then k = 1 end
        local r, g, b = get_rgb(x, y)
        if flagVal1 then
            set_rgb(x, y, r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k)
        else
            set_rgb(x, y, r * (1 - k), g * (1 - k), b * (1 - k))
        end
    end
end
