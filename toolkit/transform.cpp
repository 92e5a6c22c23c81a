// Coordinate transforms: inverse maps run over a whole image.
#include "toolkit/transform.h"

#include <algorithm>
#include <cmath>

#include "core/parallel.h"

namespace cvl::tk {

bool TransformChain::add(InverseMap map) {
    if (!map) return false;
    maps_.push_back(std::move(map));
    return true;
}

bool TransformChain::process(const View& src, const View& dst, int32_t sampling, uint32_t colour) const {
    if (maps_.empty() || !src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px) return false;
    const int32_t ch = src.channels;
    uint8_t fill[8] = {};
    for (int32_t c = 0; c < std::min(ch, 4); ++c) fill[c] = static_cast<uint8_t>(colour >> (8 * c));
    const int32_t W = src.w, H = src.h;
    parallel_rows(H, 16, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* out = dst.row(y);
            for (int32_t x = 0; x < W; ++x, out += ch) {
                double sx = x, sy = y;
                bool covered = true;
                for (const InverseMap& m : maps_) {
                    double nx = 0, ny = 0;
                    if (!m(sx, sy, nx, ny)) {
                        covered = false;
                        break;
                    }
                    sx = nx;
                    sy = ny;
                }
                if (!covered || !(sx > -1.0 && sx < W && sy > -1.0 && sy < H)) {
                    for (int32_t c = 0; c < ch; ++c) out[c] = fill[c];
                    continue;
                }
                if (sampling == 0) {
                    const int32_t ix = std::clamp(static_cast<int32_t>(std::lround(sx)), 0, W - 1);
                    const int32_t iy = std::clamp(static_cast<int32_t>(std::lround(sy)), 0, H - 1);
                    const uint8_t* p = src.row(iy) + int64_t(ix) * ch;
                    for (int32_t c = 0; c < ch; ++c) out[c] = p[c];
                    continue;
                }
                const double fx = std::floor(sx), fy = std::floor(sy);
                const double ax = sx - fx, ay = sy - fy;
                const int32_t x0 = std::clamp(static_cast<int32_t>(fx), 0, W - 1);
                const int32_t x1 = std::clamp(static_cast<int32_t>(fx) + 1, 0, W - 1);
                const int32_t yy0 = std::clamp(static_cast<int32_t>(fy), 0, H - 1);
                const int32_t yy1 = std::clamp(static_cast<int32_t>(fy) + 1, 0, H - 1);
                const uint8_t* p00 = src.row(yy0) + int64_t(x0) * ch;
                const uint8_t* p01 = src.row(yy0) + int64_t(x1) * ch;
                const uint8_t* p10 = src.row(yy1) + int64_t(x0) * ch;
                const uint8_t* p11 = src.row(yy1) + int64_t(x1) * ch;
                for (int32_t c = 0; c < ch; ++c) {
                    const double top = p00[c] + (p01[c] - p00[c]) * ax;
                    const double bottom = p10[c] + (p11[c] - p10[c]) * ax;
                    out[c] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * ay + 0.5, 0.0, 255.0));
                }
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
