// Solid rectangles and filled ellipses drawn into 8-bit images.
#include <algorithm>
#include <cmath>

#include "toolkit/toolkit.h"

namespace cvl::tk {

namespace {

// The colour's bytes for a pixel: one channel takes the low byte; three or
// more take red, green, blue from 0x00BBGGRR (further channels untouched).
void putPixel(uint8_t* p, int32_t bpp, int32_t colour) {
    // One- and two-channel pixels get the colour's low byte in each of their bytes, so the higher
    // bytes of the colour have no effect here.
    if (bpp < 3) {
        for (int32_t c = 0; c < bpp; ++c) p[c] = static_cast<uint8_t>(colour);
        return;
    }
    p[0] = static_cast<uint8_t>(colour);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour >> 16);
}

// The row length is computed in 64 bits, so a large w times bpp cannot wrap and slip past the
// stride test.
bool usable(const uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride) {
    return img && w > 0 && h > 0 && bpp > 0 && stride >= static_cast<int64_t>(w) * bpp;
}

// Both x0 and x1 are inclusive. Columns are clipped here but y is not, so callers must pass a row
// inside the image. A span wholly to one side ends up with x0 > x1 and draws nothing.
void span(uint8_t* img, int32_t w, int32_t bpp, int32_t stride, int32_t y, int32_t x0, int32_t x1, int32_t colour) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w - 1);
    uint8_t* row = img + static_cast<int64_t>(y) * stride;
    for (int32_t x = x0; x <= x1; ++x) putPixel(row + static_cast<int64_t>(x) * bpp, bpp, colour);
}

}  // namespace

int32_t fillSolidRect(uint8_t* img, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                      const int32_t rect[4], int32_t colour, int32_t /*flags*/) {
    if (!usable(img, width, height, bpp, stride) || !rect) return 0;
    const int32_t top = std::max(rect[1], 0), bottom = std::min(rect[3], height);
    // The rectangle's right edge is exclusive and span's is inclusive, hence the - 1: {2, 1, 5, 3}
    // fills columns 2 to 4 of rows 1 and 2. An empty or inverted rectangle draws nothing and still
    // returns 1.
    for (int32_t y = top; y < bottom; ++y) span(img, width, bpp, stride, y, rect[0], rect[2] - 1, colour);
    return 1;
}

int32_t drawEllipseOnImage(uint8_t* img, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                           int32_t colour, const int32_t centre[2], int32_t rx, int32_t ry, int32_t fill,
                           double /*opacity*/, int32_t, int32_t, int32_t) {
    if (!usable(img, width, height, bpp, stride) || !centre || rx <= 0 || ry <= 0) return 0;
    const int32_t cx = centre[0], cy = centre[1];
    for (int32_t dy = -ry; dy <= ry; ++dy) {
        const int32_t y = cy + dy;
        if (y < 0 || y >= height) continue;
        const double t = 1.0 - (static_cast<double>(dy) * dy) / (static_cast<double>(ry) * ry);
        // Half the width of this row, from the ellipse equation and rounded to the nearest pixel.
        // With rx 10, ry 5 and dy 3, t is 1 - 9/25 = 0.64, its root 0.8, and hw 8. At dy = -ry or
        // ry it is 0, a single pixel. The max keeps a negative t out of the square root.
        const int32_t hw = static_cast<int32_t>(std::floor(rx * std::sqrt(std::max(0.0, t)) + 0.5));
        if (fill)
            span(img, width, bpp, stride, y, cx - hw, cx + hw, colour);
        else {
            // One-pixel spans reuse span's clipping, so a side that falls outside the image is
            // dropped without affecting the other.
            span(img, width, bpp, stride, y, cx - hw, cx - hw, colour);
            span(img, width, bpp, stride, y, cx + hw, cx + hw, colour);
        }
    }
    return 1;
}

}  // namespace cvl::tk
