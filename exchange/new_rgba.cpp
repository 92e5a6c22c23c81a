// The incoming-image buffer and its accessors.
#include "exchange/new_rgba.h"

#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "toolkit/geometry.h"

namespace cvl {

// Keeps the one incoming picture, an RGBA32 block with its width and height in the engine's
// exchange state, and hands it to the host or to the current layer. A reader either has a block
// made here and fills it, or gives over a finished one through adoptNewRGBA; both release the
// former block first. The accessors check for a block and a positive size before they touch
// pixels. The size outlives the block, so a stored width alone does not prove that a picture is
// there.
uint8_t* makeNewRGBA(int32_t width, int32_t height) {
    return guarded("CreateNewRGBA Excpt", static_cast<uint8_t*>(nullptr), [&] {
        ExchangeState& x = engine().exchange;
        deleteNewRGBA();
        x.newRGBAWidth = width;
        x.newRGBAHeight = height;
        if (width < 1 || height < 1) return static_cast<uint8_t*>(nullptr);
        x.newRGBAPixels = newCharUndoReduce(int64_t{width} * height * 4);
        return x.newRGBAPixels;
    });
}

// Takes over ownership: the caller must not release the block afterwards. It must not be the
// current NewRGBA block either, as that one is released before the new one is stored.
void adoptNewRGBA(uint8_t* block, int32_t width, int32_t height) {
    ExchangeState& x = engine().exchange;
    deleteNewRGBA();
    x.newRGBAWidth = width;
    x.newRGBAHeight = height;
    x.newRGBAPixels = block;
}

void deleteNewRGBA() { release(engine().exchange.newRGBAPixels); }

}  // namespace cvl

using namespace cvl;

namespace {

// The common gate of the accessors: 0 means that there is nothing to read. The product is formed
// in 64 bits.
int64_t newRGBAPixelCount() {
    const ExchangeState& x = engine().exchange;
    if (!x.newRGBAPixels || x.newRGBAWidth < 1 || x.newRGBAHeight < 1) return 0;
    return int64_t{x.newRGBAWidth} * x.newRGBAHeight;
}

}  // namespace

CVL_EXPORT int32_t CVL_GetNewRGBAWidth(void) { return engine().exchange.newRGBAWidth; }
CVL_EXPORT int32_t CVL_GetNewRGBAHeight(void) { return engine().exchange.newRGBAHeight; }

// Stops at the first pixel whose alpha is not 255, so an opaque picture is scanned in full.
// Without a picture the loop does not run and the answer is 0.
CVL_EXPORT int32_t CVL_IsNewRGBA32Transparent(void) {
    const int64_t n = newRGBAPixelCount();
    const uint8_t* p = engine().exchange.newRGBAPixels;
    for (int64_t i = 0; i < n; ++i)
        if (p[i * 4 + 3] != 255) return 1;
    return 0;
}

// Puts the picture at the top left corner of the current layer. The stride is in bytes, four per
// pixel.
CVL_EXPORT int32_t CVL_SetInNewRGBA(void) {
    const ExchangeState& x = engine().exchange;
    if (!newRGBAPixelCount()) return 0;
    CVL_LoadRGBA32Into(x.newRGBAPixels, x.newRGBAWidth * 4, engine().layers.currentLayerIndex, 0, 0,
                       x.newRGBAWidth, x.newRGBAHeight);
    return 1;
}

// The host must provide width x height x 4 bytes; without a picture dst is left as it was.
CVL_EXPORT void CVL_GetNewRGBA32(uint8_t* dst) {
    const int64_t n = newRGBAPixelCount();
    if (!dst || !n) return;
    std::memcpy(dst, engine().exchange.newRGBAPixels, static_cast<size_t>(n * 4));
}

CVL_EXPORT int32_t CVL_GetNewRGBA24(uint8_t* dst) {
    const int64_t n = newRGBAPixelCount();
    if (!dst || !n) return 0;
    const uint8_t* p = engine().exchange.newRGBAPixels;
    for (int64_t i = 0; i < n; ++i, p += 4, dst += 3) dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
    return 1;
}

// Here stride is the distance in bytes between the host's rows, which may be padded: 5 pixels take
// 15 bytes, and with a stride of 16 the last byte of each row is left alone.
CVL_EXPORT void CVL_GetNewBGR24(uint8_t* dst, int32_t stride) {
    const ExchangeState& x = engine().exchange;
    if (!dst || !newRGBAPixelCount()) return;
    for (int32_t y = 0; y < x.newRGBAHeight; ++y) {
        const uint8_t* p = x.newRGBAPixels + int64_t{y} * x.newRGBAWidth * 4;
        uint8_t* o = dst + int64_t{y} * stride;
        for (int32_t i = 0; i < x.newRGBAWidth; ++i, p += 4, o += 3) o[0] = p[2], o[1] = p[1], o[2] = p[0];
    }
}

CVL_EXPORT void CVL_GetResizedNewRGBA24(uint8_t* dst, int32_t width2, int32_t height2) {
    // Declared outside the lambda so that the release at the end also covers its early returns.
    uint8_t* block = nullptr;
    guardedVoid("GetResizedNewRGB24 Excpt", [&] {
        const ExchangeState& x = engine().exchange;
        if (!dst || !newRGBAPixelCount() || width2 < 1 || height2 < 1) return;
        const int32_t w = x.newRGBAWidth, h = x.newRGBAHeight;
        block = newCharUndoReduce(int64_t{width2} * height2 * 4);
        if (!block) return;
        // Tiny images go through the bicubic interpolator, the rest Lanczos.
        const int32_t mode = (w < 5 || h < 5 || width2 < 5 || height2 < 5) ? tk::kResampleBicubic
                                                                            : tk::kResampleLanczos3;
        if (!tk::resizeImage(x.newRGBAPixels, w, h, w * 4, block, width2, height2, width2 * 4, 4,
                             mode, 0))
            return;
        const uint8_t* p = block;
        // The resampling works on four channels and alpha is dropped only here, so dst needs just
        // width2 x height2 x 3 bytes.
        for (int64_t i = 0, n = int64_t{width2} * height2; i < n; ++i, p += 4, dst += 3)
            dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
    });
    release(block);
}

CVL_EXPORT void CVL_DeleteNewRGBA(void) {
    guardedVoid("DeleteNewRGBA Excpt", [] { deleteNewRGBA(); });
}
