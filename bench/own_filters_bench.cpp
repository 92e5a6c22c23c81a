// "Box Blur" of the own filter library on a 4096 x 4096 canvas at radius 21
// against OpenCV's cv::blur of the same 43 x 43 box, three times over as the
// filter runs it, and its cost at radius 1 and 101 (a running sum: the cost
// does not grow with the radius).
#include <benchmark/benchmark.h>
#ifdef CORVLIB_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <cstdint>
#include <vector>

#include "corvlib.h"
#include "imaging/own_filters.h"
#include "ratios.h"

namespace {

constexpr int kSide = 4096;

std::vector<uint8_t> testImage() {
    std::vector<uint8_t> img(size_t{kSide} * kSide * 4);
    uint32_t s = 777;
    for (auto& b : img) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    return img;
}

// Radius r = int(slider x 100 + 1) with the slider in thousandths: (r - 1) x 10.
void BM_OwnBoxBlur(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(1, kSide, kSide);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    const std::vector<uint8_t> img = testImage();
    CVL_IPLSetSrcBuffer32(img.data());
    for (auto _ : state) {
        cvl::RunOwnFilter("Box Blur", 0, 0, (radius - 1) * 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    CVL_IPLFreeSrcBuffer32();
    CVL_IPLFreeDstBuffer32();
    CVL_DeleteImage();
}

#ifdef CORVLIB_HAVE_OPENCV
void BM_OpenCvBoxBlur(benchmark::State& state) {
    const std::vector<uint8_t> img = testImage();
    const cv::Mat src(kSide, kSide, CV_8UC4, const_cast<uint8_t*>(img.data()));
    cv::Mat a(kSide, kSide, CV_8UC4), b(kSide, kSide, CV_8UC4);
    const cv::Size box(43, 43);
    for (auto _ : state) {
        cv::blur(src, a, box);
        cv::blur(a, b, box);
        cv::blur(b, a, box);
        benchmark::ClobberMemory();
    }
}
#endif

}  // namespace

BENCHMARK(BM_OwnBoxBlur)->Arg(1)->Arg(21)->Arg(101)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef CORVLIB_HAVE_OPENCV
BENCHMARK(BM_OpenCvBoxBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
CVL_BENCH_PAIR(box_blur21, "Box Blur r21 4096^2 / cv::blur 43x43 three times", "BM_OwnBoxBlur/21/real_time",
               "BM_OpenCvBoxBlur/real_time", 1.0);
#endif
CVL_BENCH_PAIR(box_blur101_vs_1, "Box Blur r101 / Box Blur r1 (radius-independent)",
               "BM_OwnBoxBlur/101/real_time", "BM_OwnBoxBlur/1/real_time", 1.2);
