// Sharpening: the input pushed away from a smoothed copy of itself.
#include "toolkit/sharpen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

namespace {

// Limits come before the cast, since converting an out-of-range double to uint8_t is undefined;
// values between them round to nearest.
uint8_t byteOf(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5); }

// dst holds the smoothed copy; rule(in, smooth, x, y, c) gives the output.
template <class Rule>
void pushAway(const View& src, const View& dst, uint32_t mask, Rule rule) {
    const int32_t ch = src.channels;
    parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = src.row(y);
            uint8_t* d = dst.row(y);
            // Each output byte needs only the smoothed byte at its own position, so dst can be
            // overwritten in place without a second buffer. Channels outside the mask are taken
            // from src, whatever the smoother left there.
            for (int32_t i = 0; i < src.w * ch; ++i)
                d[i] = ((mask >> (i % ch)) & 1) ? rule(s[i], d[i], i / ch, y, i % ch) : s[i];
        }
    });
}

// The buffers must differ because smoothing fills dst first and pushAway still needs the untouched
// input from src.
bool pair(const View& src, const View& dst) {
    return src.usable() && dst.usable() && src.sameSize(dst) && src.px != dst.px;
}

}  // namespace

bool sharpen(const View& src, const View& dst, int32_t strength, uint32_t mask) {
    if (!pair(src, dst) || !arithmeticMean(src, dst, 1, 1, mask)) return false;
    // Strength 50 gives k = 1, so an input of 120 over a mean of 100 becomes 140. The clamp limits
    // k to 20.
    const double k = std::clamp(strength, 0, 1000) / 50.0;
    pushAway(src, dst, mask, [k](int in, int m, int, int, int) { return byteOf(in + (in - m) * k); });
    return true;
}

bool sharpenMore(const View& src, const View& dst, int32_t r, double strength, uint32_t mask) {
    // NaN would pass through std::clamp and reach the byte conversion, so non-finite strengths are
    // refused before dst is touched.
    if (!pair(src, dst) || !std::isfinite(strength) || !arithmeticMean(src, dst, std::max(1, r), std::max(1, r), mask))
        return false;
    // Strength 0.5 gives k = 1; values up to 10 are accepted, for k = 20.
    const double k = std::clamp(strength, 0.0, 10.0) * 2;
    pushAway(src, dst, mask, [k](int in, int m, int, int, int) { return byteOf(in + (in - m) * k); });
    return true;
}

bool unsharpMask(const View& src, const View& dst, int32_t thresholdValue, double amount, double sigma,
                 uint32_t mask) {
    // A negative or NaN sigma becomes 0 here, as std::max keeps its first argument when the
    // comparison fails.
    if (!pair(src, dst) || !std::isfinite(amount) || !gaussianBlur(src, dst, std::max(0.0, sigma), mask)) return false;
    const double k = std::clamp(amount, 0.0, 100.0);
    pushAway(src, dst, mask, [&](int in, int m, int, int, int) {
        // The test is strict: a difference equal to the threshold leaves the pixel unchanged.
        return std::abs(in - m) > thresholdValue ? byteOf(in + (in - m) * k) : uint8_t(in);
    });
    return true;
}

bool adaptiveUnsharpMask(const View& src, const View& dst, int32_t thresholdValue, double amount, double sigma,
                         uint32_t mask) {
    if (!pair(src, dst) || !std::isfinite(amount) || !gaussianBlur(src, dst, std::max(0.0, sigma), mask)) return false;
    const double k = std::clamp(amount, 0.0, 100.0);
    const int32_t W = src.w, H = src.h, ch = src.channels;
    pushAway(src, dst, mask, [&](int in, int m, int x, int y, int c) {
        int lo = 255, hi = 0;
        for (int32_t yy = std::max(0, y - 1); yy <= std::min(H - 1, y + 1); ++yy)
            for (int32_t xx = std::max(0, x - 1); xx <= std::min(W - 1, x + 1); ++xx) {
                // The window is read from src because neighbouring pixels in dst may already hold
                // sharpened output. At the borders it shrinks to the pixels that exist.
                const int v = src.row(yy)[xx * ch + c];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        const int range = hi - lo;
        // Unlike unsharpMask, this compares the local range rather than the difference from the
        // blur, and a range equal to the threshold is sharpened.
        if (range < thresholdValue) return uint8_t(in);
        // With k = 1, input 120, blur 100 and range 51, the factor is 51 / 255 * 4 = 0.8 and the
        // result 136. The full range of 255 gives four times the amount.
        return byteOf(in + (in - m) * k * range / 255.0 * 4);
    });
    return true;
}

bool enhanceDetails(const View& src, const View& dst, int32_t radius, double strength, uint32_t mask) {
    if (!pair(src, dst) || !std::isfinite(strength) ||
        !gaussianBlur(src, dst, std::clamp(radius, 0, 3000) / 3.0, mask))
        return false;
    const double k = std::clamp(strength, 0.0, 1000.0) / 100.0;
    pushAway(src, dst, mask, [k](int in, int m, int, int, int) { return byteOf(in + (in - m) * k); });
    return true;
}

}  // namespace cvl::tk
