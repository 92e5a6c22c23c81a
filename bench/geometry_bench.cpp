// Canvas resampling: CVL_IPLResize of a 4096 x 4096 one-layer canvas to
// 1024 x 1024 with "Lanczos3", against MagickResizeImage with the Lanczos
// filter on the same 8-bit image.
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>

#include <cstdint>
#include <vector>

#include "corvlib.h"
#include "ratios.h"

namespace {

// Times a 4:1 reduction in each direction, by the engine and by ImageMagick, from the same
// generated image. A resize replaces its source, so both loops prepare a full-size one per
// iteration with the clock stopped. The anchor's time also covers exporting the result as RGBA
// bytes.
constexpr int kSide = 4096, kOut = 1024;

std::vector<uint8_t> testImage() {
    std::vector<uint8_t> img(size_t{kSide} * kSide * 4);
    uint32_t s = 12345;
    for (size_t i = 0; i < img.size(); i += 4) {
        s = s * 1664525u + 1013904223u;
        // Turns the byte offset into pixel coordinates: i = 16388 is pixel 4097, so x = 1 and y =
        // 1.
        const size_t p = i / 4, x = p % kSide, y = p / kSide;
        img[i] = uint8_t(x ^ y);
        img[i + 1] = uint8_t((x * 3 + y) >> 2);
        // Noise from the generator's top byte gives the filter fine detail beside the two regular
        // patterns.
        img[i + 2] = uint8_t(s >> 24);
        img[i + 3] = 255;
    }
    return img;
}

void BM_IPLResizeLanczos3(benchmark::State& state) {
    CVL_IPLInit();
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    const std::vector<uint8_t> img = testImage();
    for (auto _ : state) {
        state.PauseTiming();
        CVL_CreateLayer(1, kSide, kSide);
        CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
        CVL_LoadRGBA32Layer(img.data(), kSide * 4, 1, 0, 0, kSide, kSide, 0);
        state.ResumeTiming();
        CVL_IPLResize(kOut, kOut, "Lanczos3");
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
}

void BM_MagickResizeLanczos(benchmark::State& state) {
    MagickWandGenesis();
    const std::vector<uint8_t> img = testImage();
    MagickWand* base = NewMagickWand();
    MagickConstituteImage(base, kSide, kSide, "RGBA", CharPixel, img.data());
    std::vector<uint8_t> out(size_t{kOut} * kOut * 4);
    for (auto _ : state) {
        state.PauseTiming();
        MagickWand* w = CloneMagickWand(base);
        state.ResumeTiming();
        // The last argument is the blur factor; 1.0 leaves the filter at its normal width.
        MagickResizeImage(w, kOut, kOut, LanczosFilter, 1.0);
        MagickExportImagePixels(w, 0, 0, kOut, kOut, "RGBA", CharPixel, out.data());
        state.PauseTiming();
        DestroyMagickWand(w);
        state.ResumeTiming();
    }
    DestroyMagickWand(base);
}

}  // namespace

// UseRealTime appends "/real_time" to the reported name. The pair's strings must carry that
// suffix, or the lookup finds nothing and the row is dropped.
BENCHMARK(BM_IPLResizeLanczos3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickResizeLanczos)->Unit(benchmark::kMillisecond)->UseRealTime();
CVL_BENCH_PAIR(resize_lanczos, "IPLResize 4096^2 -> 1024^2 Lanczos3 / MagickResizeImage",
               "BM_IPLResizeLanczos3/real_time", "BM_MagickResizeLanczos/real_time", 0.5);
