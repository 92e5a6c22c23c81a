// Solid rectangles and filled ellipses drawn into 8-bit images.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/parallel.h"
#include "toolkit/drawing.h"
#include "toolkit/toolkit.h"

namespace cvl::tk {

namespace {

// The colour's bytes for a pixel: one channel takes the low byte; three or
// more take red, green, blue from 0xAABBGGRR, and a fourth the alpha.
void putPixel(uint8_t* p, int32_t bpp, int32_t colour) {
    if (bpp < 3) {
        for (int32_t c = 0; c < bpp; ++c) p[c] = static_cast<uint8_t>(colour);
        return;
    }
    p[0] = static_cast<uint8_t>(colour);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour >> 16);
    if (bpp >= 4) p[3] = static_cast<uint8_t>(static_cast<uint32_t>(colour) >> 24);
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
    const int32_t last = static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect[2]} - 1, -1, width - 1));
    for (int32_t y = top; y < bottom; ++y) span(img, width, bpp, stride, y, rect[0], last, colour);
    return 1;
}

namespace {

// The ellipse colour's bytes in pixel order: 0xAARRGGBB gives red, green,
// blue, alpha; one or two channels take the low byte.
void ellipseBytes(int32_t colour, int32_t bpp, uint8_t out[4]) {
    const uint32_t c = static_cast<uint32_t>(colour);
    if (bpp < 3) {
        out[0] = out[1] = out[2] = out[3] = static_cast<uint8_t>(c);
        return;
    }
    out[0] = static_cast<uint8_t>(c >> 16);
    out[1] = static_cast<uint8_t>(c >> 8);
    out[2] = static_cast<uint8_t>(c);
    out[3] = static_cast<uint8_t>(c >> 24);
}

constexpr int kSubRows = 4;

// Adds to cov[] the part of each pixel of one sub-row that lies within
// [left, right) (pixel x covers [x, x + 1)), weighted by `weight`.
void addInterval(float* cov, int32_t w, double left, double right, float weight, int32_t& lo, int32_t& hi) {
    if (!(right > left) || right <= 0 || left >= w) return;
    // Cut to the row first, so that ellipses far larger than the image give
    // pixel indices in range.
    const int32_t x0 = static_cast<int32_t>(std::floor(std::max(left, 0.0)));
    const int32_t x1 = static_cast<int32_t>(std::ceil(std::min(right, static_cast<double>(w)))) - 1;
    for (int32_t x = x0; x <= x1; ++x) {
        const double o = std::min<double>(x + 1, right) - std::max<double>(x, left);
        if (o > 0) cov[x] += static_cast<float>(o) * weight;
    }
    if (x0 <= x1) {
        lo = std::min(lo, x0);
        hi = std::max(hi, x1);
    }
}

// Half the width of the ellipse (rx, ry) at height dy from its centre; -1 outside.
double halfWidth(double rx, double ry, double dy) {
    if (rx <= 0 || ry <= 0 || std::fabs(dy) >= ry) return -1.0;
    return rx * std::sqrt(1.0 - (dy * dy) / (ry * ry));
}

// Anti-aliased ellipse: each pixel row is cut at four heights and the
// ellipse's exact horizontal extent at each measures the pixels' coverage;
// the outline is the ring between the ellipse and the one a pixel inside it.
void smoothEllipse(uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, const uint8_t colour[4],
                   double cx, double cy, double rx, double ry, bool fill, double opacity) {
    if (!(cy + ry >= 0) || cy - ry > h - 1) return;
    const int32_t top = static_cast<int32_t>(std::floor(std::max(cy - ry, 0.0)));
    const int32_t bottom = static_cast<int32_t>(std::ceil(std::min(cy + ry, h - 1.0)));
    if (top > bottom) return;
    const float weight = 1.0f / kSubRows;
    const int32_t channels = std::min(bpp, 4);
    parallel_rows(bottom - top + 1, parallel_grain(int64_t{w} * 2), [&](int r0, int r1) {
        std::vector<float> cov(static_cast<size_t>(w), 0.0f);
        for (int r = r0; r < r1; ++r) {
            const int32_t y = top + r;
            int32_t lo = w, hi = -1;
            for (int k = 0; k < kSubRows; ++k) {
                const double dy = y + (k + 0.5) / kSubRows - cy;
                const double hw = halfWidth(rx, ry, dy);
                if (hw < 0) continue;
                if (fill) {
                    addInterval(cov.data(), w, cx - hw, cx + hw, weight, lo, hi);
                } else {
                    const double inner = halfWidth(rx - 1.0, ry - 1.0, dy);
                    if (inner < 0) {
                        addInterval(cov.data(), w, cx - hw, cx + hw, weight, lo, hi);
                    } else {
                        addInterval(cov.data(), w, cx - hw, cx - inner, weight, lo, hi);
                        addInterval(cov.data(), w, cx + inner, cx + hw, weight, lo, hi);
                    }
                }
            }
            uint8_t* row = img + static_cast<int64_t>(y) * stride;
            for (int32_t x = lo; x <= hi; ++x) {
                const double a = std::min(1.0f, cov[x]) * opacity;
                cov[x] = 0.0f;
                if (a <= 0) continue;
                uint8_t* p = row + static_cast<int64_t>(x) * bpp;
                for (int32_t c = 0; c < channels; ++c)
                    p[c] = static_cast<uint8_t>(p[c] + (colour[c] - p[c]) * a + (colour[c] >= p[c] ? 0.5 : -0.5));
            }
        }
    });
}

}  // namespace

int32_t drawEllipseOnImage(uint8_t* img, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                           int32_t colour, const int32_t centre[2], int32_t rx, int32_t ry, int32_t fill,
                           double opacity, int32_t, int32_t, int32_t smoothing) {
    if (!usable(img, width, height, bpp, stride) || !centre || rx <= 0 || ry <= 0) return 0;
    const int32_t cx = centre[0], cy = centre[1];
    if (smoothing != 0) {
        uint8_t bytes[4];
        ellipseBytes(colour, bpp, bytes);
        const double o = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
        smoothEllipse(img, width, height, bpp, stride, bytes, cx + 0.5, cy + 0.5, rx, ry, fill != 0, o);
        return 1;
    }
    // The hard-edged spans take the colour packed low (red in bits 0..7).
    if (bpp >= 3) {
        const uint32_t c = static_cast<uint32_t>(colour);
        colour = static_cast<int32_t>(((c >> 16) & 0xFF) | (c & 0xFF00FF00) | ((c & 0xFF) << 16));
    }
    // Only the rows of the image are visited; spans are cut to it, so
    // centres and radii anywhere in the int32 range are safe.
    const int64_t firstDy = std::max<int64_t>(-int64_t{ry}, -int64_t{cy});
    const int64_t lastDy = std::min<int64_t>(ry, int64_t{height} - 1 - cy);
    auto at = [](int64_t x) {
        return static_cast<int32_t>(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    for (int64_t dy = firstDy; dy <= lastDy; ++dy) {
        const int32_t y = static_cast<int32_t>(cy + dy);
        const double t = 1.0 - (static_cast<double>(dy) * dy) / (static_cast<double>(ry) * ry);
        const int64_t hw = static_cast<int64_t>(std::floor(rx * std::sqrt(std::max(0.0, t)) + 0.5));
        if (fill)
            span(img, width, bpp, stride, y, at(cx - hw), at(cx + hw), colour);
        else {
            span(img, width, bpp, stride, y, at(cx - hw), at(cx - hw), colour);
            span(img, width, bpp, stride, y, at(cx + hw), at(cx + hw), colour);
        }
    }
    return 1;
}

int32_t fillTransparentRect(uint8_t* img, int32_t width, int32_t height, int32_t bpp, int32_t stride,
                            const int32_t rect[4], int32_t colour, double opacity, int32_t flags) {
    if (!usable(img, width, height, bpp, stride) || !rect) return 0;
    const double o = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    if (o >= 1.0) return fillSolidRect(img, width, height, bpp, stride, rect, colour, flags);
    const int32_t left = std::max(rect[0], 0), right = std::min(rect[2], width);
    const int32_t top = std::max(rect[1], 0), bottom = std::min(rect[3], height);
    if (left >= right || top >= bottom) return 1;
    uint8_t bytes[4];
    for (int c = 0; c < 4; ++c) bytes[c] = bpp < 3 ? static_cast<uint8_t>(colour) : static_cast<uint8_t>(colour >> (8 * c));
    const int32_t channels = std::min(bpp, 4);
    parallel_rows(bottom - top, parallel_grain(right - left), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            uint8_t* p = img + static_cast<int64_t>(top + r) * stride + static_cast<int64_t>(left) * bpp;
            for (int32_t x = left; x < right; ++x, p += bpp)
                for (int32_t c = 0; c < channels; ++c)
                    p[c] = static_cast<uint8_t>(p[c] + (bytes[c] - p[c]) * o + (bytes[c] >= p[c] ? 0.5 : -0.5));
        }
    });
    return 1;
}

}  // namespace cvl::tk
