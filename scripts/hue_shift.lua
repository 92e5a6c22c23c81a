-- Hue shift: turns every colour around the colour wheel by sliderVal1 x 360
-- degrees and scales its saturation by 2 x sliderVal2 (0.5 keeps it; 0 when
-- the slider is 0 keeps it too). Greys stay grey.
local turn = sliderVal1 * 360
local sat = sliderVal2 > 0 and sliderVal2 * 2 or 1
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local h, s, v = get_hsv(x, y)
        if h >= 0 then
            set_hsv(x, y, (h + turn) % 360, s * sat, v)
        end
    end
end
