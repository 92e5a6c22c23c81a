// The drawing tools against their anchors: the bucket ("Paint Connected",
// the copy of the layer and its load back included) against OpenCV's
// floodFill on the same pixels, and the radial four-stop gradient against
// one memcpy of the image it writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if CORVLIB_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include "corvlib.h"
#include "ratios.h"
#include "toolkit/drawing.h"

namespace {

constexpr int kSide = 4096;

// One connected region: grey 100 with noise of up to 7 in each channel,
// pierced by square holes of black that the fill flows around.
std::vector<uint8_t> regionImage() {
    std::vector<uint8_t> img(size_t{kSide} * kSide * 4);
    uint32_t s = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &img[(size_t(y) * kSide + x) * 4];
            const bool hole = (x % 64) >= 40 && (x % 64) < 56 && (y % 64) >= 40 && (y % 64) < 56;
            for (int c = 0; c < 3; ++c) {
                s = s * 1664525u + 1013904223u;
                p[c] = hole ? 0 : uint8_t(100 + (s >> 29));
            }
            p[3] = 255;
        }
    return img;
}

// Tolerance 40 is a squared distance of 156, above the 3 x 7 x 7 of the noise.
constexpr int kTolerance = 40;

void BM_FloodFillPaintConnected(benchmark::State& state) {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(1, kSide, kSide);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    const std::vector<uint8_t> img = regionImage();
    for (auto _ : state) {
        state.PauseTiming();
        CVL_LoadRGBA32Layer(img.data(), kSide * 4, 1, 0, 0, kSide, kSide, 0);
        state.ResumeTiming();
        CVL_IPLFloodFill(255, 0, 0, 1, 1, kTolerance, "Paint Connected");
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
}

#if CORVLIB_HAVE_OPENCV
void BM_OpenCVFloodFill(benchmark::State& state) {
    const std::vector<uint8_t> img = regionImage();
    cv::Mat base(kSide, kSide, CV_8UC3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) std::memcpy(base.ptr(y, x), &img[(size_t(y) * kSide + x) * 4], 3);
    cv::Mat work;
    for (auto _ : state) {
        state.PauseTiming();
        base.copyTo(work);
        state.ResumeTiming();
        cv::floodFill(work, cv::Point(1, 1), cv::Scalar(255, 0, 0), nullptr, cv::Scalar(7, 7, 7), cv::Scalar(7, 7, 7),
                      4 | cv::FLOODFILL_FIXED_RANGE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpenCVFloodFill)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_RadialGradientFourStops(benchmark::State& state) {
    std::vector<uint8_t> img(size_t{kSide} * kSide * 4, 0);
    const cvl::tk::GradientColour colours[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 255, 255, 0}};
    const double positions[4] = {0, 33, 66, 99};
    for (auto _ : state) {
        cvl::tk::gradientFillRadial(img.data(), kSide, kSide, 4, kSide * 4, 2500.0, 1800, 2200, colours, positions, 4,
                                    0, 1.0, 0);
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyRGBA32Image(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
}

// The whole export: the toolkit's gradient, the alpha inverted, the mask
// and texture pass and the merge into the 16-bit layer.
void BM_IPLGradientRadialExport(benchmark::State& state) {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(1, kSide, kSide);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    for (auto _ : state) {
        CVL_IPLGradient(255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 4, 1800, 2200, 3300, 4200, "Radial");
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
}

void BM_MemcpyRGBA64Layer(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * 8;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_FloodFillPaintConnected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGradientFourStops)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyRGBA32Image)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IPLGradientRadialExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyRGBA64Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
#if CORVLIB_HAVE_OPENCV
CVL_BENCH_PAIR(flood_fill, "IPLFloodFill \"Paint Connected\" 4096^2 / cv::floodFill 4-connected fixed range",
               "BM_FloodFillPaintConnected/real_time", "BM_OpenCVFloodFill/real_time", 2.0);
#endif
CVL_BENCH_PAIR(gradient_radial, "radial gradient, four stops, 4096^2 / memcpy of the RGBA32 image",
               "BM_RadialGradientFourStops/real_time", "BM_MemcpyRGBA32Image/real_time", 2.0);
CVL_BENCH_PAIR(gradient_export, "IPLGradient radial export 4096^2 / memcpy of the RGBA64 layer",
               "BM_IPLGradientRadialExport/real_time", "BM_MemcpyRGBA64Layer/real_time", 0);
