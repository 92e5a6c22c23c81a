// Mirroring an image in place.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/geometry.h"

namespace cvl::tk {

// Mirrors an image by swapping from both ends towards the middle: the horizontal flip reverses the
// pixels within each row, rows being independent and so run in parallel, while the vertical flip
// exchanges whole rows serially through one spare row.
int32_t horizontalFlipImage(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride) {
    if (!image || width <= 0 || height <= 0 || bpp <= 0 || stride < static_cast<int64_t>(width) * bpp)
        return 0;
    parallel_rows(height, parallel_grain(static_cast<int64_t>(width) * bpp), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* row = image + static_cast<int64_t>(y) * stride;
            if (bpp == 4) {
                uint32_t* p = reinterpret_cast<uint32_t*>(row);
                // A stride that is not a multiple of 4 can leave some rows misaligned for
                // uint32_t; those take the bytewise loop below.
                if (reinterpret_cast<uintptr_t>(row) % alignof(uint32_t) == 0) {
                    std::reverse(p, p + width);
                    continue;
                }
            }
            // Width 5 swaps pixels 0 and 4, then 1 and 3; pixel 2 stays.
            for (int32_t a = 0, b = width - 1; a < b; ++a, --b)
                std::swap_ranges(row + static_cast<int64_t>(a) * bpp, row + static_cast<int64_t>(a + 1) * bpp,
                                 row + static_cast<int64_t>(b) * bpp);
        }
    });
    return 1;
}

int32_t verticalFlipImage(uint8_t* image, int32_t rowBytes, int32_t height) {
    if (!image || rowBytes <= 0 || height <= 0) return 0;
    std::vector<uint8_t> tmp(static_cast<size_t>(rowBytes));
    // rowBytes is also the distance between rows, so any padding counted in it moves with the
    // pixels.
    for (int32_t a = 0, b = height - 1; a < b; ++a, --b) {
        uint8_t* ra = image + static_cast<int64_t>(a) * rowBytes;
        uint8_t* rb = image + static_cast<int64_t>(b) * rowBytes;
        std::memcpy(tmp.data(), ra, rowBytes);
        std::memcpy(ra, rb, rowBytes);
        std::memcpy(rb, tmp.data(), rowBytes);
    }
    return 1;
}

}  // namespace cvl::tk
