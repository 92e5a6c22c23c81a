// JPEG through libjpeg-turbo: decoding straight to RGBA32 (any damage to the
// data fails the read), baseline writing at the quality given, with the
// density in the JFIF header.
#include <cstdio>
#include <cstddef>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, which the handlers cast to
// the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that its error exit does not return, so control goes back to the latest setjmp.
void failJump(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
// Warnings tell of damaged data (premature end, bad markers): a damaged file
// does not decode.
void warnJump(j_common_ptr c, int level) {
    // Negative levels are warnings; the others are trace messages and are ignored.
    if (level >= 0) return;
    const int code = c->err->msg_code;
    if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
        code == JWRN_BOGUS_ICC)
        return;  // harmless header oddities of real files
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

}  // namespace

bool jpgDims(const Source& src, int32_t* w, int32_t* h, Resolution* res) {
    if (!src.data || src.size < 4) return false;
    jpeg_decompress_struct cinfo;
    JpegError err;
    // The handlers are installed before the decompressor is created, since that call can already
    // report an error.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = failJump;
    // Warnings are dropped here, so a file with damaged pixel data can still report its size.
    err.mgr.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // libjpeg reads from this memory without copying it, so src must stay valid until the object
    // is destroyed.
    jpeg_mem_src(&cinfo, src.data, static_cast<unsigned long>(src.size));
    jpeg_read_header(&cinfo, TRUE);
    *w = int32_t(cinfo.image_width);
    *h = int32_t(cinfo.image_height);
    *res = Resolution{};
    // Units 1 and 2 are dots per inch and per centimetre. With unit 0 the numbers give only an
    // aspect ratio, so the resolution stays at its default.
    if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2)) {
        res->x = cinfo.X_density;
        res->y = cinfo.Y_density;
        res->unit = cinfo.density_unit;
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

uint8_t* readJPG(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    if (!src.data || src.size < 4) return nullptr;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = failJump;
    err.mgr.emit_message = warnJump;
    // Volatile because it changes between setjmp and longjmp; the error path could otherwise see
    // an old value and miss the block.
    uint8_t* volatile out = nullptr;
    if (setjmp(err.jump)) {
        // Still null when the error comes before the allocation, which free accepts.
        std::free(out);
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, src.data, static_cast<unsigned long>(src.size));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg turns YCCK into CMYK but not into RGB, so these files are converted by hand below.
    // Both outputs have 4 bytes per pixel, so the conversion runs in place.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        cinfo.out_color_space = JCS_EXT_RGBA;
    }
    const int64_t w = cinfo.image_width, h = cinfo.image_height;
    out = allocRGBA(w, h, alloc);
    // Jumps instead of returning, so that the cleanup stays in one place.
    if (!out) longjmp(err.jump, 1);
    jpeg_start_decompress(&cinfo);
    // The buffer and row pointers assume 4 bytes per pixel at the header's size, so anything else
    // must stop before the first row is written.
    if (cinfo.output_components != 4 || cinfo.output_width != w || cinfo.output_height != h)
        longjmp(err.jump, 1);
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    const bool adobe = cinfo.saw_Adobe_marker;
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        // Offers up to 16 rows and fewer at the end: a height of 20 can go as 16 and 4. libjpeg
        // may deliver fewer than offered, so got is what counts.
        const int n = int(std::min<int64_t>(16, h - y));
        for (int i = 0; i < n; ++i) rows[i] = out + (int64_t(y) + i) * w * 4;
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
        // Without progress the loop would never end.
        if (got == 0) longjmp(err.jump, 1);
        if (cmyk) {
            for (JDIMENSION i = 0; i < got; ++i) {
                uint8_t* p = rows[i];
                for (int64_t x = 0; x < w; ++x, p += 4) {
                    // Adobe writes CMYK inverted; the inks multiply the white.
                    uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
                    // Brings both kinds to the inverted form, where 255 means no ink. Plain c = 0,
                    // k = 0 becomes 255 and 255, giving red 255; plain k = 255 becomes 0 and gives
                    // black.
                    if (!adobe) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                    p[0] = uint8_t(c * k / 255);
                    p[1] = uint8_t(m * k / 255);
                    p[2] = uint8_t(yy * k / 255);
                    p[3] = 255;
                }
            }
        }
    }
    // Reads on to the end of the image and can still raise a warning, which then frees out through
    // the error path.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

namespace {

// Each method that calls libjpeg sets the jump again, because a jump buffer is valid only while
// the function that called setjmp is still running. After a failure ok_ stays false and further
// lines are refused.
class JpegLineWriter final : public LineWriter {
public:
    explicit JpegLineWriter(int32_t h) : h_(h) {}
    ~JpegLineWriter() override {
        // Also covers a writer dropped halfway; the flag keeps it from destroying an object that
        // was never created.
        if (created_) jpeg_destroy_compress(&c_);
    }
    bool start(FILE* f, int32_t w, int32_t quality, bool fullChroma, const Resolution* res) {
        c_.err = jpeg_std_error(&err_.mgr);
        err_.mgr.error_exit = failJump;
        err_.mgr.emit_message = [](j_common_ptr, int) {};
        if (setjmp(err_.jump)) return false;
        jpeg_create_compress(&c_);
        created_ = true;
        jpeg_stdio_dest(&c_, f);
        c_.image_width = JDIMENSION(w);
        c_.image_height = JDIMENSION(h_);
        c_.input_components = 3;
        c_.in_color_space = JCS_RGB;
        // The input colour space must be set before this call, which chooses the file's colour
        // space from it. Quality, sampling and density come after, as the defaults would overwrite
        // them.
        jpeg_set_defaults(&c_);
        jpeg_set_quality(&c_, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
        c_.dct_method = JDCT_ISLOW;
        // The defaults halve the chroma in both directions; factors of 1 keep it at full size.
        if (fullChroma)
            for (int i = 0; i < c_.num_components; ++i)
                c_.comp_info[i].h_samp_factor = c_.comp_info[i].v_samp_factor = 1;
        c_.write_JFIF_header = TRUE;
        if (res && (res->unit == 1 || res->unit == 2) && res->x > 0 && res->y > 0) {
            c_.density_unit = UINT8(res->unit);
            // The JFIF density fields have 16 bits, so larger values are capped.
            c_.X_density = UINT16(res->x > 65535 ? 65535 : res->x);
            c_.Y_density = UINT16(res->y > 65535 ? 65535 : res->y);
        }
        jpeg_start_compress(&c_, TRUE);
        return true;
    }
    bool writeLine(const uint8_t* line) override {
        if (!ok_ || rows_ >= h_) return ok_ = false;
        if (setjmp(err_.jump)) return ok_ = false;
        // libjpeg's row type is not const, but the compressor only reads the line.
        JSAMPROW row = const_cast<JSAMPROW>(line);
        jpeg_write_scanlines(&c_, &row, 1);
        ++rows_;
        return true;
    }
    bool finish() override {
        // Finishing with rows still to come is an error in libjpeg, so the count is tested first.
        if (!ok_ || rows_ != h_) return false;
        if (setjmp(err_.jump)) return ok_ = false;
        jpeg_finish_compress(&c_);
        return true;
    }

private:
    jpeg_compress_struct c_{};
    JpegError err_{};
    int32_t h_, rows_ = 0;
    bool created_ = false, ok_ = true;
};

}  // namespace

std::unique_ptr<LineWriter> initWriteJPGLines(FILE* dest, int32_t width, int32_t height,
                                              int32_t quality, bool fullChroma,
                                              const Resolution* res) {
    // 65500 is libjpeg's own limit for a side.
    if (!dest || width < 1 || height < 1 || width > 65500 || height > 65500) return nullptr;
    auto w = std::make_unique<JpegLineWriter>(height);
    if (!w->start(dest, width, quality, fullChroma, res)) return nullptr;
    return w;
}

int32_t writeJPG(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride,
                 int32_t quality, const Resolution* res) {
    if (!rgb) return 0;
    // Quality 90 and above keeps full chroma; 89 still has it halved.
    auto w = initWriteJPGLines(dest, width, height, quality, quality >= 90, res);
    if (!w) return 0;
    // JPEG rows run from top to bottom, so the input order is kept.
    for (int32_t y = 0; y < height; ++y)
        if (!w->writeLine(rgb + int64_t{y} * stride)) return 0;
    return w->finish() ? 1 : 0;
}

}  // namespace cvl::tk
