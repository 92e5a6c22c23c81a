// Formats without a better library (PSD, TGA and the rest ImageMagick
// knows) decoded through MagickWand from memory.
#include <wand/MagickWand.h>

#include <string>

#include "core/engine.h"
#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// Limits for one decode: no side beyond the decodable one, pixels in memory
// up to the largest decodable area, and no pixel cache on disk at all.
constexpr MagickSizeType kMagickMemory = MagickSizeType{1} << 30;
constexpr MagickSizeType kMagickArea = MagickSizeType{kMaxDecodePixels};

}  // namespace

void startMagick() {
    if (IsMagickWandInstantiated() == MagickTrue) return;
    MagickWandGenesis();
    SetMagickResourceLimit(WidthResource, MagickSizeType(kMaxDecodeSide));
    SetMagickResourceLimit(HeightResource, MagickSizeType(kMaxDecodeSide));
    SetMagickResourceLimit(AreaResource, kMagickArea);
    SetMagickResourceLimit(MemoryResource, kMagickMemory);
    SetMagickResourceLimit(MapResource, kMagickMemory);
    SetMagickResourceLimit(DiskResource, 0);
}

MagickImage::~MagickImage() {
    if (wand) DestroyMagickWand(wand);
}

bool readMagickImage(const Source& src, const char* name, const char* format, MagickImage& out) {
    if (!src.data || src.size == 0) return false;
    startMagick();
    out.wand = NewMagickWand();
    if (!out.wand) return false;
    if (name) MagickSetFilename(out.wand, name);
    // Formats without a signature (TGA) are named, so no other coder guesses.
    if (format) MagickSetFormat(out.wand, format);
    if (MagickReadImageBlob(out.wand, src.data, src.size) != MagickTrue) {
        ExceptionType severity = UndefinedException;
        char* what = MagickGetException(out.wand, &severity);
        if (what && *what) setLastError((std::string("ImageMagick: ") + what).c_str());
        if (what) MagickRelinquishMemory(what);
        return false;
    }
    MagickSetFirstIterator(out.wand);
    // Rows stored bottom first (TGA's usual origin) come back upright.
    MagickAutoOrientImage(out.wand);
    out.width = MagickGetImageWidth(out.wand);
    out.height = MagickGetImageHeight(out.wand);
    return true;
}

bool exportMagickRGBA(const MagickImage& image, uint8_t* rgba) {
    if (!image.wand || !rgba) return false;
    if (MagickExportImagePixels(image.wand, 0, 0, image.width, image.height, "RGBA", CharPixel, rgba) !=
        MagickTrue)
        return false;
    // Without an alpha channel the coder may leave the opacity it exports
    // unset: such a file is opaque.
    if (MagickGetImageAlphaChannel(image.wand) != MagickTrue) {
        const size_t n = image.width * image.height;
        for (size_t i = 0; i < n; ++i) rgba[i * 4 + 3] = 255;
    }
    return true;
}

uint8_t* readWithMagick(const Source& src, int32_t* width, int32_t* height, const char* format,
                        BlockAlloc alloc) {
    MagickImage image;
    if (!readMagickImage(src, nullptr, format, image)) return nullptr;
    uint8_t* out = allocRGBA(int64_t(image.width), int64_t(image.height), alloc);
    if (out && !exportMagickRGBA(image, out)) {
        std::free(out);
        out = nullptr;
    }
    if (out) {
        *width = int32_t(image.width);
        *height = int32_t(image.height);
    }
    return out;
}

}  // namespace cvl::tk
