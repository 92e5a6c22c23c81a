// Relief: a bevel along the border and shading from a height field.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "toolkit/artistic.h"

namespace cvl::tk {

namespace {
// Adding 0.5 before the truncating cast rounds to nearest; the clamp turns negative sums into 0
// and keeps 255.5 from wrapping.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// Shades the image in place. Each pixel closer than `width` to a border is lit by how squarely
// that border's outward normal faces the light. `angle` is in degrees; a width of zero or less
// succeeds and changes nothing.
bool shadeBevelEdge(const View& img, int32_t width, double light, double shadow, double softness,
                    double angle) {
    if (!img.usable() || img.channels < 3) return false;
    const int32_t W = img.w, H = img.h, ch = img.channels;
    const int32_t band = std::max(0, width);
    if (band == 0) return true;
    const double a = angle * kPi / 180.0, lx = std::cos(a), ly = -std::sin(a);
    const double li = std::clamp(light, 0.0, 255.0) / 255.0, sh = std::clamp(shadow, 0.0, 255.0) / 255.0;
    // Softness 0 gives exponent 0.5, which stays strong deep into the band; 255 gives 2.0, which
    // fades quickly.
    const double curve = 0.5 + std::clamp(softness, 0.0, 255.0) / 170.0;
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < W; ++x, p += ch) {
                // The nearest border decides the face and its normal.
                const int32_t d[4] = {y, x, H - 1 - y, W - 1 - x};
                // Same order as d: top, left, bottom, right. The strict comparison below lets the
                // earlier face win ties, so pixel (0, 0) belongs to the top.
                const double nx[4] = {0, -1, 0, 1}, ny[4] = {-1, 0, 1, 0};
                int f = 0;
                for (int k = 1; k < 4; ++k)
                    if (d[k] < d[f]) f = k;
                if (d[f] >= band) continue;
                const double depth = std::pow(1.0 - static_cast<double>(d[f]) / band, curve);
                const double dot = nx[f] * lx + ny[f] * ly;
                for (int k = 0; k < 3; ++k) {
                    const double v = p[k];
                    // Facing the light, a sample moves towards white: 100 with li x dot x depth =
                    // 0.5 becomes 178. Facing away, it is scaled towards black: the same strength
                    // gives 50.
                    p[k] = toByte(dot >= 0 ? v + (255.0 - v) * li * dot * depth : v * (1.0 + sh * dot * depth));
                }
            }
        }
    });
    return true;
}

// Multiplies the colours of `src` by the lighting of a surface whose heights are the one-channel
// image. Both angles are in radians here, unlike the bevel's degrees.
bool embossByHeight(const View& height, double azimuth, double elevation, int32_t depth, const View& src,
                    const View& dst) {
    if (!height.usable() || height.channels != 1 || !src.usable() || !dst.usable() || !src.sameSize(dst) ||
        src.channels < 3 || height.w != src.w || height.h != src.h || src.px == dst.px)
        return false;
    const int32_t W = src.w, H = src.h, ch = src.channels;
    // The lower bound keeps lz above zero, since the shade is divided by it.
    const double el = std::clamp(elevation, 0.01, kPi / 2);
    const double lx = std::cos(azimuth) * std::cos(el), ly = -std::sin(azimuth) * std::cos(el), lz = std::sin(el);
    const double k = depth / 255.0;
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* up = height.row(std::max(0, y - 1));
            const uint8_t* mid = height.row(y);
            const uint8_t* down = height.row(std::min(H - 1, y + 1));
            const uint8_t* in = src.row(y);
            uint8_t* out = dst.row(y);
            for (int32_t x = 0; x < W; ++x, in += ch, out += ch) {
                const int32_t xl = std::max(0, x - 1), xr = std::min(W - 1, x + 1);
                // Sobel slopes; outside neighbours repeat the edge pixel. The weights on each side
                // add up to 4, which the 0.25 below cancels.
                const double gx = (up[xr] + 2.0 * mid[xr] + down[xr]) - (up[xl] + 2.0 * mid[xl] + down[xl]);
                const double gy = (down[xl] + 2.0 * down[x] + down[xr]) - (up[xl] + 2.0 * up[x] + up[xr]);
                const double nx = -gx * k * 0.25, ny = -gy * k * 0.25;
                // Dividing by lz makes flat ground exactly 1, so it keeps the source colour;
                // slopes turned away from the light stop at 0.
                const double shade = std::max(0.0, (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0)) / lz;
                // With a low light lz is small and the ratio can grow very large, so brightening
                // stops at three times.
                for (int c = 0; c < 3; ++c) out[c] = toByte(in[c] * std::min(shade, 3.0));
                if (ch == 4) out[3] = in[3];
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
