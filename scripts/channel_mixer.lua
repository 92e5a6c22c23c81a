-- Channel mixer: each output channel is a mix of the three input channels.
-- sliderVal1..3: how much red, green and blue go into the new red;
-- styleVal1 chooses which channel the mix replaces (1 red, 2 green, 3 blue);
-- the other two channels are kept.
local wr, wg, wb = sliderVal1, sliderVal2, sliderVal3
if wr + wg + wb == 0 then wr, wg, wb = 0.3, 0.59, 0.11 end
local target = styleVal1
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local r, g, b = get_rgb(x, y)
        local m = r * wr + g * wg + b * wb
        if target == 2 then g = m elseif target == 3 then b = m else r = m end
        set_rgb(x, y, r, g, b)
    end
end
