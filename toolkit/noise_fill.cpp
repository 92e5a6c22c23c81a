// Noise fills: coloured noise over an image, value and gradient noise planes.
#include <algorithm>
#include <cmath>

#include "core/parallel.h"
#include "toolkit/artistic.h"
#include "toolkit/lattice_noise.h"

namespace cvl::tk {

namespace {
uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// Smoothly interpolated lattice noise in [0, 1) with cells `cell` wide.
double valueNoise(double x, double y, double cell, uint32_t seed) {
    // The position in cell units; its whole part picks four lattice corners and its fraction
    // blends them. With a cell of 1 and whole pixel positions the fractions are 0, so the result
    // is the corner value itself.
    const double u = x / cell, v = y / cell;
    const double fu = std::floor(u), fv = std::floor(v);
    const int32_t i = static_cast<int32_t>(fu), j = static_cast<int32_t>(fv);
    double a = u - fu, b = v - fv;
    // The smoothing curve is flat at 0 and 1, so the slope does not jump where cells meet: 0.25
    // becomes 0.15625 and 0.5 stays 0.5.
    a = a * a * (3 - 2 * a);
    b = b * b * (3 - 2 * b);
    const double n00 = lattice::unit(i, j, seed), n10 = lattice::unit(i + 1, j, seed);
    const double n01 = lattice::unit(i, j + 1, seed), n11 = lattice::unit(i + 1, j + 1, seed);
    return (n00 + (n10 - n00) * a) * (1 - b) + (n01 + (n11 - n01) * a) * b;
}
}  // namespace

bool colouredNoise(const View& img, uint32_t colour, int32_t amount, int32_t style, uint32_t seed) {
    if (!img.usable() || img.channels < 3) return false;
    // The full swing of the noise in levels. Draws are centred on zero, so amount 100 moves a
    // value by up to about 127 either way.
    const double k = std::clamp(amount, 0, 100) / 100.0 * 255.0;
    const double tint[3] = {(colour & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0, ((colour >> 16) & 0xff) / 255.0};
    parallel_rows(img.h, std::max(1, 16384 / img.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += img.channels) {
                if (style == 0) {
                    for (int c = 0; c < 3; ++c) {
                        // Multiplying x by 3 gives each channel its own lattice column, so the
                        // draws of neighbouring pixels do not overlap.
                        const double n = lattice::unit(x * 3 + c, y, seed) - 0.5;
                        p[c] = toByte(p[c] + n * k * tint[c]);
                    }
                } else {
                    // One draw moves all three channels alike, and the tint is not used.
                    const double n = (lattice::unit(x, y, seed) - 0.5) * k;
                    for (int c = 0; c < 3; ++c) p[c] = toByte(p[c] + n);
                }
            }
        }
    });
    return true;
}

// Fills the plane with octaves of value noise; earlier pixel values are not read. Non-finite
// parameters are refused before the clamps.
bool hugoNoise(const View& g, int32_t octaves, double zoom, double persistence, uint32_t seed) {
    if (!g.usable() || g.channels != 1 || !std::isfinite(zoom) || !std::isfinite(persistence)) return false;
    const int32_t n = std::clamp(octaves, 1, 8);
    const double base = std::pow(2.0, std::clamp(zoom, 0.0, 10.0)), p = std::clamp(persistence, 0.0, 1.0);
    parallel_rows(g.h, std::max(1, 8192 / g.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* o = g.row(y);
            for (int32_t x = 0; x < g.w; ++x) {
                // Octaves start at the coarsest cell, each next one half as wide and p times as
                // strong. A zoom of 5 starts at 32 pixels, then 16 and 8.
                double sum = 0, amp = 1, norm = 0, cell = base;
                for (int32_t k = 0; k < n; ++k) {
                    // Each octave gets its own seed so that the layers do not repeat one lattice.
                    // Cells are held to at least one pixel.
                    sum += valueNoise(x, y, std::max(1.0, cell), seed + static_cast<uint32_t>(k) * 977u) * amp;
                    norm += amp;
                    amp *= p;
                    cell *= 0.5;
                }
                // Dividing by the summed weights keeps the result within 0 to 1: three octaves at
                // p = 0.5 weigh 1.75. The first weight is 1, so norm is not zero even when p is 0.
                o[x] = toByte(sum / norm * 255.0);
            }
        }
    });
    return true;
}

bool perlinNoise(const View& g, double persistence, uint32_t seed) {
    if (!g.usable() || g.channels != 1 || !std::isfinite(persistence)) return false;
    const double p = std::clamp(persistence, 0.0, 1.0);
    // The coarsest lattice step is 64 pixels.
    const double f = 1.0 / 64.0;
    parallel_rows(g.h, std::max(1, 8192 / g.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* o = g.row(y);
            // Noise around zero is mapped to mid grey: 0 gives 127.5 and is stored as 128. Values
            // beyond -1 or 1 are clamped by toByte.
            for (int32_t x = 0; x < g.w; ++x) o[x] = toByte((lattice::fractal(x * f, y * f, seed, 6, p) * 0.5 + 0.5) * 255.0);
        }
    });
    return true;
}

}  // namespace cvl::tk
