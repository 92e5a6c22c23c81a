// The offset transform: an image shifted by whole pixels, wrapped around its
// edges or with a background colour where nothing lands.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parallel.h"
#include "toolkit/drawing.h"

namespace cvl::tk {

namespace {

// The shift in whole pixels, held to +-2^30 so that no sum overflows.
int64_t wholeShift(double d) {
    if (std::isnan(d)) return 0;
    return static_cast<int64_t>(std::llround(std::clamp(d, -1073741824.0, 1073741824.0)));
}

}  // namespace

int32_t offsetTransform(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, int32_t srcStride, uint8_t* dst,
                        int32_t dstStride, double dx, double dy, int32_t mode, int32_t /*sampling*/,
                        uint32_t background, int32_t /*flags*/) {
    const int64_t rowBytes = int64_t{w} * bpp;
    if (!src || !dst || w <= 0 || h <= 0 || bpp <= 0 || srcStride < rowBytes || dstStride < rowBytes) return 0;
    if (src == dst) return 0;
    const int64_t sx = wholeShift(dx), sy = wholeShift(dy);
    const bool wrap = mode == 2;
    uint8_t bg[4];
    for (int c = 0; c < 4; ++c) bg[c] = static_cast<uint8_t>(background >> (8 * c));
    auto fillBackground = [&](uint8_t* p, int64_t count) {
        for (int64_t i = 0; i < count; ++i, p += bpp)
            for (int32_t c = 0; c < bpp; ++c) p[c] = c < 4 ? bg[c] : 0;
    };
    parallel_rows(h, parallel_grain(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* d = dst + int64_t{y} * dstStride;
            int64_t from = y - sy;
            if (wrap) from = ((from % h) + h) % h;
            if (from < 0 || from >= h) {
                fillBackground(d, w);
                continue;
            }
            const uint8_t* s = src + from * srcStride;
            if (wrap) {
                const int64_t k = ((sx % w) + w) % w;  // dst x = src x + k (mod w)
                std::memcpy(d + k * bpp, s, static_cast<size_t>((w - k) * bpp));
                std::memcpy(d, s + (w - k) * bpp, static_cast<size_t>(k * bpp));
                continue;
            }
            // dst x takes src x - sx where that lies in the row.
            const int64_t lo = std::clamp<int64_t>(sx, 0, w), hi = std::clamp<int64_t>(w + sx, 0, w);
            fillBackground(d, lo);
            if (hi > lo) std::memcpy(d + lo * bpp, s + (lo - sx) * bpp, static_cast<size_t>((hi - lo) * bpp));
            fillBackground(d + std::max(hi, lo) * bpp, w - std::max(hi, lo));
        }
    });
    return 1;
}

}  // namespace cvl::tk
