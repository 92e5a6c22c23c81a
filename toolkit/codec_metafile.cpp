// Metafiles. Windows metafiles are played through libwmf's raster device;
// enhanced metafiles are our own: a header, one stretched device-independent
// bitmap record and the end record, which the reader plays back (an enhanced
// metafile with any other record does not read).
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// Turns a metafile into a packed 24-bit RGB picture of the size the caller asks for, and writes
// RGB pixels out as an enhanced metafile. readMetafile picks a reader by the detected type; both
// readers start from a canvas filled by backgroundImage and hand that block to the caller, or
// return null. readEMF checks the header, then walks the records while playStretch paints each
// bitmap over the canvas. readWMF lets libwmf draw and blends its pixels over the canvas.
// writeRGBToEMF streams its three records in order, each a multiple of four bytes long, as readEMF
// demands.
constexpr uint32_t kEmrHeader = 1, kEmrEof = 14, kEmrStretchDIBits = 81;
constexpr uint32_t kEmfSignature = 0x464D4520u, kSrcCopy = 0x00CC0020u;
constexpr uint32_t kHeaderSize = 108, kStretchFixed = 80, kBmiSize = 40, kEofSize = 20;

// Gives a malloc'd block of w * h * 3 bytes, or null when the size is refused or memory runs out.
// Red sits in the low byte of bg: 0x00FF8000 gives r = 0, g = 128, b = 255.
uint8_t* backgroundImage(int32_t w, int32_t h, uint32_t bg) {
    if (!decodableSize(w, h)) return nullptr;
    const size_t n = size_t(w) * size_t(h);
    auto* out = static_cast<uint8_t*>(std::malloc(n * 3));
    if (!out) return nullptr;
    const uint8_t r = uint8_t(bg), g = uint8_t(bg >> 8), b = uint8_t(bg >> 16);
    for (size_t i = 0; i < n; ++i) out[i * 3] = r, out[i * 3 + 1] = g, out[i * 3 + 2] = b;
    return out;
}

inline int32_t s32(const uint8_t* p) { return int32_t(le32(p)); }

// Plays one stretched bitmap record into the picture: each target pixel takes
// the bitmap pixel under its centre (device units mapped through the bounds).
bool playStretch(const uint8_t* rec, uint32_t size, int32_t left, int32_t top, double sx,
                 double sy, uint8_t* out, int32_t w, int32_t h) {
    if (size < kStretchFixed) return false;
    const int32_t xDest = s32(rec + 24), yDest = s32(rec + 28);
    const int32_t xSrc = s32(rec + 32), ySrc = s32(rec + 36);
    const int32_t cxSrc = s32(rec + 40), cySrc = s32(rec + 44);
    const uint32_t offBmi = le32(rec + 48), cbBmi = le32(rec + 52);
    const uint32_t offBits = le32(rec + 56), cbBits = le32(rec + 60);
    const int32_t cxDest = s32(rec + 72), cyDest = s32(rec + 76);
    if (le32(rec + 68) != kSrcCopy || cxSrc <= 0 || cySrc <= 0 || cxDest <= 0 || cyDest <= 0)
        return false;
    // Offsets count from the start of the record. Each length is compared with size minus an
    // offset that has already passed, so no sum can wrap in 32 bits.
    if (cbBmi < kBmiSize || offBmi > size || cbBmi > size - offBmi || offBits > size ||
        cbBits > size - offBits)
        return false;
    const uint8_t* bmi = rec + offBmi;
    const int32_t bw = s32(bmi + 4), bhRaw = s32(bmi + 8);
    const uint32_t bpp = le16(bmi + 14), compression = le32(bmi + 16);
    if (le32(bmi) < kBmiSize || bw <= 0 || bhRaw == 0 || bhRaw == INT32_MIN || compression != 0 ||
        (bpp != 24 && bpp != 32))
        return false;
    const bool topDown = bhRaw < 0;
    const int64_t bh = topDown ? -int64_t{bhRaw} : bhRaw;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes.
    const int64_t rowBytes = ((int64_t{bw} * bpp + 31) / 32) * 4;
    // Dividing instead of multiplying keeps a huge height from overflowing. Past this test, bh
    // full rows lie inside the record.
    if (bh > int64_t{cbBits} / rowBytes) return false;
    // The source rectangle must lie inside the bitmap; the row and column reads below depend on it
    // and test nothing further.
    if (int64_t{xSrc} + cxSrc > bw || int64_t{ySrc} + cySrc > bh || xSrc < 0 || ySrc < 0)
        return false;
    const uint8_t* bits = rec + offBits;
    const int32_t step = int32_t(bpp / 8);
    for (int32_t y = 0; y < h; ++y) {
        // Centre of row y in the record's coordinates. With bounds 100 units high and h = 50, sy
        // is 2, so row 0 samples at top + 1. Pixels whose centre misses the target rectangle keep
        // what was painted before.
        const double dy = top + (y + 0.5) * sy - yDest;
        if (dy < 0 || dy >= cyDest) continue;
        int64_t v = ySrc + int64_t(dy * cySrc / cyDest);
        if (v >= ySrc + cySrc) v = ySrc + cySrc - 1;
        // A bottom-up bitmap stores its last row first: with bh = 10, v = 0 reads stored row 9.
        const uint8_t* row = bits + (topDown ? v : bh - 1 - v) * rowBytes;
        uint8_t* o = out + size_t(y) * size_t(w) * 3;
        for (int32_t x = 0; x < w; ++x) {
            const double dx = left + (x + 0.5) * sx - xDest;
            if (dx < 0 || dx >= cxDest) continue;
            int64_t u = xSrc + int64_t(dx * cxSrc / cxDest);
            if (u >= xSrc + cxSrc) u = xSrc + cxSrc - 1;
            const uint8_t* p = row + u * step;
            o[x * 3] = p[2], o[x * 3 + 1] = p[1], o[x * 3 + 2] = p[0];
        }
    }
    return true;
}

uint8_t* readEMF(const Source& src, int32_t w, int32_t h, uint32_t bg) {
    const uint8_t* d = src.data;
    if (!d || src.size < 88 || le32(d) != kEmrHeader || le32(d + 40) != kEmfSignature) return nullptr;
    const uint32_t headerSize = le32(d + 4);
    if (headerSize < 88 || headerSize > src.size || (headerSize & 3)) return nullptr;
    const int32_t left = s32(d + 8), top = s32(d + 12), right = s32(d + 16), bottom = s32(d + 20);
    // Bounds are inclusive, hence the + 1: 0 to 99 is 100 units. The 64-bit difference holds even
    // for extreme corners.
    const int64_t bw = int64_t{right} - left + 1, bh = int64_t{bottom} - top + 1;
    if (bw <= 0 || bh <= 0) return nullptr;
    const double sx = double(bw) / w, sy = double(bh) / h;
    uint8_t* out = backgroundImage(w, h, bg);
    if (!out) return nullptr;
    size_t at = headerSize;
    bool ended = false;
    while (!ended) {
        if (at + 8 > src.size) break;
        const uint32_t type = le32(d + at), size = le32(d + at + 4);
        if (size < 8 || (size & 3) || size > src.size - at) break;
        if (type == kEmrEof) {
            ended = true;
        } else if (type != kEmrStretchDIBits ||
                   !playStretch(d + at, size, left, top, sx, sy, out, w, h)) {
            break;
        }
        at += size;
    }
    // Only an end record makes the picture count. Running out of data, a bad record size or a
    // refused record all arrive here with ended false, and the partly painted canvas is dropped. A
    // header followed directly by the end record gives the plain background.
    if (!ended) {
        std::free(out);
        return nullptr;
    }
    return out;
}

// The raster device leaves its true-colour picture to the caller, and the
// library exports no call to release it: its blocks are released here. The
// picture's record as libwmf's own gd header lays it out (that header
// cannot be included from outside its folder).
struct WmfClipSet {
    int max, count;
    void* list;
};
struct WmfPicture {
    unsigned char** pixels;
    int sx, sy, colorsTotal;
    int red[256], green[256], blue[256], open[256];
    int transparent;
    int* polyInts;
    int polyAllocated;
    WmfPicture* brush;
    WmfPicture* tile;
    int brushColorMap[256], tileColorMap[256];
    int styleLength, stylePos;
    int* style;
    int interlace, thick;
    int alpha[256];
    int trueColor;
    int** tpixels;
    int alphaBlendingFlag, saveAlphaFlag;
    WmfClipSet* clip;
    int* contiguous;
};
// releasePicture reads fields by their offsets in this copied layout, so its size is pinned where
// pointers have 8 bytes. With other pointer sizes the condition holds without comparing anything.
static_assert(sizeof(void*) != 8 || sizeof(WmfPicture) == 7288, "libwmf's picture record");

// Frees the blocks hanging off the record before the record itself, since their pointers are read
// from it. free takes null, but clip needs its own test because list is read through it.
void releasePicture(void* picture) {
    auto* im = static_cast<WmfPicture*>(picture);
    if (!im) return;
    std::free(im->contiguous);
    std::free(im->tpixels);
    std::free(im->polyInts);
    std::free(im->style);
    if (im->clip) {
        std::free(im->clip->list);
        std::free(im->clip);
    }
    std::free(im);
}

uint8_t* readWMF(const Source& src, int32_t w, int32_t h, uint32_t bg) {
    if (!src.data || src.size < 18 || src.size > 0x7FFFFFFF || !decodableSize(w, h)) return nullptr;
    // The player sizes its record buffer from the header's largest record:
    // a record longer than the file is a damaged header, not a picture.
    const size_t header = le32(src.data) == 0x9AC6CDD7u ? 22 : 0;
    if (src.size < header + 18) return nullptr;
    // The header counts its largest record in 16-bit words: 1000 means 2000 bytes. Widening comes
    // before doubling, as 0x80000000 * 2 would wrap to 0 in 32 bits.
    const uint64_t largest = uint64_t(le32(src.data + header + 12)) * 2;
    if (largest > src.size - header) return nullptr;
    wmfAPI* api = nullptr;
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api) wmf_api_destroy(api);
        return nullptr;
    }
    uint8_t* out = nullptr;
    wmfD_Rect bbox;
    if (wmf_mem_open(api, const_cast<unsigned char*>(src.data), long(src.size)) == wmf_E_None &&
        wmf_scan(api, 0, &bbox) == wmf_E_None) {
        // The scan above supplies the drawing's bounding box. Box, type and pixel size must be on
        // the device before wmf_play draws with them.
        wmf_gd_t* dev = WMF_GD_GetData(api);
        dev->type = wmf_gd_image;
        dev->width = unsigned(w);
        dev->height = unsigned(h);
        dev->bbox = bbox;
        if (wmf_play(api, 0, &bbox) == wmf_E_None && dev->gd_image) {
            const int* px = wmf_gd_image_pixels(dev->gd_image);
            out = px ? backgroundImage(w, h, bg) : nullptr;
            if (out) {
                // True-colour words 0xAARRGGBB, alpha 0 opaque .. 127 clear,
                // laid over the background.
                const uint32_t br = bg & 0xFF, bgG = (bg >> 8) & 0xFF, bb = (bg >> 16) & 0xFF;
                // Alpha is inverted to an opacity a of 0 to 127, then each channel is a weighted
                // mean. Alpha 64 gives a = 63, so red 255 over background red 0 becomes 255 * 63 /
                // 127 = 126.
                for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
                    const uint32_t v = uint32_t(px[i]);
                    const uint32_t a = 127 - std::min<uint32_t>(127, (v >> 24) & 0x7F);
                    const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
                    out[i * 3] = uint8_t((r * a + br * (127 - a)) / 127);
                    out[i * 3 + 1] = uint8_t((g * a + bgG * (127 - a)) / 127);
                    out[i * 3 + 2] = uint8_t((b * a + bb * (127 - a)) / 127);
                }
            }
        }
        // Runs whether or not the play succeeded, since a failed one may still have left a
        // picture. Clearing the pointer keeps the close and destroy calls from meeting freed
        // memory.
        releasePicture(dev->gd_image);
        dev->gd_image = nullptr;
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return out;
}

}  // namespace

uint8_t* readMetafile(const Source& src, int32_t width, int32_t height, uint32_t background) {
    if (width < 1 || height < 1) return nullptr;
    switch (guessFileType(src)) {
        case kFileWMF: return readWMF(src, width, height, background);
        case kFileEMF: return readEMF(src, width, height, background);
        default: return nullptr;
    }
}

int32_t writeRGBToEMF(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height,
                      int64_t stride) {
    if (!dest || !rgb || width < 1 || height < 1) return 0;
    // Sizes are summed in 64 bits so that the limit below sees the true total before it is stored
    // in 32-bit fields.
    const uint64_t rowBytes = ((uint64_t(width) * 24 + 31) / 32) * 4;
    const uint64_t bits = rowBytes * uint64_t(height);
    const uint64_t stretchSize = kStretchFixed + kBmiSize + bits;
    const uint64_t total = kHeaderSize + stretchSize + kEofSize;
    if (total > 0x7FFFFFFFu) return 0;

    // A reference device of 96 pixels per inch: 1920 x 1080 pixels on 508 x 286 mm.
    uint8_t hdr[kHeaderSize] = {};
    put32(hdr, kEmrHeader);
    put32(hdr + 4, kHeaderSize);
    put32(hdr + 16, uint32_t(width - 1));
    put32(hdr + 20, uint32_t(height - 1));
    // The frame is inclusive and in hundredths of a millimetre, 2540 to the inch: 960 pixels at 96
    // per inch give 25400 - 1 = 25399.
    put32(hdr + 32, uint32_t(int64_t{width} * 2540 / 96 - 1));
    put32(hdr + 36, uint32_t(int64_t{height} * 2540 / 96 - 1));
    put32(hdr + 40, kEmfSignature);
    put32(hdr + 44, 0x00010000u);
    put32(hdr + 48, uint32_t(total));
    put32(hdr + 52, 3);
    put16(hdr + 56, 1);
    put32(hdr + 72, 1920);
    put32(hdr + 76, 1080);
    put32(hdr + 80, 508);
    put32(hdr + 84, 286);
    // The same device in micrometres: 1080 / 96 = 11.25 inches is 285750, which the millimetre
    // field above rounds to 286.
    put32(hdr + 100, 508000);
    put32(hdr + 104, 285750);
    if (!writeAll(dest, hdr, sizeof hdr)) return 0;

    uint8_t rec[kStretchFixed + kBmiSize] = {};
    put32(rec, kEmrStretchDIBits);
    put32(rec + 4, uint32_t(stretchSize));
    put32(rec + 16, uint32_t(width - 1));
    put32(rec + 20, uint32_t(height - 1));
    put32(rec + 40, uint32_t(width));
    put32(rec + 44, uint32_t(height));
    put32(rec + 48, kStretchFixed);
    put32(rec + 52, kBmiSize);
    put32(rec + 56, kStretchFixed + kBmiSize);
    put32(rec + 60, uint32_t(bits));
    put32(rec + 68, kSrcCopy);
    put32(rec + 72, uint32_t(width));
    put32(rec + 76, uint32_t(height));
    uint8_t* bmi = rec + kStretchFixed;
    put32(bmi, kBmiSize);
    put32(bmi + 4, uint32_t(width));
    // A positive height declares the rows bottom first, so the pixel loop below must run from the
    // last row to the first.
    put32(bmi + 8, uint32_t(height));
    put16(bmi + 12, 1);
    put16(bmi + 14, 24);
    put32(bmi + 20, uint32_t(bits));
    if (!writeAll(dest, rec, sizeof rec)) return 0;

    // The loop fills only width * 3 bytes, so the padding stays zero: a width of 3 gives 9 colour
    // bytes and 3 zeros.
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* p = rgb + int64_t{y} * stride;
        for (int32_t x = 0; x < width; ++x) row[size_t(x) * 3] = p[x * 3 + 2], row[size_t(x) * 3 + 1] = p[x * 3 + 1], row[size_t(x) * 3 + 2] = p[x * 3];
        if (!writeAll(dest, row.data(), row.size())) return 0;
    }

    uint8_t eof[kEofSize] = {};
    put32(eof, kEmrEof);
    put32(eof + 4, kEofSize);
    put32(eof + 12, 16);
    put32(eof + 16, kEofSize);
    return writeAll(dest, eof, sizeof eof) ? 1 : 0;
}

}  // namespace cvl::tk
