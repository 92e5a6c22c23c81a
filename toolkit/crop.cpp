// Cutting a rectangle out of an image.
#include <cstring>

#include "toolkit/geometry.h"

namespace cvl::tk {

// Copies a rectangle row by row into another buffer, after checking that it lies inside the image
// and that both strides can hold their rows. The buffers must not overlap, because memcpy does the
// copying.
int32_t cropImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                  int32_t dstStride, const int32_t rect[4], int32_t bpp) {
    if (!src || !dst || !rect || width <= 0 || height <= 0 || bpp <= 0 ||
        srcStride < static_cast<int64_t>(width) * bpp)
        return 0;
    const int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    if (left < 0 || top < 0 || right > width || bottom > height || right <= left || bottom <= top) return 0;
    // Right and bottom are exclusive: {2, 1, 5, 3} at 4 bytes a pixel copies two rows of 12 bytes.
    const int64_t rowBytes = static_cast<int64_t>(right - left) * bpp;
    if (dstStride < rowBytes) return 0;
    for (int32_t y = top; y < bottom; ++y)
        std::memcpy(dst + static_cast<int64_t>(y - top) * dstStride,
                    src + static_cast<int64_t>(y) * srcStride + static_cast<int64_t>(left) * bpp, rowBytes);
    return 1;
}

}  // namespace cvl::tk
