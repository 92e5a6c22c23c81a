// One MagickWand operation on an RGBA32 image.
#include "toolkit/wand.h"

#include <wand/MagickWand.h>

namespace cvl::tk {

// Lends the pixels to MagickWand for one caller-supplied edit; each step runs only if the one
// before succeeded, so a failed edit leaves dst untouched.
bool wandOp(const View& src, const View& dst, const std::function<bool(MagickWand*)>& op) {
    // The pixel import and export calls take no stride, so rows must be gapless: 10 pixels need
    // exactly 40 bytes, and 48 is refused.
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.channels != 4 || src.stride != src.w * 4 ||
        dst.stride != dst.w * 4 || !op)
        return false;
    if (IsMagickWandInstantiated() == MagickFalse) MagickWandGenesis();
    MagickWand* wand = NewMagickWand();
    if (!wand) return false;
    bool written = false;
    if (MagickConstituteImage(wand, size_t(src.w), size_t(src.h), "RGBA", CharPixel, src.px) == MagickTrue &&
        op(wand))
        written = MagickExportImagePixels(wand, 0, 0, size_t(dst.w), size_t(dst.h), "RGBA", CharPixel, dst.px) ==
                  MagickTrue;
    DestroyMagickWand(wand);
    return written;
}

}  // namespace cvl::tk
