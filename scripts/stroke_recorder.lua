-- Stroke recorder: traces the darkest pixel of every column as one brush
-- stroke and records it, with the brush colour and a size from sliderVal1
-- (2 .. 42 pixels), as a paint script for the host to replay. The picture is
-- left as it is. Columns without anything darker than mid grey end the
-- stroke; the next dark column starts a new one.
local size = 2 + math.floor(sliderVal1 * 40)
paint_open(variantVal)
paint_brush_size(size)
paint_brush_opacity(100)
paint_brush_color(get_color())
local drawing = false
for x = 0, width - 1 do
    local best, by = 2, -1
    for y = 0, height - 1 do
        local v = get_value(x, y)
        if v < best then best, by = v, y end
    end
    if best < 0.5 then
        if not drawing then
            paint_stroke_start(x, by)
            drawing = true
        end
        paint_stroke_pos(x, by, 1)
    elseif drawing then
        paint_stroke_stop()
        drawing = false
    end
end
if drawing then paint_stroke_stop() end
paint_close()
