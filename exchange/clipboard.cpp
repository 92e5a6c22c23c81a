// Clipboard reads and writes, the alpha rules at the boundary, and the
// scale and turn that pastes and brushes from the clipboard share.
#include "exchange/clipboard.h"

#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/new_rgba.h"
#include "toolkit/dib.h"
#include "toolkit/geometry.h"
#include "toolkit/rotate_free.h"

namespace cvl {

namespace {

// Moves pictures between the system clipboard, as DIBs, and NewRGBA, the engine's shared RGBA
// image. The clipboard handle is opened on first use and then kept. Reading replaces NewRGBA and
// repairs its alpha, and the scale and turn steps then work on it by building a new block and
// having NewRGBA adopt it. They depend on a successful read or load having filled NewRGBA first.
platform::Clipboard& clip() {
    platform::ClipboardHandle& h = engine().exchange.desktop.clipboard;
    if (!h) h = platform::openClipboard(tk::bmpFileOfDib, tk::dibOfBmpFile);
    return *h;
}

// Stops at the first non-zero alpha, so a picture with even one visible pixel keeps its alpha as
// it came.
void importRule(uint8_t* rgba, int64_t pixels) {
    for (int64_t i = 0; i < pixels; ++i)
        if (rgba[i * 4 + 3]) return;
    for (int64_t i = 0; i < pixels; ++i) rgba[i * 4 + 3] = 255;
}

}  // namespace

bool readClipboard() {
    std::vector<uint8_t> dib;
    bool unreadable = false;
    if (!platform::clipboardGet(clip(), dib, &unreadable)) {
        // No image is a quiet 0; another program's bitmap that cannot be read is said.
        if (unreadable) setLastError("FromClipBoard Excpt");
        return false;
    }
    int32_t w = 0, h = 0;
    // The size is checked before makeNewRGBA runs, so an unreadable header leaves the earlier
    // NewRGBA alone.
    if (!tk::dibDimensions(dib.data(), dib.size(), &w, &h)) {
        setLastError("FromClipBoard Excpt");
        return false;
    }
    uint8_t* px = makeNewRGBA(w, h);
    if (!px) return false;
    if (!tk::decodeDib(dib.data(), dib.size(), 255, px, size_t(w) * size_t(h) * 4)) {
        // The block may be partly filled by now, so it is dropped rather than left for a caller to
        // use.
        deleteNewRGBA();
        setLastError("FromClipBoard Excpt");
        return false;
    }
    importRule(px, int64_t{w} * h);
    return true;
}

bool writeClipboard(const uint8_t* rgba, int32_t width, int32_t height) {
    std::vector<uint8_t> dib = tk::encodeDib(rgba, width, height);
    return !dib.empty() && platform::clipboardPut(clip(), std::move(dib));
}

// Mirrors importRule: an opaque image sent out with alpha 0 reads back as opaque, while the single
// alpha of 1 keeps a fully transparent one from being turned opaque.
void applyExportRule(uint8_t* rgba, int64_t pixels) {
    if (pixels < 1) return;
    bool all255 = true, all0 = true;
    for (int64_t i = 0; i < pixels && (all255 || all0); ++i) {
        const uint8_t a = rgba[i * 4 + 3];
        all255 = all255 && a == 255;
        all0 = all0 && a == 0;
    }
    if (all255)
        for (int64_t i = 0; i < pixels; ++i) rgba[i * 4 + 3] = 0;
    else if (all0)
        rgba[3] = 1;
}

int32_t pasteResampleMode(int32_t w, int32_t h, int32_t w2, int32_t h2) {
    return (w < 5 || h < 5 || w2 < 5 || h2 < 5) ? tk::kResampleBicubic : tk::kResampleLanczos3;
}

// NewRGBA keeps its size and block when the new one cannot be had. On success the block belongs to
// NewRGBA, so it is not released here.
bool scaleNewRGBA(int32_t width2, int32_t height2, bool smooth, int32_t mode) {
    ExchangeState& x = engine().exchange;
    const int32_t w = x.newRGBAWidth, h = x.newRGBAHeight;
    if (!x.newRGBAPixels) return false;
    width2 = width2 < 1 ? 1 : width2;
    height2 = height2 < 1 ? 1 : height2;
    uint8_t* block = newCharUndoReduce(int64_t{width2} * height2 * 4);
    if (!block) return false;
    std::memset(block, 0, size_t(width2) * size_t(height2) * 4);
    if (smooth) {
        CVL_AdjustRGBA32PreFilter(x.newRGBAPixels, w, h);
        tk::resizeImage(x.newRGBAPixels, w, h, w * 4, block, width2, height2, width2 * 4, 4, mode, 0);
        CVL_AdjustRGBA32PostFilter(block, width2, height2);
    } else {
        tk::resizeImage(x.newRGBAPixels, w, h, w * 4, block, width2, height2, width2 * 4, 4, tk::kResampleNearest,
                        0);
    }
    adoptNewRGBA(block, width2, height2);
    return true;
}

bool rotateNewRGBA(int32_t angle, bool smooth) {
    if (angle == 0 || angle == 36000) return true;
    ExchangeState& x = engine().exchange;
    if (!x.newRGBAPixels) return false;
    // Hundredths of a degree to radians: 9000 becomes 90 degrees, about 1.5708.
    const double a = angle * 0.01 * 0.0174532925;
    const int32_t w = x.newRGBAWidth, h = x.newRGBAHeight;
    int32_t w2 = 0, h2 = 0;
    // A turn with no usable size counts as success and leaves the picture unturned.
    if (!tk::rotatedPixelSize(a, w, h, &w2, &h2) || !w2 || !h2) return true;
    uint8_t* block = newCharUndoReduce(int64_t{w2} * h2 * 4);
    if (!block) return false;
    std::memset(block, 0, size_t(w2) * size_t(h2) * 4);
    if (smooth) CVL_AdjustRGBA32PreFilter(x.newRGBAPixels, w, h);
    tk::rotateImageAny(x.newRGBAPixels, w, h, w * 4, block, w2 * 4, a, smooth ? 1 : 0);
    if (smooth) CVL_AdjustRGBA32PostFilter(block, w2, h2);
    adoptNewRGBA(block, w2, h2);
    return true;
}

}  // namespace cvl
