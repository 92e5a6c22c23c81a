// BMP: our own reader (1, 4, 8, 16, 24 and 32 bits, uncompressed, bit fields,
// 8- and 4-bit runs,
// top-down or bottom-up) and 24-bit writer (bottom-up rows, pixels per metre).
#include <cstring>
#include <vector>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// The height is kept positive, with the row order in topDown. 64-bit sizes leave room to negate
// the lowest 32-bit height.
struct BmpInfo {
    int64_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bpp = 0, compression = 0, dataOffset = 0, headerSize = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t paletteCount = 0, paletteOffset = 0, paletteEntry = 4;
    int32_t ppmX = 0, ppmY = 0;
};

bool parseBmp(const Source& s, BmpInfo& b) {
    const uint8_t* d = s.data;
    // 26 bytes are the 14-byte file header plus the smallest info header of 12, which covers the
    // fixed reads of the first branch.
    if (!d || s.size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    b.dataOffset = le32(d + 10);
    b.headerSize = le32(d + 14);
    if (b.headerSize == 12) {  // the old core header
        b.width = le16(d + 18);
        b.height = int16_t(le16(d + 20));
        b.bpp = le16(d + 24);
        // Core palettes hold three bytes per colour, without the fourth byte of later headers.
        b.paletteEntry = 3;
        b.paletteOffset = 26;
    } else if (b.headerSize >= 40 && s.size >= 14 + size_t{40}) {
        b.width = int32_t(le32(d + 18));
        b.height = int32_t(le32(d + 22));
        b.bpp = le16(d + 28);
        b.compression = le32(d + 30);
        b.ppmX = int32_t(le32(d + 38));
        b.ppmY = int32_t(le32(d + 42));
        b.paletteCount = le32(d + 46);
        b.paletteOffset = 14 + b.headerSize;
        if (b.compression == 3 || b.compression == 6) {
            // Bit fields follow a 40-byte header, or sit inside a larger one.
            const size_t at = 14 + 40;
            // The masks start at byte 54 in both layouts, so one offset serves; only the palette
            // position differs.
            if (s.size < at + 12) return false;
            b.masks[0] = le32(d + at);
            b.masks[1] = le32(d + at + 4);
            b.masks[2] = le32(d + at + 8);
            // A header of 56 bytes or more has room for a fourth mask, the alpha one, at bytes 66
            // to 69.
            if (b.headerSize >= 56 || b.compression == 6) {
                if (s.size < at + 16) return false;
                b.masks[3] = le32(d + at + 12);
            }
            // After a 40-byte header the masks stand between header and palette, so the palette
            // moves on by 12 or 16 bytes. In a larger header they are already counted in
            // headerSize.
            if (b.headerSize == 40) b.paletteOffset += b.compression == 6 ? 16 : 12;
        }
    } else {
        return false;
    }
    if (b.height < 0) {
        b.topDown = true;
        b.height = -b.height;
    }
    if (b.bpp <= 8) {
        // A count of 0 means a full palette, 16 colours at 4 bits. Larger counts are cut to that
        // size, which keeps the index within the 256 entries the readers reserve.
        if (b.paletteCount == 0 || b.paletteCount > (1u << b.bpp)) b.paletteCount = 1u << b.bpp;
    } else {
        b.paletteCount = 0;
    }
    return b.width > 0 && b.height > 0;
}

int shiftOf(uint32_t mask) {
    int s = 0;
    // The test for a zero mask ends the loop, which would otherwise never meet a set bit. 0x7C00
    // gives 10.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
int bitsOf(uint32_t mask) {
    // With the low zeros shifted out, the run of ones is the width of the field: 0x03E0 gives 5.
    mask >>= shiftOf(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}
// A masked field scaled to 8 bits.
inline uint8_t field(uint32_t v, uint32_t mask, int shift, int bits) {
    if (!mask || bits == 0) return 0;
    uint32_t x = (v & mask) >> shift;
    // Wide fields keep their top 8 bits: a 10-bit 1023 becomes 255.
    if (bits >= 8) return uint8_t(x >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    // Narrow fields are scaled with rounding, so full stays full: in 5 bits, 31 gives 255 and 16
    // gives (4080 + 15) / 31 = 132.
    return uint8_t((x * 255 + max / 2) / max);
}

// The palette of a BMP as R, G, B triples; false when it lies outside the file.
bool readPalette(const Source& src, const BmpInfo& b, uint8_t (*palette)[3]) {
    if (!b.paletteCount) return true;
    // The sum is taken in 64 bits, so a large offset cannot wrap round and pass.
    if (b.paletteOffset + uint64_t{b.paletteCount} * b.paletteEntry > src.size) return false;
    for (uint32_t i = 0; i < b.paletteCount; ++i) {
        const uint8_t* e = src.data + b.paletteOffset + i * b.paletteEntry;
        // The file stores blue first, so the outer two bytes change places.
        palette[i][0] = e[2];
        palette[i][1] = e[1];
        palette[i][2] = e[0];
    }
    return true;
}

// Run-length BMPs (8 bits with 8-bit runs, 4 bits with nibble runs), rows
// bottom first. Pixels the runs skip take palette entry 0; the data must end
// with its end-of-bitmap mark.
uint8_t* readRunLengthBMP(const Source& src, const BmpInfo& b, int32_t* width, int32_t* height,
                          BlockAlloc alloc) {
    if (b.topDown || !decodableSize(b.width, b.height) || b.dataOffset >= src.size) return nullptr;
    uint8_t palette[256][3] = {};
    if (!readPalette(src, b, palette)) return nullptr;
    const int64_t w = b.width, h = b.height;
    uint8_t* out = allocRGBA(w, h, alloc);
    if (!out) return nullptr;
    for (int64_t i = 0; i < w * h; ++i) {
        uint8_t* o = out + i * 4;
        // Alpha is set here for the whole image, as the runs below write colours only.
        o[0] = palette[0][0], o[1] = palette[0][1], o[2] = palette[0][2], o[3] = 255;
    }
    const bool nibbles = b.compression == 2;
    const uint8_t* p = src.data + b.dataOffset;
    const uint8_t* end = src.data + src.size;
    int64_t x = 0, y = 0;
    auto put = [&](uint32_t idx) {
        // Pixels beyond the right edge are dropped while x still counts on, so a long run does not
        // spill into the next row. The y test is needed as well, since a jump can move above the
        // top row.
        if (x < w && y < h) {
            const uint8_t* c = palette[idx < b.paletteCount ? idx : 0];
            // y counts from the bottom of the picture: with h = 3, y = 0 is written to output row
            // 2.
            uint8_t* o = out + ((h - 1 - y) * w + x) * 4;
            o[0] = c[0], o[1] = c[1], o[2] = c[2];
        }
        ++x;
    };
    bool ended = false;
    while (!ended && end - p >= 2 && y < h) {
        const uint32_t n = p[0], v = p[1];
        p += 2;
        if (n > 0) {
            // A nibble run alternates the two halves of its byte, high half first: n = 3 with 0x5A
            // gives 5, 10, 5.
            for (uint32_t k = 0; k < n; ++k) put(nibbles ? ((k & 1) ? v & 15 : v >> 4) : v);
        } else if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            ended = true;
        } else if (v == 2) {
            // A jump moves right and up by two unsigned bytes, so the position never goes back.
            if (end - p < 2) break;
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            // Literal pixels are padded to an even number of bytes: 5 nibble pixels take 3 bytes
            // and occupy 4.
            const int64_t bytes = nibbles ? (v + 1) / 2 : v;
            const int64_t padded = (bytes + 1) & ~int64_t{1};
            // Leaves ended false, so the check after the loop rejects cut-off data unless the
            // bitmap was already complete.
            if (end - p < padded) break;
            for (uint32_t k = 0; k < v; ++k) put(nibbles ? ((k & 1) ? p[k / 2] & 15 : p[k / 2] >> 4) : p[k]);
            p += padded;
        }
    }
    // A last row that fills the bitmap may end without its mark.
    if (!ended && !(y >= h || (y == h - 1 && x >= w))) {
        // The block is released with free, so alloc must hand out memory that free accepts.
        std::free(out);
        return nullptr;
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

}  // namespace

// Reads the headers only. The pixel format is not checked, so a file can report its size here and
// still be refused by readBMP.
bool bmpDims(const Source& src, int32_t* w, int32_t* h, Resolution* res) {
    BmpInfo b;
    // A stored height of -2147483648 becomes 2147483648 once negated, one more than the result can
    // hold.
    if (!parseBmp(src, b) || b.width > INT32_MAX || b.height > INT32_MAX) return false;
    *w = int32_t(b.width);
    *h = int32_t(b.height);
    res->x = b.ppmX;
    res->y = b.ppmY;
    res->unit = b.ppmX > 0 ? 2 : 0;  // 2: pixels per metre
    return true;
}

uint8_t* readBMP(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    BmpInfo b;
    if (!parseBmp(src, b)) return nullptr;
    const bool fields = b.compression == 3 || b.compression == 6;
    // Each run-length method is tied to its own depth; other pairs fall through to the compression
    // test below and fail.
    if ((b.compression == 1 && b.bpp == 8) || (b.compression == 2 && b.bpp == 4))
        return readRunLengthBMP(src, b, width, height, alloc);
    if (b.compression != 0 && !fields) return nullptr;
    if (!(b.bpp == 1 || b.bpp == 4 || b.bpp == 8 || b.bpp == 16 || b.bpp == 24 || b.bpp == 32))
        return nullptr;
    if (fields && b.bpp != 16 && b.bpp != 32) return nullptr;
    if (!decodableSize(b.width, b.height)) return nullptr;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (151 / 32) * 4 = 16 bytes.
    const int64_t rowBytes = ((b.width * b.bpp + 31) / 32) * 4;
    // The offset is tested first, because the unsigned subtraction would wrap if it were larger
    // than the file.
    if (b.dataOffset > src.size || int64_t(src.size - b.dataOffset) < rowBytes * b.height)
        return nullptr;

    uint8_t palette[256][3] = {};
    if (!readPalette(src, b, palette)) return nullptr;
    uint32_t masks[4];
    std::memcpy(masks, b.masks, sizeof masks);
    if (!fields) {
        if (b.bpp == 16) {
            // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8, both with no
            // alpha mask.
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0;
        }
    }
    int shifts[4], bits[4];
    for (int i = 0; i < 4; ++i) shifts[i] = shiftOf(masks[i]), bits[i] = bitsOf(masks[i]);
    // A 32-bit image whose alpha is all zero was written without alpha.
    bool useAlpha = masks[3] != 0;

    uint8_t* out = allocRGBA(b.width, b.height, alloc);
    if (!out) return nullptr;
    const int64_t w = b.width;
    bool anyAlpha = false;
    for (int64_t y = 0; y < b.height; ++y) {
        const uint8_t* row = src.data + b.dataOffset + (b.topDown ? y : b.height - 1 - y) * rowBytes;
        uint8_t* o = out + y * w * 4;
        for (int64_t x = 0; x < w; ++x, o += 4) {
            if (b.bpp <= 8) {
                const int64_t bit = x * b.bpp;
                const uint32_t byte = row[bit >> 3];
                // Pixels are packed from the high bit down. At 1 bit, x = 10 is in byte 1 with a
                // shift of 8 - 1 - 2 = 5; at 8 bits the shift is 0.
                const uint32_t idx = (byte >> (8 - b.bpp - (bit & 7))) & ((1u << b.bpp) - 1);
                const uint8_t* c = idx < b.paletteCount ? palette[idx] : palette[0];
                o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 255;
            } else if (b.bpp == 24 && !fields) {
                const uint8_t* p = row + x * 3;
                o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255;
            } else {
                const uint32_t v = b.bpp == 16 ? le16(row + x * 2) : le32(row + x * 4);
                o[0] = field(v, masks[0], shifts[0], bits[0]);
                o[1] = field(v, masks[1], shifts[1], bits[1]);
                o[2] = field(v, masks[2], shifts[2], bits[2]);
                o[3] = useAlpha ? field(v, masks[3], shifts[3], bits[3]) : 255;
                if (o[3]) anyAlpha = true;
            }
        }
    }
    // Whether any alpha was set is known only after the last pixel, so making the image opaque
    // takes a second pass.
    if (useAlpha && !anyAlpha)
        for (int64_t i = 0; i < w * b.height; ++i) out[i * 4 + 3] = 255;
    *width = int32_t(b.width);
    *height = int32_t(b.height);
    return out;
}

namespace {

// Expects the bottom row first, because the header gives a positive height. After one failure ok_
// stays false, so later lines are not written. The file stays open and belongs to the caller.
class BmpLineWriter final : public LineWriter {
public:
    BmpLineWriter(FILE* f, int32_t w, int32_t h) : f_(f), w_(w), h_(h) {
        rowBytes_ = ((int64_t{w} * 24 + 31) / 32) * 4;
        // Zeroed once; writeLine fills only the first 3 * w bytes, so the padding stays zero in
        // each row.
        row_.assign(static_cast<size_t>(rowBytes_), 0);
    }
    bool start(const Resolution* res) {
        uint8_t hdr[54] = {'B', 'M'};
        const uint64_t image = uint64_t(rowBytes_) * uint64_t(h_);
        const uint64_t total = 54 + image;
        // The size fields have 32 bits; a larger total is stored as 0, not cut off.
        put32(hdr + 2, total > 0xFFFFFFFFu ? 0 : uint32_t(total));
        put32(hdr + 10, 54);
        put32(hdr + 14, 40);
        put32(hdr + 18, uint32_t(w_));
        put32(hdr + 22, uint32_t(h_));
        put16(hdr + 26, 1);
        put16(hdr + 28, 24);
        put32(hdr + 34, image > 0xFFFFFFFFu ? 0 : uint32_t(image));
        if (res) {
            // The unit is not looked at here, so the caller must supply pixels per metre.
            put32(hdr + 38, uint32_t(int32_t(res->x)));
            put32(hdr + 42, uint32_t(int32_t(res->y)));
        }
        return writeAll(f_, hdr, sizeof hdr);
    }
    bool writeLine(const uint8_t* line) override {
        if (ok_ && rows_ < h_) {
            uint8_t* o = row_.data();
            for (int32_t x = 0; x < w_; ++x, o += 3, line += 3) o[0] = line[2], o[1] = line[1], o[2] = line[0];
            ok_ = writeAll(f_, row_.data(), row_.size());
        } else {
            // One line too many also spoils the result of finish.
            ok_ = false;
        }
        ++rows_;
        return ok_;
    }
    bool finish() override { return ok_ && rows_ == h_; }

private:
    FILE* f_;
    int32_t w_, h_, rows_ = 0;
    int64_t rowBytes_ = 0;
    std::vector<uint8_t> row_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<LineWriter> initWriteBMPLines(FILE* dest, int32_t width, int32_t height,
                                              const Resolution* res) {
    if (!dest || width < 1 || height < 1) return nullptr;
    auto w = std::make_unique<BmpLineWriter>(dest, width, height);
    if (!w->start(res)) return nullptr;
    return w;
}

int32_t writeBMP(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride,
                 const Resolution* res) {
    if (!rgb) return 0;
    auto w = initWriteBMPLines(dest, width, height, res);
    if (!w) return 0;
    // The input is top row first, so it is fed from the end to match the file's row order.
    for (int32_t y = height - 1; y >= 0; --y)
        if (!w->writeLine(rgb + int64_t{y} * stride)) return 0;
    return w->finish() ? 1 : 0;
}

}  // namespace cvl::tk
