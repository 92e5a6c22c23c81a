// Rank filters: the running maximum and minimum (OpenCV's vectorised
// morphology for the radii where it is the faster, van Herk and Gil-Werman
// above, three comparisons per sample whatever the radius; measured in
// bench/effects_bench.cpp), their midpoint, and a sliding-histogram median.
#include <opencv2/imgproc.hpp>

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
                  int32_t r, LineScratch& scratch) {
    const uint8_t neutral = Max ? 0 : 255;
    const int32_t k = 2 * r + 1;
    const int32_t padded = ((n + 2 * r + k - 1) / k) * k;
    const size_t L = static_cast<size_t>(lanes);
    // The line gathered once, contiguous, with neutral samples around it;
    // then every pass runs over contiguous bytes without a branch.
    const size_t span = size_t(padded) * L;
    if (scratch.b.size() < 3 * span) scratch.b.resize(3 * span);
    uint8_t* line = scratch.b.data();
    std::memset(line, neutral, span);
    if (step == int64_t(L))
        std::memcpy(line + size_t(r) * L, in, size_t(n) * L);
    else
        for (int32_t i = 0; i < n; ++i) std::memcpy(line + size_t(i + r) * L, in + i * step, L);
    auto pick = [](uint8_t a, uint8_t b) -> uint8_t { return Max ? (a > b ? a : b) : (a < b ? a : b); };
    const uint8_t* P = line;
    uint8_t* G = line + span;
    uint8_t* Hh = line + 2 * span;
    for (int32_t b = 0; b < padded; b += k) {
        std::memcpy(G + size_t(b) * L, P + size_t(b) * L, L);
        for (int32_t j = b + 1; j < b + k; ++j) {
            const uint8_t* prev = G + size_t(j - 1) * L;
            const uint8_t* s = P + size_t(j) * L;
            uint8_t* d = G + size_t(j) * L;
            for (size_t l = 0; l < L; ++l) d[l] = pick(prev[l], s[l]);
        }
        const int32_t e = b + k - 1;
        std::memcpy(Hh + size_t(e) * L, P + size_t(e) * L, L);
        for (int32_t j = e - 1; j >= b; --j) {
            const uint8_t* next = Hh + size_t(j + 1) * L;
            const uint8_t* s = P + size_t(j) * L;
            uint8_t* d = Hh + size_t(j) * L;
            for (size_t l = 0; l < L; ++l) d[l] = pick(next[l], s[l]);
        }
    }
    bool all = true;
    for (size_t l = 0; l < L; ++l) all = all && write[l];
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* o = out + i * step;
        const uint8_t* hh = Hh + size_t(i) * L;
        const uint8_t* gg = G + size_t(i + k - 1) * L;
        if (all) {
            for (size_t l = 0; l < L; ++l) o[l] = pick(hh[l], gg[l]);
        } else {
            for (size_t l = 0; l < L; ++l)
                if (write[l]) o[l] = pick(hh[l], gg[l]);
        }
    }
}

// Up to this radius OpenCV's square dilate / erode, whose cost grows with
// the radius, is faster than the running extremes; above it, they are.
constexpr int32_t kLibraryRadius = 40;

// The square window through OpenCV: a constant border of the neutral value
// is the window cut to the image. Channels outside `mask` keep the source.
template <bool Max>
void libraryExtreme(const View& src, const View& dst, int32_t r, uint32_t mask) {
    const int32_t ch = src.channels;
    std::vector<uint8_t> copy;
    const uint8_t* from = src.px;
    int64_t fromStride = src.stride;
    const int64_t rowBytes = int64_t(src.w) * ch;
    const uint8_t* dstEnd = dst.px + int64_t(dst.h - 1) * dst.stride + rowBytes;
    const uint8_t* srcEnd = src.px + int64_t(src.h - 1) * src.stride + rowBytes;
    if (src.px < dstEnd && dst.px < srcEnd) {  // overlapping: read a copy
        copy.resize(size_t(rowBytes) * src.h);
        for (int32_t y = 0; y < src.h; ++y) std::memcpy(&copy[size_t(y) * rowBytes], src.row(y), size_t(rowBytes));
        from = copy.data();
        fromStride = rowBytes;
    }
    const cv::Mat in(src.h, src.w, CV_8UC(ch), const_cast<uint8_t*>(from), size_t(fromStride));
    cv::Mat out(dst.h, dst.w, CV_8UC(ch), dst.px, size_t(dst.stride));
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    if (Max)
        cv::dilate(in, out, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    else
        cv::erode(in, out, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    if ((mask & ((1u << ch) - 1)) == (1u << ch) - 1) return;
    parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = from + int64_t(y) * fromStride;
            uint8_t* d = dst.row(y);
            for (int64_t i = 0; i < rowBytes; ++i)
                if (!((mask >> (i % ch)) & 1)) d[i] = s[i];
        }
    });
}

template <bool Max>
bool extreme(const View& src, const View& dst, int32_t r, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst)) return false;
    r = std::clamp(r, 0, std::max(src.w, src.h));
    if (r <= kLibraryRadius && src.channels >= 1 && src.channels <= 4) {
        libraryExtreme<Max>(src, dst, r, mask);
        return true;
    }
    separable(src, dst, mask,
              [r](const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out, const uint8_t* write,
                  LineScratch& scratch) { extremeLines<Max>(in, step, n, lanes, out, write, r, scratch); });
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
