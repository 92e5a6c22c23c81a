// Resampling of small images (brush tips and image brushes): a separable
// triangle filter whose support widens with the reduction, so shrinking
// averages every source pixel and enlarging interpolates linearly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/tip_ops.h"

namespace cvl::tk {

namespace {

// The source pixels that feed one destination position along one axis: weights[k] belongs to
// source index first + k.
struct Tap {
    int32_t first = 0;
    std::vector<float> weights;
};

// Builds the filter for one axis; resample calls it once for columns and once for rows. Reducing 8
// to 4 gives scale 2 and support 2: position 0 has its centre at 1.0 and covers sources 0 to 3
// with raw weights 0.75, 0.75, 0.25 and 0, which are then divided by their sum, 1.75.
std::vector<Tap> taps(int32_t srcSize, int32_t dstSize) {
    std::vector<Tap> out(static_cast<size_t>(dstSize));
    const double scale = static_cast<double>(srcSize) / dstSize;
    // The support never drops below one source pixel, so enlarging still reaches the neighbours it
    // interpolates between. For 2 to 4, position 1 is centred at 0.75 and takes 0.75 of source 0
    // and 0.25 of source 1.
    const double support = std::max(1.0, scale);
    for (int32_t i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale;
        const int32_t lo = std::max(0, static_cast<int32_t>(std::floor(centre - support)));
        const int32_t hi = std::min(srcSize - 1, static_cast<int32_t>(std::ceil(centre + support)));
        Tap& t = out[static_cast<size_t>(i)];
        t.first = lo;
        double sum = 0;
        for (int32_t s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::fabs((s + 0.5 - centre) / support));
            t.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        // Guards the division below: without any positive weight, the source pixel holding the
        // centre is used alone.
        if (sum <= 0) {
            t.weights.assign(1, 1.0f);
            t.first = std::clamp(static_cast<int32_t>(centre), 0, srcSize - 1);
        } else {
            // Weights must add up to 1. Near the borders part of the triangle is cut off, and
            // without this step the edges would come out darker.
            for (float& w : t.weights) w = static_cast<float>(w / sum);
        }
    }
    return out;
}

// Filters horizontally into a float buffer of h rows by dw columns, then vertically into dst. Each
// channel is filtered on its own, the fourth like the others. Strides count elements of T, not
// bytes.
template <class T>
void resample(const T* src, int32_t w, int32_t h, int64_t srcStride, T* dst, int32_t dw, int32_t dh,
              int64_t dstStride, int32_t channels, double maxValue) {
    const std::vector<Tap> tx = taps(w, dw), ty = taps(h, dh);
    // Intermediate values stay in float, so rounding happens once, at the final store.
    std::vector<float> rows(static_cast<size_t>(dw) * h * channels);
    for (int32_t y = 0; y < h; ++y) {
        const T* s = src + y * srcStride;
        float* r = rows.data() + static_cast<size_t>(y) * dw * channels;
        for (int32_t x = 0; x < dw; ++x) {
            const Tap& t = tx[static_cast<size_t>(x)];
            for (int32_t c = 0; c < channels; ++c) {
                float acc = 0;
                for (size_t k = 0; k < t.weights.size(); ++k)
                    acc += t.weights[k] * s[(t.first + static_cast<int64_t>(k)) * channels + c];
                r[x * channels + c] = acc;
            }
        }
    }
    for (int32_t y = 0; y < dh; ++y) {
        const Tap& t = ty[static_cast<size_t>(y)];
        T* d = dst + y * dstStride;
        // Columns and channels are walked as one flat run, since the vertical weights are the same
        // for the whole row.
        for (int32_t x = 0; x < dw * channels; ++x) {
            float acc = 0;
            for (size_t k = 0; k < t.weights.size(); ++k)
                acc += t.weights[k] * rows[(t.first + k) * dw * channels + x];
            // Adding 0.5 before the truncating cast rounds to nearest; the clamp keeps the sum
            // within T's range, so 254.7 becomes 255.2 and is stored as 255.
            d[x] = static_cast<T>(std::clamp(acc + 0.5, 0.0, maxValue));
        }
    }
}

}  // namespace

int32_t resampleSmall(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                      int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel) {
    if (!src || !dst || width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1) return 0;
    if (bytesPerPixel == 4) {
        if (srcStride < width * 4 || dstStride < dstWidth * 4) return 0;
        resample<uint8_t>(src, width, height, srcStride, dst, dstWidth, dstHeight, dstStride, 4, 255.0);
        return 1;
    }
    if (bytesPerPixel == 8) {
        // Strides arrive in bytes and are halved below to count 16-bit elements, so odd ones are
        // refused.
        if (srcStride < width * 8 || dstStride < dstWidth * 8 || srcStride % 2 || dstStride % 2) return 0;
        resample<uint16_t>(reinterpret_cast<const uint16_t*>(src), width, height, srcStride / 2,
                           reinterpret_cast<uint16_t*>(dst), dstWidth, dstHeight, dstStride / 2, 4, 65535.0);
        return 1;
    }
    return 0;
}

}  // namespace cvl::tk
