// Files side by side with their anchors: the page written as PNG against
// ImageMagick writing the flattened image, a large JPEG read against
// ImageMagick's read and export, and a packed layer against zlib's compress2.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wand/MagickWand.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "ratios.h"

namespace {

// Times three file jobs of the engine, each beside a library anchor: saving the page as PNG,
// reading a JPEG and packing one layer. The PNG and packing benchmarks on both sides start from
// the same four-layer canvas made by makeCanvas, while the two readers share one JPEG that
// jpegFile creates on first use. The canvas is library-wide state, so each benchmark that makes
// one also deletes it. Output sizes are reported as a "bytes" counter, because a faster time means
// little if the result is much larger.
constexpr int kSide = 4096;
constexpr int kJpegW = 6000, kJpegH = 4000;

// The process id keeps parallel runs apart, yet the same name gives the same path throughout one
// process, which the exit handler in jpegFile depends on.
std::string tempPath(const char* name) { return std::string("/tmp/cvl_bench_") + std::to_string(getpid()) + name; }

// Paints layer `slot` like a painter would: soft gradients, round strokes
// with soft edges, and empty areas.
void paintLayer(int slot, int seed) {
    // The pixels are written straight into the slot, so CVL_CreateLayer must already have made
    // this layer at kSide x kSide.
    cvl::LayerSlot& s = cvl::engine().layers.layers[slot];
    for (int y = 0; y < kSide; ++y) {
        // The stride counts 16-bit elements, not bytes; the 64-bit product keeps the row offset
        // from overflowing.
        uint16_t* row = s.pixels + int64_t{y} * s.stride;
        for (int x = 0; x < kSide; ++x) {
            uint16_t* p = row + x * 4;
            const double fx = x / double(kSide), fy = y / double(kSide);
            double a = 0;
            if (seed == 0) {
                a = 1.0;
            } else {
                // Bands of soft strokes along sine curves.
                const double c = std::sin(fx * (9 + seed * 3) + seed) * 0.25 + 0.5;
                // The factor 30 makes a stroke reach 1/30 of the canvas height, about 137 rows, to
                // each side of its curve.
                const double d = std::fabs(fy - c) * 30;
                // Alpha falls off quadratically: 1 on the curve, 0.75 halfway out and 0 from the
                // edge on, which leaves the rest of the layer empty.
                a = d < 1 ? 1 - d * d : 0;
            }
            // Each channel is an 8-bit level in the high byte with a zero low byte, so 255 is
            // stored as 65280. Red peaks at a quarter, half or three quarters of full for seeds 0,
            // 1 and 2.
            p[0] = uint16_t(int(255 * fx * (seed + 1) / 4) << 8);
            p[1] = uint16_t(int(255 * fy) << 8);
            p[2] = uint16_t(int(128 + 127 * std::sin((fx + fy) * 7 + seed)) << 8);
            p[3] = uint16_t(int(255 * a) << 8);
        }
    }
}

// The canvas of four layers: opaque background, a gradient and two stroke layers.
void makeCanvas() {
    CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    CVL_CreateLayer(1, kSide, kSide);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_ClearLayer(1, 255, 255, 255, 255);
    const char* modes[] = {"Multiply", "Normal", "Screen"};
    for (int i = 0; i < 3; ++i) {
        CVL_CreateLayer(2 + i, kSide, kSide);
        // The opaque gradient, seed 0, goes in as Multiply at 60, so the white background still
        // matters to the result; the stroke layers above it use 100.
        CVL_SetLayerOptions(2 + i, 1, 0, i == 0 ? 60 : 100, modes[i]);
        paintLayer(2 + i, i);
    }
    CVL_SetLayer(2);
}

// Needs the canvas to exist. The merge runs at 16 bits per channel, and the high byte of each
// channel becomes the 8-bit value.
std::vector<uint8_t> flattenedPage() {
    std::vector<uint16_t> merged(size_t{kSide} * kSide * 4);
    CVL_MergeRect(merged.data(), 0, 0, kSide, kSide);
    std::vector<uint8_t> out(merged.size());
    for (size_t i = 0; i < merged.size(); ++i) out[i] = uint8_t(merged[i] >> 8);
    return out;
}

void BM_SavePagePNG(benchmark::State& state) {
    makeCanvas();
    const std::string path = tempPath("page.png");
    // Every iteration overwrites the same file, so the size read after the loop is that of the
    // last save.
    for (auto _ : state) CVL_SavePageToFileRGB32(path.c_str(), ".png", 72);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    CVL_DeleteImage();
}

void BM_MagickWritePNG(benchmark::State& state) {
    makeCanvas();
    // Flattening happens before the timed loop, so the anchor is charged only for encoding and
    // writing the PNG.
    const std::vector<uint8_t> page = flattenedPage();
    CVL_DeleteImage();
    MagickWandGenesis();
    const std::string path = tempPath("magick.png");
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, kSide, kSide, "RGBA", CharPixel, page.data());
    MagickSetImageDepth(wand, 8);
    MagickSetImageFormat(wand, "PNG");
    // Tens digit: zlib level 6, as the engine's; ones digit 5: adaptive rows.
    MagickSetImageCompressionQuality(wand, 65);
    for (auto _ : state) MagickWriteImage(wand, path.c_str());
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
    DestroyMagickWand(wand);
    std::remove(path.c_str());
}

// A photograph-like 6000 x 4000 JPEG at quality 90, made once.
const std::string& jpegFile() {
    // Runs once, on the first call. Both readers call this before their loops, so making the file
    // is never timed.
    static const std::string path = [] {
        const std::string p = tempPath("photo.jpg");
        std::vector<uint8_t> rgb(size_t{kJpegW} * kJpegH * 3);
        uint32_t noise = 12345;
        for (int y = 0; y < kJpegH; ++y)
            for (int x = 0; x < kJpegW; ++x) {
                noise = noise * 1103515245u + 12345u;
                // Bits 16 to 19 give 0..15, so the noise lies in -8..7, and one value is shared by
                // the three channels of a pixel.
                const int n = int((noise >> 16) & 15) - 8;
                uint8_t* q = &rgb[(size_t(y) * kJpegW + x) * 3];
                q[0] = uint8_t(std::min(255, std::max(0, int(128 + 100 * std::sin(x * 0.003)) + n)));
                q[1] = uint8_t(std::min(255, std::max(0, int(128 + 100 * std::cos(y * 0.004)) + n)));
                // This channel needs the clamp: at x + y = 0 the noise can take it to -8, and in
                // the far corner 254 + 7 = 261 is cut to 255.
                q[2] = uint8_t(std::min(255, std::max(0, (x + y) * 255 / (kJpegW + kJpegH) + n)));
            }
        MagickWandGenesis();
        MagickWand* wand = NewMagickWand();
        MagickConstituteImage(wand, kJpegW, kJpegH, "RGB", CharPixel, rgb.data());
        MagickSetImageFormat(wand, "JPEG");
        MagickSetImageCompressionQuality(wand, 90);
        MagickWriteImage(wand, p.c_str());
        DestroyMagickWand(wand);
        // The handler captures nothing, as atexit takes a plain function pointer, so it builds the
        // path again.
        std::atexit([] { std::remove(tempPath("photo.jpg").c_str()); });
        return p;
    }();
    return path;
}

void BM_ReadJPEG(benchmark::State& state) {
    const std::string& path = jpegFile();
    for (auto _ : state) {
        // An errored run gets no entry in the runner's table of times, so its ratio is left out
        // instead of being printed from a bad reading.
        if (CVL_ReadFromFile(path.c_str()) != 1) state.SkipWithError("read failed");
        benchmark::ClobberMemory();
    }
    CVL_DeleteNewRGBA();
}

void BM_MagickReadJPEG(benchmark::State& state) {
    const std::string& path = jpegFile();
    MagickWandGenesis();
    std::vector<uint8_t> out(size_t{kJpegW} * kJpegH * 4);
    for (auto _ : state) {
        // A new wand each time, because MagickReadImage adds to the images a wand already holds.
        MagickWand* wand = NewMagickWand();
        if (MagickReadImage(wand, path.c_str()) != MagickTrue) state.SkipWithError("read failed");
        // The export makes the anchor deliver RGBA bytes too. The buffer fits because jpegFile
        // writes exactly kJpegW x kJpegH pixels.
        MagickExportImagePixels(wand, 0, 0, MagickGetImageWidth(wand), MagickGetImageHeight(wand),
                                "RGBA", CharPixel, out.data());
        DestroyMagickWand(wand);
        benchmark::ClobberMemory();
    }
}

void BM_PackLayer(benchmark::State& state) {
    makeCanvas();
    // Room for the raw 64 MiB plus 1 MiB, since data that does not compress comes out slightly
    // larger than it went in.
    std::vector<uint8_t> packed(size_t{kSide} * kSide * 4 + (1 << 20));
    int32_t n = 0;
    for (auto _ : state) n = CVL_GetRGBA32LayerCompressed(packed.data(), 0, int32_t(packed.size()), 3, 6);
    state.counters["bytes"] = n;
    CVL_DeleteImage();
}

void BM_Compress2Layer(benchmark::State& state) {
    makeCanvas();
    std::vector<uint8_t> raw(size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        // The same work as the engine: the layer's RGBA32, then the stream.
        CVL_GetRGBA32Layer(raw.data(), kSide * 4, 3);
        // compressBound gives the worst-case size, so compress2 cannot run out of room. The
        // allocation is part of the measured time.
        std::vector<uint8_t> out(compressBound(uLong(raw.size())));
        // Holds the capacity on entry and the compressed size on return, so it must be set again
        // for each call.
        uLongf len = uLongf(out.size());
        compress2(out.data(), &len, raw.data(), uLong(raw.size()), 6);
        state.counters["bytes"] = double(len);
    }
    CVL_DeleteImage();
}

}  // namespace

BENCHMARK(BM_SavePagePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickWritePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickReadJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress2Layer)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(files_page_png, "SavePageToFileRGB32 .png 4096^2, 4 layers / ImageMagick PNG level 6",
               "BM_SavePagePNG", "BM_MagickWritePNG", 1.0);
CVL_BENCH_PAIR(files_read_jpeg, "ReadFromFile 6000x4000 JPEG / MagickReadImage + export",
               "BM_ReadJPEG", "BM_MagickReadJPEG", 0.7);
CVL_BENCH_PAIR(files_pack_layer, "GetRGBA32LayerCompressed 4096^2 level 6 / zlib compress2 level 6",
               "BM_PackLayer", "BM_Compress2Layer", 1.0);
