// Between the mask and the current layer: the mask as a grey image or as
// alpha, and the mask taken from the layer's brightness or alpha.
#include <algorithm>

#include "core/engine.h"
#include "core/pixels.h"
#include "layers/layer_table.h"

using namespace cvl;

namespace {

// Calls f(pixel, mask value) for every canvas pixel of the current layer.
template <class F>
int32_t eachLayerPixel(F&& f) {
    EngineState& e = engine();
    LayerSlot* s = currentLayerWithPixels();
    if (!s || !e.mask.maskPlane) return 0;
    const int64_t rows = exchangeHeight(*s), cols = exchangeWidth(*s), cw = e.core.canvasWidth;
    for (int64_t y = 0; y < rows; ++y) {
        uint16_t* p = s->pixels + y * s->stride;
        uint16_t* m = e.mask.maskPlane + y * cw;
        for (int64_t x = 0; x < cols; ++x) f(p + 4 * x, m[x]);
    }
    return 1;
}

// Bright pixels protect, dark ones select.
uint16_t maskOfBrightness(uint32_t v) {
    if (v > 0xFF00) return 0;
    if (v < 256) return 0xFFFF;
    return static_cast<uint16_t>(0xFF00 - v);
}

}  // namespace

CVL_EXPORT int32_t CVL_CreateImageFromMask(void) {
    return eachLayerPixel([](uint16_t* p, uint16_t& m) {
        const uint16_t grey = static_cast<uint16_t>(std::min(0xFFFF - m, 0xFF00));
        p[0] = p[1] = p[2] = grey;
        p[3] = 0xFFFF;
    });
}

CVL_EXPORT int32_t CVL_CreateAlphaFromMask(int32_t kind) {
    switch (kind) {
        case 0:
            return eachLayerPixel([](uint16_t* p, uint16_t& m) { p[3] = m; });
        case 1:
            return eachLayerPixel([](uint16_t* p, uint16_t& m) { p[3] = uint16_t(std::min(p[3] + m, 0xFFFF)); });
        case 2:
            return eachLayerPixel([](uint16_t* p, uint16_t& m) { p[3] = uint16_t(std::max(p[3] - m, 0)); });
        default:
            return 0;
    }
}

CVL_EXPORT int32_t CVL_CreateMaskFromImage(void) {
    return eachLayerPixel(
        [](uint16_t* p, uint16_t& m) { m = maskOfBrightness((uint32_t{p[0]} + p[1] + p[2]) / 3); });
}

CVL_EXPORT int32_t CVL_CreateMaskFromImageLuma(void) {
    return eachLayerPixel(
        [](uint16_t* p, uint16_t& m) { m = maskOfBrightness((3 * uint32_t{p[0]} + 4 * uint32_t{p[1]} + p[2]) >> 3); });
}

CVL_EXPORT int32_t CVL_CreateMaskFromAlpha(void) {
    return eachLayerPixel([](uint16_t* p, uint16_t& m) { m = p[3]; });
}
