-- Edges: the brightness gradient of each pixel (a Sobel operator), light
-- edges on black; flagVal1 gives dark edges on white. Neighbours outside the
-- picture read as black, so the border counts as an edge.
local function v(x, y) return get_value(x, y) end
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local gx = v(x + 1, y - 1) + 2 * v(x + 1, y) + v(x + 1, y + 1) - v(x - 1, y - 1) - 2 * v(x - 1, y) - v(x - 1, y + 1)
        local gy = v(x - 1, y + 1) + 2 * v(x, y + 1) + v(x + 1, y + 1) - v(x - 1, y - 1) - 2 * v(x, y - 1) - v(x + 1, y - 1)
        local e = math.sqrt(gx * gx + gy * gy) / 4
        if flagVal1 then e = 1 - e end
        set_value(x, y, e)
    end
end
