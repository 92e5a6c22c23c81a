// Saving an undo step of the whole canvas against memcpy of the bytes it
// moves: the step takes the back buffer's block as it is (pixels and mask) and
// the back buffer is refilled with the layer's and the mask's new content, one
// copy of 10 bytes per pixel, which the anchor makes with the C library's
// memcpy on one thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "corvlib.h"
#include "ratios.h"

namespace {

constexpr int kSide = 4096;

void BM_SaveUndoBufferWholeCanvas(benchmark::State& state) {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(1, kSide, kSide);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    CVL_SetUndoLevels(2);
    CVL_SetUndoMB(4096);
    // Steady state of a painting session: the history already holds its steps.
    for (int k = 0; k < 3; ++k) {
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);
    }
    for (auto _ : state) {
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);
        benchmark::ClobberMemory();
    }
    CVL_ClearUndo();
    CVL_DeleteImage();
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 10);
}

void BM_MemcpyUndoBytes(benchmark::State& state) {
    const size_t pixels = size_t{kSide} * kSide * 8, mask = size_t{kSide} * kSide * 2;
    auto* layer = static_cast<char*>(std::malloc(pixels));
    auto* back = static_cast<char*>(std::malloc(pixels));
    auto* maskPlane = static_cast<char*>(std::malloc(mask));
    auto* backMask = static_cast<char*>(std::malloc(mask));
    for (char* p : {layer, back}) std::memset(p, 0x11, pixels);
    for (char* p : {maskPlane, backMask}) std::memset(p, 0x22, mask);
    for (auto _ : state) {
        std::memcpy(back, layer, pixels);
        std::memcpy(backMask, maskPlane, mask);
        benchmark::ClobberMemory();
    }
    for (char* p : {layer, back, maskPlane, backMask}) std::free(p);
    state.SetBytesProcessed(state.iterations() * int64_t(pixels + mask));
}

}  // namespace

BENCHMARK(BM_SaveUndoBufferWholeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyUndoBytes)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(save_undo, "SaveUndoBuffer 4096^2 / memcpy of the bytes it moves",
               "BM_SaveUndoBufferWholeCanvas", "BM_MemcpyUndoBytes", 1.0);
CVL_BENCH_GOALS(save_undo, "SaveUndoBuffer 4096^2 / memcpy of the bytes it moves", 0.0, 1.0);
