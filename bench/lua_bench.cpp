// A per-pixel filter script (get_rgb and set_rgb at every pixel, inverting)
// over 1024 x 1024 against ImageMagick's per-pixel expression "1-u" on the
// same image. Both report nanoseconds per pixel.
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <lua.h>
#ifdef CORVLIB_LUAJIT
#include <luajit.h>
#endif
}

#include "corvlib.h"
#include "ratios.h"

namespace {

constexpr int kSide = 1024;

const char* const kInvertScript =
    "for y = 0, height - 1 do\n"
    "    for x = 0, width - 1 do\n"
    "        local r, g, b = get_rgb(x, y)\n"
    "        set_rgb(x, y, 1 - r, 1 - g, 1 - b)\n"
    "    end\n"
    "end\n";

// Fills the image from a linear congruential generator with a fixed seed, so both benchmarks work
// on identical bytes in each run. The 32-bit state wraps by design, and the top byte is taken
// because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> testImage() {
    std::vector<uint8_t> img(size_t{kSide} * kSide * 4);
    uint32_t s = 4242;
    for (auto& b : img) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    return img;
}

void perPixel(benchmark::State& state) {
    // Call this after the timing loop, when the iteration count is final. The rate flag divides
    // the pixel count by the elapsed time and the invert flag turns that into seconds per pixel:
    // 10 iterations in 0.1 s are 10,485,760 pixels, or about 9.5 ns each.
    state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kSide * kSide,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LuaInvertPerPixel(benchmark::State& state) {
    // The process id keeps two benchmark runs at the same time from overwriting or removing each
    // other's script.
    const std::string path = "/tmp/corvlib_bench_invert_" + std::to_string(::getpid()) + ".lua";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(kInvertScript, f);
        std::fclose(f);
    }
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(1, kSide, kSide);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    const std::vector<uint8_t> img = testImage();
    CVL_LoadRGBA32(img.data(), kSide * 4, 0);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    for (auto _ : state) {
        CVL_LuaFilterRun(path.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    perPixel(state);
#ifdef CORVLIB_LUAJIT
    // LUAJIT_VERSION is a string literal, so the compiler joins it with the suffix.
    state.SetLabel(LUAJIT_VERSION " (interpreter)");
#else
    state.SetLabel(LUA_RELEASE);
#endif
    CVL_IPLFreeSrcBuffer32();
    CVL_IPLFreeDstBuffer32();
    CVL_DeleteImage();
    std::remove(path.c_str());
}

void BM_MagickFxInvert(benchmark::State& state) {
    MagickWandGenesis();
    const std::vector<uint8_t> img = testImage();
    MagickWand* base = NewMagickWand();
    MagickConstituteImage(base, kSide, kSide, "RGBA", CharPixel, img.data());
    std::vector<uint8_t> out(img.size());
    for (auto _ : state) {
        // MagickFxImage returns a new wand and leaves the base as it was, so each iteration starts
        // from the same pixels. The result has to be destroyed inside the loop, or each pass would
        // leak a whole image.
        MagickWand* fx = MagickFxImage(base, "1-u");
        MagickExportImagePixels(fx, 0, 0, kSide, kSide, "RGBA", CharPixel, out.data());
        DestroyMagickWand(fx);
    }
    perPixel(state);
    DestroyMagickWand(base);
}

}  // namespace

// UseRealTime appends "/real_time" to the registered name, so the pair below must spell it that
// way to be found.
BENCHMARK(BM_LuaInvertPerPixel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickFxInvert)->Unit(benchmark::kMillisecond)->UseRealTime();
CVL_BENCH_PAIR(lua_invert, "Lua per-pixel invert 1024^2 / MagickFxImage(\"1-u\")", "BM_LuaInvertPerPixel/real_time",
               "BM_MagickFxInvert/real_time", 0.15);
