// Mean filters and box blurs on the sliding window sums.
#include <cmath>

#include "toolkit/smooth.h"
#include "toolkit/window_sums.h"

namespace cvl::tk {

namespace {
uint8_t byteOf(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5); }
}  // namespace

bool arithmeticMean(const View& src, const View& dst, int32_t rx, int32_t ry, uint32_t mask) {
    return windowSums<uint32_t>(
        src, dst, rx, ry, mask, [](uint8_t v) { return uint32_t(v); },
        [](uint32_t sum, int32_t count, uint8_t) { return uint8_t((sum + uint32_t(count) / 2) / uint32_t(count)); });
}

// The exponent of the mean logarithm; values enter as v + 1 so that 0 has one.
bool geometricMean(const View& src, const View& dst, int32_t r, uint32_t mask) {
    return windowSums<double>(
        src, dst, r, r, mask, [](uint8_t v) { return std::log(v + 1.0); },
        [](double sum, int32_t count, uint8_t) { return byteOf(std::exp(sum / count) - 1.0); });
}

// The count over the sum of reciprocals, values entering as v + 1.
bool harmonicMean(const View& src, const View& dst, int32_t r, uint32_t mask) {
    return windowSums<double>(
        src, dst, r, r, mask, [](uint8_t v) { return 1.0 / (v + 1.0); },
        [](double sum, int32_t count, uint8_t) { return byteOf(count / sum - 1.0); });
}

bool blur3(const View& src, const View& dst, int32_t percent, uint32_t mask) {
    const int32_t p = std::clamp(percent, 0, 100);
    return windowSums<uint32_t>(
        src, dst, 1, 1, mask, [](uint8_t v) { return uint32_t(v); },
        [p](uint32_t sum, int32_t count, uint8_t v) {
            const int32_t mean = int32_t((sum + uint32_t(count) / 2) / uint32_t(count));
            return uint8_t(v + ((mean - v) * p + (mean >= v ? 50 : -50)) / 100);
        });
}

bool blurMore(const View& src, const View& dst, int32_t r, double strength, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px) return false;
    r = std::max(0, r);
    const double k = std::clamp(strength, 0.0, 1.0);
    // Two box passes of radius r: dst, then back through a scratch copy.
    std::vector<uint8_t> mid(size_t(src.h) * src.w * src.channels);
    const View m = packed(mid.data(), src.w, src.h, src.channels);
    auto box = [](uint32_t sum, int32_t count, uint8_t) {
        return uint8_t((sum + uint32_t(count) / 2) / uint32_t(count));
    };
    auto id = [](uint8_t v) { return uint32_t(v); };
    if (!windowSums<uint32_t>(src, m, r, r, mask, id, box)) return false;
    if (!windowSums<uint32_t>(m, dst, r, r, mask, id, box)) return false;
    // Mixed with the input by strength.
    parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = src.row(y);
            uint8_t* d = dst.row(y);
            for (int32_t i = 0; i < src.w * src.channels; ++i)
                if ((mask >> (i % src.channels)) & 1) d[i] = byteOf(s[i] + (d[i] - s[i]) * k);
        }
    });
    return true;
}

}  // namespace cvl::tk
