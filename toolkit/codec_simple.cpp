// Our own writers of three simple formats: 32-bit TGA (uncompressed, top row
// first), 24-bit PCX (run-length planes) and 24-bit PSD (raw planes), and the
// resolution record of a PSD.
#include <cstring>
#include <vector>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// Writes TGA, PCX and PSD files from pixels in memory and reads the size and resolution of a PSD.
// TGA goes through a line writer: start sends the header, writeLine swaps each RGBA row to BGRA in
// a reused buffer, and finish succeeds only after exactly h_ good rows. writeTGA drives that
// sequence, while writePCX and writePSD split interleaved RGB into planes themselves, the first
// per row and the second per picture. The writers return 0 at the first failed write, leaving what
// was already written in the file.
class TgaLineWriter final : public LineWriter {
public:
    TgaLineWriter(FILE* f, int32_t w, int32_t h) : f_(f), w_(w), h_(h), row_(size_t(w) * 4) {}
    bool start() {
        uint8_t hdr[18] = {};
        hdr[2] = 2;  // uncompressed true colour
        put16(hdr + 12, uint32_t(w_));
        put16(hdr + 14, uint32_t(h_));
        hdr[16] = 32;
        hdr[17] = 0x28;  // eight alpha bits, top-left origin
        return writeAll(f_, hdr, sizeof hdr);
    }
    bool writeLine(const uint8_t* line) override {
        if (!ok_ || rows_ >= h_) return ok_ = false;
        uint8_t* o = row_.data();
        for (int32_t x = 0; x < w_; ++x, o += 4, line += 4) o[0] = line[2], o[1] = line[1], o[2] = line[0], o[3] = line[3];
        ++rows_;
        return ok_ = writeAll(f_, row_.data(), row_.size());
    }
    bool finish() override {
        if (!ok_ || rows_ != h_) return false;
        // The footer of the newer format, so readers need not guess.
        uint8_t footer[26] = {};
        // The 8 zero bytes before the text are two empty offsets, and the 18 copied bytes include
        // the closing null.
        std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
        return writeAll(f_, footer, sizeof footer);
    }

private:
    FILE* f_;
    int32_t w_, h_, rows_ = 0;
    std::vector<uint8_t> row_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<LineWriter> initWriteTGALines(FILE* dest, int32_t width, int32_t height) {
    // The header stores both sides in 16-bit fields, hence the limit.
    if (!dest || width < 1 || height < 1 || width > 65535 || height > 65535) return nullptr;
    auto w = std::make_unique<TgaLineWriter>(dest, width, height);
    if (!w->start()) return nullptr;
    return w;
}

int32_t writeTGA(FILE* dest, const uint8_t* rgba, int32_t width, int32_t height, int64_t stride) {
    if (!rgba) return 0;
    auto w = initWriteTGALines(dest, width, height);
    if (!w) return 0;
    for (int32_t y = 0; y < height; ++y)
        if (!w->writeLine(rgba + int64_t{y} * stride)) return 0;
    return w->finish() ? 1 : 0;
}

int32_t writePCX(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride) {
    if (!dest || !rgb || width < 1 || height < 1 || width > 65535 || height > 65535) return 0;
    const int32_t lineBytes = (width + 1) & ~1;  // each plane's line, even length
    uint8_t hdr[128] = {};
    hdr[0] = 0x0A;
    hdr[1] = 5;
    hdr[2] = 1;
    hdr[3] = 8;
    put16(hdr + 8, uint32_t(width - 1));
    put16(hdr + 10, uint32_t(height - 1));
    put16(hdr + 12, 72);
    put16(hdr + 14, 72);
    hdr[65] = 3;
    put16(hdr + 66, uint32_t(lineBytes));
    put16(hdr + 68, 1);
    if (!writeAll(dest, hdr, sizeof hdr)) return 0;
    // Packing at worst doubles a line, when no byte repeats and all are 0xC0 or above. For an odd
    // width the last byte of plane is never assigned and stays the zero padding.
    std::vector<uint8_t> plane(size_t(lineBytes), 0), packed(size_t(lineBytes) * 2 + 2);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rgb + int64_t{y} * stride;
        for (int c = 0; c < 3; ++c) {
            for (int32_t x = 0; x < width; ++x) plane[size_t(x)] = row[x * 3 + c];
            size_t n = 0;
            for (int32_t x = 0; x < lineBytes;) {
                const uint8_t v = plane[size_t(x)];
                int32_t run = 1;
                while (x + run < lineBytes && run < 63 && plane[size_t(x + run)] == v) ++run;
                // A count byte has its top two bits set, which leaves 6 bits and a longest run of
                // 63. A lone value from 0xC0 up would look like a count, so it gets one of its
                // own: 5, 5, 5, 0xC8 packs to C3 05 C1 C8.
                if (run > 1 || v >= 0xC0) packed[n++] = uint8_t(0xC0 | run);
                packed[n++] = v;
                x += run;
            }
            if (!writeAll(dest, packed.data(), n)) return 0;
        }
    }
    return 1;
}

int32_t writePSD(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride) {
    if (!dest || !rgb || width < 1 || height < 1 || width > 30000 || height > 30000) return 0;
    // 26 header bytes, three 4-byte section lengths and a 2-byte compression code, the last 14
    // bytes all left zero.
    uint8_t hdr[26 + 12 + 2] = {'8', 'B', 'P', 'S'};
    putBE16(hdr + 4, 1);
    putBE16(hdr + 12, 3);  // channels
    putBE32(hdr + 14, uint32_t(height));
    putBE32(hdr + 18, uint32_t(width));
    putBE16(hdr + 22, 8);
    putBE16(hdr + 24, 3);  // RGB
    // Empty colour-mode data, image resources and layer sections; raw data.
    if (!writeAll(dest, hdr, sizeof hdr)) return 0;
    std::vector<uint8_t> line(static_cast<size_t>(width));
    for (int c = 0; c < 3; ++c) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = rgb + int64_t{y} * stride;
            for (int32_t x = 0; x < width; ++x) line[size_t(x)] = row[x * 3 + c];
            if (!writeAll(dest, line.data(), line.size())) return 0;
        }
    }
    return 1;
}

bool psdDims(const Source& src, int32_t* w, int32_t* h, Resolution* res) {
    const uint8_t* d = src.data;
    if (!d || src.size < 30 || std::memcmp(d, "8BPS", 4) != 0) return false;
    const uint32_t height = be32(d + 14), width = be32(d + 18);
    if (width == 0 || height == 0 || width > 300000 || height > 300000) return false;
    *w = int32_t(width);
    *h = int32_t(height);
    *res = Resolution{};
    size_t at = 26;
    const uint32_t modeLen = be32(d + at);
    // From here on, damage costs only the resolution: the size is already stored, so the result
    // stays true.
    if (modeLen > src.size - at - 4) return true;
    at += 4 + size_t{modeLen};
    if (at + 4 > src.size) return true;
    const uint32_t resLen = be32(d + at);
    at += 4;
    if (resLen > src.size - at) return true;
    const size_t end = at + resLen;
    // Image resources: "8BIM", id, padded Pascal name, size, padded data.
    while (at + 12 <= end) {
        if (std::memcmp(d + at, "8BIM", 4) != 0) break;
        const uint32_t id = be16(d + at + 4);
        size_t p = at + 6;
        const size_t nameLen = d[p];
        // Skips the length byte and the name, rounded up to an even total: a length of 0 skips 2
        // bytes, 3 skips 4 and 4 skips 6.
        p += (nameLen + 2) & ~size_t{1};
        if (p + 4 > end) break;
        const uint32_t size = be32(d + p);
        p += 4;
        if (size > end - p) break;
        if (id == 0x03ED && size >= 16) {
            // Fixed 16.16 horizontal resolution in pixels per inch, its display unit, ...
            res->x = be32(d + p) / 65536.0;
            const uint32_t hUnit = be16(d + p + 4);
            res->y = be32(d + p + 8) / 65536.0;
            (void)hUnit;  // a display unit only: the value is always per inch
            res->unit = 2;
            break;
        }
        // Data is padded to even length, though size excludes the padding: 7 bytes advance by 8.
        at = p + ((size + 1) & ~size_t{1});
    }
    return true;
}

}  // namespace cvl::tk
