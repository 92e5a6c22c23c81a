-- Posterise: each channel keeps only a few levels.
-- sliderVal1: levels from 2 (0) to 16 (1).
local levels = 2 + math.floor(sliderVal1 * 14 + 0.5)
local step = levels - 1
local function quantise(v) return math.floor(v * step + 0.5) / step end
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local r, g, b = get_rgb(x, y)
        set_rgb(x, y, quantise(r), quantise(g), quantise(b))
    end
end
