// Icons and cursors decoded by the engine itself: the largest image of the
// directory, either a PNG or a device-independent bitmap of 1, 4, 8, 24 or
// 32 bits whose height counts the colour rows and the transparency mask.
#include <cstring>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

bool looksLikeICO(const Source& src) {
    const uint8_t* d = src.data;
    if (!d || src.size < 22 || le16(d) != 0 || (le16(d + 2) != 1 && le16(d + 2) != 2)) return false;
    const uint32_t count = le16(d + 4);
    return count >= 1 && src.size >= 6 + 16 * size_t(count);
}

uint8_t* readICO(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    if (!looksLikeICO(src)) return nullptr;
    const uint8_t* d = src.data;
    const size_t n = src.size;
    // The entry of the largest area (a width or height byte of 0 means 256).
    const uint8_t* best = nullptr;
    int64_t bestArea = -1;
    for (uint32_t i = 0, count = le16(d + 4); i < count; ++i) {
        const uint8_t* e = d + 6 + 16 * size_t(i);
        const int64_t area = int64_t(e[0] ? e[0] : 256) * (e[1] ? e[1] : 256);
        if (area > bestArea) best = e, bestArea = area;
    }
    const uint64_t size = le32(best + 8), offset = le32(best + 12);
    if (offset >= n || size > n - offset || size < 40) return nullptr;
    const uint8_t* p = d + offset;
    if (std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return readPNG(memorySource(p, size), width, height, alloc);

    const uint32_t header = le32(p), bpp = le16(p + 14), compression = le32(p + 16);
    const int64_t w = int32_t(le32(p + 4)), h = int64_t(int32_t(le32(p + 8))) / 2;
    if (header < 40 || header > size || compression != 0) return nullptr;
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) || !decodableSize(w, h)) return nullptr;
    uint64_t colours = bpp <= 8 ? le32(p + 32) : 0;
    if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
    const uint64_t rowBytes = uint64_t((w * bpp + 31) / 32) * 4, maskRow = uint64_t((w + 31) / 32) * 4;
    const uint64_t pixelsAt = header + colours * 4, maskAt = pixelsAt + rowBytes * uint64_t(h);
    if (maskAt > size) return nullptr;
    // Old icons carry no mask after the colours; then nothing is transparent.
    const bool hasMask = maskAt + maskRow * uint64_t(h) <= size;
    uint8_t* out = allocRGBA(w, h, alloc);
    if (!out) return nullptr;
    bool anyAlpha = false;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = p + pixelsAt + uint64_t(h - 1 - y) * rowBytes;  // bottom row first
        uint8_t* o = out + y * w * 4;
        for (int64_t x = 0; x < w; ++x, o += 4) {
            if (bpp <= 8) {
                const uint64_t bit = uint64_t(x) * bpp;
                const uint32_t index = (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
                const uint8_t* c = p + header + 4 * uint64_t(index < colours ? index : 0);
                o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = 255;
            } else {
                const uint8_t* c = row + x * (bpp / 8);
                o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = bpp == 32 ? c[3] : 255;
                anyAlpha = anyAlpha || (bpp == 32 && c[3] != 0);
            }
        }
    }
    // Colours of 32 bits with an alpha of their own ignore the mask; the rest
    // (and 32-bit icons whose alpha is all zero) take it: a set bit is clear.
    if (!(bpp == 32 && anyAlpha)) {
        for (int64_t y = 0; y < h; ++y) {
            const uint8_t* m = p + maskAt + uint64_t(h - 1 - y) * maskRow;
            for (int64_t x = 0; x < w; ++x)
                out[(y * w + x) * 4 + 3] = hasMask && ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
        }
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

}  // namespace cvl::tk
