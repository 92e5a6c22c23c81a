// Separable passes over an image: a line operation run on every row (lanes =
// the channels of one pixel) and on every column strip (lanes = the channels
// of a strip of pixels), both through the parallel primitive.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/view.h"

namespace cvl::tk {

constexpr int32_t kStripPixels = 16;

// Work space a line operation may grow and reuse; one per chunk of lines,
// so that a line costs no allocation.
struct LineScratch {
    std::vector<float> f;
    std::vector<uint8_t> b;
};

// op(in, step, n, lanes, out, write, scratch) filters `lanes` parallel
// lines of n samples (sample i of lane l at in[i * step + l]) into out the
// same way; `write[l]` says which lanes to store. Rows go src -> dst, then
// columns run in place on dst.
// The columns alone, in strips, in place on img.
template <class LineOp>
void columnPass(const View& img, uint32_t mask, LineOp op) {
    const int32_t W = img.w, H = img.h, ch = img.channels;
    const int32_t strips = (W + kStripPixels - 1) / kStripPixels;
    parallel_rows(strips, rowGrain(H * kStripPixels), [&](int32_t s0, int32_t s1) {
        std::vector<uint8_t> write(size_t(kStripPixels) * ch);
        for (size_t l = 0; l < write.size(); ++l) write[l] = (mask >> (l % ch)) & 1;
        LineScratch scratch;
        for (int32_t s = s0; s < s1; ++s) {
            const int32_t x0 = s * kStripPixels, pixels = std::min(kStripPixels, W - x0);
            uint8_t* base = img.px + int64_t(x0) * ch;
            op(base, img.stride, H, pixels * ch, base, write.data(), scratch);
        }
    });
}

template <class LineOp>
void separable(const View& src, const View& dst, uint32_t mask, LineOp op) {
    const int32_t W = src.w, H = src.h, ch = src.channels;
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        std::vector<uint8_t> write(static_cast<size_t>(ch));
        for (int32_t c = 0; c < ch; ++c) write[c] = (mask >> c) & 1;
        LineScratch scratch;
        for (int32_t y = y0; y < y1; ++y) {
            if (src.row(y) != dst.row(y)) std::memcpy(dst.row(y), src.row(y), size_t(W) * ch);
            op(dst.row(y), ch, W, ch, dst.row(y), write.data(), scratch);
        }
    });
    columnPass(dst, mask, op);
}

}  // namespace cvl::tk
