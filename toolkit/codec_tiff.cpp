// TIFF through libtiff: the first page decoded to RGBA32 from memory, and a
// 32-bit RGBA writer (unassociated alpha) with the resolution tags.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// Connects libtiff to a memory block for reading and to a caller's FILE for writing, through two
// sets of callbacks. tiffDims and readTIFF each keep a MemFile on the stack and open it with
// openMem, so it has to live until TIFFClose. readTIFF tries readPlainRows first and falls back to
// libtiff's RGBA reader, then divides the alpha back out. Writing runs start, one writeLine per
// row from the top, then finish; writeTIFF drives that same sequence over a whole buffer.
struct MemFile {
    const uint8_t* data;
    toff_t size, pos;
};

tsize_t memRead(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<MemFile*>(h);
    if (n < 0) return 0;
    // A seek may leave pos beyond size, where the unsigned subtraction would wrap, so left becomes
    // 0. With size 100, pos 90 and n 20, the read returns 10 bytes.
    toff_t left = m->pos < m->size ? m->size - m->pos : 0;
    toff_t k = toff_t(n) < left ? toff_t(n) : left;
    std::memcpy(buf, m->data + m->pos, size_t(k));
    m->pos += k;
    return tsize_t(k);
}
tsize_t memWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemFile*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    // toff_t is unsigned: a negative offset arrives as a huge value, and the sum wraps round to
    // the intended position.
    m->pos = base + off;
    return m->pos;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->size; }
// Returning 0 declines memory mapping, so libtiff fetches its data through memRead.
int noMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void noUnmap(thandle_t, tdata_t, toff_t) {}

void quiet(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; the engine keeps them silent.
struct Silence {
    Silence() {
        TIFFSetErrorHandler(quiet);
        TIFFSetWarningHandler(quiet);
    }
};
// The function-local static installs the handlers once, even when several threads arrive together.
void silence() { static Silence once; }

// libtiff's own buffers (strips, tiles, the RGBA reader's rasters) are
// capped at what the largest decodable image needs at 16 bits a channel, so
// a forged header fails at once instead of asking for gigabytes.
constexpr tmsize_t kMaxTiffAlloc = tmsize_t{kMaxDecodePixels} * 8;

TIFF* openMem(MemFile& m) {
    silence();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    // The cap is 10000 * 10000 * 8 = 800,000,000 bytes and applies to each single allocation, not
    // to their sum.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
    TIFF* t = TIFFClientOpenExt("memory", "rm", &m, memRead, memWrite, memSeek, memClose, memSize, noMap,
                                noUnmap, options);
    TIFFOpenOptionsFree(options);
    return t;
}

}  // namespace

// w, h and res must not be null. *res is reset before the size check, so it can change even when
// the call returns false.
bool tiffDims(const Source& src, int32_t* w, int32_t* h, Resolution* res) {
    if (!src.data || src.size < 8) return false;
    MemFile m{src.data, src.size, 0};
    TIFF* t = openMem(m);
    if (!t) return false;
    uint32_t width = 0, height = 0;
    // The result goes unchecked because a missing tag leaves 0, which the size test below rejects.
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    *res = Resolution{};
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    // Without a positive x resolution, res keeps unit 0, meaning none stored. A missing y takes
    // the x value, and a missing unit falls back to libtiff's default.
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && xr > 0) {
        if (!TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr)) yr = xr;
        TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
        res->x = xr;
        res->y = yr;
        res->unit = unit;
    }
    TIFFClose(t);
    // This only makes the size fit int32_t; an image reported here may still be too large for
    // readTIFF.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    *w = int32_t(width);
    *h = int32_t(height);
    return true;
}

namespace {

// The common layout (8-bit RGB or RGBA, chunky, in strips) read row by row,
// which keeps unassociated alpha exact.
bool readPlainRows(TIFF* t, uint32_t w, uint32_t h, uint8_t* out) {
    uint16_t bps = 0, spp = 0, photo = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Photometric has no default value, so a file without the tag is left to the fallback.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo)) return false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    if (TIFFIsTiled(t) || bps != 8 || photo != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG ||
        orientation != ORIENTATION_TOPLEFT)
        return false;
    // Four samples qualify only when the extra one is declared unassociated alpha; associated or
    // unspecified alpha goes to the RGBA reader.
    if (!(spp == 3 || (spp == 4 && extraCount == 1 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA)))
        return false;
    // The row buffer below holds w * spp bytes, so libtiff's own row size must agree: 100 RGBA
    // pixels need exactly 400.
    if (TIFFScanlineSize64(t) != uint64_t(w) * spp) return false;
    uint8_t* row = static_cast<uint8_t*>(_TIFFmalloc(tmsize_t(w) * spp));
    if (!row) return false;
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
        // A bad row makes the whole call return false, and readTIFF then decodes the image again
        // over the rows already stored.
        if (TIFFReadScanline(t, row, y, 0) != 1) {
            ok = false;
            break;
        }
        uint8_t* o = out + size_t{y} * w * 4;
        const uint8_t* p = row;
        for (uint32_t x = 0; x < w; ++x, o += 4, p += spp) {
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
            o[3] = spp == 4 ? p[3] : 255;
        }
    }
    _TIFFfree(row);
    return ok;
}

}  // namespace

uint8_t* readTIFF(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    if (!src.data || src.size < 8) return nullptr;
    MemFile m{src.data, src.size, 0};
    TIFF* t = openMem(m);
    if (!t) return nullptr;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    char message[1024];
    uint8_t* out = nullptr;
    // The size limits are checked before any pixel block is requested. libtiff puts its reason for
    // a refusal in message, which is not passed on.
    if (decodableSize(w, h) && TIFFRGBAImageOK(t, message)) {
        out = allocRGBA(w, h, alloc);
        if (out && !readPlainRows(t, w, h, out)) {
            // Every other layout through libtiff's RGBA reader, whose alpha
            // comes back associated: the engine's pixels are not premultiplied.
            uint16_t extraCount = 0;
            uint16_t* extra = nullptr;
            TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
            // libtiff packs each pixel with red in the low byte, which on a little-endian machine
            // lies in memory as R, G, B, A. The orientation argument puts the top row first, and
            // the final 1 stops at the first error.
            if (TIFFReadRGBAImageOriented(t, w, h, reinterpret_cast<uint32_t*>(out),
                                          ORIENTATION_TOPLEFT, 1)) {
                if (extraCount > 0) {
                    for (size_t i = 0, n = size_t{w} * h; i < n; ++i) {
                        uint8_t* p = out + i * 4;
                        const uint32_t a = p[3];
                        // Alpha 0 would divide by zero, and 255 would change nothing.
                        if (a == 0 || a == 255) continue;
                        // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 +
                        // 64) / 128 = 128. The minimum caps a colour larger than its alpha, such
                        // as 200 at 100, which would give 510.
                        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min<uint32_t>(255, (p[c] * 255 + a / 2) / a));
                    }
                }
            } else {
                // This also releases a block from alloc, which is why BlockAlloc requires memory
                // that std::free accepts.
                std::free(out);
                out = nullptr;
            }
        }
    }
    TIFFClose(t);
    if (!out) return nullptr;
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

namespace {

tsize_t fileRead(thandle_t h, tdata_t buf, tsize_t n) {
    return tsize_t(std::fread(buf, 1, size_t(n), static_cast<FILE*>(h)));
}
tsize_t fileWrite(thandle_t h, tdata_t buf, tsize_t n) {
    return tsize_t(std::fwrite(buf, 1, size_t(n), static_cast<FILE*>(h)));
}
toff_t fileSeek(thandle_t h, toff_t off, int whence) {
    FILE* f = static_cast<FILE*>(h);
    if (fseeko(f, off_t(off), whence) != 0) return toff_t(-1);
    return toff_t(ftello(f));
}
int fileClose(thandle_t) { return 0; }  // the destination's owner closes it
toff_t fileSize(thandle_t h) {
    FILE* f = static_cast<FILE*>(h);
    off_t at = ftello(f);
    // Measuring moves the file position, so it is put back afterwards for the next read or write
    // to continue where it was.
    fseeko(f, 0, SEEK_END);
    off_t end = ftello(f);
    fseeko(f, at, SEEK_SET);
    return toff_t(end);
}

// Keeps the first failure, so one bad row makes finish return false. The FILE is borrowed and must
// stay open until finish succeeds or the writer is destroyed, since closing the TIFF handle can
// still write to it.
class TiffLineWriter final : public LineWriter {
public:
    TiffLineWriter(int32_t w, int32_t h) : w_(w), h_(h) {}
    ~TiffLineWriter() override {
        if (t_) TIFFClose(t_);
    }
    bool start(FILE* f, int32_t compression, const Resolution* res) {
        silence();
        t_ = TIFFClientOpen("file", "w", f, fileRead, fileWrite, fileSeek, fileClose, fileSize,
                            noMap, noUnmap);
        if (!t_) return false;
        TIFFSetField(t_, TIFFTAG_IMAGEWIDTH, uint32_t(w_));
        TIFFSetField(t_, TIFFTAG_IMAGELENGTH, uint32_t(h_));
        TIFFSetField(t_, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t_, TIFFTAG_SAMPLESPERPIXEL, 4);
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t_, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(t_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // The predictor tag belongs to the codec, so compression has to be set first. Horizontal
        // prediction stores differences between neighbouring pixels: 10, 12, 15 in one channel
        // becomes 10, 2, 3.
        if (compression == 8) {
            TIFFSetField(t_, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
            TIFFSetField(t_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        } else {
            TIFFSetField(t_, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        }
        // libtiff derives the rows per strip from the row size, so width, bits and samples must
        // already be set.
        TIFFSetField(t_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t_, 0));
        // Units are not converted: a record with another unit, or with a value not above 0, writes
        // no resolution tags.
        if (res && (res->unit == 2 || res->unit == 3) && res->x > 0 && res->y > 0) {
            TIFFSetField(t_, TIFFTAG_XRESOLUTION, float(res->x));
            TIFFSetField(t_, TIFFTAG_YRESOLUTION, float(res->y));
            TIFFSetField(t_, TIFFTAG_RESOLUTIONUNIT, uint16_t(res->unit));
        }
        return true;
    }
    bool writeLine(const uint8_t* line) override {
        // A row beyond the height counts as a failure and spoils the file for finish too.
        if (!ok_ || rows_ >= h_) return ok_ = false;
        ok_ = TIFFWriteScanline(t_, const_cast<uint8_t*>(line), uint32_t(rows_), 0) == 1;
        ++rows_;
        return ok_;
    }
    bool finish() override {
        if (!ok_ || rows_ != h_) return false;
        // TIFFClose returns nothing, so flushing first is how a late write error is noticed.
        const bool flushed = TIFFFlush(t_) == 1;
        TIFFClose(t_);
        // Clearing the handle keeps the destructor from closing it a second time.
        t_ = nullptr;
        return flushed;
    }

private:
    TIFF* t_ = nullptr;
    int32_t w_, h_, rows_ = 0;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<LineWriter> initWriteTIFFLines(FILE* dest, int32_t width, int32_t height,
                                               int32_t compression, const Resolution* res) {
    if (!dest || width < 1 || height < 1) return nullptr;
    auto w = std::make_unique<TiffLineWriter>(width, height);
    if (!w->start(dest, compression, res)) return nullptr;
    return w;
}

int32_t writeTIFF(FILE* dest, const uint8_t* rgba, int32_t width, int32_t height, int64_t stride,
                  const Resolution* res) {
    if (!rgba) return 0;
    // A null dest or a size below 1 is refused inside this call; compression 0 selects
    // uncompressed output.
    auto w = initWriteTIFFLines(dest, width, height, 0, res);
    if (!w) return 0;
    // stride is the byte distance between rows, of which the first width * 4 are used: a width of
    // 10 takes 40 bytes per row.
    for (int32_t y = 0; y < height; ++y)
        if (!w->writeLine(rgba + int64_t{y} * stride)) return 0;
    return w->finish() ? 1 : 0;
}

}  // namespace cvl::tk
