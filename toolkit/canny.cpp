// Canny edges: our smoothing, then OpenCV's Sobel gradients, thinning and
// hysteresis, which are many times faster than a plain loop of ours
// (measured in bench/effects_bench.cpp).
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "toolkit/edges.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

bool cannyEdges(const View& grey, const View& edges, double sigma, double high, double low) {
    if (!grey.usable() || !edges.usable() || grey.channels != 1 || edges.channels != 1 || grey.w != edges.w ||
        grey.h != edges.h || !std::isfinite(sigma) || !std::isfinite(high) || !std::isfinite(low))
        return false;
    const int32_t W = grey.w, H = grey.h;
    std::vector<uint8_t> smooth(static_cast<size_t>(W) * H);
    const View sv = packed(smooth.data(), W, H, 1);
    // The small sigmas of edge finding on one plane go faster through
    // OpenCV's sampled kernel than through our recursive lines (which fill
    // four lanes); the cost of the kernel grows with sigma, ours does not.
    if (sigma > 0.05 && sigma <= 3.0) {
        const cv::Mat g(H, W, CV_8UC1, grey.px, size_t(grey.stride));
        cv::Mat s(H, W, CV_8UC1, smooth.data());
        cv::GaussianBlur(g, s, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    } else {
        gaussianBlur(grey, sv, std::max(0.0, sigma), 1);
    }
    // Sobel gradients, their largest magnitude (per chunk, then combined in
    // chunk order), and OpenCV's thinning and hysteresis on those gradients
    // with the two thresholds as fractions of it.
    const cv::Mat in(H, W, CV_8UC1, smooth.data());
    cv::Mat dx, dy;
    cv::Sobel(in, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(in, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    const int32_t grain = rowGrain(W);
    std::vector<int64_t> tops(static_cast<size_t>(parallel_chunk_count(H, grain)), 0);
    parallel_chunks(H, grain, [&](int32_t k, int32_t y0, int32_t y1) {
        int64_t t = 0;
        for (int32_t y = y0; y < y1; ++y) {
            const int16_t* gx = dx.ptr<int16_t>(y);
            const int16_t* gy = dy.ptr<int16_t>(y);
            for (int32_t x = 0; x < W; ++x) t = std::max<int64_t>(t, int64_t(gx[x]) * gx[x] + int64_t(gy[x]) * gy[x]);
        }
        tops[k] = t;
    });
    const double top = std::sqrt(double(*std::max_element(tops.begin(), tops.end())));
    cv::Mat out(H, W, CV_8UC1, edges.px, size_t(edges.stride));
    if (top <= 0) {
        out.setTo(0);
        return true;
    }
    const double hi = std::clamp(high, 0.0, 1.0) * top, lo = std::clamp(low, 0.0, 1.0) * top;
    // A threshold of 0 would mark the flat areas too; the weakest edge is 1.
    cv::Canny(dx, dy, out, std::max(lo, 1.0), std::max(hi, 1.0), true);
    return true;
}

}  // namespace cvl::tk
