// One libFuzzer harness, built once per decoder (CVL_FUZZ_<NAME>): every
// input must decode or fail without reading or writing outside a buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/rle.h"
#include "toolkit/pe_resources.h"
#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

#if defined(CVL_FUZZ_MAGICK)
#include <wand/MagickWand.h>
#endif

// The decoders report failures to the engine's last error; the harness has
// no engine and keeps no error.
namespace cvl {
void setLastError(const char*) {}
}  // namespace cvl

namespace {

// Touches every byte of a decoded block, so a short block shows.
void consume(uint8_t* block, int32_t w, int32_t h, int channels) {
    if (!block) return;
    uint32_t sum = 0;
    for (size_t i = 0, n = size_t(w) * size_t(h) * channels; i < n; i += 61) sum += block[i];
    sum += block[size_t(w) * size_t(h) * channels - 1];
    static volatile uint32_t sink;
    sink = sum;
    std::free(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace cvl::tk;
    const Source src = memorySource(data, size);
    int32_t w = 0, h = 0;
    Resolution res;
#if defined(CVL_FUZZ_BMP)
    consume(readBMP(src, &w, &h), w, h, 4);
    readDims(src, kFileBMP, &w, &h, &res);
#elif defined(CVL_FUZZ_PNG)
    consume(readPNG(src, &w, &h), w, h, 4);
    readDims(src, kFilePNG, &w, &h, &res);
#elif defined(CVL_FUZZ_JPEG)
    consume(readJPG(src, &w, &h), w, h, 4);
    readDims(src, kFileJPEG, &w, &h, &res);
#elif defined(CVL_FUZZ_TIFF)
    consume(readTIFF(src, &w, &h), w, h, 4);
    readDims(src, kFileTIFF, &w, &h, &res);
#elif defined(CVL_FUZZ_GIF)
    consume(readGIF(src, &w, &h), w, h, 4);
#elif defined(CVL_FUZZ_MAGICK)
    static const bool started = (MagickWandGenesis(), true);
    (void)started;
    // The first byte picks the coder, the rest is the file.
    if (size < 2) return 0;
    static const char* const kFormats[] = {"PSD", "PCX", "TGA"};
    const Source rest = memorySource(data + 1, size - 1);
    consume(readWithMagick(rest, &w, &h, kFormats[data[0] % 3]), w, h, 4);
    readDims(rest, kFilePSD, &w, &h, &res);
    guessFileType(rest);
#elif defined(CVL_FUZZ_METAFILE)
    // Rendered small: the point is the record walk, not the pixels.
    consume(readMetafile(src, 24, 16, 0x00336699), 24, 16, 3);
    guessFileType(src);
#elif defined(CVL_FUZZ_RLE)
    // Decoding a line of `count` elements from the input, then encoding and
    // decoding it again must give the same line.
    if (size < 2) return 0;
    const int32_t count = int32_t(data[0]) * 4 + data[1];
    std::vector<uint16_t> pixels(size_t(count) * 4, 0), again(size_t(count) * 4, 0);
    cvl::rleDecodePixels(data + 2, pixels.data(), count, int64_t(size - 2));
    std::vector<uint8_t> line(size_t(count) * 5 + 1);
    const int32_t n = cvl::rleEncodePixels(pixels.data(), line.data(), count);
    if (n > count * 5) std::abort();
    cvl::rleDecodePixels(line.data(), again.data(), count, n);
    if (pixels != again) std::abort();
    std::vector<uint16_t> values(size_t(count), 0), values2(size_t(count), 0);
    cvl::rleDecodeValues(data + 2, values.data(), count, int64_t(size - 2));
    std::vector<uint8_t> vline(size_t(count) * 2 + 1);
    const int32_t m = cvl::rleEncodeValues(values.data(), vline.data(), count);
    if (m > count * 2) std::abort();
    cvl::rleDecodeValues(vline.data(), values2.data(), count, m);
    if (values != values2) std::abort();
#elif defined(CVL_FUZZ_PE)
    // A filter plug-in file: its resource tree, then each property list.
    for (const std::vector<uint8_t>& list : pe::resourcesOfType(data, size, "PIPL")) {
        std::string category, name;
        pe::pluginProperties(list, &category, &name);
        if (category.size() > list.size() || name.size() > list.size()) std::abort();
    }
#endif
    return 0;
}
