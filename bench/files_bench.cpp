// Files side by side with their anchors: the page written as PNG against
// libpng writing the flattened image with the same zlib level and the same
// two row filters, a large JPEG read against TurboJPEG's decode of the same
// file, and a packed layer against zlib's compress2 into a block made once.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wand/MagickWand.h>
#include <png.h>
#include <zlib.h>
#ifdef CORVLIB_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "ratios.h"

namespace {

// Times saving a page as PNG, reading a large JPEG and packing a layer, each beside direct use of
// libpng, TurboJPEG or zlib. makeCanvas builds a four-layer page, partly by writing straight into
// the engine's pixel storage, and the PNG and packing runs all start from it. The JPEG is
// generated once per process, shared by both readers and removed at exit. Output sizes are
// reported as counters, so a gain in speed can be weighed against a larger result. Ratio entries
// refer to benchmarks by name.
constexpr int kSide = 4096;
constexpr int kJpegW = 6000, kJpegH = 4000;

std::string tempPath(const char* name) { return std::string("/tmp/cvl_bench_") + std::to_string(getpid()) + name; }

// Paints layer `slot` like a painter would: soft gradients, round strokes
// with soft edges, and empty areas.
void paintLayer(int slot, int seed) {
    // Writes directly into the engine's layer storage, so the slot must already have been created
    // at kSide x kSide.
    cvl::LayerSlot& s = cvl::engine().layers.layers[slot];
    for (int y = 0; y < kSide; ++y) {
        // row is a uint16_t pointer, so the stride counts 16-bit values, not bytes. The 64-bit
        // product keeps the offset from overflowing.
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
                // The factor 30 sets the half-width: d reaches 1 at 1/30 of the height, about 137
                // rows from the curve. Alpha falls as 1 - d^2, so halfway out it is 0.75, and
                // beyond the band it is 0.
                const double d = std::fabs(fy - c) * 30;
                a = d < 1 ? 1 - d * d : 0;
            }
            // Values are 8-bit levels in the high byte, with the low byte zero. The red ramp grows
            // with the seed: up to a quarter of full range for seed 0 and three quarters for seed
            // 2.
            p[0] = uint16_t(int(255 * fx * (seed + 1) / 4) << 8);
            p[1] = uint16_t(int(255 * fy) << 8);
            // The sine term stays between 1 and 255, so the value is never negative before the
            // cast.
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
        CVL_SetLayerOptions(2 + i, 1, 0, i == 0 ? 60 : 100, modes[i]);
        // i is also the seed, so slot 2 becomes the fully opaque gradient and slots 3 and 4 the
        // stroke layers. Painting has to follow CVL_CreateLayer, which provides the pixels.
        paintLayer(2 + i, i);
    }
    // The packing calls take no slot number, so this selection makes both of them work on the
    // opaque gradient in slot 2.
    CVL_SetLayer(2);
}

std::vector<uint8_t> flattenedPage() {
    std::vector<uint16_t> merged(size_t{kSide} * kSide * 4);
    CVL_MergeRect(merged.data(), 0, 0, kSide, kSide);
    std::vector<uint8_t> out(merged.size());
    // Keeps the high byte of each 16-bit channel: 0xC800 becomes 200.
    for (size_t i = 0; i < merged.size(); ++i) out[i] = uint8_t(merged[i] >> 8);
    return out;
}

void BM_SavePagePNG(benchmark::State& state) {
    makeCanvas();
    const std::string path = tempPath("page.png");
    for (auto _ : state) CVL_SavePageToFileRGB32(path.c_str(), ".png", 72);
    // Reads the size of the last file written, after the timing, for comparison with the libpng
    // file.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    CVL_DeleteImage();
}

// The flattened page (made once, outside the timing) written by libpng as
// RGBA at zlib level 6 with the sub and up row filters, as the engine writes.
bool writePagePNG(const std::string& path, const std::vector<uint8_t>& page) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // With no handlers given, libpng's default error handler jumps back to the setjmp point below
    // instead of returning to its caller.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // setjmp returns 0 the first time. If a later libpng call fails, control comes back here with
    // a non-zero value, ok turns false, the writing is skipped and the cleanup below still runs.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Level and filters have to be set before the first row, as compression starts with it.
        png_set_compression_level(png, 6);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
        png_write_info(png, info);
        for (int y = 0; y < kSide; ++y) png_write_row(png, const_cast<png_bytep>(&page[size_t(y) * kSide * 4]));
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

void BM_LibpngWritePNG(benchmark::State& state) {
    makeCanvas();
    const std::vector<uint8_t> page = flattenedPage();
    // Only the flattened copy is needed from here on, so the canvas is released before the timing.
    // The loop therefore times encoding and writing, with no layer merging.
    CVL_DeleteImage();
    const std::string path = tempPath("libpng.png");
    for (auto _ : state)
        if (!writePagePNG(path, page)) state.SkipWithError("write failed");
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
    std::remove(path.c_str());
}

// A photograph-like 6000 x 4000 JPEG at quality 90, made once.
const std::string& jpegFile() {
    static const std::string path = [] {
        const std::string p = tempPath("photo.jpg");
        std::vector<uint8_t> rgb(size_t{kJpegW} * kJpegH * 3);
        uint32_t noise = 12345;
        for (int y = 0; y < kJpegH; ++y)
            for (int x = 0; x < kJpegW; ++x) {
                noise = noise * 1103515245u + 12345u;
                // Four bits of the generator give 0 to 15, shifted to -8 to 7.
                const int n = int((noise >> 16) & 15) - 8;
                uint8_t* q = &rgb[(size_t(y) * kJpegW + x) * 3];
                q[0] = uint8_t(std::min(255, std::max(0, int(128 + 100 * std::sin(x * 0.003)) + n)));
                q[1] = uint8_t(std::min(255, std::max(0, int(128 + 100 * std::cos(y * 0.004)) + n)));
                // The ramp runs from 0 to 254, so with noise it can leave the byte range at either
                // end: 252 + 7 is held at 255. The two sine channels stay within 20 to 235.
                q[2] = uint8_t(std::min(255, std::max(0, (x + y) * 255 / (kJpegW + kJpegH) + n)));
            }
        MagickWandGenesis();
        MagickWand* wand = NewMagickWand();
        MagickConstituteImage(wand, kJpegW, kJpegH, "RGB", CharPixel, rgb.data());
        MagickSetImageFormat(wand, "JPEG");
        MagickSetImageCompressionQuality(wand, 90);
        MagickWriteImage(wand, p.c_str());
        DestroyMagickWand(wand);
        // atexit takes a plain function pointer, so the lambda cannot capture p. It builds the
        // path again, which gives the same name because the process id has not changed.
        std::atexit([] { std::remove(tempPath("photo.jpg").c_str()); });
        return p;
    }();
    return path;
}

void BM_ReadJPEG(benchmark::State& state) {
    // Fetched before the loop, so making the file on first use is not timed.
    const std::string& path = jpegFile();
    for (auto _ : state) {
        if (CVL_ReadFromFile(path.c_str()) != 1) state.SkipWithError("read failed");
        benchmark::ClobberMemory();
    }
    CVL_DeleteNewRGBA();
}

#ifdef CORVLIB_HAVE_TURBOJPEG
// The file read into memory and decoded by TurboJPEG into RGBA, each time.
void BM_TurboJpegRead(benchmark::State& state) {
    const std::string& path = jpegFile();
    std::vector<uint8_t> out(size_t{kJpegW} * kJpegH * 4);
    // Declared outside the loop so that its capacity is kept: after the first pass the resize
    // needs no new allocation.
    std::vector<uint8_t> file;
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("open failed");
            // Leaves the loop at once, since the code below would otherwise use a null stream.
            break;
        }
        std::fseek(f, 0, SEEK_END);
        file.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        const size_t got = std::fread(file.data(), 1, file.size(), f);
        std::fclose(f);
        // The length is checked first, so a short read is never decoded. The pitch of 0 means
        // tightly packed rows, which fits out's 4 bytes per pixel.
        if (got != file.size() ||
            tjDecompress2(tj, file.data(), static_cast<unsigned long>(file.size()), out.data(), kJpegW, 0, kJpegH,
                          TJPF_RGBA, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    tjDestroy(tj);
}
#endif

void BM_PackLayer(benchmark::State& state) {
    makeCanvas();
    // The raw layer is 64 MiB; the extra 1 MiB leaves room in case the packed data comes out
    // larger than the input.
    std::vector<uint8_t> packed(size_t{kSide} * kSide * 4 + (1 << 20));
    int32_t n = 0;
    for (auto _ : state) n = CVL_GetRGBA32LayerCompressed(packed.data(), 0, int32_t(packed.size()), 3, 6);
    state.counters["bytes"] = n;
    CVL_DeleteImage();
}

void BM_Compress2Layer(benchmark::State& state) {
    makeCanvas();
    std::vector<uint8_t> raw(size_t{kSide} * kSide * 4);
    // compressBound gives the worst-case size, so compress2 cannot run out of room.
    std::vector<uint8_t> out(compressBound(uLong(raw.size())));
    for (auto _ : state) {
        // The same work as the engine: the layer's RGBA32, then the stream.
        CVL_GetRGBA32Layer(raw.data(), kSide * 4, 3);
        // len goes in as the capacity and comes back as the compressed size, so it is set anew
        // each time. Carried over, it would offer the next call only the shrunken size.
        uLongf len = uLongf(out.size());
        compress2(out.data(), &len, raw.data(), uLong(raw.size()), 6);
        state.counters["bytes"] = double(len);
    }
    CVL_DeleteImage();
}

}  // namespace

BENCHMARK(BM_SavePagePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngWritePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJPEG)->Unit(benchmark::kMillisecond);
#ifdef CORVLIB_HAVE_TURBOJPEG
BENCHMARK(BM_TurboJpegRead)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PackLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress2Layer)->Unit(benchmark::kMillisecond);
// These runs are registered without UseRealTime, so the names carry no "/real_time" ending.
CVL_BENCH_PAIR(files_page_png, "SavePageToFileRGB32 .png 4096^2, 4 layers / libpng level 6, sub+up filters",
               "BM_SavePagePNG", "BM_LibpngWritePNG", 1.0);
#ifdef CORVLIB_HAVE_TURBOJPEG
CVL_BENCH_PAIR(files_read_jpeg, "ReadFromFile 6000x4000 JPEG / TurboJPEG decode to RGBA", "BM_ReadJPEG",
               "BM_TurboJpegRead", 0.7);
#endif
CVL_BENCH_PAIR(files_pack_layer, "GetRGBA32LayerCompressed 4096^2 level 6 / zlib compress2 level 6",
               "BM_PackLayer", "BM_Compress2Layer", 1.0);
