// Oil paint by a sliding intensity histogram.
#include <algorithm>
#include <vector>

#include "core/parallel.h"
#include "toolkit/artistic.h"

namespace cvl::tk {

bool oilPaint(const View& src, const View& dst, int32_t radius, int32_t levels, int32_t mode) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.channels < 3 || src.px == dst.px)
        return false;
    const int32_t W = src.w, H = src.h, ch = src.channels;
    const int32_t r = std::clamp(radius, 1, 64);
    const int32_t L = std::clamp(levels, 2, 256);
    const bool widen = mode & 1, round = mode & 2;
    // The bin of every pixel, once.
    std::vector<uint8_t> bins(static_cast<size_t>(W) * H);
    parallel_rows(H, std::max(1, 65536 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.row(y);
            uint8_t* b = bins.data() + static_cast<size_t>(y) * W;
            for (int32_t x = 0; x < W; ++x, p += ch) b[x] = static_cast<uint8_t>(luma8(p) * L >> 8);
        }
    });
    // Half-width of the window on each of its rows.
    std::vector<int32_t> half(2 * r + 1);
    for (int32_t dy = -r; dy <= r; ++dy) {
        int32_t hw = r;
        if (round)
            while (hw > 0 && hw * hw + dy * dy > r * r + r) --hw;
        half[dy + r] = hw;
    }
    parallel_rows(H, std::max(1, 4096 / W + 1), [&](int y0, int y1) {
        std::vector<uint16_t> count(256);
        std::vector<int32_t> sum(256 * 3);
        std::vector<const uint8_t*> binRow(2 * r + 1), srcRow(2 * r + 1);
        std::vector<int32_t> hw(2 * r + 1);
        // The first bin of the highest count (the darker wins a tie).
        auto fullLook = [&] {
            uint16_t top = 0;
            for (int32_t b = 0; b < L; ++b) top = std::max(top, count[b]);
            int32_t b = 0;
            while (count[b] != top) ++b;
            return b;
        };
        for (int32_t y = y0; y < y1; ++y) {
            std::fill(count.begin(), count.end(), 0);
            std::fill(sum.begin(), sum.end(), 0);
            // The window's rows inside the image.
            int32_t rows = 0;
            for (int32_t dy = -r; dy <= r; ++dy) {
                const int32_t yy = y + dy;
                if (yy < 0 || yy >= H) continue;
                binRow[rows] = bins.data() + static_cast<size_t>(yy) * W;
                srcRow[rows] = src.row(yy);
                hw[rows] = half[dy + r];
                ++rows;
            }
            auto addPx = [&](int32_t k, int32_t x) {
                const int32_t b = binRow[k][x];
                const uint8_t* p = srcRow[k] + static_cast<int64_t>(x) * ch;
                ++count[b];
                sum[b * 3] += p[0];
                sum[b * 3 + 1] += p[1];
                sum[b * 3 + 2] += p[2];
                return b;
            };
            auto removePx = [&](int32_t k, int32_t x) {
                const int32_t b = binRow[k][x];
                const uint8_t* p = srcRow[k] + static_cast<int64_t>(x) * ch;
                --count[b];
                sum[b * 3] -= p[0];
                sum[b * 3 + 1] -= p[1];
                sum[b * 3 + 2] -= p[2];
            };
            // The window at x = 0 (columns past the edge are simply absent).
            for (int32_t k = 0; k < rows; ++k)
                for (int32_t x = 0; x <= std::min(W - 1, hw[k]); ++x) addPx(k, x);
            int32_t best = fullLook();
            uint8_t* out = dst.row(y);
            const uint8_t* in = src.row(y);
            for (int32_t x = 0; x < W; ++x, out += ch, in += ch) {
                if (x > 0) {
                    // Removals only lower counts; each addition is weighed as
                    // it comes. A full look is needed only when the winner's
                    // count fell below the old maximum, or the winner changed
                    // at an equal count (a darker bin of that count may win).
                    const int32_t oldBest = best, oldMax = count[best];
                    for (int32_t k = 0; k < rows; ++k)
                        if (x - hw[k] - 1 >= 0) removePx(k, x - hw[k] - 1);
                    for (int32_t k = 0; k < rows; ++k)
                        if (x + hw[k] < W) {
                            const int32_t b = addPx(k, x + hw[k]);
                            if (count[b] > count[best] || (count[b] == count[best] && b < best)) best = b;
                        }
                    if (count[best] < oldMax || (count[best] == oldMax && best != oldBest)) best = fullLook();
                }
                int32_t n = count[best], s0 = sum[best * 3], s1 = sum[best * 3 + 1], s2 = sum[best * 3 + 2];
                if (widen)
                    for (int32_t b : {best - 1, best + 1})
                        if (b >= 0 && b < L) {
                            n += count[b];
                            s0 += sum[b * 3];
                            s1 += sum[b * 3 + 1];
                            s2 += sum[b * 3 + 2];
                        }
                if (n <= 0) n = 1;
                out[0] = static_cast<uint8_t>((s0 + n / 2) / n);
                out[1] = static_cast<uint8_t>((s1 + n / 2) / n);
                out[2] = static_cast<uint8_t>((s2 + n / 2) / n);
                if (ch == 4) out[3] = in[3];
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
