// PCX files decoded by the engine itself: 8-bit colour planes (RGB, RGBA),
// 8-bit indices with the 256-colour palette at the end, and 1-, 2- and
// 4-bit indices in one to four bit planes over the header's 16 colours.
// Run-length (encoding 1) and plain (encoding 0) scan lines.
#include <cstring>
#include <vector>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// The expanded scan lines of the whole file, plane after plane per row.
bool unpackLines(const uint8_t* d, size_t n, size_t at, bool rle, uint8_t* out, size_t total, size_t* end) {
    size_t o = 0;
    while (o < total) {
        if (at >= n) return false;
        uint8_t v = d[at++];
        size_t run = 1;
        if (rle && (v & 0xC0) == 0xC0) {
            run = v & 0x3F;
            if (at >= n) return false;
            v = d[at++];
        }
        if (run > total - o) run = total - o;
        std::memset(out + o, v, run);
        o += run;
    }
    *end = at;
    return true;
}

}  // namespace

uint8_t* readPCX(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    const uint8_t* d = src.data;
    const size_t n = src.size;
    if (!d || n < 128 || d[0] != 0x0A || d[2] > 1) return nullptr;
    const int bits = d[3], planes = d[65];
    const int64_t w = int64_t(le16(d + 8)) - le16(d + 4) + 1;
    const int64_t h = int64_t(le16(d + 10)) - le16(d + 6) + 1;
    const int64_t lineBytes = le16(d + 66);
    const bool colour8 = bits == 8 && (planes == 3 || planes == 4);
    const bool indexed8 = bits == 8 && planes == 1;
    const bool packed = (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1);
    if (!(colour8 || indexed8 || packed) || !decodableSize(w, h)) return nullptr;
    if (lineBytes * 8 < w * bits) return nullptr;
    const int64_t rowBytes = lineBytes * planes;
    // Runs repeat bytes at most 63 times: a file this short cannot hold the
    // image, and the scan lines are never asked for beyond what it can fill.
    if (rowBytes * h > int64_t(n) * 63) return nullptr;
    std::vector<uint8_t> lines;
    try {
        lines.resize(size_t(rowBytes * h));
    } catch (...) {
        return nullptr;
    }
    size_t end = 0;
    if (!unpackLines(d, n, 128, d[2] == 1, lines.data(), lines.size(), &end)) return nullptr;
    uint8_t palette[256 * 3];
    if (indexed8) {
        // The palette follows a 12 marker at the end of the file.
        if (n < 769 || d[n - 769] != 0x0C) return nullptr;
        std::memcpy(palette, d + n - 768, 768);
    } else if (packed) {
        std::memcpy(palette, d + 16, 48);
        if (bits == 1 && planes == 1) {
            // Two colours: black and white, as a monochrome file shows.
            const uint8_t mono[6] = {0, 0, 0, 255, 255, 255};
            std::memcpy(palette, mono, 6);
        }
    }
    uint8_t* out = allocRGBA(w, h, alloc);
    if (!out) return nullptr;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = lines.data() + y * rowBytes;
        uint8_t* o = out + y * w * 4;
        for (int64_t x = 0; x < w; ++x, o += 4) {
            if (colour8) {
                for (int c = 0; c < 3; ++c) o[c] = row[c * lineBytes + x];
                o[3] = planes == 4 ? row[3 * lineBytes + x] : 255;
                continue;
            }
            uint32_t index = 0;
            if (indexed8) {
                index = row[x];
            } else if (bits == 1) {
                for (int p = 0; p < planes; ++p)
                    index |= uint32_t((row[p * lineBytes + x / 8] >> (7 - x % 8)) & 1) << p;
            } else {
                const int perByte = 8 / bits;
                const int shift = (perByte - 1 - int(x % perByte)) * bits;
                index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
            }
            std::memcpy(o, palette + index * 3, 3);
            o[3] = 255;
        }
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

}  // namespace cvl::tk
