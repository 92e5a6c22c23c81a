// Formats without a better library (PSD, PCX, TGA and the rest ImageMagick
// knows) decoded through MagickWand from memory.
#include <wand/MagickWand.h>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

uint8_t* readWithMagick(const Source& src, int32_t* width, int32_t* height, const char* format,
                        BlockAlloc alloc) {
    if (!src.data || src.size == 0) return nullptr;
    MagickWand* wand = NewMagickWand();
    if (!wand) return nullptr;
    // Formats without a signature (TGA) are named, so no other coder guesses.
    if (format) MagickSetFormat(wand, format);
    uint8_t* out = nullptr;
    if (MagickReadImageBlob(wand, src.data, src.size) == MagickTrue) {
        MagickSetFirstIterator(wand);
        // Rows stored bottom first (TGA's usual origin) come back upright.
        MagickAutoOrientImage(wand);
        const size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
        out = allocRGBA(int64_t(w), int64_t(h), alloc);
        if (out && MagickExportImagePixels(wand, 0, 0, w, h, "RGBA", CharPixel, out) != MagickTrue) {
            std::free(out);
            out = nullptr;
        }
        if (out) {
            *width = int32_t(w);
            *height = int32_t(h);
        }
    }
    DestroyMagickWand(wand);
    return out;
}

}  // namespace cvl::tk
