-- Sepia: a warm brown monochrome, mixed with the original by sliderVal1
-- (0 full sepia .. 1 the original).
local keep = sliderVal1
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local r, g, b = get_rgb(x, y)
        local sr = r * 0.393 + g * 0.769 + b * 0.189
        local sg = r * 0.349 + g * 0.686 + b * 0.168
        local sb = r * 0.272 + g * 0.534 + b * 0.131
        set_rgb(x, y, sr + (r - sr) * keep, sg + (g - sg) * keep, sb + (b - sb) * keep)
    end
end
