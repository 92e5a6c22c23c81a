-- Grid overlay: draws grid lines every 8 + sliderVal1 x 56 pixels in the
-- brush colour and multiplies them over the picture with merge(); the
-- picture between the lines is kept. Shows merge: the write image holds only
-- the lines (transparent elsewhere) when it is merged.
local spacing = 8 + math.floor(sliderVal1 * 56)
local r, g, b = get_color()
for y = 0, height - 1 do
    for x = 0, width - 1 do
        if x % spacing == 0 or y % spacing == 0 then
            set_rgba(x, y, r, g, b, 1)
        else
            set_rgba(x, y, 1, 1, 1, 0)
        end
    end
end
merge(MERGE_MULTIPLY, 1)
-- after merge the read image is the merged layer; hand it back unchanged
single_buffer(false)
for y = 0, height - 1 do
    for x = 0, width - 1 do
        set_rgba(x, y, get_rgba(x, y))
    end
end
