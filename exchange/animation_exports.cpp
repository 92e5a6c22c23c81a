// The AVI, animated GIF and PDF exports.
#include <cstring>
#include <stdexcept>

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/animation.h"
#include "exchange/image_files.h"
#include "exchange/pdf.h"
#include "toolkit/quantize.h"

using namespace cvl;

namespace {

// Keeps at most one open AVI writer, one open GIF writer and a list of PDF image paths in the
// engine's desktop state, and drives them from the C interface. Creating an animation records the
// canvas size of that moment, and raw RGB24 frames must match it even if the canvas changes later.
// Frames go to the open writer and are ignored when there is none; closing takes the writer out of
// the state and commits its file. PDF paths collect until a conversion uses them and empties the
// list. Failures are thrown inside a guard that carries the export's own message.
DesktopState& ds() { return engine().exchange.desktop; }

}  // namespace

CVL_EXPORT int32_t CVL_CreateAVI(const char* path, int32_t duration) {
    guardedVoid("CreateAVI Excpt", [&] {
        // A writer left open is finished first rather than left unreachable.
        if (ds().aviWriter) CVL_CloseAVI();
        auto w = std::make_unique<AviWriter>();
        // The writer is stored only after a successful open, so a failed create leaves none
        // behind. The return value is 0 in both cases.
        if (!w->open(path, duration)) throw std::runtime_error("the AVI file cannot be created");
        ds().aviWriter = std::move(w);
        ds().aviWidth = engine().core.canvasWidth;
        ds().aviHeight = engine().core.canvasHeight;
    });
    return 0;
}

CVL_EXPORT void CVL_WriteAVI(const char* path) {
    guardedVoid("WriteAVI Excpt", [&] {
        AviWriter* w = ds().aviWriter.get();
        if (!w) return;
        DecodedImage img;
        if (!decodeImageFile(path, img) || !img.pixels) throw std::runtime_error("the bitmap cannot be read");
        std::vector<uint8_t> rgb(size_t(img.width) * size_t(img.height) * 3);
        const uint8_t* p = img.pixels;
        // Steps by the decoded pixel size but copies three bytes, so a fourth channel is dropped.
        for (size_t i = 0; i < rgb.size(); i += 3, p += img.bytesPerPixel)
            rgb[i] = p[0], rgb[i + 1] = p[1], rgb[i + 2] = p[2];
        bool wrongSize = false;
        // The picture is not compared with the recorded canvas size here; the first frame written
        // sets the size the later ones must have.
        if (!w->frame(rgb.data(), img.width, img.height, int64_t{img.width} * 3, &wrongSize) &&
            (wrongSize || w->failed()))
            throw std::runtime_error("the frame was not written");
    });
}

CVL_EXPORT void CVL_WriteAVI_RGB24(const uint8_t* pixels, int32_t width, int32_t height) {
    guardedVoid("WriteAVI_RGB24 Excpt", [&] {
        AviWriter* w = ds().aviWriter.get();
        if (!w || !pixels) return;
        if (width != ds().aviWidth || height != ds().aviHeight)
            throw std::runtime_error("the frame is not the size of the AVI");
        bool wrongSize = false;
        if (!w->frame(pixels, width, height, int64_t{width} * 3, &wrongSize) && (wrongSize || w->failed()))
            throw std::runtime_error("the frame was not written");
    });
}

CVL_EXPORT int32_t CVL_CloseAVI(void) {
    return guarded("CloseAVI Excpt", 0, [] {
        // Moved out before closing, so the slot is empty even when close fails and a new AVI can
        // be started.
        std::unique_ptr<AviWriter> w = std::move(ds().aviWriter);
        if (!w) return 0;
        if (!w->close(ds().aviWidth, ds().aviHeight)) throw std::runtime_error("the AVI file was not written");
        return 1;
    });
}

// Returns the delay in hundredths of a second, or 0 on failure; a delay under 10 ms also gives 0.
// A null palette makes the global table all black.
CVL_EXPORT int32_t CVL_CreateGIF(const char* path, int32_t delay, const uint8_t* palette) {
    return guarded("CreateGIF Excpt", 0, [&] {
        DesktopState& d = ds();
        if (d.gifWriter) CVL_CloseGIF();
        if (palette)
            std::memcpy(d.gifPalette, palette, sizeof d.gifPalette);
        else
            std::memset(d.gifPalette, 0, sizeof d.gifPalette);
        d.gifWidth = engine().core.canvasWidth;
        d.gifHeight = engine().core.canvasHeight;
        // Milliseconds to hundredths, rounded toward zero: 45 becomes 4.
        d.gifDelay = delay / 10;
        auto w = std::make_unique<GifWriter>();
        if (!w->open(path, d.gifWidth, d.gifHeight, d.gifPalette))
            throw std::runtime_error("the GIF file cannot be created");
        d.gifWriter = std::move(w);
        return d.gifDelay;
    });
}

CVL_EXPORT void CVL_WriteGIF_RGB24(const uint8_t* pixels, int32_t width, int32_t height) {
    // Declared outside the guarded body so that the release at the end also covers its early
    // returns and throws.
    uint8_t* block = nullptr;
    guardedVoid("WriteGIF_RGB24 Excpt", [&] {
        DesktopState& d = ds();
        if (!d.gifWriter || !pixels) return;
        if (width != d.gifWidth || height != d.gifHeight)
            throw std::runtime_error("the frame is not the size of the GIF");
        // One palette index per pixel with rows packed at width bytes, the layout GifWriter::frame
        // reads.
        block = newCharUndoReduce(int64_t{width} * height);
        if (!block) return;
        uint8_t palette[1024] = {};
        // A failed quantisation skips the frame.
        if (!tk::quantizeRGBTo8Bit(pixels, width, height, int64_t{width} * 3, block, width, 256, palette, 1)) return;
        if (!d.gifWriter->frame(block, palette, d.gifDelay)) throw std::runtime_error("the frame was not written");
    });
    release(block);
}

CVL_EXPORT int32_t CVL_CloseGIF(void) {
    return guarded("CloseGIF Excpt", 0, [] {
        std::unique_ptr<GifWriter> w = std::move(ds().gifWriter);
        if (!w) return 0;
        if (!w->close()) throw std::runtime_error("the GIF file was not written");
        return 1;
    });
}

CVL_EXPORT int32_t CVL_I2PDF_Reset(void) {
    ds().pdfImages.clear();
    return 1;
}

// Records the path without opening the file; a null or empty path is refused with 0.
CVL_EXPORT int32_t CVL_I2PDF_AddImage(const char* path) {
    return guarded("I2PDF_AddImage Excpt", 0, [&] {
        if (!path || !*path) return 0;
        ds().pdfImages.emplace_back(path);
        return 1;
    });
}

namespace {

int32_t convert(const char* path, bool slideshow, const char* message) {
    const bool ok = guarded(message, false, [&] {
        if (!makePdf(ds().pdfImages, path, slideshow)) throw std::runtime_error("the PDF was not written");
        return true;
    });
    // The list is emptied whether or not the PDF was written, so a retry has to add its images
    // again.
    CVL_I2PDF_Reset();
    return ok ? 1 : 0;
}

}  // namespace

CVL_EXPORT int32_t CVL_I2PDF_MakePDF(const char* path) { return convert(path, false, "I2PDF_MakePDF Excpt"); }
CVL_EXPORT int32_t CVL_I2PDF_MakePDFSlideshow(const char* path) {
    return convert(path, true, "I2PDF_MakePDFSlideshow Excpt");
}
