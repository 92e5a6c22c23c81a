// Placing one image over another.
#include <algorithm>
#include <cstring>

#include "toolkit/toolkit.h"

namespace cvl::tk {

// Clips the source rectangle to the destination, then copies or blends it. Returns 0 for unusable
// arguments, but 1 when the images do not meet, since there is nothing to draw.
int32_t overlayImage(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel,
                     int32_t dstStride, const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                     int32_t srcStride, int32_t x, int32_t y, double opacity, int32_t /*flags*/) {
    if (!dst || !src || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 ||
        bytesPerPixel <= 0 || dstStride < static_cast<int64_t>(dstWidth) * bytesPerPixel ||
        srcStride < static_cast<int64_t>(srcWidth) * bytesPerPixel)
        return 0;
    // In 64 bits: an offset of -2^31 has no 32-bit negation.
    const int64_t sx = x < 0 ? -int64_t{x} : 0, sy = y < 0 ? -int64_t{y} : 0;
    const int64_t dx = x < 0 ? 0 : x, dy = y < 0 ? 0 : y;
    // With x = -3, a source 10 wide and a destination 5 wide, sx is 3, dx is 0 and w is min(7, 5)
    // = 5.
    const int64_t w = std::min<int64_t>(srcWidth - sx, dstWidth - dx);
    const int64_t h = std::min<int64_t>(srcHeight - sy, dstHeight - dy);
    if (w <= 0 || h <= 0) return 1;
    const int64_t bytes = w * bytesPerPixel;
    if (opacity >= 1.0) {
        for (int64_t r = 0; r < h; ++r)
            std::memmove(dst + (dy + r) * dstStride + dx * bytesPerPixel,
                         src + (sy + r) * srcStride + sx * bytesPerPixel, bytes);
        return 1;
    }
    // Below full opacity k stays under 256, so the blend fits in integers: opacity 0.5 gives 128,
    // and 100 under 200 becomes 100 + (100 * 128 >> 8) = 150. Every byte of a pixel is blended
    // alike, including a fourth channel.
    const int32_t k = opacity <= 0 ? 0 : static_cast<int32_t>(opacity * 256.0);
    for (int64_t r = 0; r < h; ++r) {
        uint8_t* d = dst + (dy + r) * dstStride + dx * bytesPerPixel;
        const uint8_t* s = src + (sy + r) * srcStride + sx * bytesPerPixel;
        for (int64_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(d[i] + (((s[i] - d[i]) * k) >> 8));
    }
    return 1;
}

}  // namespace cvl::tk
