// Smoothing blur on 8-bit images.
#include <cstring>
#include <vector>

#include "toolkit/toolkit.h"

namespace cvl::tk {

namespace {

// The row size is worked out in 64 bits, so a large width cannot overflow and pass. A negative
// stride is refused too, as w * bpp is positive.
bool usable(const uint8_t* p, int32_t w, int32_t h, int32_t bpp, int32_t stride) {
    return p && w > 0 && h > 0 && bpp > 0 && stride >= static_cast<int64_t>(w) * bpp;
}

// One 3 x 3 pass (weights 1 2 1 / 2 4 2 / 1 2 1, edges clamped) from `in` to `out`,
// both packed at width x bpp bytes per row, mixed with the input by amount/100.
void blurPass(const uint8_t* in, uint8_t* out, int32_t w, int32_t h, int32_t bpp, int32_t amount) {
    const int64_t row = static_cast<int64_t>(w) * bpp;
    // Holds the unscaled horizontal sums, at most 4 * 255 = 1020, so rounding happens once, after
    // the vertical step.
    std::vector<uint16_t> horiz(static_cast<size_t>(row) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* r = in + y * row;
        uint16_t* o = horiz.data() + y * row;
        for (int32_t x = 0; x < w; ++x) {
            // At an edge the pixel stands in for its missing neighbour; with a width of 1 it is
            // both neighbours.
            const int32_t xl = x > 0 ? x - 1 : 0, xr = x < w - 1 ? x + 1 : w - 1;
            for (int32_t c = 0; c < bpp; ++c)
                o[x * bpp + c] = static_cast<uint16_t>(r[xl * bpp + c] + 2 * r[x * bpp + c] + r[xr * bpp + c]);
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* up = horiz.data() + (y > 0 ? y - 1 : 0) * row;
        const uint16_t* mid = horiz.data() + y * row;
        const uint16_t* dn = horiz.data() + (y < h - 1 ? y + 1 : h - 1) * row;
        const uint8_t* orig = in + y * row;
        uint8_t* o = out + y * row;
        for (int64_t i = 0; i < row; ++i) {
            // The weights add up to 16 and the 8 rounds to nearest: a flat area of 100 gives (1600
            // + 8) >> 4 = 100.
            const int32_t blurred = (up[i] + 2 * mid[i] + dn[i] + 8) >> 4;
            // The result lies between the two values, so it fits a byte: 100 blurred to 60 at
            // amount 50 gives 100 - 20 = 80.
            o[i] = static_cast<uint8_t>(orig[i] + ((blurred - orig[i]) * amount) / 100);
        }
    }
}

}  // namespace

int32_t blurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t amount, int32_t passes) {
    if (!usable(src, width, height, bytesPerPixel, srcStride) ||
        !usable(dst, width, height, bytesPerPixel, dstStride))
        return 0;
    if (amount < 0) amount = 0;
    if (amount > 100) amount = 100;
    if (passes < 1) passes = 1;
    const int64_t row = static_cast<int64_t>(width) * bytesPerPixel;
    std::vector<uint8_t> a(static_cast<size_t>(row) * height), b(a.size());
    // Work goes on in packed copies and dst is written only at the end, so src and dst may be the
    // same image.
    for (int32_t y = 0; y < height; ++y) std::memcpy(a.data() + y * row, src + static_cast<int64_t>(y) * srcStride, row);
    for (int32_t p = 0; p < passes; ++p) {
        blurPass(a.data(), b.data(), width, height, bytesPerPixel, amount);
        // After the swap the newest result is in a, whatever the number of passes.
        a.swap(b);
    }
    for (int32_t y = 0; y < height; ++y) std::memcpy(dst + static_cast<int64_t>(y) * dstStride, a.data() + y * row, row);
    return 1;
}

}  // namespace cvl::tk
