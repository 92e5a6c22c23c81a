// Applying the mask (and the paper texture) to the alpha of host images, and
// two small pixel writers on host images.
#include <algorithm>
#include <cstdlib>

#include "core/engine.h"

using namespace cvl;

namespace {

// Alpha scaled by the mask's high byte h: 0 clears, 255 keeps.
inline uint8_t maskedAlpha(uint32_t alpha, uint16_t m) {
    // Only the high byte counts, so 0xFF00 already keeps alpha whole. In between, h + 1 allows a
    // shift instead of a division: alpha 200 with h = 127 gives 200 * 128 >> 8 = 100.
    const uint32_t h = m >> 8;
    if (h == 0) return 0;
    if (h == 255) return static_cast<uint8_t>(alpha);
    return static_cast<uint8_t>((alpha * (h + 1)) >> 8);
}

// Scales the alpha of a width x height RGBA32 buffer (rows of stride bytes)
// placed at canvas (x, y) by the texture and the enabled mask.
void adjustByMaskAndTexture(uint8_t* buffer, int64_t stride, int32_t x, int32_t y, int32_t width, int32_t height) {
    const EngineState& e = engine();
    const uint8_t* tex = e.brush.textureMap;
    // The mask takes part only while enabled, whereas the texture applies whenever its map exists.
    // With neither, the buffer is left as it is.
    const uint16_t* mask = e.mask.maskEnabled ? e.mask.maskPlane : nullptr;
    if (!buffer || (!mask && !tex)) return;
    const int64_t cw = e.core.canvasWidth, ch = e.core.canvasHeight;
    // Clips the image to the canvas, since the mask and texture have no values beyond it. The sums
    // are 64-bit so that x + width cannot overflow.
    const int64_t x0 = std::max(0, x), y0 = std::max(0, y);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, cw), y1 = std::min<int64_t>(int64_t{y} + height, ch);
    for (int64_t cy = y0; cy < y1; ++cy) {
        uint8_t* row = buffer + (cy - y) * stride;
        for (int64_t cx = x0; cx < x1; ++cx) {
            const int64_t i = cy * cw + cx;
            uint32_t k = 0xFFFF;
            if (tex) {
                // The texture value is doubled, so 128 and above keep alpha whole, while 64 gives
                // 128 * 0xFFFF >> 8 = 32767, about half.
                const uint32_t t2 = 2u * tex[i];
                k = t2 >= 255 ? 0xFFFF : (t2 * 0xFFFF) >> 8;
            }
            // A full mask value must be skipped: multiplying by 0xFFFF and shifting by 16 would
            // lower k to 65534, and alpha 255 would then fall to 254.
            if (mask && mask[i] < 0xFFFF) k = (uint32_t{mask[i]} * k) >> 16;
            // Canvas coordinates are turned back into image coordinates; the + 3 picks the alpha
            // byte.
            uint8_t* a = row + (cx - x) * 4 + 3;
            *a = static_cast<uint8_t>((uint32_t{*a} * k) / 65535);
        }
    }
}

}  // namespace

CVL_EXPORT int32_t CVL_ApplyMaskToAlphaRect_RGBA32(uint8_t* buffer, int32_t stride, int32_t x0, int32_t y0,
                                                   int32_t x1, int32_t y1) {
    const EngineState& e = engine();
    // Reads the plane whether or not maskEnabled is set, unlike adjustByMaskAndTexture.
    const uint16_t* mask = e.mask.maskPlane;
    if (!buffer || !mask) return 0;
    // Positions off the canvas have no mask value and are left alone.
    const int64_t cw = e.core.canvasWidth;
    // The rectangle includes x1 and y1, so the limits stop at the last canvas row and column and
    // the loops use <=.
    const int64_t yStart = std::max(0, y0), yEnd = std::min<int64_t>(y1, e.core.canvasHeight - 1);
    const int64_t xStart = std::max(0, x0), xEnd = std::min<int64_t>(x1, cw - 1);
    for (int64_t y = yStart; y <= yEnd; ++y) {
        // The buffer starts at (x0, y0), not at the clipped start: with y0 = -2, canvas row 0 is
        // buffer row 2.
        uint8_t* row = buffer + (y - y0) * int64_t{stride};
        const uint16_t* m = mask + y * cw;
        for (int64_t x = xStart; x <= xEnd; ++x) {
            uint8_t* a = row + 4 * (x - x0) + 3;
            *a = maskedAlpha(*a, m[x]);
        }
    }
    return 1;
}

CVL_EXPORT int32_t CVL_ApplyMaskToAlpha_RGBA32(uint8_t* buffer) {
    const CoreState& c = engine().core;
    // The corners are inclusive, hence the - 1; the buffer must be canvas-sized with packed rows.
    return CVL_ApplyMaskToAlphaRect_RGBA32(buffer, c.canvasWidth * 4, 0, 0, c.canvasWidth - 1, c.canvasHeight - 1);
}

CVL_EXPORT int32_t CVL_AdjustRGBA32RectByMaskAndTexture(uint8_t* buffer, int32_t x, int32_t y, int32_t width,
                                                        int32_t height) {
    // Rows are taken as packed, width * 4 bytes each. The result is 1 even when nothing was
    // applied.
    adjustByMaskAndTexture(buffer, int64_t{width} * 4, x, y, width, height);
    return 1;
}

CVL_EXPORT int32_t CVL_AdjustRGBA32ByMaskAndTexture(uint8_t* buffer, int32_t width, int32_t height) {
    adjustByMaskAndTexture(buffer, int64_t{width} * 4, 0, 0, width, height);
    return 1;
}

CVL_EXPORT int32_t CVL_ReplaceFromRGBAImageAlphaRange(uint8_t* image, int32_t alpha, int32_t tolerance, int32_t r,
                                                      int32_t g, int32_t b, int32_t a) {
    if (!image) return 0;
    const CoreState& c = engine().core;
    // Scales the tolerance to byte steps and truncates: 10 becomes 25, so alpha 128 matches 103 to
    // 153. Zero needs an exact match, and 100 gives 256, which covers every byte distance.
    const int64_t t = static_cast<int64_t>(tolerance * 2.56);
    const int64_t n = int64_t{c.canvasWidth} * c.canvasHeight;
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* p = image + 4 * i;
        // The difference is 64-bit because alpha may be any int32_t value. A match replaces all
        // four channels with the low bytes of the arguments.
        if (std::llabs(p[3] - int64_t{alpha}) <= t) {
            p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
        }
    }
    return 1;
}

CVL_EXPORT int32_t CVL_SetPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t c0, int32_t c1,
                                     int32_t c2) {
    const CoreState& c = engine().core;
    // Bounds are those of the canvas, so the buffer must cover it at 3 bytes per pixel.
    if (!buffer || x < 0 || y < 0 || x >= c.canvasWidth || y >= c.canvasHeight) return 0;
    uint8_t* p = buffer + int64_t{y} * stride + int64_t{x} * 3;
    // Colours arrive as 16-bit levels and keep their high byte, so 0xABCD is stored as 0xAB, in
    // the order given.
    p[0] = uint8_t(c0 >> 8), p[1] = uint8_t(c1 >> 8), p[2] = uint8_t(c2 >> 8);
    return 1;
}
