// Spot and line repairs: despeckle, dust and scratches, deinterlacing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/rank.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

// Replaces outlying values by neighbourhood medians and rebuilds odd rows from even ones, sharing
// the rows among threads. despeckle changes the image in place, so it judges every pixel from a
// full copy taken first; otherwise a repaired pixel would alter its neighbours' tests and threads
// would read rows while others write them. dustAndScratches lets medianFilter fill dst, then
// reworks that result against src. deinterlace needs no copy, since it writes odd rows and reads
// even ones.
bool despeckle(const View& img, uint32_t mask) {
    if (!img.usable()) return false;
    const int32_t W = img.w, H = img.h, ch = img.channels;
    const std::vector<uint8_t> copy = [&] {
        std::vector<uint8_t> c(size_t(W) * H * ch);
        for (int32_t y = 0; y < H; ++y) std::memcpy(&c[size_t(y) * W * ch], img.row(y), size_t(W) * ch);
        return c;
    }();
    auto at = [&](int32_t x, int32_t y, int32_t c) {
        return copy[(size_t(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)) * ch + c];
    };
    parallel_rows(H, rowGrain(W, 1 << 13), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* o = img.row(y);
            for (int32_t x = 0; x < W; ++x)
                for (int32_t c = 0; c < ch; ++c) {
                    if (!((mask >> c) & 1)) continue;
                    uint8_t n[9];
                    int32_t k = 0;
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx) n[k++] = at(x + dx, y + dy, c);
                    // With dy and dx both running -1..1, the fifth value stored is the pixel
                    // itself.
                    const uint8_t v = n[4];
                    bool above = true, below = true;
                    for (int32_t i = 0; i < 9; ++i)
                        if (i != 4) {
                            above &= v > n[i];
                            below &= v < n[i];
                        }
                    // Both tests are strict, so a tie with a neighbour keeps the value and flat
                    // areas stay as they are.
                    if (!above && !below) continue;
                    std::nth_element(n, n + 4, n + 9);
                    o[x * ch + c] = n[4];
                }
        }
    });
    return true;
}

bool dustAndScratches(const View& src, const View& dst, int32_t r, int32_t threshold, double amount,
                      uint32_t mask) {
    if (!medianFilter(src, dst, std::max(0, r), mask)) return false;
    const double k = std::clamp(amount, 0.0, 1.0);
    const int32_t ch = src.channels;
    parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = src.row(y);
            uint8_t* d = dst.row(y);
            for (int32_t i = 0; i < src.w * ch; ++i) {
                if (!((mask >> (i % ch)) & 1)) continue;
                const int32_t diff = d[i] - s[i];
                // With s 100, median 60, threshold 10 and k 0.5 the result is 100 - 20 = 80. A
                // difference of exactly the threshold restores s, so the median survives only
                // where it was needed.
                d[i] = std::abs(diff) > threshold ? uint8_t(std::clamp(s[i] + diff * k + 0.5, 0.0, 255.0)) : s[i];
            }
        }
    });
    return true;
}

bool deinterlace(const View& img, int32_t mode) {
    if (!img.usable()) return false;
    const int32_t n = img.w * img.channels, rows = img.h / 2;
    parallel_rows(rows, rowGrain(img.w), [&](int32_t i0, int32_t i1) {
        for (int32_t i = i0; i < i1; ++i) {
            // Odd rows are numbered by i: height 5 gives rows 1 and 3, both with a row below;
            // height 4 gives the same rows, but row 3 is the last and repeats row 2 in either
            // mode.
            const int32_t y = 2 * i + 1;
            const uint8_t* above = img.row(y - 1);
            uint8_t* o = img.row(y);
            if (mode == 1 || y + 1 >= img.h) {
                std::memcpy(o, above, size_t(n));
                continue;
            }
            const uint8_t* below = img.row(y + 1);
            for (int32_t k = 0; k < n; ++k) o[k] = uint8_t((above[k] + below[k] + 1) >> 1);
        }
    });
    return true;
}

}  // namespace cvl::tk
