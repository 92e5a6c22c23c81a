-- Invert: every pixel's red, green and blue become their complement.
-- Written values are truncated (int(v x 255)), and 1 - c/255 is not always
-- exact in floating point, so half a step is added to land on 255 - c.
local half = 0.5 / 255
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local r, g, b = get_rgb(x, y)
        set_rgb(x, y, 1 - r + half, 1 - g + half, 1 - b + half)
    end
end
