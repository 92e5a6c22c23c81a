// Linear and radial gradients through colour stops.
//
// The stops are sampled once into a table of 4001 colours over 0..100; each
// pixel finds its position on the gradient and takes the nearest entry.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/drawing.h"

namespace cvl::tk {

namespace {

constexpr int kTable = 4001;  // every 0.025 of the way, so whole positions fall on entries
using Colour = std::array<uint8_t, 4>;  // red, green, blue, alpha

bool usable(const uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride) {
    return img && w > 0 && h > 0 && bpp > 0 && stride >= static_cast<int64_t>(w) * bpp;
}

Colour bytesOf(const GradientColour& c) { return {c.r, c.g, c.b, c.a}; }

// The colour at position t (0..100): the first colour before the first stop,
// the last after the last, and between two stops each byte moves linearly,
// truncated.
Colour colourAt(double t, const GradientColour* colours, const double* positions, int32_t count) {
    if (t <= positions[0]) return bytesOf(colours[0]);
    for (int32_t i = 0; i + 1 < count; ++i) {
        const double p0 = positions[i], p1 = positions[i + 1];
        if (t >= p1) continue;
        const Colour a = bytesOf(colours[i]), b = bytesOf(colours[i + 1]);
        const double f = p1 > p0 ? (t - p0) / (p1 - p0) : 1.0;
        Colour c;
        for (int k = 0; k < 4; ++k) c[k] = static_cast<uint8_t>(a[k] + (b[k] - a[k]) * f);
        return c;
    }
    return bytesOf(colours[count - 1]);
}

std::vector<Colour> sampleStops(const GradientColour* colours, const double* positions, int32_t count) {
    std::vector<Colour> table(kTable);
    for (int i = 0; i < kTable; ++i) table[i] = colourAt(i * 100.0 / (kTable - 1), colours, positions, count);
    return table;
}

bool validStops(const GradientColour* colours, const double* positions, int32_t count) {
    if (!colours || !positions || count < 1) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(positions[i])) return false;
    return true;
}

// Writes table[index] into every pixel of a row, mixed by `opacity`.
void writeRow(uint8_t* p, const int32_t* idx, int32_t n, int32_t bpp, const Colour* table, bool opaque, float o) {
    if (opaque && bpp == 4) {
        for (int32_t x = 0; x < n; ++x) std::memcpy(p + 4 * x, table[idx[x]].data(), 4);
        return;
    }
    const int32_t channels = std::min(bpp, 4);
    for (int32_t x = 0; x < n; ++x, p += bpp) {
        const Colour& c = table[idx[x]];
        for (int32_t k = 0; k < channels; ++k)
            p[k] = opaque ? c[k] : static_cast<uint8_t>(p[k] + (c[k] - p[k]) * o + (c[k] >= p[k] ? 0.5f : -0.5f));
    }
}

// Table indices along a row: position base + x * step on 0..1.
void linearIndices(int32_t* idx, int32_t n, double base, double step) {
    for (int32_t x = 0; x < n; ++x) {
        const double s = (base + x * step) * (kTable - 1) + 0.5;
        idx[x] = s <= 0.0 ? 0 : s >= kTable - 1 ? kTable - 1 : static_cast<int32_t>(s);
    }
}

// Table indices along a row at height dy from the centre: the distance over
// the radius. The square root of a sum of squares never meets a negative
// argument, so no error handling is needed and the loop vectorises.
__attribute__((optimize("no-math-errno"))) void radialIndices(int32_t* idx, int32_t n, float x0, float dy,
                                                               float inv) {
    const float dy2 = dy * dy, scale = inv * (kTable - 1);
    for (int32_t x = 0; x < n; ++x) {
        const float dx = static_cast<float>(x) - x0;
        const float s = std::sqrt(dx * dx + dy2) * scale + 0.5f;
        idx[x] = s >= kTable - 1 ? kTable - 1 : static_cast<int32_t>(s);
    }
}

// The opaque four-byte case of a radial row in one pass, index and colour
// together. The wide version does the same float operations in the same order
// eight pixels at a time, so both give the same bytes.
__attribute__((optimize("no-math-errno"))) void radialRow32(uint8_t* p, int32_t from, int32_t n, float x0, float dy2,
                                                             float scale, const uint32_t* table) {
    for (int32_t x = from; x < n; ++x) {
        const float dx = static_cast<float>(x) - x0;
        const float s = std::sqrt(dx * dx + dy2) * scale + 0.5f;
        const uint32_t c = table[s >= kTable - 1 ? kTable - 1 : static_cast<int32_t>(s)];
        std::memcpy(p + 4 * int64_t{x}, &c, 4);
    }
}

__attribute__((target("avx2"))) void radialRow32Avx2(uint8_t* p, int32_t n, float x0, float dy2, float scale,
                                                     const uint32_t* table) {
    const __m256 vx0 = _mm256_set1_ps(x0), vdy2 = _mm256_set1_ps(dy2), vscale = _mm256_set1_ps(scale);
    const __m256 half = _mm256_set1_ps(0.5f), last = _mm256_set1_ps(static_cast<float>(kTable - 1));
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256 dx = _mm256_sub_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), lane), vx0);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), vdy2));
        const __m256 s = _mm256_min_ps(_mm256_add_ps(_mm256_mul_ps(d, vscale), half), last);
        const __m256i c = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), _mm256_cvttps_epi32(s), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4 * int64_t{x}), c);
    }
    radialRow32(p, x, n, x0, dy2, scale, table);
}

// Runs rowIndex(y, idx) for every row and writes the colours it picks.// Runs rowIndex(y, idx) for every row and writes the colours it picks.
template <class RowIndex>
void paint(uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, const std::vector<Colour>& table,
           double opacity, RowIndex rowIndex) {
    const bool opaque = opacity >= 1.0;
    const float o = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
    parallel_rows(h, parallel_grain(int64_t{w} * 2), [&](int y0, int y1) {
        std::vector<int32_t> idx(static_cast<size_t>(w));
        for (int y = y0; y < y1; ++y) {
            rowIndex(y, idx.data());
            writeRow(img + int64_t{y} * stride, idx.data(), w, bpp, table.data(), opaque, o);
        }
    });
}

}  // namespace

int32_t gradientFillLinear(uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, double x1, double y1,
                           double x2, double y2, const GradientColour* colours, const double* positions,
                           int32_t count, int32_t /*extend*/, double opacity, int32_t /*flags*/) {
    if (!usable(img, w, h, bpp, stride) || !validStops(colours, positions, count)) return 0;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return 0;
    const auto table = sampleStops(colours, positions, count);
    const double ex = x2 - x1, ey = y2 - y1, len2 = ex * ex + ey * ey;
    // Position along the line, 0 at (x1, y1) and 1 at (x2, y2); a line of no
    // length puts every pixel past its end.
    const double ux = len2 > 0 ? ex / len2 : 0.0, uy = len2 > 0 ? ey / len2 : 0.0;
    paint(img, w, h, bpp, stride, table, opacity, [&](int y, int32_t* idx) {
        if (len2 <= 0) {
            std::fill_n(idx, w, kTable - 1);
            return;
        }
        linearIndices(idx, w, (y - y1) * uy - x1 * ux, ux);
    });
    return 1;
}

int32_t gradientFillRadial(uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, double radius,
                           double cx, double cy, const GradientColour* colours, const double* positions,
                           int32_t count, int32_t /*extend*/, double opacity, int32_t /*flags*/) {
    if (!usable(img, w, h, bpp, stride) || !validStops(colours, positions, count)) return 0;
    if (!std::isfinite(radius) || !std::isfinite(cx) || !std::isfinite(cy)) return 0;
    const auto table = sampleStops(colours, positions, count);
    const float inv = radius > 0 ? static_cast<float>(1.0 / radius) : 0.0f;
    if (inv > 0.0f && bpp == 4 && opacity >= 1.0) {
        std::vector<uint32_t> packed(table.size());
        std::memcpy(packed.data(), table.data(), table.size() * 4);
        const bool wide = __builtin_cpu_supports("avx2");
        const float scale = inv * (kTable - 1);
        parallel_rows(h, parallel_grain(int64_t{w} * 2), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float dy = static_cast<float>(y - cy), dy2 = dy * dy, x0 = static_cast<float>(cx);
                uint8_t* row = img + int64_t{y} * stride;
                if (wide)
                    radialRow32Avx2(row, w, x0, dy2, scale, packed.data());
                else
                    radialRow32(row, 0, w, x0, dy2, scale, packed.data());
            }
        });
        return 1;
    }
    paint(img, w, h, bpp, stride, table, opacity, [&](int y, int32_t* idx) {
        if (inv <= 0.0f) {
            std::fill_n(idx, w, kTable - 1);
            return;
        }
        radialIndices(idx, w, static_cast<float>(cx), static_cast<float>(y - cy), inv);
    });
    return 1;
}

}  // namespace cvl::tk
