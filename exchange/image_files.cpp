// Image files: reading into NewRGBA and host buffers, writing host buffers
// and the merged page, resolution queries, thumbnails and web pictures.
#include "exchange/image_files.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/new_rgba.h"
#include "toolkit/codecs.h"
#include "toolkit/geometry.h"
#include "toolkit/quantize.h"

namespace cvl {

namespace {

// Pixels per metre of a resolution in dots per inch.
constexpr double kPerMetre = 39.3700787;
// Conversions of stored resolutions to dots per inch.
constexpr double kPerCm = 2.5400000025908, kPerM = 0.025400000025908;

// Case is ignored but the dot counts: ".PNG" matches ".png", "png" does not. A null extension
// matches nothing, so the writers treat it as an unsupported format.
bool extIs(const char* ext, const char* name) { return ext && strcasecmp(ext, name) == 0; }

// Whether one of the writers knows the extension; the path is not opened
// otherwise, so whatever is there (a painting, a pipe) is left alone.
bool extAmong(const char* ext, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (extIs(ext, n)) return true;
    return false;
}

// For blocks the toolkit took from malloc. Blocks of the reducing allocator go back through
// release instead, so the two owners here must not be swapped.
struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
};
using ToolkitBlock = std::unique_ptr<uint8_t, FreeBlock>;

// A block from the reducing allocator, released when the scope ends.
struct OwnedBlock {
    uint8_t* p = nullptr;
    // A byte count of zero or less gives a null block, the same as a failed allocation, so users
    // test p once for both.
    explicit OwnedBlock(int64_t bytes) : p(bytes > 0 ? newCharUndoReduce(bytes) : nullptr) {}
    ~OwnedBlock() { release(p); }
    // Copying is barred because two owners would release the same block twice.
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
};

// The metafile background: the brush colour's high bytes as 0x00BBGGRR.
uint32_t metafileBackground() {
    const RGBA64& c = engine().brush.settings.brushColor;
    // Keeps the high byte of each 16-bit channel: r 0xFF00, g 0x8000, b 0x1000 give 0x001080FF.
    return uint32_t(c.r >> 8) | uint32_t(c.g >> 8) << 8 | uint32_t(c.b >> 8) << 16;
}

void rgbToRGBA(const uint8_t* rgb, int64_t pixels, uint8_t* rgba, uint8_t alpha) {
    for (int64_t i = 0; i < pixels; ++i, rgb += 3, rgba += 4)
        rgba[0] = rgb[0], rgba[1] = rgb[1], rgba[2] = rgb[2], rgba[3] = alpha;
}
void rgbaToRGB(const uint8_t* rgba, int64_t pixels, uint8_t* rgb) {
    for (int64_t i = 0; i < pixels; ++i, rgb += 3, rgba += 4) rgb[0] = rgba[0], rgb[1] = rgba[1], rgb[2] = rgba[2];
}

}  // namespace

// The block comes from malloc. Freeing null does nothing, so an image whose decoding failed needs
// no special case.
DecodedImage::~DecodedImage() { std::free(pixels); }

namespace {

bool isMetafile(int32_t type) { return type == tk::kFileWMF || type == tk::kFileEMF; }

// Guesses the type from the source itself, not from the file's extension, and fills out to match.
// Callers must look at bytesPerPixel, since the two branches deliver different layouts.
bool decodeSource(const tk::Source& src, DecodedImage& out) {
    const int32_t type = tk::guessFileType(src);
    if (isMetafile(type)) {
        // A metafile is rendered at a size we choose, so the current canvas size decides the
        // result and the same file can come out differently on another canvas.
        const int32_t w = engine().core.canvasWidth, h = engine().core.canvasHeight;
        out.pixels = tk::readMetafile(src, w, h, metafileBackground());
        out.width = w;
        out.height = h;
        out.bytesPerPixel = 3;
    } else {
        out.pixels = tk::readImageRGBA(src, &out.width, &out.height);
        out.bytesPerPixel = 4;
    }
    return out.pixels != nullptr;
}

}  // namespace

bool decodeImageFile(const char* path, DecodedImage& out) {
    tk::Source src;
    return tk::openFileSource(path, src) && decodeSource(src, out);
}

namespace {

// The reducing allocator for decoded blocks, noting a refusal so that a read
// can tell a file that failed to decode from memory that ran short.
uint8_t* decodeBlock(int64_t bytes) {
    uint8_t* p = newCharUndoReduce(bytes);
    if (!p) engine().exchange.decodeBlockRefused = 1;
    return p;
}

}  // namespace

int32_t readFromFile(const char* path) {
    tk::Source src;
    if (!tk::openFileSource(path, src)) return 0;
    if (!isMetafile(tk::guessFileType(src))) {
        // Raster files decode straight into a block of the reducing
        // allocator, which becomes NewRGBA once the decoding succeeded. A file
        // that fails to decode is decoded once only.
        int32_t w = 0, h = 0;
        engine().exchange.decodeBlockRefused = 0;
        if (uint8_t* block = tk::readImageRGBA(src, &w, &h, decodeBlock)) {
            adoptNewRGBA(block, w, h);
            return 1;
        }
        if (!engine().exchange.decodeBlockRefused) return 0;
    }
    // Metafiles, and files whose block could not be had above: decoded on
    // their own, then NewRGBA is made for them (and may come out empty).
    DecodedImage img;
    if (!decodeSource(src, img)) return 0;
    uint8_t* dst = makeNewRGBA(img.width, img.height);
    if (!dst) return 0;
    const int64_t n = int64_t{img.width} * img.height;
    if (img.bytesPerPixel == 3)
        rgbToRGBA(img.pixels, n, dst, 255);
    else
        std::memcpy(dst, img.pixels, static_cast<size_t>(n * 4));
    return 1;
}

int32_t readFromFileRaw(const char* path) {
    // The file's bytes go to ImageMagick as a blob named by the path, so the
    // name only hints at the format and never selects a coder or a pipe.
    tk::Source src;
    if (!tk::openFileSource(path, src) || src.size == 0) return 0;
    // ImageMagick's icon and PCX coders lose memory on every file they fail
    // to read: those two formats are decoded by the engine's own readers.
    uint8_t* (*own)(const tk::Source&, int32_t*, int32_t*, tk::BlockAlloc) =
        tk::looksLikeICO(src) ? tk::readICO : tk::guessFileType(src) == tk::kFilePCX ? tk::readPCX : nullptr;
    if (own) {
        int32_t w = 0, h = 0;
        ToolkitBlock block(own(src, &w, &h, nullptr));
        if (!block) return 0;
        uint8_t* dst = makeNewRGBA(w, h);
        if (!dst) return 0;
        std::memcpy(dst, block.get(), size_t(w) * size_t(h) * 4);
        return 1;
    }
    tk::MagickImage image;
    if (!tk::readMagickImage(src, path, nullptr, image)) return 0;
    const size_t w = image.width, h = image.height;
    if (w < 1 || h < 1 || w > size_t(tk::kMaxDecodeSide) || h > size_t(tk::kMaxDecodeSide)) return 0;
    uint8_t* dst = makeNewRGBA(int32_t(w), int32_t(h));
    return dst && tk::exportMagickRGBA(image, dst) ? 1 : 0;
}

int32_t readFromFileCameraRaw(const char* path) {
    int32_t w = 0, h = 0;
    ToolkitBlock rgb(tk::readRAW(path, &w, &h, true));
    if (!rgb) return 0;
    uint8_t* dst = makeNewRGBA(w, h);
    if (!dst) return 0;
    // The conversion copies colour only: the alpha of the fresh block is set first.
    std::memset(dst, 255, size_t(w) * size_t(h) * 4);
    CVL_RGBToRGBA(dst, w, h, rgb.get());
    return 1;
}

// Decodes into a block of its own and then converts to the layout asked for. Any bytesPerPixel
// other than 3 is treated as 4. A metafile passes only when the host asks for exactly the canvas
// size.
int32_t readFromFileInto(uint8_t* dst, int32_t width, int32_t height, const char* path,
                         int32_t bytesPerPixel) {
    if (!dst) return 0;
    DecodedImage img;
    if (!decodeImageFile(path, img)) return 0;
    // The host sized dst for width x height, so another size is refused before the first byte is
    // written.
    if (img.width != width || img.height != height) return 0;
    const int64_t n = int64_t{width} * height;
    if (bytesPerPixel == 3) {
        if (img.bytesPerPixel == 3)
            std::memcpy(dst, img.pixels, static_cast<size_t>(n * 3));
        else
            rgbaToRGB(img.pixels, n, dst);
    } else {
        if (img.bytesPerPixel == 3)
            rgbToRGBA(img.pixels, n, dst, 255);
        else
            std::memcpy(dst, img.pixels, static_cast<size_t>(n * 4));
    }
    return 1;
}

int32_t writeToFileRGB24(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                         const char* ext, int32_t dpi) {
    if (!extAmong(ext, {".bmp", ".png", ".emf", ".wmf", ".gif", ".jpg", ".pcx", ".psd"})) return 0;
    tk::Dest dest = tk::openFileDest(path);
    int32_t result = 0;
    if (dest && pixels && width >= 1 && height >= 1) {
        FILE* f = dest.get();
        const int64_t stride = int64_t{width} * 3;
        const double r = static_cast<int32_t>(dpi * kPerMetre);
        if (extIs(ext, ".bmp")) {
            const tk::Resolution res{r, r, 0};
            result = tk::writeBMP(f, pixels, width, height, stride, &res);
        } else if (extIs(ext, ".png")) {
            const tk::Resolution res{r, r, 1};
            result = tk::writePNG(f, pixels, width, height, stride, 3, &res);
        } else if (extIs(ext, ".emf") || extIs(ext, ".wmf")) {
            result = tk::writeRGBToEMF(f, pixels, width, height, stride);
        } else if (extIs(ext, ".gif")) {
            OwnedBlock indices(int64_t{width} * height);
            uint8_t palette[256 * 4];
            if (indices.p) {
                const int32_t colours = tk::quantizeRGBTo8Bit(pixels, width, height, stride, indices.p,
                                                              width, 256, palette, 1);
                if (colours)
                    result = tk::write8BitToGIF(f, indices.p, width, height, width, palette, colours);
            }
        } else if (extIs(ext, ".jpg")) {
            const tk::Resolution res{double(dpi), double(dpi), 1};
            result = tk::writeJPG(f, pixels, width, height, stride, 97, &res);
        } else if (extIs(ext, ".pcx")) {
            result = tk::writePCX(f, pixels, width, height, stride);
        } else if (extIs(ext, ".psd")) {
            result = tk::writePSD(f, pixels, width, height, stride);
        }
    }
    // A failed write is never committed: the earlier file stays as it was.
    if (result && !tk::closeDest(dest)) result = 0;
    return result;
}

int32_t writeToFileRGBA32(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                          const char* ext, int32_t dpi) {
    if (!extAmong(ext, {".png", ".tga", ".tif"})) return 0;
    tk::Dest dest = tk::openFileDest(path);
    int32_t result = 0;
    if (dest && pixels && width >= 1 && height >= 1) {
        FILE* f = dest.get();
        const int64_t stride = int64_t{width} * 4;
        if (extIs(ext, ".png")) {
            const double r = static_cast<int32_t>(dpi * kPerMetre);
            const tk::Resolution res{r, r, 1};
            result = tk::writePNG(f, pixels, width, height, stride, 4, &res);
        } else if (extIs(ext, ".tga")) {
            result = tk::writeTGA(f, pixels, width, height, stride);
        } else if (extIs(ext, ".tif")) {
            const tk::Resolution res{double(dpi), double(dpi), 2};
            result = tk::writeTIFF(f, pixels, width, height, stride, &res);
        }
    }
    // A failed write is never committed: the earlier file stays as it was.
    if (result && !tk::closeDest(dest)) result = 0;
    return result;
}

void savePageToFile(const char* path, const char* ext, int32_t dpi, int32_t bytesPerPixel) {
    const int32_t w = engine().core.canvasWidth, h = engine().core.canvasHeight;
    if (w < 1 || h < 1) return;
    if (!extAmong(ext, bytesPerPixel == 3 ? std::initializer_list<const char*>{".bmp", ".png", ".jpg"}
                                          : std::initializer_list<const char*>{".png", ".tga", ".tif"}))
        return;  // no writer for the extension: the file at the path is kept
    OwnedBlock line64(int64_t{w} * 8);
    OwnedBlock line(int64_t{w} * bytesPerPixel);
    if (!line64.p || !line.p) return;
    tk::Dest dest = tk::openFileDest(path);
    if (!dest) throw std::runtime_error("the page file cannot be created");
    const double r = dpi * kPerMetre;
    std::unique_ptr<tk::LineWriter> writer;
    bool bottomUp = false;
    if (bytesPerPixel == 3) {
        if (extIs(ext, ".bmp")) {
            const tk::Resolution res{r, r, 0};
            writer = tk::initWriteBMPLines(dest.get(), w, h, &res);
            bottomUp = true;
        } else if (extIs(ext, ".png")) {
            const tk::Resolution res{r, r, 1};
            writer = tk::initWritePNGLines(dest.get(), w, h, 3, &res);
        } else if (extIs(ext, ".jpg")) {
            const tk::Resolution res{double(dpi), double(dpi), 1};
            writer = tk::initWriteJPGLines(dest.get(), w, h, 97, true, &res);
        } else {
            return;  // no writer for the extension: the file at the path is kept
        }
    } else {
        if (extIs(ext, ".png")) {
            const tk::Resolution res{r, r, 1};
            writer = tk::initWritePNGLines(dest.get(), w, h, 4, &res);
        } else if (extIs(ext, ".tga")) {
            writer = tk::initWriteTGALines(dest.get(), w, h);
        } else if (extIs(ext, ".tif")) {
            const tk::Resolution res{double(dpi), double(dpi), 2};
            writer = tk::initWriteTIFFLines(dest.get(), w, h, 8, &res);
        } else {
            return;  // no writer for the extension: the file at the path is kept
        }
    }
    if (!writer) throw std::runtime_error("the page writer cannot start");
    uint16_t* merged = reinterpret_cast<uint16_t*>(line64.p);
    bool ok = true;
    for (int32_t i = 0; i < h && ok; ++i) {
        const int32_t row = bottomUp ? h - 1 - i : i;
        CVL_MergeRect(merged, 0, row, w, 1);
        if (bytesPerPixel == 3)
            CVL_GetRGB24FromRGBA64Rect(line.p, w * 3, merged, w * 8, 0, 0, w, 1);
        else
            CVL_GetRGBA32FromRGBA64Rect(line.p, w * 4, merged, w * 8, 0, 0, w, 1);
        ok = writer->writeLine(line.p);
    }
    ok = ok && writer->finish();
    writer.reset();
    ok = ok && tk::closeDest(dest);
    if (!ok) throw std::runtime_error("the page could not be written");
}

// Allows one dot either way, because stored resolutions are cut on the way: 300 dpi is written to
// a PNG as 11811 per metre, reads back as 299.9994, becomes 299 and is snapped to 300. A value of
// 298 matches nothing and gives 72.
int32_t snapDpi(int32_t dpi) {
    static const int32_t kStandard[] = {96, 150, 200, 300, 450, 600};
    for (int32_t s : kStandard)
        if (dpi >= s - 1 && dpi <= s + 1) return s;
    return 72;
}

// Falls back to 72 when the file cannot be opened, its header cannot be read, or its type or unit
// is not handled.
int32_t dpiFromFile(const char* path) {
    tk::Source src;
    if (!tk::openFileSource(path, src)) return 72;
    const int32_t type = tk::guessFileType(src);
    int32_t w = 0, h = 0;
    tk::Resolution res;
    double dpi = 72;
    if (tk::readDims(src, type, &w, &h, &res)) {
        const double x = res.x;
        // The unit codes differ by format, so the same number must be read per type: unit 2 means
        // dots per metre for BMP, per centimetre for JPEG and per inch for TIFF.
        switch (type) {
            case tk::kFileBMP: dpi = res.unit == 1 ? x * kPerCm : res.unit == 2 ? x * kPerM : 72; break;
            case tk::kFileJPEG: dpi = res.unit == 1 ? x : res.unit == 2 ? x * kPerCm : 72; break;
            case tk::kFilePNG: dpi = res.unit == 1 ? x * kPerM : 72; break;
            case tk::kFileTIFF:
            case tk::kFilePSD: dpi = res.unit == 2 ? x : res.unit == 3 ? x * kPerCm : 72; break;
            default: break;
        }
    }
    // Written as a negation so that NaN, which fails both comparisons, also ends up at 72. The
    // cast below is undefined for values outside the int32_t range.
    if (!(dpi > -2147483648.0 && dpi < 2147483647.0)) dpi = 72;
    return snapDpi(static_cast<int32_t>(dpi));
}

// The type is judged by content, so a PNG under another extension is still measured, and another
// format named .png gives 0.
int32_t pngDimension(const char* path, bool height) {
    tk::Source src;
    if (!tk::openFileSource(path, src) || tk::guessFileType(src) != tk::kFilePNG) return 0;
    int32_t w = 0, h = 0;
    tk::Resolution res;
    if (!tk::readDims(src, tk::kFilePNG, &w, &h, &res)) return 0;
    return height ? h : w;
}

namespace {

// A fitted side truncated toward zero; beyond the int32 range it is
// INT32_MAX (or 0), which the caller then refuses.
int32_t fitSide(double v) {
    if (!(v > 0)) return 0;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}

// Reads a file as RGB24 (optionally with transparent pixels turned white),
// resamples it to the target size and hands it to `write`.
template <class Fit, class Write>
void resampleFile(const char* srcPath, bool whiteTransparent, Fit fit, Write write) {
    tk::Source src;
    if (!tk::openFileSource(srcPath, src)) return;
    int32_t w = 0, h = 0;
    ToolkitBlock decoded(tk::readImageRGBA(src, &w, &h));
    if (!decoded) return;
    const int64_t n = int64_t{w} * h;
    OwnedBlock block(n * 4);
    if (!block.p) return;
    std::memcpy(block.p, decoded.get(), static_cast<size_t>(n * 4));
    decoded.reset();
    if (whiteTransparent) CVL_SetColorAlphaRGBABuf(block.p, w, h, 255, 255, 255);
    int32_t tw = 0, th = 0;
    fit(w, h, &tw, &th);
    // An absurd target size is refused before any arithmetic on it.
    if (tw < 1 || th < 1 || tw > tk::kMaxDecodeSide || th > tk::kMaxDecodeSide ||
        int64_t{tw} * th > tk::kMaxDecodePixels)
        return;
    OwnedBlock rgb(n * 3);
    OwnedBlock out(int64_t{tw} * th * 3);
    if (!rgb.p || !out.p) return;
    rgbaToRGB(block.p, n, rgb.p);
    const int32_t mode = (tw < w && th < h) ? tk::kResampleAreaAverage : tk::kResampleBicubic;
    if (!tk::resizeImage(rgb.p, w, h, w * 3, out.p, tw, th, tw * 3, 3, mode, 0)) return;
    write(out.p, tw, th);
}

}  // namespace

void makeThumbnail(const char* srcPath, const char* dstPath, int32_t size) {
    resampleFile(
        srcPath, true,
        [size](int32_t w, int32_t h, int32_t* tw, int32_t* th) {
            if (h < w) {
                *tw = size;
                *th = fitSide(double(size) / w * h);
            } else {
                *th = size;
                *tw = fitSide(double(size) / h * w);
            }
        },
        [dstPath](const uint8_t* rgb, int32_t w, int32_t h) {
            tk::Dest dest = tk::openFileDest(dstPath);
            if (!dest) throw std::runtime_error("the thumbnail cannot be created");
            const bool ok = tk::writeBMP(dest.get(), rgb, w, h, int64_t{w} * 3, nullptr);
            if (!ok || !tk::closeDest(dest)) throw std::runtime_error("the thumbnail failed");
        });
}

void makeWebPic(const char* srcPath, const char* dstPath, int32_t maxWidth, int32_t maxHeight) {
    resampleFile(
        srcPath, false,
        [maxWidth, maxHeight](int32_t w, int32_t h, int32_t* tw, int32_t* th) {
            *tw = w;
            *th = h;
            if (float(maxWidth) / float(maxHeight) > float(w) / float(h)) {
                if (maxHeight < h) {
                    *th = maxHeight;
                    *tw = fitSide(double(w) * maxHeight / h);
                }
            } else if (maxWidth < w) {
                *tw = maxWidth;
                *th = fitSide(double(h) * maxWidth / w);
            }
        },
        [dstPath](const uint8_t* rgb, int32_t w, int32_t h) {
            tk::Dest dest = tk::openFileDest(dstPath);
            if (!dest) throw std::runtime_error("the web picture cannot be created");
            const bool ok = tk::writeJPG(dest.get(), rgb, w, h, int64_t{w} * 3, 75, nullptr);
            if (!ok || !tk::closeDest(dest)) throw std::runtime_error("the web picture failed");
        });
}

}  // namespace cvl
