// The animated GIF writer over giflib: a logical screen of the canvas size
// with the creation palette as its global table, a looping extension, and
// each frame with its own table and its delay in hundredths of a second.
#include <gif_lib.h>

#include <cstring>

#include "exchange/animation.h"

namespace cvl {

namespace {

// Streams an animated GIF through giflib, whose output callback passes the encoded bytes to the
// temporary file. open writes the screen description, global palette and loop extension; each
// frame then writes its control extension, its own palette and its rows. close lets giflib finish
// the stream before the file is committed, and discards the file if an earlier step failed. The
// object must stay at one address while open, because giflib holds a pointer to it.
ColorMapObject* mapOf(const uint8_t palette[1024]) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i].Red = palette[i * 4], colours[i].Green = palette[i * 4 + 1], colours[i].Blue = palette[i * 4 + 2];
    return GifMakeMapObject(256, colours);
}

GifFileType* gifOf(void* p) { return static_cast<GifFileType*>(p); }

}  // namespace

GifWriter::GifWriter() = default;

// A writer destroyed without close still frees giflib's state. That may write through output, so
// it comes before the file is abandoned.
GifWriter::~GifWriter() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gifOf(gif_), &error);
    }
    file_.abandon();
}

// giflib takes a count other than the one it asked for as a write error, so a failed write returns
// 0.
int GifWriter::output(void* gif, const uint8_t* bytes, int count) {
    auto* self = static_cast<GifWriter*>(static_cast<GifFileType*>(gif)->UserData);
    return self->file_.write(bytes, size_t(count)) ? count : 0;
}

bool GifWriter::open(const char* path, int32_t width, int32_t height, const uint8_t palette[1024]) {
    // GIF stores screen sizes in 16 bits, hence the limit of 65535.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF || !file_.open(path)) return false;
    width_ = width;
    height_ = height;
    int error = 0;
    GifFileType* g = EGifOpen(this, reinterpret_cast<OutputFunc>(&GifWriter::output), &error);
    if (!g) return false;
    gif_ = g;
    EGifSetGifVersion(g, true);
    ColorMapObject* map = mapOf(palette);
    bool ok = map && EGifPutScreenDesc(g, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever.
    const uint8_t loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(g, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(g, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(g) == GIF_OK;
    failed_ = !ok;
    return ok;
}

bool GifWriter::frame(const uint8_t* indices, const uint8_t palette[1024], int32_t delay) {
    if (failed_ || !gif_) return false;
    GifFileType* g = gifOf(gif_);
    GraphicsControlBlock gcb;
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    // The delay field has 16 bits; values outside 0 to 65535 are clamped instead of wrapping.
    gcb.DelayTime = delay < 0 ? 0 : (delay > 0xFFFF ? 0xFFFF : delay);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    ColorMapObject* map = mapOf(palette);
    bool ok = map && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK &&
              EGifPutImageDesc(g, 0, 0, width_, height_, false, map) == GIF_OK;
    // giflib keeps its own copy of the colour table, so this one is freed whether or not the calls
    // succeeded.
    GifFreeMapObject(map);
    for (int32_t y = 0; ok && y < height_; ++y)
        ok = EGifPutLine(g, const_cast<GifPixelType*>(indices + int64_t{y} * width_), width_) == GIF_OK;
    failed_ = !ok;
    return ok;
}

bool GifWriter::close() {
    if (!gif_) return false;
    int error = 0;
    const bool closed = EGifCloseFile(gifOf(gif_), &error) == GIF_OK;
    // Cleared at once so that the destructor does not close the same handle again.
    gif_ = nullptr;
    if (failed_ || !closed) {
        file_.abandon();
        failed_ = true;
        return false;
    }
    const bool ok = file_.commit();
    failed_ = !ok;
    return ok;
}

}  // namespace cvl
