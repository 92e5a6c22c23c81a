// The inverse-mapping engine: every destination pixel through the pipeline,
// then one sample of the source.
#include "toolkit/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parallel.h"

namespace cvl::tk {

// Warps an image by working out, for each destination pixel, where in the source it comes from.
// process checks the views and hands out ranges of rows; map takes each position through the
// chain, and one of three samplers writes the result straight into dst. A position refused by a
// map or by a sampler takes the fill colour instead, so no pixel is left unset. The chain is only
// read during a run, and maps must not rely on the order in which pixels are visited.
bool TransformChain::add(InverseMap m) {
    // Calling an empty std::function throws, so empty maps are kept out here and map can call
    // every entry unchecked.
    if (!m) return false;
    maps_.push_back(std::move(m));
    return true;
}

bool TransformChain::map(double& x, double& y) const {
    for (const InverseMap& m : maps_) {
        double nx = 0, ny = 0;
        // Results go to locals, so a refusal leaves x and y as the last successful map set them.
        // NaN and infinity stop here.
        if (!m(x, y, nx, ny) || !std::isfinite(nx) || !std::isfinite(ny)) return false;
        x = nx;
        y = ny;
    }
    return true;
}

namespace {

struct Source {
    const uint8_t* px;
    int32_t w, h, bpp;
    int64_t stride;
    const uint8_t* at(int32_t x, int32_t y) const { return px + y * stride + static_cast<int64_t>(x) * bpp; }
};

// Nearest: the pixel whose centre is closest.
inline bool sampleNearest(const Source& s, double x, double y, uint8_t* out) {
    if (!(x >= -0.5 && y >= -0.5 && x < s.w - 0.5 && y < s.h - 0.5)) return false;
    // x + 0.5 is not negative here, so truncation rounds down; the min catches a sum that rounds
    // up to s.w.
    const int32_t ix = std::min(s.w - 1, static_cast<int32_t>(x + 0.5));
    const int32_t iy = std::min(s.h - 1, static_cast<int32_t>(y + 0.5));
    std::memcpy(out, s.at(ix, iy), s.bpp);
    return true;
}

// Bilinear in 8-bit fixed point; neighbours past the edge repeat the edge.
inline bool sampleBilinear(const Source& s, double x, double y, uint8_t* out) {
    if (!(x >= -0.5 && y >= -0.5 && x <= s.w - 0.5 && y <= s.h - 0.5)) return false;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    int32_t x0 = static_cast<int32_t>(fx0), y0 = static_cast<int32_t>(fy0);
    // Weights run from 0 to 256. Values 100 and 200 at a fraction of 0.25 give wx = 64 and top =
    // 32000; with wy = 0 the result is 125.
    const int32_t wx = static_cast<int32_t>((x - fx0) * 256.0 + 0.5);
    const int32_t wy = static_cast<int32_t>((y - fy0) * 256.0 + 0.5);
    int32_t x1 = x0 + 1, y1 = y0 + 1;
    x0 = std::clamp(x0, 0, s.w - 1);
    x1 = std::clamp(x1, 0, s.w - 1);
    y0 = std::clamp(y0, 0, s.h - 1);
    y1 = std::clamp(y1, 0, s.h - 1);
    const uint8_t *a = s.at(x0, y0), *b = s.at(x1, y0), *c = s.at(x0, y1), *d = s.at(x1, y1);
    for (int32_t k = 0; k < s.bpp; ++k) {
        const int32_t top = a[k] * (256 - wx) + b[k] * wx;
        const int32_t bottom = c[k] * (256 - wx) + d[k] * wx;
        out[k] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
    }
    return true;
}

// Catmull-Rom weights for a fraction t.
inline void cubicWeights(double t, double w[4]) {
    // The weights sum to 1, so flat areas keep their value. At t = 0.5 they are -0.0625, 0.5625,
    // 0.5625, -0.0625; the negative ones can overshoot, hence the clamp in sampleBicubic.
    const double t2 = t * t, t3 = t2 * t;
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
    w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

inline bool sampleBicubic(const Source& s, double x, double y, uint8_t* out) {
    if (!(x >= -0.5 && y >= -0.5 && x <= s.w - 0.5 && y <= s.h - 0.5)) return false;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const int32_t x0 = static_cast<int32_t>(fx0), y0 = static_cast<int32_t>(fy0);
    double wx[4], wy[4];
    cubicWeights(x - fx0, wx);
    cubicWeights(y - fy0, wy);
    int32_t xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = std::clamp(x0 - 1 + i, 0, s.w - 1);
        ys[i] = std::clamp(y0 - 1 + i, 0, s.h - 1);
    }
    for (int32_t k = 0; k < s.bpp; ++k) {
        double v = 0;
        for (int j = 0; j < 4; ++j) {
            double row = 0;
            for (int i = 0; i < 4; ++i) row += s.at(xs[i], ys[j])[k] * wx[i];
            v += row * wy[j];
        }
        out[k] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
    }
    return true;
}

}  // namespace

bool TransformChain::process(const View& src, const View& dst, int32_t sampling, uint32_t colour) const {
    // Working in place would sample pixels already overwritten. More than 4 channels would read
    // past the end of bg.
    if (maps_.empty() || !src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px ||
        src.channels > 4)
        return false;
    const int32_t width = src.w, height = src.h, bpp = src.channels;
    const Source s{src.px, width, height, bpp, src.stride};
    const uint8_t bg[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour >> 16), 0};
    // About 32768 pixels a range: width 1000 gives 32 rows, and very wide images still get 1.
    const int grain = std::max(1, 32768 / width);
    parallel_rows(height, grain, [&](int r0, int r1) {
        for (int32_t y = r0; y < r1; ++y) {
            uint8_t* d = dst.row(y);
            for (int32_t x = 0; x < width; ++x, d += bpp) {
                double sx = x, sy = y;
                bool inside = map(sx, sy);
                if (inside) {
                    if (sampling == 0) inside = sampleNearest(s, sx, sy, d);
                    else if (sampling == 2) inside = sampleBicubic(s, sx, sy, d);
                    else inside = sampleBilinear(s, sx, sy, d);
                }
                if (!inside) std::memcpy(d, bg, bpp);
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
