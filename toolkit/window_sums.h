// Sliding window sums over a (2rx+1) x (2ry+1) window cut to the image: the
// shared engine of the mean filters, box blurs and local statistics. Each
// sample enters as map(value); the output sample is finish(sum, count,
// value). Rows run in bands through the parallel primitive; a band starts
// its sums afresh, so the bytes depend only on the fixed band height.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/view.h"

namespace cvl::tk {

constexpr int32_t kWindowBand = 32;

template <class T, class Map, class Finish>
bool windowSums(const View& src, const View& dst, int32_t rx, int32_t ry, uint32_t mask, Map map, Finish finish) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px || rx < 0 || ry < 0) return false;
    const int32_t W = src.w, H = src.h, ch = src.channels, n = W * ch;
    rx = std::min(rx, W);
    ry = std::min(ry, H);
    T table[256];
    for (int v = 0; v < 256; ++v) table[v] = map(uint8_t(v));
    parallel_rows(H, std::max(kWindowBand, rowGrain(W)), [&](int32_t y0, int32_t y1) {
        const int32_t ring = 2 * ry + 1;
        std::vector<T> rows(size_t(ring) * n), column(size_t(n), T(0));
        std::vector<uint8_t> on(static_cast<size_t>(ch));
        for (int32_t c = 0; c < ch; ++c) on[c] = (mask >> c) & 1;
        auto horizontal = [&](int32_t yy, T* out) {
            const uint8_t* p = src.row(yy);
            for (int32_t c = 0; c < ch; ++c) {
                T s = T(0);
                for (int32_t x = 0; x <= std::min(rx, W - 1); ++x) s += table[p[x * ch + c]];
                for (int32_t x = 0; x < W; ++x) {
                    out[x * ch + c] = s;
                    const int32_t add = x + rx + 1, sub = x - rx;
                    if (add < W) s += table[p[add * ch + c]];
                    if (sub >= 0) s -= table[p[sub * ch + c]];
                }
            }
        };
        auto slot = [&](int32_t yy) { return rows.data() + size_t(((yy % ring) + ring) % ring) * n; };
        for (int32_t yy = std::max(0, y0 - ry); yy <= std::min(H - 1, y0 + ry); ++yy) {
            T* r = slot(yy);
            horizontal(yy, r);
            for (int32_t i = 0; i < n; ++i) column[i] += r[i];
        }
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t top = std::max(0, y - ry), bottom = std::min(H - 1, y + ry);
            const uint8_t* p = src.row(y);
            uint8_t* o = dst.row(y);
            for (int32_t x = 0; x < W; ++x) {
                const int32_t cols = std::min(W - 1, x + rx) - std::max(0, x - rx) + 1;
                const int32_t count = cols * (bottom - top + 1);
                for (int32_t c = 0; c < ch; ++c) {
                    const int32_t i = x * ch + c;
                    o[i] = on[c] ? finish(column[i], count, p[i]) : p[i];
                }
            }
            // Slide: row y - ry leaves, row y + ry + 1 enters.
            if (y + 1 < y1) {
                if (y - ry >= 0) {
                    const T* r = slot(y - ry);
                    for (int32_t i = 0; i < n; ++i) column[i] -= r[i];
                }
                if (y + ry + 1 < H) {
                    T* r = slot(y + ry + 1);
                    horizontal(y + ry + 1, r);
                    for (int32_t i = 0; i < n; ++i) column[i] += r[i];
                }
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
