// The magic wand: selection-mask values written where the current layer
// matches the clicked pixel by colour, range, hue, lightness or alpha.
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "toolkit/drawing.h"

namespace cvl {

namespace {

// What one wand call hands to its mode function. The tolerance is kept twice: as passed, for the
// range tests, and as tol, the toolkit's squared distance; 25000 means 50 percent in the first and
// 97537 in the second. v is the strength as 0..255 and clicked is R-low. maskWand owns both
// pointers and fills the members by position, so their order matters.
struct WandCall {
    uint8_t* src;  // the tool source
    uint8_t* map;  // a canvas-sized byte block
    int32_t w, h, x, y;
    int32_t tolerance, tol, v;
    uint32_t clicked;
    int32_t red() const { return clicked & 0xFF; }
    int32_t green() const { return (clicked >> 8) & 0xFF; }
    int32_t blue() const { return (clicked >> 16) & 0xFF; }
};

// Unpacks the R-low marker and writes (255 - v) x 256 into the mask where the source equals it: v
// 0 gives 65280, v 255 gives 0.
void maskFromMarker(const WandCall& c, uint32_t marker) {
    CVL_CreateMaskFromRGBAImageColor(c.src, marker & 0xFF, (marker >> 8) & 0xFF, (marker >> 16) & 0xFF, c.v);
}

// Recolours matching pixels anywhere in the tool source, a working copy, so the layer keeps its
// pixels. The marker must be chosen before the replacement, while it is still absent from the
// image.
void nonConnected(WandCall& c) {
    const uint32_t marker = markerColour();
    if (tk::colorReplaceImage(c.src, c.w, c.h, 4, c.w * 4, c.clicked, marker, c.tol, 0)) maskFromMarker(c, marker);
}

// The integer division by 500 yields whole percents: 2500 gives 5, and anything below 500 gives 0.
void colourRange(WandCall& c) {
    CVL_CreateMaskFromRGBAImageColorRange(c.src, c.red(), c.green(), c.blue(), rangeTolerance(c.tolerance), c.v);
}

void luminanceRange(WandCall& c) {
    CVL_CreateMaskFromRGBAImageLuminanceRange(c.src, c.red(), c.green(), c.blue(), rangeTolerance(c.tolerance),
                                              c.v);
}

void hueRange(WandCall& c) {
    CVL_CreateMaskFromRGBAImageHueRange(c.src, c.red(), c.green(), c.blue(), rangeTolerance(c.tolerance), c.v);
}

// One fraction serves hue, saturation and lightness alike; 5000 gives 0.1.
void hslRange(WandCall& c) {
    const double t = hslTolerance(c.tolerance);
    CVL_CreateMaskFromRGBAImageHSLRange(c.src, c.red(), c.green(), c.blue(), t, t, t, c.v);
}

// Like nonConnected, but only the region reached from the seed takes the marker.
void connected(WandCall& c) {
    const uint32_t marker = markerColour();
    const int32_t seed[2] = {c.x, c.y};
    if (tk::floodFillImage(c.src, c.w, c.h, 4, c.w * 4, seed, marker, 1, c.tol, 0)) maskFromMarker(c, marker);
}

// Spreads alpha into grey RGB24 so that the colour matcher compares alpha; the region lands in
// map, one byte per pixel, instead of in a marker colour.
void alphaConnected(WandCall& c) {
    uint8_t* alpha = newCharUndoReduce(int64_t{c.w} * c.h * 3);
    if (!alpha) return;
    CVL_GetRGB24FromAlpha(alpha, c.w * 3);
    const int32_t seed[2] = {c.x, c.y};
    if (tk::colorMatchMask(alpha, c.w, c.h, 3, c.w * 3, c.map, c.w, seed, 0xFF0000FF, 1, c.tol, 0))
        CVL_CreateMaskFromFloodMask(c.map, c.v);
    freeBlock(alpha);
}

// The 16-bit alpha is cut to its high byte to suit the 8-bit image: 65280 becomes 255.
void alphaNonConnected(WandCall& c) {
    CVL_CreateMaskFromRGBAImageAlphaRange(c.src, (CVL_GetAlpha64(c.x, c.y) >> 8) & 0xFF, rangeTolerance(c.tolerance),
                                          c.v);
}

struct WandMode {
    const char* name;
    void (*run)(WandCall&);
};

// The wand's modes. The first four are each tried; of the last four only the
// first whose name matches runs. "Alpha Non-connected" is spelled with a
// small c, unlike the fill's "Paint Alpha Non-Connected"; both stand as the
// hosts send them.
const WandMode kEachTried[] = {
    {"Non-connected", nonConnected},
    {"Color Range", colourRange},
    {"Luminance Range", luminanceRange},
    {"Hue Range", hueRange},
};
const WandMode kFirstMatch[] = {
    {"HSL Range", hslRange},
    {"Connected", connected},
    {"Alpha Connected", alphaConnected},
    {"Alpha Non-connected", alphaNonConnected},
};

}  // namespace

void maskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strength, const char* mode) {
    // Leaves before anything is allocated or the canvas is marked as changed.
    if (!onCanvas(x, y)) return;
    const CoreState& core = engine().core;
    uint8_t* map = newCharUndoReduce(int64_t{core.canvasWidth} * core.canvasHeight);
    if (!map) return;
    CVL_ToolAllocSrcBuffer32();
    ImagingState& im = engine().imaging;
    // A null mode must be stopped here, before strcmp reads it.
    if (isCurrent(im.toolSrcBuffer32, 4) && mode) {
        WandCall c{im.toolSrcBuffer32.bytes, map, core.canvasWidth, core.canvasHeight, x, y, tolerance,
                   toolkitTolerance(tolerance), strengthLevel(strength), clickedColour(x, y)};
        for (const WandMode& m : kEachTried)
            if (std::strcmp(mode, m.name) == 0) m.run(c);
        for (const WandMode& m : kFirstMatch)
            if (std::strcmp(mode, m.name) == 0) {
                m.run(c);
                break;
            }
    }
    // Runs for an unknown or null mode too, so the canvas is marked even when the mask did not
    // change.
    CVL_ToolFreeSrcBuffer32();
    freeBlock(map);
    CVL_InvalidateDirtyUndoCanvas();
}

}  // namespace cvl
