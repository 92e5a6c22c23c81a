// "Box Blur": three iterations of a vertical and a horizontal box pass, each
// a running sum, so that the cost per pixel does not depend on the radius.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "imaging/own_filters_pixels.h"

namespace cvl::ownf {

namespace {

// Row (or column) index of window position i in 0..n-1: cut to the image, or
// wrapped as the filter wraps (i < 0 reads i + n - 1, i >= n reads i - n + 1).
inline int32_t wrapIndex(int32_t i, int32_t n) {
    if (i < 0) return std::max(0, i + n - 1);
    if (i >= n) return std::min(n - 1, i - n + 1);
    return i;
}

// Integer means by a float reciprocal: for sums of at most 255 x count with
// count up to 4001, trunc(sum x (1 / count) + 1e-4) in single precision is
// exactly sum / count (the rounding error stays below 1.6e-4, the smallest
// fractional gap below the next integer is 1 / count).
struct Reciprocals {
    std::vector<float> inv;
    explicit Reciprocals(int32_t maxCount) : inv(maxCount + 1) {
        for (int32_t d = 1; d <= maxCount; ++d) inv[d] = 1.0f / static_cast<float>(d);
    }
};

inline uint8_t divide(uint32_t sum, float inv) {
    return static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(sum) * inv + 1e-4f));
}

// Vertical pass over columns [b0, b1) (bytes of a row): each output byte is
// the mean of the same byte over rows y - r .. y + r. `out` addresses byte b0
// of output row 0.
__attribute__((target_clones("avx2", "default")))
void verticalStrip(const uint8_t* in, int64_t stride, uint8_t* out, int64_t outStride, int32_t H, int64_t b0,
                   int64_t b1, int32_t r, bool wrap, const Reciprocals& rc, uint32_t* sum, uint8_t* line) {
    const int64_t n = b1 - b0;
    std::memset(sum, 0, static_cast<size_t>(n) * sizeof(uint32_t));
    auto addRow = [&](int32_t row) {
        const uint8_t* p = in + row * stride + b0;
        for (int64_t i = 0; i < n; ++i) sum[i] += p[i];
    };
    auto slide = [&](int32_t enter, int32_t leave) {
        const uint8_t* a = in + enter * stride + b0;
        const uint8_t* b = in + leave * stride + b0;
        for (int64_t i = 0; i < n; ++i) sum[i] += static_cast<uint32_t>(a[i]) - b[i];
    };
    auto subRow = [&](int32_t row) {
        const uint8_t* p = in + row * stride + b0;
        for (int64_t i = 0; i < n; ++i) sum[i] -= p[i];
    };
    // The window of row 0.
    for (int32_t i = -r; i <= r; ++i) {
        if (wrap)
            addRow(wrapIndex(i, H));
        else if (i >= 0 && i < H)
            addRow(i);
    }
    for (int32_t y = 0; y < H; ++y) {
        const int32_t count = wrap ? 2 * r + 1 : std::min(y + r, H - 1) - std::max(y - r, 0) + 1;
        const float inv = rc.inv[count];
        uint8_t* o = out + y * outStride;
        for (int64_t i = 0; i < n; ++i) line[i] = divide(sum[i], inv);
        std::memcpy(o, line, static_cast<size_t>(n));
        const int32_t enter = y + r + 1, leave = y - r;
        if (wrap)
            slide(wrapIndex(enter, H), wrapIndex(leave, H));
        else if (enter < H && leave >= 0)
            slide(enter, leave);
        else if (enter < H)
            addRow(enter);
        else if (leave >= 0)
            subRow(leave);
    }
}

// Horizontal pass over one row: each destination pixel is the mean of the
// pixels x - r .. x + r of the same row, per channel. The window slides by
// one pixel: one pixel enters and one leaves. In the middle of the row (both
// inside the row) no index is wrapped or cut.
__attribute__((target_clones("avx2", "default")))
void horizontalRow(const uint8_t* in, uint8_t* out, uint8_t* out2, int32_t W, int32_t r, bool wrap,
                   const Reciprocals& rc, uint8_t* line) {
    uint32_t s[4] = {0, 0, 0, 0};
    auto add = [&](int32_t x) {
        const uint8_t* p = in + static_cast<int64_t>(x) * 4;
        for (int c = 0; c < 4; ++c) s[c] += p[c];
    };
    auto sub = [&](int32_t x) {
        const uint8_t* p = in + static_cast<int64_t>(x) * 4;
        for (int c = 0; c < 4; ++c) s[c] -= p[c];
    };
    for (int32_t i = -r; i <= r; ++i) {
        if (wrap)
            add(wrapIndex(i, W));
        else if (i >= 0 && i < W)
            add(i);
    }
    auto emit = [&](int32_t x, float inv) {
        uint8_t* o = line + static_cast<int64_t>(x) * 4;
        for (int c = 0; c < 4; ++c) o[c] = divide(s[c], inv);
    };
    auto edge = [&](int32_t x) {
        const int32_t count = wrap ? 2 * r + 1 : std::min(x + r, W - 1) - std::max(x - r, 0) + 1;
        emit(x, rc.inv[count]);
        const int32_t enter = x + r + 1, leave = x - r;
        if (wrap) {
            add(wrapIndex(enter, W));
            sub(wrapIndex(leave, W));
        } else {
            if (enter < W) add(enter);
            if (leave >= 0) sub(leave);
        }
    };
    // Middle: x - r >= 0 and x + r + 1 <= W - 1.
    const int32_t m0 = std::min(W, r), m1 = std::max(m0, W - r - 1);
    int32_t x = 0;
    for (; x < m0; ++x) edge(x);
    const float inv = rc.inv[2 * r + 1];
    const uint8_t* enterP = in + static_cast<int64_t>(x + r + 1) * 4;
    const uint8_t* leaveP = in + static_cast<int64_t>(x - r) * 4;
#if defined(__SSE2__)
    // The four channel sums as one vector.
    const __m128i zero = _mm_setzero_si128();
    const __m128 invV = _mm_set1_ps(inv), eps = _mm_set1_ps(1e-4f);
    auto widen = [&](const uint8_t* p) {
        int32_t word;
        std::memcpy(&word, p, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    };
    __m128i sv = _mm_setr_epi32(static_cast<int32_t>(s[0]), static_cast<int32_t>(s[1]), static_cast<int32_t>(s[2]),
                                static_cast<int32_t>(s[3]));
    for (; x < m1; ++x, enterP += 4, leaveP += 4) {
        const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sv), invV), eps));
        const __m128i b = _mm_packus_epi16(_mm_packs_epi32(q, q), zero);
        const int32_t word = _mm_cvtsi128_si32(b);
        std::memcpy(line + static_cast<int64_t>(x) * 4, &word, 4);
        sv = _mm_sub_epi32(_mm_add_epi32(sv, widen(enterP)), widen(leaveP));
    }
    alignas(16) int32_t back[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(back), sv);
    for (int c = 0; c < 4; ++c) s[c] = static_cast<uint32_t>(back[c]);
#else
    for (; x < m1; ++x, enterP += 4, leaveP += 4) {
        uint8_t* o = line + static_cast<int64_t>(x) * 4;
        for (int c = 0; c < 4; ++c) {
            o[c] = divide(s[c], inv);
            s[c] += enterP[c];
            s[c] -= leaveP[c];
        }
    }
#endif
    for (; x < W; ++x) edge(x);
    std::memcpy(out, line, static_cast<size_t>(W) * 4);
    if (out2) std::memcpy(out2, line, static_cast<size_t>(W) * 4);
}

}  // namespace

void boxBlur() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    // Radii beyond 2000 (parameters past 1000 thousandths) are held there, so
    // that the sums stay exact.
    const double rr = P(1) * 100 + 1;
    if (!(rr >= 1)) return;
    const int32_t r = rr > 2000 ? 2000 : static_cast<int32_t>(rr);
    const bool wrap = on(1);
    const Reciprocals rc(std::max(2 * r + 1, 1));
    const int64_t stride = c.stride, rowBytes = static_cast<int64_t>(W) * 4;
    // Each line is computed into scratch before it is stored, so that a pass
    // that reads the destination itself (continue flag set) still reads every
    // line as it was. A pass reads only its own strip or row, so the copy back
    // of the destination into the source is done line by line as each is
    // stored: after every vertical pass and after every horizontal pass but
    // the last.
    uint8_t* const dst = c.destination;
    uint8_t* const back = c.source != c.destination ? c.source : nullptr;
    constexpr int64_t kStrip = 512;  // bytes per vertical strip
    const int64_t strips = (rowBytes + kStrip - 1) / kStrip;
    for (int it = 0; it < 3; ++it) {
        parallel_rows(static_cast<int>(strips), parallel_grain(kStrip / 4 * int64_t{H} * 2), [&](int s0, int s1) {
            std::vector<uint32_t> sum(kStrip);
            std::vector<uint8_t> line(kStrip);
            std::vector<uint8_t> column(static_cast<size_t>(kStrip) * H);
            for (int64_t s = s0; s < s1; ++s) {
                const int64_t b0 = s * kStrip, b1 = std::min(rowBytes, b0 + kStrip);
                verticalStrip(readImage(), stride, column.data(), kStrip, H, b0, b1, r, wrap, rc, sum.data(),
                              line.data());
                for (int32_t y = 0; y < H; ++y) {
                    const uint8_t* from = column.data() + static_cast<int64_t>(y) * kStrip;
                    std::memcpy(dst + y * stride + b0, from, static_cast<size_t>(b1 - b0));
                    if (back) std::memcpy(back + y * stride + b0, from, static_cast<size_t>(b1 - b0));
                }
            }
        });
        uint8_t* const back2 = it < 2 ? back : nullptr;
        parallel_rows(H, parallel_grain(int64_t{W} * 2), [&](int y0, int y1) {
            std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
            for (int32_t y = y0; y < y1; ++y)
                horizontalRow(readImage() + y * stride, dst + y * stride, back2 ? back2 + y * stride : nullptr, W, r,
                              wrap, rc, line.data());
        });
    }
}

}  // namespace cvl::ownf
