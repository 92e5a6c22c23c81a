// Artistic, distortion and generator effects through CVL_IPLImageProcess
// beside the ImageMagick calls that do the same: "Oil Paint" at radius 5 on
// 2048 x 2048, "Twirl" by 90 degrees and "Rotate" by 30 degrees (bilinear)
// on 4096 x 4096; "Plasma" and "Generate Perlin Noise" timed per megapixel.
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>

#include <cstdint>
#include <vector>

#include "corvlib.h"
#include "ratios.h"

namespace {

std::vector<uint8_t> photoLike(int side) {
    // Smooth gradients with a little noise, opaque: closer to a photograph
    // than pure noise (which no oil-paint window would ever agree on).
    std::vector<uint8_t> img(size_t(side) * side * 4);
    uint32_t s = 99;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &img[(size_t(y) * side + x) * 4];
            s = s * 1664525u + 1013904223u;
            const int n = int(s >> 28);
            p[0] = uint8_t((x * 255 / side + n) & 255);
            p[1] = uint8_t((y * 255 / side + n) & 255);
            p[2] = uint8_t(((x + y) * 127 / side + n) & 255);
            p[3] = 255;
        }
    return img;
}

// One effect on a side x side canvas, the layer restored before each run.
void runEffect(benchmark::State& state, int side, const char* name, int s1, int s2) {
    CVL_CreateImage(nullptr, side, side, 64, 0);
    CVL_CreateLayer(1, side, side);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    const std::vector<uint8_t> img = photoLike(side);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    for (auto _ : state) {
        state.PauseTiming();
        CVL_LoadRGBA32(img.data(), side * 4, 0);
        state.ResumeTiming();
        CVL_IPLImageProcess(0, name, 7, s1, s2, 500, 500, 500, 500, 1, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, "");
        benchmark::ClobberMemory();
    }
    state.counters["s/MP"] = benchmark::Counter(double(side) * side / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    CVL_IPLFreeSrcBuffer32();
    CVL_IPLFreeDstBuffer32();
    CVL_DeleteImage();
}

// Radius int(s1 x 0.1 + 2) = 5 with s1 = 30; 255 intensity levels with s2 = 100.
void BM_OilPaint(benchmark::State& state) { runEffect(state, 2048, "Oil Paint", 300, 1000); }
// Angle int(s1 x 7.2 - 360) = 90 with s1 = 62.5; radius and twist at 100.
void BM_Twirl(benchmark::State& state) { runEffect(state, 4096, "Twirl", 625, 1000); }
// Angle 30 degrees with s1 = 54.2; scale 100 % with s2 = 10.
void BM_Rotate(benchmark::State& state) { runEffect(state, 4096, "Rotate", 542, 100); }
void BM_Plasma(benchmark::State& state) { runEffect(state, 4096, "Plasma", 500, 500); }
void BM_GeneratePerlinNoise(benchmark::State& state) { runEffect(state, 4096, "Generate Perlin Noise", 500, 500); }

// The ImageMagick side: constitute, the operation, export (as the engine's
// wand steps do).
template <class Op>
void runMagick(benchmark::State& state, int side, Op op) {
    MagickWandGenesis();
    const std::vector<uint8_t> img = photoLike(side);
    MagickWand* base = NewMagickWand();
    MagickConstituteImage(base, side, side, "RGBA", CharPixel, img.data());
    std::vector<uint8_t> out(img.size() * 2);
    for (auto _ : state) {
        state.PauseTiming();
        MagickWand* w = CloneMagickWand(base);
        state.ResumeTiming();
        op(w);
        const size_t ow = MagickGetImageWidth(w), oh = MagickGetImageHeight(w);
        if (ow * oh * 4 <= out.size()) MagickExportImagePixels(w, 0, 0, ow, oh, "RGBA", CharPixel, out.data());
        state.PauseTiming();
        DestroyMagickWand(w);
        state.ResumeTiming();
    }
    DestroyMagickWand(base);
}

void BM_MagickOilPaint(benchmark::State& state) {
    runMagick(state, 2048, [](MagickWand* w) { MagickOilPaintImage(w, 5.0); });
}
void BM_MagickSwirl(benchmark::State& state) {
    runMagick(state, 4096, [](MagickWand* w) { MagickSwirlImage(w, 90.0); });
}
void BM_MagickRotate(benchmark::State& state) {
    runMagick(state, 4096, [](MagickWand* w) {
        PixelWand* bg = NewPixelWand();
        PixelSetColor(bg, "none");
        MagickSetImageInterpolateMethod(w, BilinearInterpolatePixel);
        MagickRotateImage(w, bg, 30.0);
        DestroyPixelWand(bg);
    });
}

}  // namespace

BENCHMARK(BM_OilPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickOilPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Twirl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickSwirl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickRotate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plasma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GeneratePerlinNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
CVL_BENCH_PAIR(oil_paint, "Oil Paint r5 2048^2 / MagickOilPaintImage(5)", "BM_OilPaint/real_time",
               "BM_MagickOilPaint/real_time", 0.2);
CVL_BENCH_PAIR(twirl, "Twirl 90 deg 4096^2 / MagickSwirlImage(90)", "BM_Twirl/real_time",
               "BM_MagickSwirl/real_time", 0.5);
CVL_BENCH_PAIR(rotate, "Rotate 30 deg bilinear 4096^2 / MagickRotateImage(30)", "BM_Rotate/real_time",
               "BM_MagickRotate/real_time", 0.5);
