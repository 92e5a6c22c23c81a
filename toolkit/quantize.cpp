// Colour quantisation: an exact palette when the colours fit, libimagequant
// otherwise.
#include "toolkit/quantize.h"

#include <libimagequant.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cvl::tk {

namespace {

// Open-addressing table of up to `limit` distinct colours; false once more appear.
bool exactPalette(const uint8_t* rgb, int32_t w, int32_t h, int64_t stride, uint8_t* indices,
                  int64_t indexStride, int32_t limit, uint8_t* palette, int32_t* used) {
    // The caller caps limit at 256, so the table is at most a quarter full and the probe loop
    // always reaches an empty slot. Keys use 24 bits, so none can equal kEmpty.
    constexpr uint32_t kSlots = 1024, kEmpty = 0xFFFFFFFFu;
    uint32_t keys[kSlots];
    uint8_t values[kSlots];
    std::fill(keys, keys + kSlots, kEmpty);
    int32_t count = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = rgb + int64_t{y} * stride;
        uint8_t* o = indices + int64_t{y} * indexStride;
        // Runs of one colour skip the table lookup; kEmpty forces a lookup for the first pixel of
        // each row.
        uint32_t lastKey = kEmpty;
        uint8_t lastIndex = 0;
        for (int32_t x = 0; x < w; ++x, p += 3) {
            const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (key != lastKey) {
                // The top 10 bits of the 32-bit product give a slot from 0 to 1023, matching
                // kSlots.
                uint32_t slot = (key * 2654435761u) >> 22;
                while (keys[slot] != kEmpty && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == kEmpty) {
                    // Checked before the entry is added, so count stays below limit here and the
                    // index fits a byte. With a limit of 2, the third distinct colour ends the
                    // attempt.
                    if (count == limit) return false;
                    keys[slot] = key;
                    values[slot] = uint8_t(count);
                    palette[count * 4 + 0] = p[0];
                    palette[count * 4 + 1] = p[1];
                    palette[count * 4 + 2] = p[2];
                    palette[count * 4 + 3] = 0;
                    ++count;
                }
                lastKey = key;
                lastIndex = values[slot];
            }
            o[x] = lastIndex;
        }
    }
    *used = count;
    return true;
}

}  // namespace

int32_t quantizeRGBTo8Bit(const uint8_t* rgb, int32_t width, int32_t height, int64_t stride,
                          uint8_t* indices, int64_t indexStride, int32_t colors, uint8_t* palette,
                          int32_t dither) {
    if (!rgb || !indices || !palette || width < 1 || height < 1 || stride < int64_t{width} * 3 ||
        indexStride < width)
        return 0;
    // Indices are single bytes, hence the cap of 256. A request below 2 is raised, so the palette
    // needs room for at least two entries whatever was asked.
    if (colors < 2) colors = 2;
    if (colors > 256) colors = 256;
    std::memset(palette, 0, size_t(colors) * 4);
    int32_t used = 0;
    if (exactPalette(rgb, width, height, stride, indices, indexStride, colors, palette, &used))
        return used;

    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> packed;
    // A failed allocation becomes the ordinary failure result instead of an exception reaching the
    // caller.
    try {
        rgba.resize(pixels * 4);
        packed.resize(pixels);
    } catch (...) {
        return 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = rgb + int64_t{y} * stride;
        uint8_t* o = rgba.data() + size_t(y) * width * 4;
        // The library takes RGBA, so each pixel is given full alpha.
        for (int32_t x = 0; x < width; ++x, p += 3, o += 4) o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
    }
    liq_attr* attr = liq_attr_create();
    if (!attr) return 0;
    liq_set_max_colors(attr, colors);
    liq_set_speed(attr, 4);
    // The library reads rgba in place and does not copy it, so the vector has to stay alive and
    // unchanged until liq_image_destroy.
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
    liq_result* result = nullptr;
    // Stays 0 unless remapping succeeds, so a failed step falls through to the shared cleanup and
    // returns 0.
    int32_t count = 0;
    if (image && liq_image_quantize(image, attr, &result) == LIQ_OK) {
        // The level has to be set before remapping, which is where dithering is applied.
        liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
        if (liq_write_remapped_image(result, image, packed.data(), packed.size()) == LIQ_OK) {
            // Read after remapping, because remapping can still refine the palette. The result
            // owns it, so the entries are copied out before liq_result_destroy.
            const liq_palette* pal = liq_get_palette(result);
            count = int32_t(pal->count);
            for (int32_t i = 0; i < count; ++i) {
                palette[i * 4 + 0] = pal->entries[i].r;
                palette[i * 4 + 1] = pal->entries[i].g;
                palette[i * 4 + 2] = pal->entries[i].b;
                palette[i * 4 + 3] = 0;
            }
            // packed has no row padding while indices may have some; bytes beyond width in each
            // output row are left alone.
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(indices + int64_t{y} * indexStride, packed.data() + size_t(y) * width,
                            size_t(width));
        }
        liq_result_destroy(result);
    }
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return count;
}

}  // namespace cvl::tk
