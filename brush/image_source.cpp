// Reading a picture file into packed RGBA32 pixels through MagickWand.
#include "brush/image_source.h"

#include <wand/MagickWand.h>

#include <cstdio>

namespace cvl {

bool readImageFileRGBA(const char* path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    if (!path || !*path || IsMagickWandInstantiated() == MagickFalse) return false;
    // MagickWand would treat a missing name as a format prefix or a pattern;
    // only an existing file is read.
    if (std::FILE* f = std::fopen(path, "rb")) {
        std::fclose(f);
    } else {
        return false;
    }
    MagickWand* wand = NewMagickWand();
    if (!wand) return false;
    bool ok = false;
    if (MagickReadImage(wand, path) == MagickTrue) {
        MagickResetIterator(wand);
        MagickNextImage(wand);
        const size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
        if (w >= 1 && h >= 1 && w <= 10000 && h <= 10000) {
            std::vector<uint8_t> px(w * h * 4);
            if (MagickExportImagePixels(wand, 0, 0, w, h, "RGBA", CharPixel, px.data()) == MagickTrue) {
                pixels.swap(px);
                width = static_cast<int32_t>(w);
                height = static_cast<int32_t>(h);
                ok = true;
            }
        }
    }
    DestroyMagickWand(wand);
    return ok;
}

}  // namespace cvl
