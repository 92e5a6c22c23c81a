// Camera-raw files through LibRaw: the embedded preview when one is asked for
// and present (decoded if it is a JPEG), otherwise the demosaiced image;
// 24-bit RGB out.
#include <libraw/libraw.h>

#include <cstring>
#include <new>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// Opens a camera file with LibRaw and returns a malloc'd RGB block made by fromProcessed, which
// serves both the preview and the developed image. It takes over the LibRaw image it is given and
// frees it whether or not conversion works. A JPEG goes through readJPG and loses its alpha; an
// 8-bit bitmap is copied, a single grey channel being repeated three times. Null input gives null,
// so a failed LibRaw step needs no separate test in readRAW.
uint8_t* fromProcessed(libraw_processed_image_t* img, int32_t* w, int32_t* h) {
    if (!img) return nullptr;
    uint8_t* out = nullptr;
    if (img->type == LIBRAW_IMAGE_JPEG) {
        Source s = memorySource(img->data, img->data_size);
        int32_t jw = 0, jh = 0;
        uint8_t* rgba = readJPG(s, &jw, &jh);
        if (rgba) {
            out = static_cast<uint8_t*>(std::malloc(size_t(jw) * size_t(jh) * 3));
            if (out) {
                for (size_t i = 0, n = size_t(jw) * size_t(jh); i < n; ++i)
                    std::memcpy(out + i * 3, rgba + i * 4, 3);
                *w = jw;
                *h = jh;
            }
            std::free(rgba);
        }
    } else if (img->type == LIBRAW_IMAGE_BITMAP && img->bits == 8 &&
               (img->colors == 3 || img->colors == 1) && decodableSize(img->width, img->height)) {
        const size_t n = size_t(img->width) * img->height;
        if (img->data_size >= n * img->colors) {
            out = static_cast<uint8_t*>(std::malloc(n * 3));
            if (out) {
                for (size_t i = 0; i < n; ++i)
                    for (int c = 0; c < 3; ++c)
                        out[i * 3 + c] = img->data[i * img->colors + (img->colors == 3 ? c : 0)];
                *w = img->width;
                *h = img->height;
            }
        }
    }
    LibRaw::dcraw_clear_mem(img);
    return out;
}

}  // namespace

uint8_t* readRAW(const char* path, int32_t* width, int32_t* height, bool embedded) {
    if (!path || !width || !height) return nullptr;
    LibRaw* raw = new (std::nothrow) LibRaw(0);
    if (!raw) return nullptr;
    uint8_t* out = nullptr;
    int err = 0;
    if (raw->open_file(path) == LIBRAW_SUCCESS) {
        if (embedded && raw->unpack_thumb() == LIBRAW_SUCCESS)
            out = fromProcessed(raw->dcraw_make_mem_thumb(&err), width, height);
        // Reached without a preview request, and also when the preview is missing or in a form
        // fromProcessed refuses.
        if (!out && raw->unpack() == LIBRAW_SUCCESS) {
            // Must be set before dcraw_process: fromProcessed accepts bitmaps of 8 bits per sample
            // only.
            raw->imgdata.params.output_bps = 8;
            raw->imgdata.params.use_camera_wb = 1;
            if (raw->dcraw_process() == LIBRAW_SUCCESS)
                out = fromProcessed(raw->dcraw_make_mem_image(&err), width, height);
        }
    }
    raw->recycle();
    delete raw;
    return out;
}

}  // namespace cvl::tk
