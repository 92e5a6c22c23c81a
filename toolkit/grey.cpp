// Grey conversion and channel order of 4-byte images.
#include <algorithm>
#include <cstdint>

#include "toolkit/tip_ops.h"

namespace cvl::tk {

// Turns packed pixels into one grey byte each, and swaps bytes 0 and 2 of 4-byte pixels in place.
// Both functions check pointers, sizes and strides before touching a pixel, returning 0 if a check
// fails and 1 once done.
int32_t imageToGrayScale8(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride) {
    if (!src || !dst || width < 1 || height < 1 || bytesPerPixel < 3 ||
        srcStride < static_cast<int64_t>(width) * bytesPerPixel || dstStride < width)
        return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<int64_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<int64_t>(y) * dstStride;
        // The weights add up to 256, so the shift by 8 keeps full range: three bytes of 255 give
        // 65280 + 128, which shifts down to 255.
        for (int32_t x = 0; x < width; ++x, s += bytesPerPixel)
            d[x] = static_cast<uint8_t>((s[0] * 77u + s[1] * 150u + s[2] * 29u + 128u) >> 8);
    }
    return 1;
}

int32_t swapRedBlue(uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (!pixels || width < 1 || height < 1 || stride < static_cast<int64_t>(width) * 4) return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<int64_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += 4) std::swap(p[0], p[2]);
    }
    return 1;
}

}  // namespace cvl::tk
