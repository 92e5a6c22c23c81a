// Separable resampling: a vertical and a horizontal pass with fixed-point
// weight tables, rows shared among threads.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/parallel.h"
#include "toolkit/geometry.h"
#include "toolkit/resample_filters.h"

namespace cvl::tk {

namespace {

// Half of one output unit in the weights' fixed-point scale. Every accumulator starts from it, so
// that the later right shift rounds to nearest instead of down.
constexpr int32_t kRound = 1 << (kWeightBits - 1);

// Takes a sum that already includes kRound. Weights are signed, so a sum can fall below 0 or
// exceed 255; without the clamp the cast would wrap such values around.
inline uint8_t clampByte(int32_t v) {
    v >>= kWeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One output row of the vertical pass: a weighted sum of `taps` source rows.
__attribute__((target_clones("avx2", "default")))
void verticalRow(const uint8_t* src, int64_t srcStride, int64_t rowBytes, const int16_t* w, int32_t taps,
                 int32_t* acc, uint8_t* out) {
    // `acc` is caller-owned scratch with one sum for each byte of the row. Summing a whole source
    // row at a time keeps the inner loops running over contiguous bytes.
    for (int64_t i = 0; i < rowBytes; ++i) acc[i] = kRound;
    for (int32_t t = 0; t < taps; ++t) {
        const int32_t k = w[t];
        if (k == 0) continue;
        const uint8_t* s = src + t * srcStride;
        for (int64_t i = 0; i < rowBytes; ++i) acc[i] += k * static_cast<int32_t>(s[i]);
    }
    for (int64_t i = 0; i < rowBytes; ++i) out[i] = clampByte(acc[i]);
}

// Output row y starts at source row w.first[y] and uses the `taps` weights stored from y x taps.
// Output rows do not depend on each other, so they can be computed in any order.
void verticalPass(const uint8_t* src, int64_t srcStride, int64_t rowBytes, uint8_t* dst, int64_t dstStride,
                  int32_t outRows, const AxisWeights& w) {
    parallel_rows(outRows, parallel_grain(rowBytes * w.taps), [&](int y0, int y1) {
        // Allocated inside the task, because rows running at the same time must not share sums.
        std::vector<int32_t> acc(static_cast<size_t>(rowBytes));
        for (int32_t y = y0; y < y1; ++y)
            verticalRow(src + w.first[y] * srcStride, srcStride, rowBytes,
                        w.weights.data() + static_cast<size_t>(y) * w.taps, w.taps, acc.data(),
                        dst + y * dstStride);
    });
}

// The channel count is a template argument so that the channel loops have a constant length the
// compiler can unroll.
template <int C>
void horizontalRowFixed(const uint8_t* s, uint8_t* d, int32_t outCols, const AxisWeights& w) {
    const int32_t taps = w.taps;
    for (int32_t x = 0; x < outCols; ++x) {
        // w.first counts pixels, so it is scaled by the channel count to reach the first sample.
        const uint8_t* p = s + static_cast<int64_t>(w.first[x]) * C;
        const int16_t* k = w.weights.data() + static_cast<size_t>(x) * taps;
        int32_t acc[C];
        for (int c = 0; c < C; ++c) acc[c] = kRound;
        for (int32_t t = 0; t < taps; ++t) {
            const int32_t kt = k[t];
            for (int c = 0; c < C; ++c) acc[c] += kt * p[t * C + c];
        }
        for (int c = 0; c < C; ++c) d[x * C + c] = clampByte(acc[c]);
    }
}

// Four channels, the common case: one vector of four sums per output pixel.
__attribute__((target_clones("avx2", "default")))
void horizontalRow4(const uint8_t* s, uint8_t* d, int32_t outCols, const AxisWeights& w) {
    // The template is compiled for AVX2 only where it is inlined into this function's clone;
    // called out of line, it would run as default code.
    horizontalRowFixed<4>(s, d, outCols, w);
}

// Handles any channel count by finishing one channel before the next, which needs a single sum
// instead of an array sized at compile time.
void horizontalRowAny(const uint8_t* s, uint8_t* d, int32_t outCols, int32_t bpp, const AxisWeights& w) {
    for (int32_t x = 0; x < outCols; ++x) {
        const uint8_t* p = s + static_cast<int64_t>(w.first[x]) * bpp;
        const int16_t* k = w.weights.data() + static_cast<size_t>(x) * w.taps;
        for (int32_t c = 0; c < bpp; ++c) {
            int32_t acc = kRound;
            for (int32_t t = 0; t < w.taps; ++t) acc += k[t] * p[t * bpp + c];
            d[static_cast<int64_t>(x) * bpp + c] = clampByte(acc);
        }
    }
}

// Filters each of `rows` rows on its own, so the row count is unchanged and only the width becomes
// outCols. Two channels, or more than four, take the general routine.
void horizontalPass(const uint8_t* src, int64_t srcStride, int32_t rows, uint8_t* dst, int64_t dstStride,
                    int32_t outCols, int32_t bpp, const AxisWeights& w) {
    parallel_rows(rows, parallel_grain(int64_t{outCols} * bpp * w.taps), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = src + y * srcStride;
            uint8_t* d = dst + y * dstStride;
            switch (bpp) {
                case 1: horizontalRowFixed<1>(s, d, outCols, w); break;
                case 3: horizontalRowFixed<3>(s, d, outCols, w); break;
                case 4: horizontalRow4(s, d, outCols, w); break;
                default: horizontalRowAny(s, d, outCols, bpp, w); break;
            }
        }
    });
}

// Copies row by row because the two strides may differ; padding after each destination row is left
// untouched.
void copyRows(const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride, int64_t rowBytes,
              int32_t rows) {
    for (int32_t y = 0; y < rows; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, rowBytes);
}

// ---- Images with transparency: resampled premultiplied, so that the colour
// of transparent pixels does not bleed into their neighbours. Colours are
// carried as c x a and alpha as a x 255 (both 0..65025) in 16 bits.

constexpr int32_t kPremulMax = 65025;

// The ceiling is 255 x 255, the largest premultiplied value, not the 65535 the type could hold.
// Before the shift, a sum fits 32 bits only while the weights applied total less than about 33,000
// in magnitude (65025 x 33,000 = 2,145,825,000).
inline uint16_t clampPremul(int32_t v) {
    v >>= kWeightBits;
    return static_cast<uint16_t>(v < 0 ? 0 : (v > kPremulMax ? kPremulMax : v));
}

// The 16-bit twin of verticalRow. Here srcStride and n count samples, not bytes.
__attribute__((target_clones("avx2", "default")))
void verticalRow16(const uint16_t* src, int64_t srcStride, int64_t n, const int16_t* w, int32_t taps, int32_t* acc,
                   uint16_t* out) {
    for (int64_t i = 0; i < n; ++i) acc[i] = kRound;
    for (int32_t t = 0; t < taps; ++t) {
        const int32_t k = w[t];
        if (k == 0) continue;
        const uint16_t* s = src + t * srcStride;
        for (int64_t i = 0; i < n; ++i) acc[i] += k * static_cast<int32_t>(s[i]);
    }
    for (int64_t i = 0; i < n; ++i) out[i] = clampPremul(acc[i]);
}

// Rows are packed, so n is both the samples in a row and the distance between rows.
void verticalPass16(const uint16_t* src, int64_t n, uint16_t* dst, int32_t outRows, const AxisWeights& w) {
    parallel_rows(outRows, parallel_grain(n * w.taps), [&](int y0, int y1) {
        std::vector<int32_t> acc(static_cast<size_t>(n));
        for (int32_t y = y0; y < y1; ++y)
            verticalRow16(src + w.first[y] * n, n, n, w.weights.data() + static_cast<size_t>(y) * w.taps, w.taps,
                          acc.data(), dst + y * n);
    });
}

// Input and output rows are packed with four samples per pixel; alpha is filtered with the same
// weights as the colours.
void horizontalPass16(const uint16_t* src, int32_t inCols, int32_t rows, uint16_t* dst, int32_t outCols,
                      const AxisWeights& w) {
    parallel_rows(rows, parallel_grain(int64_t{outCols} * 4 * w.taps), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint16_t* s = src + static_cast<int64_t>(y) * inCols * 4;
            uint16_t* d = dst + static_cast<int64_t>(y) * outCols * 4;
            for (int32_t x = 0; x < outCols; ++x) {
                const uint16_t* p = s + static_cast<int64_t>(w.first[x]) * 4;
                const int16_t* k = w.weights.data() + static_cast<size_t>(x) * w.taps;
                int32_t acc[4] = {kRound, kRound, kRound, kRound};
                for (int32_t t = 0; t < w.taps; ++t)
                    for (int c = 0; c < 4; ++c) acc[c] += k[t] * static_cast<int32_t>(p[t * 4 + c]);
                for (int c = 0; c < 4; ++c) d[x * 4 + c] = clampPremul(acc[c]);
            }
        }
    });
}

// Expects four bytes per pixel with alpha last. ANDing a row's alphas gives 255 only if all of
// them are 255, so the inner loop needs no branch, and the scan ends at the first row that has
// transparency.
bool hasTransparency(const uint8_t* src, int32_t w, int32_t h, int64_t stride) {
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* r = src + y * stride;
        uint8_t all = 255;
        for (int32_t x = 0; x < w; ++x) all &= r[x * 4 + 3];
        if (all != 255) return true;
    }
    return false;
}

// Premultiplies into 16 bits, filters the axes that change, vertical first, then divides the
// colours by the filtered alpha.
void resizePremultiplied(const uint8_t* src, int32_t sw, int32_t sh, int64_t srcStride, uint8_t* dst, int32_t dw,
                         int32_t dh, int64_t dstStride, const AxisWeights& wx, const AxisWeights& wy) {
    std::unique_ptr<uint16_t[]> pre(new uint16_t[static_cast<size_t>(sw) * sh * 4]);
    parallel_rows(sh, parallel_grain(int64_t{sw} * 4), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = src + y * srcStride;
            uint16_t* p = pre.get() + static_cast<int64_t>(y) * sw * 4;
            for (int32_t x = 0; x < sw; ++x) {
                const uint32_t a = s[x * 4 + 3];
                // The largest product, 255 x 255 = 65025, fits 16 bits. Colour 200 at alpha 128 is
                // stored as 25600, with alpha as 32640.
                for (int c = 0; c < 3; ++c) p[x * 4 + c] = static_cast<uint16_t>(s[x * 4 + c] * a);
                p[x * 4 + 3] = static_cast<uint16_t>(a * 255);
            }
        }
    });
    // As in the plain path, an axis whose size is kept is not filtered.
    const uint16_t* cur = pre.get();
    // Declared outside the blocks below because `cur` may point into either buffer until the final
    // loop has finished.
    std::unique_ptr<uint16_t[]> mid, out;
    if (sh != dh) {
        mid.reset(new uint16_t[static_cast<size_t>(sw) * dh * 4]);
        verticalPass16(cur, static_cast<int64_t>(sw) * 4, mid.get(), dh, wy);
        cur = mid.get();
    }
    if (sw != dw) {
        out.reset(new uint16_t[static_cast<size_t>(dw) * dh * 4]);
        // The row count is already dh, whether the vertical pass ran or the heights were equal.
        horizontalPass16(cur, sw, dh, out.get(), dw, wx);
        cur = out.get();
    }
    parallel_rows(dh, parallel_grain(int64_t{dw} * 4), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint16_t* p = cur + static_cast<int64_t>(y) * dw * 4;
            uint8_t* d = dst + y * dstStride;
            for (int32_t x = 0; x < dw; ++x) {
                const uint32_t A = p[x * 4 + 3];
                // Fully transparent pixels have no colour to recover, and dividing by A would be a
                // division by zero.
                if (A == 0) {
                    std::memset(d + x * 4, 0, 4);
                    continue;
                }
                // Undoes the premultiplication with rounding: (25600 x 255 + 16320) / 32640 = 200.
                // The cap is needed because a colour can end up larger than its alpha once each
                // has been filtered and rounded separately.
                for (int c = 0; c < 3; ++c) d[x * 4 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (p[x * 4 + c] * 255u + A / 2) / A));
                // Rounds back to 8 bits: 32640 gives 128. A below 128 gives alpha 0, although the
                // colour is still written.
                d[x * 4 + 3] = static_cast<uint8_t>((A + 127) / 255);
            }
        }
    });
}

}  // namespace

// Returns 1 on success and 0 for bad arguments or when the weights cannot be built. Strides are in
// bytes. The buffers must not overlap, since the passes read `src` while writing `dst`.
int32_t resizeImage(const uint8_t* src, int32_t sw, int32_t sh, int32_t srcStride, uint8_t* dst, int32_t dw,
                    int32_t dh, int32_t dstStride, int32_t bpp, int32_t mode, int32_t /*flags*/) {
    if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || bpp <= 0 ||
        srcStride < static_cast<int64_t>(sw) * bpp || dstStride < static_cast<int64_t>(dw) * bpp)
        return 0;
    AxisWeights wx, wy;
    // Both tables are built even when a size is unchanged, so a failure here also stops a plain
    // copy.
    if (!buildAxisWeights(sw, dw, mode, wx) || !buildAxisWeights(sh, dh, mode, wy)) return 0;
    const int64_t srcRow = static_cast<int64_t>(sw) * bpp, dstRow = static_cast<int64_t>(dw) * bpp;
    const bool sameW = sw == dw, sameH = sh == dh;
    // Must come before the plain paths, which would filter colour and alpha independently. The
    // scan of the image is the last condition, so it runs only when the cheaper tests have passed.
    if (bpp == 4 && !(sameW && sameH) && mode != kResampleNearest && hasTransparency(src, sw, sh, srcStride)) {
        resizePremultiplied(src, sw, sh, srcStride, dst, dw, dh, dstStride, wx, wy);
        return 1;
    }
    if (sameW && sameH) {
        copyRows(src, srcStride, dst, dstStride, srcRow, sh);
        return 1;
    }
    // With one axis unchanged, a single pass writes straight into `dst` and no intermediate image
    // is needed.
    if (sameW) {
        verticalPass(src, srcStride, srcRow, dst, dstStride, dh, wy);
        return 1;
    }
    if (sameH) {
        horizontalPass(src, srcStride, sh, dst, dstStride, dw, bpp, wx);
        return 1;
    }
    // Whichever order moves fewer weighted samples; the vertical pass runs
    // along whole rows and is several times cheaper per sample.
    const double vFirst = 0.25 * double(dh) * srcRow * wy.taps + double(dh) * dstRow * wx.taps;
    // For example, 400 x 100 to 100 x 400 with 4 channels and 4 taps on both axes: vFirst is
    // 640,000 + 640,000 and hFirst is 160,000 + 160,000, so the horizontal pass goes first.
    const double hFirst = double(sh) * dstRow * wx.taps + 0.25 * double(dh) * dstRow * wy.taps;
    if (vFirst <= hFirst) {
        // Source width by output height, packed without padding. It can start uninitialised
        // because the vertical pass writes every byte before the horizontal pass reads it.
        std::unique_ptr<uint8_t[]> mid(new uint8_t[static_cast<size_t>(srcRow) * dh]);
        verticalPass(src, srcStride, srcRow, mid.get(), srcRow, dh, wy);
        horizontalPass(mid.get(), srcRow, dh, dst, dstStride, dw, bpp, wx);
    } else {
        // The other order needs output width by source height instead.
        std::unique_ptr<uint8_t[]> mid(new uint8_t[static_cast<size_t>(dstRow) * sh]);
        horizontalPass(src, srcStride, sh, mid.get(), dstRow, dw, bpp, wx);
        verticalPass(mid.get(), dstRow, dstRow, dst, dstStride, dh, wy);
    }
    return 1;
}

}  // namespace cvl::tk
