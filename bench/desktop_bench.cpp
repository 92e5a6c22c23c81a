// The desktop exchange side by side: an animated GIF of ten 640 x 480
// frames against ImageMagick writing the same frames, an AVI of them against
// writing their bytes plainly, and a repeated transformed paste served from
// the paste cache against the same paste resampled and turned every time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wand/MagickWand.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "corvlib.h"
#include "ratios.h"

namespace {

// Times GIF and AVI export of ten generated frames and a transformed clipboard paste, each beside
// a reference run. The frames are built before the timed loops, so only encoding and writing
// count. The GIF, AVI and paste runs first make a one-layer canvas and delete it at the end, while
// the reference writers work on the frame bytes alone. The two paste runs share pasteSetUp and
// differ in whether the cache is emptied before each paste.
constexpr int kW = 640, kH = 480, kFrames = 10;

// The process id keeps two runs at the same time from writing the same file. Within one process
// the same name always gives the same path.
std::string tempPath(const char* name) { return std::string("/tmp/cvl_bench_") + std::to_string(getpid()) + name; }

// Frames of a soft moving picture with a stroke growing across it.
std::vector<std::vector<uint8_t>> frames() {
    std::vector<std::vector<uint8_t>> out(kFrames, std::vector<uint8_t>(size_t{kW} * kH * 3));
    for (int k = 0; k < kFrames; ++k)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &out[k][(size_t(y) * kW + x) * 3];
                // The stroke's right end moves with the frame: k = 0 covers x below 64, k = 9 all
                // 640 columns. The test "< 12" makes it 23 rows high around a sine curve that
                // swings 40 rows about the middle.
                const bool stroke = x < kW * (k + 1) / kFrames && std::abs(y - kH / 2 - int(40 * std::sin(x / 50.0))) < 12;
                p[0] = stroke ? 200 : uint8_t(x * 255 / kW);
                p[1] = stroke ? 40 : uint8_t(y * 255 / kH);
                // The sine keeps this channel between 28 and 228, so the cast cannot wrap. The k *
                // 9 term shifts the pattern, so the background changes from frame to frame as
                // well.
                p[2] = stroke ? 90 : uint8_t(128 + 100 * std::sin((x + y + k * 9) / 80.0));
            }
    return out;
}

void canvas() {
    CVL_CreateImage(nullptr, kW, kH, 64, 0);
    CVL_CreateLayer(1, kW, kH);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
}

void BM_GifFrames(benchmark::State& state) {
    canvas();
    const auto f = frames();
    const std::string path = tempPath("anim.gif");
    for (auto _ : state) {
        CVL_CreateGIF(path.c_str(), 40, nullptr);
        for (const auto& frame : f) CVL_WriteGIF_RGB24(frame.data(), kW, kH);
        CVL_CloseGIF();
    }
    std::remove(path.c_str());
    CVL_DeleteImage();
}

void BM_MagickGifFrames(benchmark::State& state) {
    MagickWandGenesis();
    const auto f = frames();
    const std::string path = tempPath("magick.gif");
    for (auto _ : state) {
        // MagickNewImage appends to the wand, so each iteration needs a fresh one. A reused wand
        // would write 20 frames the second time round.
        MagickWand* wand = NewMagickWand();
        PixelWand* bg = NewPixelWand();
        for (const auto& frame : f) {
            MagickNewImage(wand, kW, kH, bg);
            MagickImportImagePixels(wand, 0, 0, kW, kH, "RGB", CharPixel, frame.data());
            // ImageMagick counts delays in hundredths of a second by default, so 4 means 40 ms per
            // frame.
            MagickSetImageDelay(wand, 4);
        }
        // MagickTrue joins all images into one animated file rather than writing one file per
        // frame.
        MagickWriteImages(wand, path.c_str(), MagickTrue);
        DestroyPixelWand(bg);
        DestroyMagickWand(wand);
    }
    std::remove(path.c_str());
}

void BM_AviFrames(benchmark::State& state) {
    canvas();
    const auto f = frames();
    const std::string path = tempPath("anim.avi");
    for (auto _ : state) {
        CVL_CreateAVI(path.c_str(), 40);
        for (const auto& frame : f) CVL_WriteAVI_RGB24(frame.data(), kW, kH);
        CVL_CloseAVI();
    }
    std::remove(path.c_str());
    CVL_DeleteImage();
}

// The anchor: the same bytes written to a file and synced, nothing else.
void BM_PlainFrameWrites(benchmark::State& state) {
    const auto f = frames();
    const std::string path = tempPath("plain.raw");
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        for (const auto& frame : f) std::fwrite(frame.data(), 1, frame.size(), out);
        // fflush hands the stdio buffer to the kernel and fsync then forces it to the disk. In the
        // other order the bytes still in the buffer would miss the sync.
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
    }
    std::remove(path.c_str());
}

void pasteSetUp() {
    // With DISPLAY gone an X client has no default display to connect to. The variable stays unset
    // for the rest of the process.
    unsetenv("DISPLAY");
    canvas();
    std::vector<uint8_t> img(size_t{512} * 512 * 4);
    // A row is 512 * 4 = 2048 bytes, so i / 2048 is the row number. Since 2048 * 13 is a multiple
    // of 256, row y starts with the value y modulo 256, and neighbouring rows differ.
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 13 + i / 2048);
    CVL_RGBA32ToClipboardRect(img.data(), 0, 0, 512, 512, 0);
}

void BM_PasteFromCache(benchmark::State& state) {
    pasteSetUp();
    // This untimed paste fills the cache, so the first timed one can already be served from it.
    CVL_FromClipboardIntoEX2(100, 100, 300, 3000, 1, 1, 0, 0, 0);
    int x = 0;
    // The first argument cycles through 100 to 163 while the rest stay fixed, so the paste moves
    // but its other settings match the one made above.
    for (auto _ : state) CVL_FromClipboardIntoEX2(100 + (x++ & 63), 100, 300, 3000, 1, 1, 0, 0, 0);
    CVL_ClearClipEX2Cache();
    CVL_DeleteImage();
}

void BM_PasteResampledEveryTime(benchmark::State& state) {
    pasteSetUp();
    int x = 0;
    for (auto _ : state) {
        // Clearing inside the loop makes each paste start without a cached result; the time of the
        // clearing itself is counted too.
        CVL_ClearClipEX2Cache();
        CVL_FromClipboardIntoEX2(100 + (x++ & 63), 100, 300, 3000, 1, 1, 0, 0, 0);
    }
    CVL_DeleteImage();
}

}  // namespace

BENCHMARK(BM_GifFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickGifFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrameWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteResampledEveryTime)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(gif, "animated GIF, 10 frames 640x480 / ImageMagick", "BM_GifFrames", "BM_MagickGifFrames", 0);
CVL_BENCH_PAIR(avi, "AVI, 10 frames 640x480 / plain writes of the bytes", "BM_AviFrames", "BM_PlainFrameWrites", 0);
CVL_BENCH_PAIR(paste, "transformed paste from the cache / resampled every time", "BM_PasteFromCache",
               "BM_PasteResampledEveryTime", 0);
