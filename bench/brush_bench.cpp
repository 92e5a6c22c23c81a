// Dabs on a 4096 x 4096 layer against libmypaint's fixed tiled surface, and
// the cost of grit, blend-buffer mixing and a rotated image tip over plain paint.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "corvlib.h"
#include "ratios.h"

#ifdef CORVLIB_HAVE_MYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
}
#endif

namespace {

// Times ten thousand brush dabs per iteration for four brush setups at two diameters, and, where
// libmypaint is available, the same dab centres on its tiled surface. setUpCanvas puts the canvas,
// layer, tool and colour into library state that the later CVL_ calls use without a handle, so it
// must run before the timed loop, and CVL_DeleteImage ends each run. The ratio entries find
// benchmarks by their registered names, so a renamed capture must be renamed in its pairs too.
constexpr int kSide = 4096;
constexpr int kDabs = 10000;

// The same random dab centres for every benchmark.
const std::vector<int>& positions() {
    // The static is filled once by the lambda, so the list is built on first use and every later
    // caller gets the same vector. x and y lie next to each other: dab i is at p[2 * i], p[2 * i +
    // 1].
    static std::vector<int> p = [] {
        std::vector<int> v(kDabs * 2);
        uint32_t s = 12345;
        for (int& x : v) {
            // Unsigned arithmetic wraps modulo 2^32, where the lowest bits of such a generator
            // repeat quickly. The shift on the next line drops eight of them before the remainder
            // gives 0 to 4095.
            s = s * 1664525u + 1013904223u;
            x = static_cast<int>((s >> 8) % kSide);
        }
        return v;
    }();
    return p;
}

enum class Kind { Plain, Grit, Mix, RotatedTip };

void setUpCanvas(int diameter, Kind kind) {
    CVL_IPLInit();
    CVL_CreateImage(nullptr, kSide, kSide, 256, 0);
    CVL_CreateLayer(2, kSide, kSide);
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVL_SetLayer(2);
    CVL_SetSize(diameter);
    CVL_SetAlpha(100);
    CVL_SetDensity(200);
    const char* tip = "";
    static const char* kTipScript = "/tmp/cvl_bench_tip.cvls";
    if (kind == Kind::RotatedTip) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before its path goes to CVL_SetTool.
        std::ofstream(kTipScript) << "effect-script 1\nsize 48 32\ngradient 0 255 255 255 40 40 40\n";
        tip = kTipScript;
    }
    const int gritCell = kind == Kind::Grit ? 2 : 0;
    const int blend = kind == Kind::Mix ? 160 : 0;
    // Soft round tip: the rim is half the radius (hardness 0.5).
    CVL_SetTool(1.0f, gritCell, 160, 220, 128, 0, 8, blend, 0, kind == Kind::Mix ? 1 : 0, 0, 0, 0, "", tip, 0);
    if (kind == Kind::RotatedTip) CVL_SetRotateBrushMode(1, 30);
    CVL_SetColor(200, 60, 30);
}

void BM_BrushDabs(benchmark::State& state, int diameter, Kind kind) {
    setUpCanvas(diameter, kind);
    const std::vector<int>& p = positions();
    for (auto _ : state) {
        // The blend buffer is taken once per iteration, at the first dab's centre, so the first
        // mix below already has something to work with.
        if (kind == Kind::Mix) CVL_CopyBlendBufferSurface(p[0], p[1], 128, 0);
        for (int i = 0; i < kDabs; ++i) {
            if (kind == Kind::Mix) CVL_MixBlendBufferSurface(p[2 * i], p[2 * i + 1], 40);
            if (kind == Kind::Grit) CVL_DecDrawingLength();
            // Channels are 8-bit levels moved to the high byte of 16 bits: 200 << 8 is 51200. The
            // colour is the one given to CVL_SetColor and, as 200 / 255, to libmypaint.
            CVL_DrawDabGrit(p[2 * i], p[2 * i + 1], 200 << 8, 60 << 8, 30 << 8);
        }
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
    state.SetItemsProcessed(state.iterations() * kDabs);
}

BENCHMARK_CAPTURE(BM_BrushDabs, plain64, 64, Kind::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, plain256, 256, Kind::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, grit64, 64, Kind::Grit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, grit256, 256, Kind::Grit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, mix64, 64, Kind::Mix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, mix256, 256, Kind::Mix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, rotated64, 64, Kind::RotatedTip)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushDabs, rotated256, 256, Kind::RotatedTip)->Unit(benchmark::kMillisecond);

CVL_BENCH_PAIR(grit64, "10k dabs d64: grit / plain", "BM_BrushDabs/grit64", "BM_BrushDabs/plain64", 0.0);
CVL_BENCH_PAIR(grit256, "10k dabs d256: grit / plain", "BM_BrushDabs/grit256", "BM_BrushDabs/plain256", 0.0);
CVL_BENCH_PAIR(mix64, "10k dabs d64: copy+mix+remix / plain", "BM_BrushDabs/mix64", "BM_BrushDabs/plain64", 0.0);
CVL_BENCH_PAIR(mix256, "10k dabs d256: copy+mix+remix / plain", "BM_BrushDabs/mix256", "BM_BrushDabs/plain256",
               0.0);
CVL_BENCH_PAIR(rot64, "10k dabs d64: rotated image tip / plain", "BM_BrushDabs/rotated64", "BM_BrushDabs/plain64",
               0.0);
CVL_BENCH_PAIR(rot256, "10k dabs d256: rotated image tip / plain", "BM_BrushDabs/rotated256",
               "BM_BrushDabs/plain256", 0.0);

#ifdef CORVLIB_HAVE_MYPAINT
void BM_MyPaintDabs(benchmark::State& state, int diameter) {
    MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* surf = mypaint_fixed_tiled_surface_interface(s);
    const std::vector<int>& p = positions();
    const float radius = diameter * 0.5f;
    for (auto _ : state) {
        // libmypaint queues dabs per tile and does the outstanding drawing in end_atomic, so both
        // calls belong inside the timed loop. Without the closing call much of the work would go
        // unmeasured.
        mypaint_surface_begin_atomic(surf);
        for (int i = 0; i < kDabs; ++i)
            mypaint_surface_draw_dab(surf, static_cast<float>(p[2 * i]), static_cast<float>(p[2 * i + 1]), radius,
                                     200 / 255.0f, 60 / 255.0f, 30 / 255.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surf, &roi);
        benchmark::ClobberMemory();
    }
    // surf is the interface view of s, so dropping this one reference frees the whole surface and
    // s needs no call of its own.
    mypaint_surface_unref(surf);
    state.SetItemsProcessed(state.iterations() * kDabs);
}
BENCHMARK_CAPTURE(BM_MyPaintDabs, d64, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MyPaintDabs, d256, 256)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(mypaint64, "10k soft dabs d64 / libmypaint", "BM_BrushDabs/plain64", "BM_MyPaintDabs/d64", 0.5);
CVL_BENCH_PAIR(mypaint256, "10k soft dabs d256 / libmypaint", "BM_BrushDabs/plain256", "BM_MyPaintDabs/d256", 0.1);
CVL_BENCH_GOALS(mypaint64, "10k soft dabs d64 / libmypaint", 0.5, 0.7);
CVL_BENCH_GOALS(mypaint256, "10k soft dabs d256 / libmypaint", 0.25, 0.7);
#endif

}  // namespace
