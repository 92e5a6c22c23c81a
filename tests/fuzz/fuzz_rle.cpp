// The run-length line codecs: decoding any bytes stays inside both buffers,
// and what is decoded encodes and decodes back to itself. Then the line
// exports on the canvas with the input as a line (padded to a whole line).
#include <vector>

#include "exchange/rle.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t count = int32_t(data[0]) * 4 + data[1];
    const uint8_t* src = data + 2;
    const int64_t srcBytes = int64_t(size - 2);
    std::vector<uint16_t> pixels(size_t(count) * 4, 0), again(size_t(count) * 4, 0);
    cvl::rleDecodePixels(src, pixels.data(), count, srcBytes);
    std::vector<uint8_t> line(size_t(count) * 5 + 1);
    const int32_t n = cvl::rleEncodePixels(pixels.data(), line.data(), count);
    if (n > count * 5) std::abort();
    cvl::rleDecodePixels(line.data(), again.data(), count, n);
    if (pixels != again) std::abort();
    std::vector<uint16_t> values(size_t(count), 0), values2(size_t(count), 0);
    cvl::rleDecodeValues(src, values.data(), count, srcBytes);
    std::vector<uint8_t> vline(size_t(count) * 2 + 1);
    const int32_t m = cvl::rleEncodeValues(values.data(), vline.data(), count);
    if (m > count * 2) std::abort();
    cvl::rleDecodeValues(vline.data(), values2.data(), count, m);
    if (values != values2) std::abort();

    // The exports without a source length read at most a whole line of
    // records: the input padded with zero-length runs to that size.
    fuzz::canvas();
    const int32_t row = int32_t(int8_t(data[0])) % 40, layer = data[1] % 4;
    std::vector<uint8_t> whole(src, src + srcBytes);
    whole.resize(std::max<size_t>(whole.size(), 5 * 32), 0);
    CVL_PutRGBA32LayerLineRLE(whole.data(), layer, row);
    CVL_PutMaskLineRLE(whole.data(), row);
    std::vector<uint8_t> out(5 * 32);
    if (CVL_GetRGBA32LayerLineRLE(out.data(), layer, row) > 5 * 32) std::abort();
    if (CVL_GetMaskLineRLE(out.data(), row) > 2 * 32) std::abort();
    std::vector<uint16_t> dst(size_t(32) * 4);
    CVL_RLEUncompressRGBA32ToRGBA64(whole.data(), dst.data(), 32);
    CVL_RLEUncompressG8ToG16(whole.data(), dst.data(), 32);
    return 0;
}
