// C exports of the view: the renderer, and the setters of the view transform,
// the view size, the area of interest and the checkerboard colours.
#include "core/engine.h"
#include "layers/render.h"

using namespace cvl;

CVL_EXPORT int32_t CVL_SetScale(int32_t scale, float scaleF) {
    CoreState& c = engine().core;
    c.viewScale = scale;
    c.viewScaleF = scaleF;
    return 1;
}

// Stored only: the renderer takes the shown part of the canvas with each call.
CVL_EXPORT int32_t CVL_SetOffset(int32_t x, int32_t y) {
    CoreState& c = engine().core;
    c.viewOffsetX = x;
    c.viewOffsetY = y;
    return 1;
}

CVL_EXPORT int32_t CVL_SetViewSize(int32_t width, int32_t height) {
    CoreState& c = engine().core;
    c.viewWidth = width;
    c.viewHeight = height;
    return 1;
}

CVL_EXPORT int32_t CVL_SetAOI(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    CoreState& c = engine().core;
    c.aoiLeft = left;
    c.aoiTop = top;
    c.aoiRight = right;
    c.aoiBottom = bottom;
    return 1;
}

CVL_EXPORT void CVL_SetTransCheckerColor(int32_t color1, int32_t color2) {
    ViewState& v = engine().layers.view;
    v.checkerColor1 = static_cast<uint16_t>(color1 & 0xFFFF);
    v.checkerColor2 = static_cast<uint16_t>(color2 & 0xFFFF);
}

CVL_EXPORT int32_t CVL_Render(uint8_t* view, int32_t stride, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
    render(view, stride, x, y, width, height);
    return 1;
}
