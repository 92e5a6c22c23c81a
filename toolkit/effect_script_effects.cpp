// The numbered effects of the effect-script runner beyond the turn (51).
#include "toolkit/effect_script_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/colour.h"
#include "core/parallel.h"
#include "toolkit/view.h"

namespace cvl::tk::effects {

namespace {

constexpr double kPi = 3.14159265358979323846;

size_t at(int32_t w, int32_t x, int32_t y) { return (static_cast<size_t>(y) * w + x) * 4; }

int32_t wrap(int32_t v, int32_t n) {
    v %= n;
    return v < 0 ? v + n : v;
}
int32_t mirror(int32_t v, int32_t n) {
    const int32_t p = wrap(v, 2 * n);
    return p < n ? p : 2 * n - 1 - p;
}

uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// Brightness of a B, G, R, A pixel, 0..255.
double luma(const uint8_t* p) { return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]; }

std::vector<double> heightField(const uint8_t* px, int32_t w, int32_t h) {
    std::vector<double> out(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = luma(px + at(w, x, y));
    return out;
}

// Brightness change of a height field lit from an angle and elevation
// (degrees); the surface normal's steepness grows with `depth`.
double lighting(const std::vector<double>& hf, int32_t w, int32_t h, int32_t x, int32_t y, double depth,
                double lx, double ly, double lz) {
    auto H = [&](int32_t xx, int32_t yy) {
        return hf[static_cast<size_t>(std::clamp(yy, 0, h - 1)) * w + std::clamp(xx, 0, w - 1)];
    };
    const double gx = (H(x + 1, y - 1) + 2 * H(x + 1, y) + H(x + 1, y + 1)) -
                      (H(x - 1, y - 1) + 2 * H(x - 1, y) + H(x - 1, y + 1));
    const double gy = (H(x - 1, y + 1) + 2 * H(x, y + 1) + H(x + 1, y + 1)) -
                      (H(x - 1, y - 1) + 2 * H(x, y - 1) + H(x + 1, y - 1));
    const double nx = -gx * depth / 1020.0, ny = -gy * depth / 1020.0, nz = 1.0;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    return (nx * lx + ny * ly + nz * lz) / len;
}

}  // namespace

// 6: the image shrunk into value 4 columns by value 5 rows of cells (each at
// least 1), every other cell mirrored when value 7 is 1.
int32_t mirrorTiles(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const int32_t cols = std::max(1, v[4]), rows = std::max(1, v[5]);
    const bool flip = v[7] == 1;
    std::vector<uint8_t> src(px, px + static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t cx = int64_t{x} * cols, cy = int64_t{y} * rows;
            int32_t sx = static_cast<int32_t>(cx % w), sy = static_cast<int32_t>(cy % h);
            if (flip && ((cx / w) & 1)) sx = w - 1 - sx;
            if (flip && ((cy / h) & 1)) sy = h - 1 - sy;
            std::memcpy(px + at(w, x, y), src.data() + at(w, sx, sy), 4);
        }
    return 1;
}

// 13: box blur of horizontal radius value 3 and vertical radius value 4,
// value 5 passes (at least 1), edges wrapping around when value 9 is 1
// (tiles stay seamless) and clamped otherwise.
int32_t boxBlur(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const int32_t rx = std::max(0, v[3]), ry = std::max(0, v[4]);
    const int32_t passes = std::clamp(v[5], 1, 16);
    const bool wrapEdges = v[9] == 1;
    auto pos = [&](int32_t i, int32_t n) { return wrapEdges ? wrap(i, n) : std::clamp(i, 0, n - 1); };
    std::vector<uint8_t> tmp(static_cast<size_t>(w) * h * 4);
    for (int32_t p = 0; p < passes; ++p) {
        if (rx > 0) {
            for (int32_t y = 0; y < h; ++y)
                for (int c = 0; c < 4; ++c) {
                    int32_t sum = 0;
                    for (int32_t k = -rx; k <= rx; ++k) sum += px[at(w, pos(k, w), y) + c];
                    for (int32_t x = 0; x < w; ++x) {
                        tmp[at(w, x, y) + c] = static_cast<uint8_t>(sum / (2 * rx + 1));
                        sum += px[at(w, pos(x + rx + 1, w), y) + c] - px[at(w, pos(x - rx, w), y) + c];
                    }
                }
            std::memcpy(px, tmp.data(), tmp.size());
        }
        if (ry > 0) {
            for (int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    int32_t sum = 0;
                    for (int32_t k = -ry; k <= ry; ++k) sum += px[at(w, x, pos(k, h)) + c];
                    for (int32_t y = 0; y < h; ++y) {
                        tmp[at(w, x, y) + c] = static_cast<uint8_t>(sum / (2 * ry + 1));
                        sum += px[at(w, x, pos(y + ry + 1, h)) + c] - px[at(w, x, pos(y - ry, h)) + c];
                    }
                }
            std::memcpy(px, tmp.data(), tmp.size());
        }
    }
    return 1;
}

// 16: twirl about the centre by value 3 tenths of a degree at the centre,
// falling to none at the radius (value 4 percent of the half diagonal; 0 =
// all of it); outside positions wrap when value 5 is 1, else are clamped.
int32_t twirl(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double angle = v[3] / 10.0 * kPi / 180.0;
    const double cx = w * 0.5, cy = h * 0.5;
    const double full = std::sqrt(cx * cx + cy * cy);
    const double radius = v[4] > 0 ? full * v[4] / 100.0 : full;
    std::vector<uint8_t> src(px, px + static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r >= radius || radius <= 0) continue;
            const double a = angle * (1.0 - r / radius);
            const double sx = dx * std::cos(a) - dy * std::sin(a) + cx;
            const double sy = dx * std::sin(a) + dy * std::cos(a) + cy;
            int32_t ix = static_cast<int32_t>(std::floor(sx)), iy = static_cast<int32_t>(std::floor(sy));
            ix = v[5] == 1 ? wrap(ix, w) : std::clamp(ix, 0, w - 1);
            iy = v[5] == 1 ? wrap(iy, h) : std::clamp(iy, 0, h - 1);
            std::memcpy(px + at(w, x, y), src.data() + at(w, ix, iy), 3);
        }
    return 1;
}

// 19: edges: each colour channel becomes its gradient magnitude times value 3
// / 64 (value 3 of 0 means 64: the plain magnitude); alpha stays.
int32_t edges(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double k = (v[3] > 0 ? v[3] : 64) / 64.0;
    std::vector<uint8_t> src(px, px + static_cast<size_t>(w) * h * 4);
    auto S = [&](int32_t x, int32_t y, int c) {
        return static_cast<double>(src[at(w, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)) + c]);
    };
    parallel_rows(h, rowGrain(w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double gx = S(x + 1, y - 1, c) + 2 * S(x + 1, y, c) + S(x + 1, y + 1, c) -
                                      S(x - 1, y - 1, c) - 2 * S(x - 1, y, c) - S(x - 1, y + 1, c);
                    const double gy = S(x - 1, y + 1, c) + 2 * S(x, y + 1, c) + S(x + 1, y + 1, c) -
                                      S(x - 1, y - 1, c) - 2 * S(x, y - 1, c) - S(x + 1, y - 1, c);
                    px[at(w, x, y) + c] = clampByte(std::sqrt(gx * gx + gy * gy) * k / 4.0);
                }
    });
    return 1;
}

// 23: emboss: the brightness read as a height field of depth value 3, lit
// from the angle value 4 (degrees) and elevation value 5 (degrees); grey
// relief, or the colours shaded by it when value 7 is 1. Alpha stays.
int32_t emboss(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double depth = std::max(1, v[3]);
    const double az = v[4] * kPi / 180.0, el = std::clamp(v[5], 0, 90) * kPi / 180.0;
    const double lx = std::cos(az) * std::cos(el), ly = -std::sin(az) * std::cos(el), lz = std::sin(el);
    const std::vector<double> hf = heightField(px, w, h);
    const double flat = lz;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double l = lighting(hf, w, h, x, y, depth, lx, ly, lz);
            uint8_t* p = px + at(w, x, y);
            if (v[7] == 1) {
                const double f = flat > 0 ? l / flat : 1.0 + l;
                for (int c = 0; c < 3; ++c) p[c] = clampByte(p[c] * f);
            } else {
                const uint8_t g = clampByte(128 + 127 * (l - flat));
                p[0] = p[1] = p[2] = g;
            }
        }
    return 1;
}

// 27: bump: the colours shaded by their own brightness as a height field of
// depth value 3, lit from above-left at elevation value 4 (1..90 degrees);
// value 5 (-25..25) brightens or darkens the result in steps of 2 %.
int32_t bump(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double depth = std::max(1, v[3]);
    const double el = std::clamp(v[4], 1, 90) * kPi / 180.0;
    const double az = 135.0 * kPi / 180.0;
    const double lx = std::cos(az) * std::cos(el), ly = -std::sin(az) * std::cos(el), lz = std::sin(el);
    const double gain = 1.0 + std::clamp(v[5], -25, 25) * 0.02;
    const std::vector<double> hf = heightField(px, w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double f = lighting(hf, w, h, x, y, depth, lx, ly, lz) / lz * gain;
            uint8_t* p = px + at(w, x, y);
            for (int c = 0; c < 3; ++c) p[c] = clampByte(p[c] * f);
        }
    return 1;
}

// 28: colorize: every pixel takes hue value 3 (0..255 around the circle) and
// saturation value 4 (0..255), keeping its lightness moved by value 5
// (128 = unchanged, 0 = black, 255 = white). Alpha stays.
int32_t colorize(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double hue = std::clamp(v[3], 0, 255) * 360.0 / 256.0;
    const double sat = std::clamp(v[4], 0, 255) / 255.0;
    const double shift = (std::clamp(v[5], 0, 255) - 128) / 127.0;
    parallel_rows(h, rowGrain(w), [&](int32_t y0, int32_t y1) {
        for (int64_t i = int64_t{y0} * w; i < int64_t{y1} * w; ++i) {
            uint8_t* p = px + i * 4;
            double l = luma(p) / 255.0;
            l = shift >= 0 ? l + (1 - l) * shift : l * (1 + shift);
            int r = 0, g = 0, b = 0;
            hslToRgb(hue, sat, std::clamp(l, 0.0, 1.0), r, g, b);
            p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
        }
    });
    return 1;
}

// 49: offset by value 3 columns and value 4 rows; what leaves one edge comes
// back at the other (value 5 = 1) or the image is mirrored at the edges
// (value 5 = 2).
int32_t offset(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    std::vector<uint8_t> src(px, px + static_cast<size_t>(w) * h * 4);
    const bool mirrored = v[5] == 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = mirrored ? mirror(x - v[3], w) : wrap(x - v[3], w);
            const int32_t sy = mirrored ? mirror(y - v[4], h) : wrap(y - v[4], h);
            std::memcpy(px + at(w, x, y), src.data() + at(w, sx, sy), 4);
        }
    return 1;
}

// 54: zoom about the centre so that the picture grows by value 3 pixels in
// width and value 4 in height (negative: shrinks, repeating as a tile),
// keeping the image size.
int32_t zoom(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double fx = std::max(1.0, w + static_cast<double>(v[3])) / w;
    const double fy = std::max(1.0, h + static_cast<double>(v[4])) / h;
    std::vector<uint8_t> src(px, px + static_cast<size_t>(w) * h * 4);
    const double cx = w * 0.5, cy = h * 0.5;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = wrap(static_cast<int32_t>(std::floor((x + 0.5 - cx) / fx + cx)), w);
            const int32_t sy = wrap(static_cast<int32_t>(std::floor((y + 0.5 - cy) / fy + cy)), h);
            std::memcpy(px + at(w, x, y), src.data() + at(w, sx, sy), 4);
        }
    return 1;
}

}  // namespace cvl::tk::effects
