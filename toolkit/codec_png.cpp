// PNG through libpng: any PNG decoded to RGBA32, RGB and RGBA writers with
// the resolution chunk in pixels per metre.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// The cursor over the compressed bytes in memory. It borrows data, and pos stays at or below size
// because readMem checks before it advances.
struct MemReader {
    const uint8_t* data;
    size_t size, pos;
};

void readMem(png_structp png, png_bytep out, png_size_t n) {
    auto* m = static_cast<MemReader*>(png_get_io_ptr(png));
    // Subtracting pos from size cannot wrap, whereas pos + n could. png_error does not return: it
    // jumps to the setjmp in readPNG, so the copy below runs only when all n bytes are there.
    if (n > m->size - m->pos) png_error(png, "truncated");
    std::memcpy(out, m->data + m->pos, n);
    m->pos += n;
}

void quietWarning(png_structp, png_const_charp) {}
// Errors end the call through its jump, without a word on the console.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

// Reads the size and resolution straight from the chunk bytes, without starting libpng or decoding
// pixels. The outputs are written only once the header has been accepted; a missing resolution is
// not a failure and leaves a default Resolution.
bool pngDims(const Source& src, int32_t* w, int32_t* h, Resolution* res) {
    const uint8_t* d = src.data;
    // 33 bytes are the 8 of the signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and
    // 4 checksum.
    if (!d || src.size < 33 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
    if (std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    const uint32_t width = be32(d + 16), height = be32(d + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
    *w = int32_t(width);
    *h = int32_t(height);
    *res = Resolution{};
    // The walk starts at IHDR itself, whose 13 data bytes take it from 8 to 8 + 12 + 13 = 33, the
    // next chunk.
    size_t at = 8;
    while (at + 12 <= src.size) {
        const uint32_t len = be32(d + at);
        const uint8_t* type = d + at + 4;
        // pHYs has to come before the image data, so the search can end at the first IDAT.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        // The loop condition keeps this subtraction from wrapping. A chunk that claims more than
        // is left ends the search, but the size already found still counts.
        if (len > src.size - at - 12) break;
        if (std::memcmp(type, "pHYs", 4) == 0 && len == 9) {
            res->x = be32(d + at + 8);
            res->y = be32(d + at + 12);
            res->unit = d[at + 16];  // 1: per metre, 0: aspect only
            if (res->unit != 1) *res = Resolution{};
            break;
        }
        at += 12 + size_t{len};
    }
    return true;
}

uint8_t* readPNG(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    if (!src.data || src.size < 8 || png_sig_cmp(src.data, 0, 8) != 0) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    // Reading starts at 0 because png_sig_cmp consumed nothing; libpng reads the signature again
    // itself.
    MemReader mem{src.data, src.size, 0};
    // Volatile because it is assigned after setjmp and read after a jump back; otherwise its value
    // there would be indeterminate.
    uint8_t* volatile out = nullptr;
    std::vector<png_bytep> rows;
    // Every libpng error below lands here, including those raised by readMem. Freeing a null out
    // is harmless when the failure came before the allocation.
    if (setjmp(png_jmpbuf(png))) {
        std::free(out);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, &mem, readMem);
    png_set_user_limits(png, kMaxDecodeSide, kMaxDecodeSide);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int color = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // From here each kind of PNG is brought to four 8-bit channels: 16-bit samples lose their low
    // byte, indices become colours, and small greys are scaled up (4-bit 9 becomes 153).
    if (depth == 16) png_set_strip_16(png);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Pixels that have no alpha by now get an opaque fourth byte; existing alpha is kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // The transformations must all be requested before this call, which makes png_get_rowbytes
    // report the converted row.
    png_read_update_info(png, info);
    // The rows are laid out w * 4 bytes apart, so any other row length would write past them.
    if (png_get_rowbytes(png, info) != size_t{w} * 4) png_error(png, "format");
    // The row table first: a failure to get it (it throws) must not leave
    // the pixel block or the decoder behind.
    try {
        rows.resize(h);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    out = allocRGBA(w, h, alloc);
    if (!out) png_error(png, "size");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out + size_t{y} * w * 4;
    png_read_image(png, rows.data());
    // An error in the chunks after the pixels also fails the decode and frees the block.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

namespace {

void writeFile(png_structp png, png_bytep data, png_size_t n) {
    FILE* f = static_cast<FILE*>(png_get_io_ptr(png));
    // A short write, as on a full disk, jumps to the setjmp of whichever PngLineWriter method is
    // running.
    if (std::fwrite(data, 1, n, f) != n) png_error(png, "write");
}
void flushFile(png_structp png) { std::fflush(static_cast<FILE*>(png_get_io_ptr(png))); }

// Writes one PNG row by row: start once, writeLine exactly h_ times, then finish. Each method sets
// its own setjmp, since jumping into a method that has already returned is undefined. The FILE is
// borrowed and never closed here.
class PngLineWriter final : public LineWriter {
public:
    PngLineWriter(FILE* f, int32_t w, int32_t h) : f_(f), h_(h) { (void)w; }
    ~PngLineWriter() override {
        if (png_) png_destroy_write_struct(&png_, &info_);
    }
    // On failure the libpng structures stay in the members for the destructor to release.
    bool start(int32_t w, int32_t channels, const Resolution* res, int32_t level) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
        if (!png_) return false;
        info_ = png_create_info_struct(png_);
        if (!info_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_write_fn(png_, f_, writeFile, flushFile);
        png_set_IHDR(png_, info_, png_uint_32(w), png_uint_32(h_), 8,
                     channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (res && res->unit == 1 && res->x > 0 && res->y > 0)
            png_set_pHYs(png_, info_, png_uint_32(res->x), png_uint_32(res->y),
                         PNG_RESOLUTION_METER);
        // A negative level selects 6 and anything above 9 becomes 9; 0 stays 0, which stores
        // without compression.
        png_set_compression_level(png_, level < 0 ? 6 : (level > 9 ? 9 : level));
        // The up and sub predictors carry painted and photographic rows well
        // at a fraction of the cost of trying all five on every row.
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
        png_write_info(png_, info_);
        return true;
    }
    bool writeLine(const uint8_t* line) override {
        // A row beyond h_ is refused and, like a libpng error, clears ok_ for good, so finish then
        // fails too.
        if (!ok_ || rows_ >= h_) return ok_ = false;
        if (setjmp(png_jmpbuf(png_))) return ok_ = false;
        png_write_row(png_, const_cast<png_bytep>(line));
        ++rows_;
        return true;
    }
    bool finish() override {
        // With rows still missing, the closing chunk is not written and the caller learns that the
        // file is incomplete.
        if (!ok_ || rows_ != h_) return false;
        if (setjmp(png_jmpbuf(png_))) return ok_ = false;
        png_write_end(png_, info_);
        return true;
    }

private:
    FILE* f_;
    int32_t h_, rows_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool ok_ = true;
};

}  // namespace

// Hands back a writer whose header has already gone to dest, or null. dest must stay open for as
// long as the writer is used.
std::unique_ptr<LineWriter> initWritePNGLines(FILE* dest, int32_t width, int32_t height,
                                              int32_t channels, const Resolution* res,
                                              int32_t level) {
    if (!dest || width < 1 || height < 1 || (channels != 3 && channels != 4)) return nullptr;
    auto w = std::make_unique<PngLineWriter>(dest, width, height);
    if (!w->start(width, channels, res, level)) return nullptr;
    return w;
}

// Returns 1 on success and 0 on failure, when dest may already hold part of a file. stride is in
// bytes and may exceed width * channels for padded rows.
int32_t writePNG(FILE* dest, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                 int32_t channels, const Resolution* res) {
    if (!pixels) return 0;
    auto w = initWritePNGLines(dest, width, height, channels, res);
    if (!w) return 0;
    for (int32_t y = 0; y < height; ++y)
        if (!w->writeLine(pixels + int64_t{y} * stride)) return 0;
    return w->finish() ? 1 : 0;
}

}  // namespace cvl::tk
