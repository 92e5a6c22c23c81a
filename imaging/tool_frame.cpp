// The frame the drawing tools share: tolerance and strength conversions, the
// clicked and marker colours, and the merge of a result into the layer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/colour.h"
#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "layers/layer_table.h"
#include "layers/merge.h"

namespace cvl {

namespace {

// Truncation toward zero, held to the int32 range.
int32_t truncSaturated(double v) {
    // NaN needs its own test because it fails both range comparisons below, and casting it or an
    // out-of-range double to int32 is undefined behaviour.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

// The product is formed in double, so a large tolerance cannot overflow before it is saturated.
// The float constant lies just under 0.00002, so 50000 gives 195074, not 195075, and 500 gives
// 1950.
int32_t toolkitTolerance(int32_t tolerance) {
    // 0.00002 as a 32-bit float, times 3 x 255 x 255.
    return truncSaturated(tolerance * 1.9999999494757503e-05 * 195075);
}

// The factor 2.559 makes 100 % give 255.9, cut to 255; 50 % gives 127.
int32_t strengthLevel(int32_t percent) { return std::clamp(truncSaturated(percent * 2.559), 0, 255); }
// Unlike strengthLevel this is not held to 0..255: 200 % gives 511, so callers must pass a
// percentage in range.
int32_t opacityLevel(int32_t percent) { return truncSaturated(percent * 2.559); }

bool onCanvas(int32_t x, int32_t y) {
    const CoreState& core = engine().core;
    return x >= 0 && y >= 0 && x < core.canvasWidth && y < core.canvasHeight;
}

uint32_t clickedColour(int32_t x, int32_t y) {
    const uint32_t c = static_cast<uint32_t>(CVL_GetColorAtSurface(x, y));  // 0xAARRGGBB
    // Swaps red and blue and drops alpha: 0xFF102030 becomes 0x00302010.
    return packRLow((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Scans the tool source, so that buffer must be current before the call.
uint32_t markerColour() { return static_cast<uint32_t>(freeColourCanvas(engine().imaging.toolSrcBuffer32.bytes)); }

void mergeIntoCurrentLayer(const uint8_t* image, int32_t opacity) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s || !image) return;
    mergeImageRGBA32(image, planeOf(*s), 0, 0, opacity, s->alphaLocked != 0);
}

int32_t drawThroughToolDestination(int32_t opacity, const std::function<bool(uint8_t*, int32_t, int32_t)>& draw) {
    CVL_ToolAllocDstBuffer32();
    ImagingState& im = engine().imaging;
    if (!isCurrent(im.toolDstBuffer32, 4)) return 0;
    const CoreState& core = engine().core;
    const int32_t W = core.canvasWidth, H = core.canvasHeight;
    uint8_t* dst = im.toolDstBuffer32.bytes;
    if (draw(dst, W, H)) {
        // The selection must be applied here, because the merge that follows is given no mask.
        CVL_AdjustRGBA32ByMaskAndTexture(dst, W, H);
        mergeIntoCurrentLayer(dst, opacity);
    }
    // Reached also when draw fails: nothing is merged then, but the buffer is released and the
    // canvas still marked.
    CVL_ToolFreeDstBuffer32();
    return CVL_InvalidateDirtyUndoCanvas();
}

}  // namespace cvl
