// The mask's flags and overlay settings, and the raw exchange of the plane.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "layers/layer_table.h"
#include "mask/mask_plane.h"

namespace cvl {

// Holds the mask's switches and overlay colours in the shared engine state and copies the plane
// out and in as raw 16-bit values. The setters store what they are given, and other code reads it
// later. Without a plane the count is 0, which makes both copies do nothing, so the host's buffer
// must hold a full canvas of values whenever a mask exists.
int64_t maskValueCount() {
    const EngineState& e = engine();
    return e.mask.maskPlane ? int64_t{e.core.canvasWidth} * e.core.canvasHeight : 0;
}

}  // namespace cvl

using namespace cvl;

CVL_EXPORT int32_t CVL_EnableMask(int32_t flag) {
    // The cast keeps the low byte, so 256 stores 0.
    engine().mask.maskEnabled = static_cast<uint8_t>(flag);
    return 1;
}

CVL_EXPORT int32_t CVL_DisplayMask(int32_t flag) {
    engine().mask.maskDisplay = static_cast<uint8_t>(flag);
    return 1;
}

CVL_EXPORT int32_t CVL_SetMaskMakerOn(void) {
    engine().mask.maskMaker = 1;
    return 1;
}

CVL_EXPORT int32_t CVL_SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                                      int32_t full) {
    MaskState& m = engine().mask;
    const int32_t c1[3] = {r1, g1, b1}, c2[3] = {r2, g2, b2};
    for (int i = 0; i < 3; ++i) {
        // A component of 255 becomes 0xFF00, not 0xFFFF.
        m.maskOverlayColor1[i] = static_cast<uint32_t>(c1[i]) * 256u;
        m.maskOverlayColor2[i] = static_cast<uint32_t>(c2[i]) * 256u;
    }
    m.maskOverlayFull = full;
    return 1;
}

CVL_EXPORT void CVL_GetMaskData16(uint16_t* dst) {
    if (dst && maskValueCount())
        std::memcpy(dst, engine().mask.maskPlane, static_cast<size_t>(maskValueCount()) * 2);
}

CVL_EXPORT void CVL_SetMaskData16(const uint16_t* src) {
    if (src && maskValueCount())
        std::memcpy(engine().mask.maskPlane, src, static_cast<size_t>(maskValueCount()) * 2);
}

CVL_EXPORT int32_t CVL_GetMask64(int32_t x, int32_t y) {
    const EngineState& e = engine();
    if (!currentLayerWithPixels() || !e.mask.maskEnabled || !e.mask.maskPlane) return 0;
    if (x < 0 || y < 0 || x >= e.core.canvasWidth || y >= e.core.canvasHeight) return 0;
    // The result is the inverse of the stored value: a plane value of 0xFFFF reads as 0, and 0
    // reads as 0xFFFF.
    return 0xFFFF - e.mask.maskPlane[int64_t{y} * e.core.canvasWidth + x];
}
