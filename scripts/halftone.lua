-- Halftone: the picture as black dots on white, one dot per cell whose area
-- follows the cell's darkness. sliderVal1: cell size from 4 (0) to 20 (1)
-- pixels.
local cell = 4 + math.floor(sliderVal1 * 16)
for cy = 0, height - 1, cell do
    for cx = 0, width - 1, cell do
        -- the cell's mean darkness
        local sum, n = 0, 0
        for y = cy, math.min(cy + cell, height) - 1 do
            for x = cx, math.min(cx + cell, width) - 1 do
                sum = sum + get_value(x, y)
                n = n + 1
            end
        end
        local dark = 1 - sum / n
        local radius = math.sqrt(dark * cell * cell / math.pi)
        local mx, my = cx + (cell - 1) / 2, cy + (cell - 1) / 2
        for y = cy, math.min(cy + cell, height) - 1 do
            for x = cx, math.min(cx + cell, width) - 1 do
                local inside = (x - mx) ^ 2 + (y - my) ^ 2 <= radius * radius
                set_value(x, y, inside and 0 or 1)
            end
        end
    end
end
