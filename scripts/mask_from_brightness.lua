-- Mask from brightness: the selection becomes the picture's lightness, so
-- bright areas are selected and dark ones protected. flagVal1 inverts it.
-- The picture itself is left as it is.
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local v = get_value(x, y)
        if flagVal1 then v = 1 - v end
        set_mask(x, y, v)
    end
end
