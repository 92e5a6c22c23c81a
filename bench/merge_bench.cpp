// Layer merges against pixman's OVER and MULTIPLY of the same images at 8 bits.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/engine.h"
#include "core/parallel.h"
#include "corvlib.h"
#include "ratios.h"
#ifdef CORVLIB_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 4096;

// A half-transparent layer (alpha 32768, varying colour) in slot 2 over an
// opaque one in slot 3. Each iteration restores the destination first, so the
// measured time includes one copy for both engine and anchor.
void mergeLayer(benchmark::State& state, const char* mode) {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(2, kSide, kSide);
    CVL_CreateLayer(3, kSide, kSide);
    CVL_SetLayerOptions(2, 1, 0, 100, mode);
    CVL_SetLayerOptions(3, 1, 0, 100, "Normal");
    // The test pixels are written straight into the engine's slots, so both layers must have been
    // created before this point.
    cvl::LayerSlot& src = cvl::engine().layers.layers[2];
    cvl::LayerSlot& dst = cvl::engine().layers.layers[3];
    const size_t n = size_t{kSide} * kSide;
    std::vector<uint16_t> opaque(n * 4);
    for (size_t i = 0; i < n; ++i) {
        // Clearing the low byte leaves an 8-bit value times 256, which is the colour
        // pixmanComposite gets from the same formula. For i = 100, 3700 & 0xFF00 is 3584, and
        // there 3700 >> 8 is 14, with 14 x 256 = 3584.
        src.pixels[i * 4 + 0] = static_cast<uint16_t>((i * 37) & 0xFF00);
        src.pixels[i * 4 + 1] = static_cast<uint16_t>((i * 11) & 0xFF00);
        src.pixels[i * 4 + 2] = static_cast<uint16_t>((i >> 4) & 0xFF00);
        src.pixels[i * 4 + 3] = 32768;
        opaque[i * 4 + 0] = static_cast<uint16_t>((i * 5) & 0xFF00);
        opaque[i * 4 + 1] = static_cast<uint16_t>((i * 3) & 0xFF00);
        opaque[i * 4 + 2] = static_cast<uint16_t>((i >> 6) & 0xFF00);
        opaque[i * 4 + 3] = 65535;
    }
    for (auto _ : state) {
        // The timer stands still while the destination is refilled. Without the refill, later
        // iterations would merge over an earlier result instead of the opaque image.
        state.PauseTiming();
        std::copy(opaque.begin(), opaque.end(), dst.pixels);
        state.ResumeTiming();
        CVL_MergeLayer(2, 3);
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
}

void BM_MergeLayerNormal(benchmark::State& state) { mergeLayer(state, "Normal"); }

// The memory floor of a 16-bit merge on all threads: the same planes read and
// the destination written back, with one add per channel.
void BM_StreamMergeBytes(benchmark::State& state) {
    // Counts channels, not pixels: 67,108,864 values of 16 bits, or 128 MiB for each of the three
    // buffers.
    const size_t n = size_t{kSide} * kSide * 4;
    std::vector<uint16_t> src(n, 3), dst(n), fresh(n, 5);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(fresh.begin(), fresh.end(), dst.begin());
        state.ResumeTiming();
        // Each call handles the rows from y0 up to but not including y1 and writes only to those
        // rows of dst, so the threads need no locking.
        cvl::parallel_rows(kSide, cvl::parallel_grain(kSide), [&](int y0, int y1) {
            for (int64_t y = y0; y < y1; ++y) {
                uint16_t* d = dst.data() + y * kSide * 4;
                const uint16_t* s = src.data() + y * kSide * 4;
                // The operands are promoted to int, hence the cast back. Each sum is 5 + 3 = 8, as
                // dst is reset to 5 before every pass.
                for (int i = 0; i < kSide * 4; ++i) d[i] = static_cast<uint16_t>(d[i] + s[i]);
            }
        });
        benchmark::ClobberMemory();
    }
}
void BM_MergeLayerMultiply(benchmark::State& state) { mergeLayer(state, "Multiply"); }

#ifdef CORVLIB_HAVE_PIXMAN
void pixmanComposite(benchmark::State& state, pixman_op_t op) {
    const size_t n = size_t{kSide} * kSide;
    std::vector<uint32_t> srcBits(n), dstBits(n), opaque(n);
    for (size_t i = 0; i < n; ++i) {
        // Premultiplied a8r8g8b8 at alpha 128.
        const uint32_t r = ((i * 37) >> 8) & 0xFF, g = ((i * 11) >> 8) & 0xFF, b = ((i >> 4) >> 8) & 0xFF;
        // Premultiplying scales each channel by 128 / 255 and rounds down, so 200 becomes 100 and
        // 255 becomes 128, and no channel exceeds the alpha.
        srcBits[i] = 0x80000000u | ((r * 128 / 255) << 16) | ((g * 128 / 255) << 8) | (b * 128 / 255);
        // At alpha 255 the premultiplied colours equal the plain ones, so no scaling is needed.
        opaque[i] = 0xFF000000u | ((((i * 5) >> 8) & 0xFF) << 16) | ((((i * 3) >> 8) & 0xFF) << 8) |
                    (((i >> 6) >> 8) & 0xFF);
    }
    // pixman uses the vectors' memory directly instead of copying it. They must outlive the images
    // and must not be resized, and the final unref does not free them. The stride is in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, srcBits.data(), kSide * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dstBits.data(), kSide * 4);
    for (auto _ : state) {
        state.PauseTiming();
        // Refilling the vector is enough to reset the image, since dst reads and writes this same
        // memory.
        std::copy(opaque.begin(), opaque.end(), dstBits.begin());
        state.ResumeTiming();
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
void BM_PixmanOver(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER); }
void BM_PixmanMultiply(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_MULTIPLY); }
#endif

}  // namespace

// These run without UseRealTime, so their names carry no suffix in the pairs below. Benchmark then
// picks the iteration count by CPU time, but the ratios still use real time.
BENCHMARK(BM_MergeLayerNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeLayerMultiply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamMergeBytes)->Unit(benchmark::kMillisecond);
// This pair stays outside the pixman guard because its anchor needs only the engine's own threads.
// BM_MergeLayerNormal runs once, and its time also serves the pixman OVER pair.
CVL_BENCH_PAIR(merge_floor, "MergeLayer Normal 4096^2 / streaming the same 16-bit bytes (memory floor)",
               "BM_MergeLayerNormal", "BM_StreamMergeBytes", 1.2);
#ifdef CORVLIB_HAVE_PIXMAN
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanMultiply)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(merge_normal, "MergeLayer Normal 4096^2 half over opaque / pixman OVER", "BM_MergeLayerNormal",
               "BM_PixmanOver", 0.3);
// The label must match the pair's exactly, or the goals are not applied. The Multiply pair has no
// such entry, so its busy and one-core goals stay 0.
CVL_BENCH_GOALS(merge_normal, "MergeLayer Normal 4096^2 half over opaque / pixman OVER", 1.0, 2.0);
CVL_BENCH_PAIR(merge_multiply, "MergeLayer Multiply 4096^2 half over opaque / pixman MULTIPLY",
               "BM_MergeLayerMultiply", "BM_PixmanMultiply", 1.0);
#endif
