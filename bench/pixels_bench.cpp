// Reading a layer as RGBA32 and loading an RGBA32 image into a layer, against
// memcpy moving the same memory traffic: the engine reads 8 and writes 4 bytes
// per pixel (or reads 4 and writes 8), 12 bytes in all, which is a memcpy of
// 6 bytes per pixel (6 read plus 6 written).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "corvlib.h"
#include "ratios.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kPixels = size_t{kSide} * kSide;

// A canvas with one half-transparent layer of varied content in slot 2.
void makeCanvas() {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(2, kSide, kSide);
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVL_SetLayer(2);
    CVL_Clear(200, 100, 50, 128);
}

std::vector<uint8_t> image() {
    std::vector<uint8_t> v(kPixels * 4);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 29 + (i >> 12));
    return v;
}

void BM_GetRGBA32Layer(benchmark::State& state) {
    makeCanvas();
    std::vector<uint8_t> dst(kPixels * 4, 1);
    for (auto _ : state) {
        CVL_GetRGBA32Layer(dst.data(), kSide * 4, 2);
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
    state.SetBytesProcessed(state.iterations() * int64_t(kPixels) * 12);
}

void BM_LoadRGBA32Layer(benchmark::State& state) {
    makeCanvas();
    const std::vector<uint8_t> src = image();
    for (auto _ : state) {
        CVL_LoadRGBA32Layer(src.data(), kSide * 4, 2, 0, 0, kSide, kSide, 0);
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
    state.SetBytesProcessed(state.iterations() * int64_t(kPixels) * 12);
}

void BM_MemcpyExchangeBytes(benchmark::State& state) {
    const size_t bytes = kPixels * 6;
    auto* from = static_cast<char*>(std::malloc(bytes));
    auto* to = static_cast<char*>(std::malloc(bytes));
    std::memset(from, 0x11, bytes);
    std::memset(to, 0x22, bytes);
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::ClobberMemory();
    }
    std::free(from);
    std::free(to);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes) * 2);
}

}  // namespace

BENCHMARK(BM_GetRGBA32Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRGBA32Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyExchangeBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
CVL_BENCH_PAIR(get_rgba32, "GetRGBA32Layer 4096^2 / memcpy of the same traffic", "BM_GetRGBA32Layer/real_time",
               "BM_MemcpyExchangeBytes/real_time", 1.0);
CVL_BENCH_PAIR(load_rgba32, "LoadRGBA32Layer 4096^2 / memcpy of the same traffic", "BM_LoadRGBA32Layer/real_time",
               "BM_MemcpyExchangeBytes/real_time", 1.0);
CVL_BENCH_GOALS(get_rgba32, "GetRGBA32Layer 4096^2 / memcpy of the same traffic", 1.0, 1.2);
CVL_BENCH_GOALS(load_rgba32, "LoadRGBA32Layer 4096^2 / memcpy of the same traffic", 1.0, 1.2);
