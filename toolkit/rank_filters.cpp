// Rank filters: the running maximum and minimum of van Herk and Gil-Werman
// (three comparisons per sample whatever the radius), their midpoint, and a
// sliding-histogram median.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/lines.h"
#include "toolkit/rank.h"

namespace cvl::tk {

namespace {

// The extreme of the window [i - r, i + r] cut to the line, for `lanes`
// parallel lines: blocks of k = 2r + 1 padded samples carry prefix (g) and
// suffix (h) extremes, and the window is max(h[i], g[i + k - 1]).
template <bool Max>
void extremeLines(const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out, const uint8_t* write,
                  int32_t r) {
    const uint8_t neutral = Max ? 0 : 255;
    const int32_t k = 2 * r + 1;
    const int32_t padded = ((n + 2 * r + k - 1) / k) * k;
    std::vector<uint8_t> g(size_t(padded) * lanes), h(size_t(padded) * lanes);
    auto pick = [](uint8_t a, uint8_t b) { return Max ? std::max(a, b) : std::min(a, b); };
    auto sample = [&](int32_t j, int32_t l) -> uint8_t {
        const int32_t i = j - r;
        return (i >= 0 && i < n) ? in[i * step + l] : neutral;
    };
    for (int32_t b = 0; b < padded; b += k) {
        for (int32_t l = 0; l < lanes; ++l) g[size_t(b) * lanes + l] = sample(b, l);
        for (int32_t j = b + 1; j < b + k; ++j)
            for (int32_t l = 0; l < lanes; ++l)
                g[size_t(j) * lanes + l] = pick(g[size_t(j - 1) * lanes + l], sample(j, l));
        const int32_t e = b + k - 1;
        for (int32_t l = 0; l < lanes; ++l) h[size_t(e) * lanes + l] = sample(e, l);
        for (int32_t j = e - 1; j >= b; --j)
            for (int32_t l = 0; l < lanes; ++l)
                h[size_t(j) * lanes + l] = pick(h[size_t(j + 1) * lanes + l], sample(j, l));
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* o = out + i * step;
        const uint8_t* hh = &h[size_t(i) * lanes];
        const uint8_t* gg = &g[size_t(i + k - 1) * lanes];
        for (int32_t l = 0; l < lanes; ++l)
            if (write[l]) o[l] = pick(hh[l], gg[l]);
    }
}

template <bool Max>
bool extreme(const View& src, const View& dst, int32_t r, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst)) return false;
    r = std::clamp(r, 0, std::max(src.w, src.h));
    separable(src, dst, mask, [r](const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out,
                                  const uint8_t* write) { extremeLines<Max>(in, step, n, lanes, out, write, r); });
    return true;
}

}  // namespace

bool maxFilter(const View& src, const View& dst, int32_t r, uint32_t mask) { return extreme<true>(src, dst, r, mask); }

bool minFilter(const View& src, const View& dst, int32_t r, uint32_t mask) { return extreme<false>(src, dst, r, mask); }

bool midpointFilter(const View& src, const View& dst, int32_t r, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px) return false;
    std::vector<uint8_t> low(size_t(src.w) * src.h * src.channels);
    const View lo = packed(low.data(), src.w, src.h, src.channels);
    if (!minFilter(src, lo, r, mask) || !maxFilter(src, dst, r, mask)) return false;
    parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* d = dst.row(y);
            const uint8_t* l = lo.row(y);
            for (int32_t i = 0; i < src.w * src.channels; ++i) d[i] = uint8_t((d[i] + l[i] + 1) >> 1);
        }
    });
    return true;
}

// Huang's sliding histogram along each row, every channel at once: a step
// adds the column entering the window and removes the one leaving it, and
// the median moves from where it was by the counts that crossed it.
bool medianFilter(const View& src, const View& dst, int32_t r, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px || r < 0) return false;
    const int32_t W = src.w, H = src.h, ch = src.channels;
    r = std::min(r, std::max(W, H));
    bool on[16] = {};
    for (int32_t c = 0; c < std::min(ch, 16); ++c) on[c] = (mask >> c) & 1;
    parallel_rows(H, rowGrain(W * (2 * r + 1)), [&](int32_t y0, int32_t y1) {
        std::vector<uint16_t> hist(static_cast<size_t>(ch) * 256);
        std::vector<int32_t> med(static_cast<size_t>(ch)), below(static_cast<size_t>(ch));
        std::vector<const uint8_t*> rows(static_cast<size_t>(2 * r + 1));
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t top = std::max(0, y - r), bottom = std::min(H - 1, y + r), rowsIn = bottom - top + 1;
            for (int32_t k = 0; k < rowsIn; ++k) rows[k] = src.row(top + k);
            const uint8_t* s = src.row(y);
            uint8_t* d = dst.row(y);
            std::fill(hist.begin(), hist.end(), uint16_t(0));
            std::fill(med.begin(), med.end(), 0);
            std::fill(below.begin(), below.end(), 0);
            for (int32_t k = 0; k < rowsIn; ++k)
                for (int32_t x = 0; x <= std::min(r, W - 1); ++x)
                    for (int32_t c = 0; c < ch; ++c) ++hist[c * 256 + rows[k][x * ch + c]];
            for (int32_t x = 0; x < W; ++x) {
                const int32_t cols = std::min(W - 1, x + r) - std::max(0, x - r) + 1;
                const int32_t rank = (cols * rowsIn - 1) / 2;
                for (int32_t c = 0; c < ch; ++c) {
                    if (!on[c]) {
                        d[x * ch + c] = s[x * ch + c];
                        continue;
                    }
                    const uint16_t* hc = &hist[c * 256];
                    int32_t m = med[c], b = below[c];
                    while (b > rank) b -= hc[--m];
                    while (b + hc[m] <= rank) b += hc[m++];
                    med[c] = m;
                    below[c] = b;
                    d[x * ch + c] = uint8_t(m);
                }
                const int32_t add = x + r + 1, sub = x - r;
                if (add < W)
                    for (int32_t k = 0; k < rowsIn; ++k) {
                        const uint8_t* p = rows[k] + add * ch;
                        for (int32_t c = 0; c < ch; ++c) {
                            ++hist[c * 256 + p[c]];
                            below[c] += p[c] < med[c];
                        }
                    }
                if (sub >= 0)
                    for (int32_t k = 0; k < rowsIn; ++k) {
                        const uint8_t* p = rows[k] + sub * ch;
                        for (int32_t c = 0; c < ch; ++c) {
                            --hist[c * 256 + p[c]];
                            below[c] -= p[c] < med[c];
                        }
                    }
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
