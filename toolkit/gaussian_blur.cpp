// Gaussian blur of any number of 8-bit channels: an exact separable kernel
// for small sigmas, three box passes (running sums) for large ones.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/toolkit.h"

namespace cvl::tk {

namespace {

// Blurs one line of n samples (spaced `step` apart) into out with a kernel
// of weights summing to 1 << 16, edges clamped.
void kernelLine(const uint8_t* in, int64_t step, int32_t n, const std::vector<int32_t>& k, uint8_t* out,
                int64_t outStep) {
    // The kernel has odd length 2r + 1, so k[r] is the weight of the sample itself.
    const int32_t r = static_cast<int32_t>(k.size() / 2);
    for (int32_t i = 0; i < n; ++i) {
        // Starting at half of 1 << 16 makes the final shift round to nearest instead of down.
        int64_t acc = 1 << 15;
        for (int32_t t = -r; t <= r; ++t) {
            const int32_t j = std::clamp(i + t, 0, n - 1);
            acc += static_cast<int64_t>(k[t + r]) * in[j * step];
        }
        out[i * outStep] = static_cast<uint8_t>(std::clamp<int64_t>(acc >> 16, 0, 255));
    }
}

// One box pass of half-width r over a line, edges clamped.
void boxLine(const uint8_t* in, int64_t step, int32_t n, int32_t r, uint8_t* out, int64_t outStep) {
    const int32_t count = 2 * r + 1;
    int64_t sum = 0;
    // The first window is centred on sample 0, so its left half repeats the edge: r = 2 sums in[0]
    // three times, then in[1] and in[2].
    for (int32_t t = -r; t <= r; ++t) sum += in[std::clamp(t, 0, n - 1) * step];
    for (int32_t i = 0; i < n; ++i) {
        out[i * outStep] = static_cast<uint8_t>((sum + count / 2) / count);
        // Slides the window to i + 1, so the cost per sample does not grow with r. It still reads
        // in[i - r] after out[i] is written, so in and out must be different lines.
        sum += in[std::clamp(i + r + 1, 0, n - 1) * step];
        sum -= in[std::clamp(i - r, 0, n - 1) * step];
    }
}

// The blur of one line, through scratch lines a and b.
void blurLine(const uint8_t* in, int64_t step, int32_t n, double sigma, const std::vector<int32_t>& kernel,
              const int32_t boxes[3], uint8_t* out, int64_t outStep, std::vector<uint8_t>& a,
              std::vector<uint8_t>& b) {
    // An empty kernel selects the box path, whose scratch lines a and b must each hold n samples.
    if (!kernel.empty()) {
        kernelLine(in, step, n, kernel, out, outStep);
        return;
    }
    boxLine(in, step, n, boxes[0], a.data(), 1);
    boxLine(a.data(), 1, n, boxes[1], b.data(), 1);
    boxLine(b.data(), 1, n, boxes[2], out, outStep);
}

}  // namespace

int32_t gaussianBlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bpp, int32_t srcStride,
                          uint8_t* dst, int32_t dstStride, double sigma, int32_t /*flags*/) {
    if (!src || !dst || width <= 0 || height <= 0 || bpp <= 0 || srcStride < static_cast<int64_t>(width) * bpp ||
        dstStride < static_cast<int64_t>(width) * bpp || !(sigma >= 0))
        return 0;
    sigma = std::min(sigma, 1.0e5);
    std::vector<int32_t> kernel;
    int32_t boxes[3] = {0, 0, 0};
    if (sigma < 4.0) {
        const int32_t r = std::max(1, static_cast<int32_t>(std::ceil(3.0 * sigma)));
        std::vector<double> w(2 * r + 1);
        double sum = 0;
        for (int32_t t = -r; t <= r; ++t) sum += w[t + r] = std::exp(-0.5 * t * t / std::max(1e-6, sigma * sigma));
        kernel.resize(w.size());
        int32_t total = 0;
        for (size_t i = 0; i < w.size(); ++i) total += kernel[i] = static_cast<int32_t>(std::lround(w[i] / sum * 65536));
        kernel[r] += 65536 - total;
    } else {
        // Three boxes whose variances add up to sigma^2.
        const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
        int32_t wl = static_cast<int32_t>(ideal);
        if (wl % 2 == 0) --wl;
        const int32_t wu = wl + 2;
        const double m = (12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
        const int32_t nl = static_cast<int32_t>(std::lround(m));
        for (int i = 0; i < 3; ++i) boxes[i] = ((i < nl ? wl : wu) - 1) / 2;
    }
    const int64_t rowBytes = static_cast<int64_t>(width) * bpp;
    std::vector<uint8_t> mid(static_cast<size_t>(rowBytes) * height);
    const size_t line = static_cast<size_t>(std::max(width, height));
    parallel_rows(height, parallel_grain(rowBytes * 8), [&](int y0, int y1) {
        std::vector<uint8_t> a(line), b(line);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t c = 0; c < bpp; ++c)
                blurLine(src + static_cast<int64_t>(y) * srcStride + c, bpp, width, sigma, kernel, boxes,
                         mid.data() + y * rowBytes + c, bpp, a, b);
    });
    // The columns: one byte column of every row a unit.
    const int32_t columns = static_cast<int32_t>(rowBytes);
    parallel_rows(columns, parallel_grain(int64_t{height} * 8), [&](int i0, int i1) {
        std::vector<uint8_t> a(line), b(line);
        for (int64_t i = i0; i < i1; ++i)
            blurLine(mid.data() + i, rowBytes, height, sigma, kernel, boxes, dst + i, dstStride, a, b);
    });
    return 1;
}

}  // namespace cvl::tk
