// Bilateral filtering through OpenCV's imgproc, which does it faster than a
// plain loop of ours (measured in bench/effects_bench.cpp).
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "core/parallel.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

bool bilateral(const View& src, const View& dst, int32_t r, double sigmaRange, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px) return false;
    if (src.channels != 1 && src.channels != 3) return false;
    if (!(sigmaRange > 0)) sigmaRange = 0.1;
    r = std::clamp(r, 1, 100);
    const int type = src.channels == 3 ? CV_8UC3 : CV_8UC1;
    const cv::Mat in(src.h, src.w, type, src.px, size_t(src.stride));
    cv::Mat out(dst.h, dst.w, type, dst.px, size_t(dst.stride));
    cv::bilateralFilter(in, out, 2 * r + 1, sigmaRange, r, cv::BORDER_REPLICATE);
    // Channels outside the mask keep the source.
    if ((mask & 7) != 7 && src.channels == 3)
        parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t i = 0; i < src.w * 3; ++i)
                    if (!((mask >> (i % 3)) & 1)) dst.row(y)[i] = src.row(y)[i];
        });
    return true;
}

}  // namespace cvl::tk
