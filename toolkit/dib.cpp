// Reading and writing device-independent bitmaps. Every size the header
// declares is checked against the bytes that are really there before a pixel
// is read, so a forged header can never send a read outside the block.
#include "toolkit/dib.h"

#include <cstring>

#include "toolkit/codec_util.h"

namespace cvl::tk {

namespace {

struct DibLayout {
    int64_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bpp = 0;
    uint32_t masks[4] = {};
    bool fields = false;       // masks given by the bitmap
    bool alphaByte = false;    // 32 bits without masks: the fourth byte is alpha
    size_t paletteAt = 0;
    uint32_t paletteCount = 0, paletteEntry = 4;
    size_t bitsAt = 0;
    int64_t rowBytes = 0;
};

// Parses the header and checks that palette and rows lie inside the bytes.
bool layout(const uint8_t* d, size_t size, DibLayout& L) {
    if (!d || size < 12) return false;
    const uint32_t header = le32(d);
    uint32_t compression = 0, used = 0;
    if (header == 12) {
        L.width = le16(d + 4);
        L.height = int16_t(le16(d + 6));
        if (le16(d + 8) != 1) return false;
        L.bpp = le16(d + 10);
        L.paletteEntry = 3;
    } else if (header >= 40 && header <= 4096) {
        if (size < header) return false;
        L.width = int32_t(le32(d + 4));
        L.height = int32_t(le32(d + 8));
        if (le16(d + 12) != 1) return false;
        L.bpp = le16(d + 14);
        compression = le32(d + 16);
        used = le32(d + 32);
    } else {
        return false;
    }
    if (L.height < 0) {
        L.topDown = true;
        L.height = -L.height;
    }
    if (!decodableSize(L.width, L.height)) return false;
    if (!(L.bpp == 1 || L.bpp == 4 || L.bpp == 8 || L.bpp == 16 || L.bpp == 24 || L.bpp == 32)) return false;
    size_t at = header;
    if (compression == 3 || compression == 6) {  // bit fields
        if (L.bpp != 16 && L.bpp != 32) return false;
        const bool inHeader = header >= 52;
        const int count = (compression == 6 || header >= 56) ? 4 : 3;
        const size_t from = inHeader ? 40 : header;
        if (size < from + 4 * size_t(count)) return false;
        for (int i = 0; i < count; ++i) L.masks[i] = le32(d + from + 4 * i);
        if (!inHeader) at += 4 * size_t(count);
        L.fields = true;
    } else if (compression != 0) {
        return false;  // run-length and embedded forms are not clipboard forms
    } else if (L.bpp == 16) {
        L.masks[0] = 0x7C00, L.masks[1] = 0x03E0, L.masks[2] = 0x001F;
    } else if (L.bpp == 32) {
        L.masks[0] = 0xFF0000, L.masks[1] = 0xFF00, L.masks[2] = 0xFF, L.masks[3] = 0xFF000000u;
        L.alphaByte = true;
    }
    if (L.bpp <= 8) {
        const uint32_t full = 1u << L.bpp;
        L.paletteCount = (used == 0 || used > full) ? full : used;
    } else if (used <= 256) {
        // A palette may follow a true-colour header as an optimisation hint.
        L.paletteCount = used;
    } else {
        return false;
    }
    L.paletteAt = at;
    const uint64_t paletteBytes = uint64_t(L.paletteCount) * L.paletteEntry;
    if (paletteBytes > size - at) return false;
    L.bitsAt = at + size_t(paletteBytes);
    L.rowBytes = ((L.width * L.bpp + 31) / 32) * 4;
    const uint64_t bits = uint64_t(L.rowBytes) * uint64_t(L.height);
    if (L.bitsAt > size || bits > size - L.bitsAt) return false;
    return true;
}

int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}
int bitsOf(uint32_t mask) {
    mask >>= shiftOf(mask);
    int n = 0;
    while (mask & 1) mask >>= 1, ++n;
    return n;
}
// A masked field scaled to 8 bits.
uint8_t field(uint32_t v, uint32_t mask, int shift, int bits) {
    if (!mask || bits == 0) return 0;
    const uint32_t x = (v & mask) >> shift;
    if (bits >= 8) return uint8_t(x >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    return uint8_t((x * 255 + max / 2) / max);
}

}  // namespace

bool dibDimensions(const uint8_t* dib, size_t size, int32_t* width, int32_t* height) {
    DibLayout L;
    if (!layout(dib, size, L)) return false;
    if (width) *width = int32_t(L.width);
    if (height) *height = int32_t(L.height);
    return true;
}

bool decodeDib(const uint8_t* dib, size_t size, uint8_t defaultAlpha, uint8_t* dst, size_t dstBytes) {
    DibLayout L;
    if (!layout(dib, size, L) || !dst) return false;
    const int64_t w = L.width, h = L.height;
    if (uint64_t(w) * uint64_t(h) * 4 > dstBytes) return false;
    uint8_t palette[256][3] = {};
    for (uint32_t i = 0; i < L.paletteCount && i < 256; ++i) {
        const uint8_t* e = dib + L.paletteAt + size_t(i) * L.paletteEntry;
        palette[i][0] = e[2], palette[i][1] = e[1], palette[i][2] = e[0];
    }
    int shifts[4], bits[4];
    for (int i = 0; i < 4; ++i) shifts[i] = shiftOf(L.masks[i]), bits[i] = bitsOf(L.masks[i]);
    const bool hasAlpha = L.masks[3] != 0;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = dib + L.bitsAt + size_t((L.topDown ? y : h - 1 - y) * L.rowBytes);
        uint8_t* o = dst + size_t(y * w * 4);
        for (int64_t x = 0; x < w; ++x, o += 4) {
            if (L.bpp <= 8) {
                const int64_t bit = x * L.bpp;
                const uint32_t idx = (row[bit >> 3] >> (8 - L.bpp - (bit & 7))) & ((1u << L.bpp) - 1);
                const uint8_t* c = palette[idx < L.paletteCount ? idx : 0];
                o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = defaultAlpha;
            } else if (L.bpp == 24) {
                const uint8_t* p = row + x * 3;
                o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = defaultAlpha;
            } else {
                const uint32_t v = L.bpp == 16 ? le16(row + x * 2) : le32(row + x * 4);
                o[0] = field(v, L.masks[0], shifts[0], bits[0]);
                o[1] = field(v, L.masks[1], shifts[1], bits[1]);
                o[2] = field(v, L.masks[2], shifts[2], bits[2]);
                o[3] = hasAlpha ? field(v, L.masks[3], shifts[3], bits[3]) : defaultAlpha;
            }
        }
    }
    return true;
}

std::vector<uint8_t> encodeDib(const uint8_t* rgba, int32_t width, int32_t height) {
    if (!rgba || width < 1 || height < 1) return {};
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> out(40 + row * size_t(height), 0);
    uint8_t* h = out.data();
    put32(h, 40);
    put32(h + 4, uint32_t(width));
    put32(h + 8, uint32_t(height));
    put16(h + 12, 1);
    put16(h + 14, 32);
    put32(h + 20, uint32_t(row * size_t(height)));
    put32(h + 24, 3780);  // 96 dots per inch
    put32(h + 28, 3780);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgba + size_t(y) * row;
        uint8_t* o = out.data() + 40 + size_t(height - 1 - y) * row;
        for (int32_t x = 0; x < width; ++x, s += 4, o += 4) o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = s[3];
    }
    return out;
}

std::vector<uint8_t> dibOfBmpFile(const uint8_t* file, size_t size) {
    if (!file || size < 14 + 12 || file[0] != 'B' || file[1] != 'M') return {};
    const uint8_t* dib = file + 14;
    const size_t dibSize = size - 14;
    DibLayout L;
    if (!layout(dib, dibSize, L)) return {};
    const uint32_t offset = le32(file + 10);
    // Rows where the DIB's own layout puts them, or further on as the file says.
    size_t from = L.bitsAt;
    if (offset >= 14 + L.bitsAt && offset - 14 < dibSize) from = offset - 14;
    const size_t bits = size_t(L.rowBytes) * size_t(L.height);
    if (bits > dibSize - from) return {};
    std::vector<uint8_t> out(L.bitsAt + bits);
    std::memcpy(out.data(), dib, L.bitsAt);
    std::memcpy(out.data() + L.bitsAt, dib + from, bits);
    return out;
}

std::vector<uint8_t> bmpFileOfDib(const uint8_t* dib, size_t size) {
    DibLayout L;
    if (!layout(dib, size, L)) return {};
    std::vector<uint8_t> out(14 + size);
    out[0] = 'B', out[1] = 'M';
    put32(out.data() + 2, size + 14 > 0xFFFFFFFFu ? 0 : uint32_t(size + 14));
    put32(out.data() + 10, uint32_t(14 + L.bitsAt));
    std::memcpy(out.data() + 14, dib, size);
    return out;
}

}  // namespace cvl::tk
