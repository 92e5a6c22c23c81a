// Screen capture and scanner acquisition into NewRGBA.
#include <cstring>
#include <stdexcept>

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/new_rgba.h"
#include "platform/desktop.h"
#include "toolkit/toolkit.h"

using namespace cvl;

namespace {

// Fills NewRGBA from an RGBA32 image; false when the block cannot be had.
bool fillNewRGBA(const std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
    // The copy below reads w x h x 4 bytes without looking at the vector's size, so the caller
    // must supply that many.
    uint8_t* px = makeNewRGBA(w, h);
    if (!px) return false;
    std::memcpy(px, rgba.data(), size_t(w) * size_t(h) * 4);
    return true;
}

// A failed capture throws with the platform's reason; false means only that the NewRGBA block
// could not be had.
bool captureIntoNewRGBA() {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    std::string why;
    if (!platform::captureScreen(rgba, &w, &h, &why)) throw std::runtime_error(why);
    return fillNewRGBA(rgba, w, h);
}

}  // namespace

CVL_EXPORT int32_t CVL_ScreenCapture(void) {
    return guarded("ScreenCapture Excpt", 0, [] { return captureIntoNewRGBA() ? 1 : 0; });
}

CVL_EXPORT int32_t CVL_ScreenCaptureInto(void) {
    return guarded("ScreenCaptureInto Excpt", 0, [] {
        // Its destructor frees the working copy and NewRGBA on each way out, including a capture
        // that throws before the copy exists.
        struct Done {
            ~Done() {
                CVL_ToolFreeSrcBuffer32();
                deleteNewRGBA();
            }
        } done;
        if (!captureIntoNewRGBA()) return 0;
        CVL_ToolAllocSrcBuffer32();
        uint8_t* copy = engine().imaging.toolSrcBuffer32.bytes;
        if (!copy) return 0;
        const ExchangeState& x = engine().exchange;
        const int32_t cw = engine().core.canvasWidth, ch = engine().core.canvasHeight;
        // Lays the capture over the layer copy from the top left corner; the copy keeps the canvas
        // size whatever the screen measures.
        if (!tk::overlayImage(copy, cw, ch, 4, cw * 4, x.newRGBAPixels, x.newRGBAWidth, x.newRGBAHeight,
                              x.newRGBAWidth * 4, 0, 0, 1.0, 1))
            return 0;
        // The merged copy is loaded back while it still exists, as the guard frees it on return.
        CVL_LoadRGBA32(copy, cw * 4, 1);
        return 1;
    });
}

CVL_EXPORT int32_t CVL_IsTwain(void) {
    return guarded("IsTwain Excpt", 0, [] { return platform::scannerAvailable() ? 1 : 0; });
}

CVL_EXPORT int32_t CVL_TwainSelectSource(void) {
    return guarded("TwainSelectSource Excpt", 0, [] {
        std::string device = platform::scannerSelect();
        // An empty name leaves the earlier choice of scanner in place.
        if (device.empty()) return 0;
        engine().exchange.desktop.scannerDevice = device;
        return 1;
    });
}

CVL_EXPORT int32_t CVL_TwainAcquire(void) {
    return guarded("TwainAcquire Excpt", 0, [] {
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        std::string why;
        // Uses the device stored by CVL_TwainSelectSource and fills NewRGBA without touching a
        // layer.
        if (!platform::scannerAcquire(engine().exchange.desktop.scannerDevice, rgba, &w, &h, &why))
            throw std::runtime_error(why);
        return fillNewRGBA(rgba, w, h) ? 1 : 0;
    });
}
