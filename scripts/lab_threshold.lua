-- Lightness threshold: pixels lighter than sliderVal1 x 100 in CIE L*
-- become white, the others black; flagVal1 keeps the colour of the light
-- pixels instead of white.
local limit = (sliderVal1 > 0 and sliderVal1 or 0.5) * 100
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local L = get_lab(x, y)
        if L < limit then
            set_rgb(x, y, 0, 0, 0)
        elseif not flagVal1 then
            set_lab(x, y, 100, 0, 0)
        end
    end
end
