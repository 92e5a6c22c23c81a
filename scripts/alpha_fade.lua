-- Alpha fade: the picture fades out toward one side. styleVal1 chooses the
-- side that becomes transparent: 1 right, 2 left, 3 bottom, 4 top.
local side = styleVal1
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local t
        if side == 2 then t = 1 - x / math.max(width - 1, 1)
        elseif side == 3 then t = y / math.max(height - 1, 1)
        elseif side == 4 then t = 1 - y / math.max(height - 1, 1)
        else t = x / math.max(width - 1, 1) end
        set_alpha(x, y, get_alpha(x, y) * (1 - t))
    end
end
