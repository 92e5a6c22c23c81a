// Rotation by any angle: every destination pixel is traced back to the
// source about the two centres.
#include "toolkit/rotate_free.h"

#include <cmath>

#include "core/parallel.h"

namespace cvl::tk {

int32_t rotatedPixelSize(double radians, int32_t width, int32_t height, int32_t* width2, int32_t* height2) {
    if (width < 1 || height < 1 || !width2 || !height2) return 0;
    // Absolute values give the bounding box whatever the quadrant. At a quarter turn the computed
    // cosine is tiny but not zero, so without the tolerance below 100 x 50 would round up to 51
    // columns instead of 50.
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    // A small tolerance keeps quarter turns at their exact sizes.
    *width2 = static_cast<int32_t>(std::ceil(width * c + height * s - 1e-6));
    *height2 = static_cast<int32_t>(std::ceil(width * s + height * c - 1e-6));
    if (*width2 < 1) *width2 = 1;
    if (*height2 < 1) *height2 = 1;
    return 1;
}

int32_t rotateImageAny(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                       int32_t dstStride, double radians, int32_t flags) {
    int32_t w2 = 0, h2 = 0;
    // The order matters: rotatedPixelSize rejects empty sizes and fills w2, which the destination
    // stride test then needs.
    if (!src || !dst || srcStride < int64_t{width} * 4 || !rotatedPixelSize(radians, width, height, &w2, &h2) ||
        dstStride < int64_t{w2} * 4)
        return 0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = width / 2.0, cy = height / 2.0, dx = w2 / 2.0, dy = h2 / 2.0;
    const bool smooth = flags & 1;
    parallel_rows(h2, 32, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* o = dst + int64_t{y} * dstStride;
            for (int x = 0; x < w2; ++x, o += 4) {
                // Pixel centres; the turn is clockwise on screen for positive angles.
                const double px = x + 0.5 - dx, py = y + 0.5 - dy;
                // This is the inverse turn, from destination back to source. For a 4 x 2 source at
                // a quarter turn, destination (0, 0) has px = -0.5 and py = -1.5, giving sx = 0.5
                // and sy = 1.5: the bottom left pixel.
                const double sx = c * px + s * py + cx, sy = -s * px + c * py + cy;
                if (!smooth) {
                    const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
                    // Skipped pixels keep what dst already held, so the caller decides the
                    // background.
                    if (ix < 0 || iy < 0 || ix >= width || iy >= height) continue;
                    const uint8_t* p = src + int64_t{iy} * srcStride + int64_t{ix} * 4;
                    o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = p[3];
                    continue;
                }
                // Half a pixel is taken off so that whole numbers fall on pixel centres: sx = 2.75
                // gives ix = 2 and ax = 0.25, weighting columns 2 and 3 by 0.75 and 0.25.
                const double fx = sx - 0.5, fy = sy - 0.5;
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                // Index -1 is let through because its right or lower neighbour, at 0, can still
                // contribute.
                if (ix < -1 || iy < -1 || ix >= width || iy >= height) continue;
                const double ax = fx - ix, ay = fy - iy;
                double acc[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const int qx = ix + (k & 1), qy = iy + (k >> 1);
                    // The remaining weights are not rescaled, so edges fade towards zero in all
                    // four channels; the result replaces the destination pixel and is not blended
                    // with it.
                    if (qx < 0 || qy < 0 || qx >= width || qy >= height) continue;  // outside reads as clear
                    const double wgt = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
                    const uint8_t* p = src + int64_t{qy} * srcStride + int64_t{qx} * 4;
                    for (int ch = 0; ch < 4; ++ch) acc[ch] += wgt * p[ch];
                }
                for (int ch = 0; ch < 4; ++ch) o[ch] = static_cast<uint8_t>(std::lround(acc[ch]));
            }
        }
    });
    return 1;
}

}  // namespace cvl::tk
