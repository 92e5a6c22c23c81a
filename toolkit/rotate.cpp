// Quarter and half turns.
#include <cstring>

#include "core/parallel.h"
#include "toolkit/geometry.h"

namespace cvl::tk {

namespace {

// dst(x', y') = src(sx, sy) with the source position stepping by fixed
// increments; tiles keep both images in cache.
template <int C>
void turn(const uint8_t* src, int32_t w, int32_t h, int64_t srcStride, uint8_t* dst, int64_t dstStride,
          int32_t kind, int32_t bpp) {
    // Quarter turns swap the sides, so a 3 x 2 source fills a 2 x 3 destination; only the half
    // turn (kind 1) keeps them.
    const int32_t dw = kind == 1 ? w : h, dh = kind == 1 ? h : w;
    // A non-zero C makes the size of each memcpy a compile-time constant; C = 0 takes it from bpp.
    const int32_t bytes = C ? C : bpp;
    constexpr int32_t kTile = 64;
    const int32_t tileRows = (dh + kTile - 1) / kTile;
    // Work is split by whole rows of tiles, so no two bands write the same destination row. 130
    // rows make 3 tile rows, the last cut short by the dh tests.
    parallel_rows(tileRows, parallel_grain(int64_t{kTile} * dw * bytes), [&](int t0, int t1) {
        for (int32_t ty = t0 * kTile; ty < t1 * kTile && ty < dh; ty += kTile)
            for (int32_t tx = 0; tx < dw; tx += kTile)
                for (int32_t y = ty; y < ty + kTile && y < dh; ++y) {
                    uint8_t* d = dst + y * dstStride;
                    for (int32_t x = tx; x < tx + kTile && x < dw; ++x) {
                        int32_t sx, sy;
                        // With w = 3 and h = 2, destination (0, 0) reads source (0, 1), the bottom
                        // left, when clockwise and (2, 0), the top right, when counter-clockwise.
                        if (kind == 0) { sx = y; sy = h - 1 - x; }          // clockwise
                        else if (kind == 2) { sx = w - 1 - y; sy = x; }     // counter-clockwise
                        else { sx = w - 1 - x; sy = h - 1 - y; }            // half turn
                        std::memcpy(d + static_cast<int64_t>(x) * bytes,
                                    src + sy * srcStride + static_cast<int64_t>(sx) * bytes, bytes);
                    }
                }
    });
}

}  // namespace

int32_t quickRotateImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                         int32_t dstStride, int32_t kind, int32_t bpp) {
    // src and dst must not overlap, because source pixels are still read after destination pixels
    // have been written.
    if (!src || !dst || width <= 0 || height <= 0 || bpp <= 0 || kind < 0 || kind > 2 ||
        srcStride < static_cast<int64_t>(width) * bpp)
        return 0;
    const int32_t dw = kind == 1 ? width : height;
    if (dstStride < static_cast<int64_t>(dw) * bpp) return 0;
    if (bpp == 4)
        turn<4>(src, width, height, srcStride, dst, dstStride, kind, bpp);
    else
        turn<0>(src, width, height, srcStride, dst, dstStride, kind, bpp);
    return 1;
}

}  // namespace cvl::tk
