// Layer creation and clearing against memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "corvlib.h"
#include "ratios.h"

namespace {

// Times creating and then clearing one full-size layer, with two memset passes over a block of the
// same size as the anchor. A pixel takes 8 bytes, four 16-bit channels, so each side counts 2 x
// 128 MiB per iteration.
constexpr int kSide = 4096;

void BM_CreateAndClearLayer(benchmark::State& state) {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    for (auto _ : state) {
        CVL_CreateLayer(2, kSide, kSide);
        CVL_ClearLayer(2, 10, 20, 30, 40);
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 8 * 2);
}

void BM_MemsetLayerBytes(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * 8;
    void* block = std::malloc(bytes);
    for (auto _ : state) {
        // Two separate passes stand for the create and the clear; merging them would halve the
        // anchor's work.
        std::memset(block, 0, bytes);
        std::memset(block, 0x5A, bytes);
        benchmark::ClobberMemory();
    }
    std::free(block);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes) * 2);
}

}  // namespace

BENCHMARK(BM_CreateAndClearLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetLayerBytes)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(create_clear, "CreateLayer+ClearLayer 4096^2 / memset x2", "BM_CreateAndClearLayer",
               "BM_MemsetLayerBytes", 1.0);
