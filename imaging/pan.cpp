// Panning: the effect source shifted into the effect destination, optionally
// limited by the selection, and merged into the current layer.
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "toolkit/drawing.h"
#include "toolkit/toolkit.h"

namespace cvl {

void pan(int32_t dx, int32_t dy, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a, int32_t applyMask) {
    ImagingState& im = engine().imaging;
    if (!isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return;
    const CoreState& core = engine().core;
    const int32_t W = core.canvasWidth, H = core.canvasHeight;
    const uint8_t* src = im.srcBuffer32.bytes;
    uint8_t* dst = im.dstBuffer32.bytes;
    if (mode != 0) {
        if (!tk::offsetTransform(src, W, H, 4, W * 4, dst, W * 4, dx, dy, mode, 0, packRLow(r, g, b, a), 0)) return;
    } else {
        std::memset(dst, 0, static_cast<size_t>(W) * H * 4);
        if (!tk::overlayImage(dst, W, H, 4, W * 4, src, W, H, W * 4, dx, dy, 1.0, 0)) return;
    }
    if (applyMask & 0xFF) CVL_AdjustRGBA32ByMaskAndTexture(dst, W, H);
    mergeIntoCurrentLayer(dst, 255);
}

}  // namespace cvl
