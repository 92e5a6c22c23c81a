// The bucket: flood fills, colour replacement and erasing on the current
// layer, by colour or by alpha, connected or not.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/parallel.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "toolkit/drawing.h"

namespace cvl {

namespace {

// What a fill mode works with.
struct FillCall {
    uint8_t* src;  // the tool source, a copy of the current layer
    int32_t w, h, x, y;
    int32_t r, g, b;
    int32_t tolerance;  // as the host gave it
    int32_t tol;        // the toolkit's
    uint32_t fill, fillA;
};

void load(const FillCall& c) { CVL_LoadRGBA32(c.src, c.w * 4, 1); }

// Erasing on the background slot or a slot above 253 paints instead.
bool paintsInsteadOfErasing() {
    const int32_t index = engine().layers.currentLayerIndex;
    return index == 1 || index > 253;
}

bool replaceClicked(const FillCall& c, uint32_t with) {
    return tk::colorReplaceImage(c.src, c.w, c.h, 4, c.w * 4, clickedColour(c.x, c.y), with, c.tol, 0) != 0;
}

bool floodWithMarker(const FillCall& c, uint32_t marker) {
    const int32_t seed[2] = {c.x, c.y};
    return tk::floodFillImage(c.src, c.w, c.h, 4, c.w * 4, seed, marker, 1, c.tol, 0) != 0;
}

void eraseMarked(const FillCall& c, uint32_t marker) {
    CVL_SetAlphaFromRGBAImageColor(c.src, marker & 0xFF, (marker >> 8) & 0xFF, (marker >> 16) & 0xFF);
    load(c);
}

void paintNonConnected(FillCall& c) {
    if (replaceClicked(c, c.fill)) load(c);
}

void eraseNonConnected(FillCall& c) {
    if (paintsInsteadOfErasing()) return paintNonConnected(c);
    const uint32_t marker = markerColour();
    if (replaceClicked(c, marker)) eraseMarked(c, marker);
}

void paintConnected(FillCall& c) {
    const uint32_t marker = markerColour();
    if (!floodWithMarker(c, marker)) return;
    if (tk::colorReplaceImage(c.src, c.w, c.h, 4, c.w * 4, marker, c.fillA, 0, 2)) load(c);
}

void eraseConnected(FillCall& c) {
    if (paintsInsteadOfErasing()) return paintConnected(c);
    const uint32_t marker = markerColour();
    if (floodWithMarker(c, marker)) eraseMarked(c, marker);
}

void paintAlphaConnected(FillCall& c) {
    if (engine().layers.currentLayerIndex <= 1) return;
    const int64_t pixels = int64_t{c.w} * c.h;
    uint8_t* alpha = newCharUndoReduce(pixels * 3);
    uint8_t* map = alpha ? newCharUndoReduce(pixels) : nullptr;
    if (alpha && map) {
        CVL_GetRGB24FromAlpha(alpha, c.w * 3);
        const int32_t seed[2] = {c.x, c.y};
        if (tk::colorMatchMask(alpha, c.w, c.h, 3, c.w * 3, map, c.w, seed, 0xFF0000FF, 1, c.tol, 0)) {
            colourFromFloodMap(c.src, map, c.r, c.g, c.b, 255);
            load(c);
        }
    }
    freeBlock(map);
    freeBlock(alpha);
}

void paintAlphaNonConnected(FillCall& c) {
    const int32_t a = (CVL_GetAlpha64(c.x, c.y) >> 8) & 0xFF;
    CVL_ReplaceFromRGBAImageAlphaRange(c.src, a, rangeTolerance(c.tolerance), c.r, c.g, c.b, 255);
    load(c);
}

struct FillMode {
    const char* name;
    void (*run)(FillCall&);
};

// The fill modes, in the order they are tried. The last one is spelled
// "Non-Connected" with a capital C, unlike the others and unlike the wand's
// "Alpha Non-connected"; hosts send both spellings as they stand.
const FillMode kFillModes[] = {
    {"Paint Non-connected", paintNonConnected},
    {"Erase Non-connected", eraseNonConnected},
    {"Paint Connected", paintConnected},
    {"Erase Connected", eraseConnected},
    {"Paint Alpha Connected", paintAlphaConnected},
    {"Paint Alpha Non-Connected", paintAlphaNonConnected},
};

}  // namespace

int32_t colourFromFloodMap(uint8_t* image, const uint8_t* map, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (image && map) {
        const CoreState& core = engine().core;
        const int32_t w = core.canvasWidth;
        const uint8_t bytes[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                                  static_cast<uint8_t>(a)};
        parallel_rows(core.canvasHeight, parallel_grain(w), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint8_t* m = map + int64_t{y} * w;
                uint8_t* p = image + int64_t{y} * w * 4;
                for (int32_t x = 0; x < w; ++x)
                    if (m[x] == 1) std::memcpy(p + 4 * x, bytes, 4);
            }
        });
    }
    return CVL_InvalidateDirtyUndoCanvas();
}

void floodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance, const char* mode) {
    if (!onCanvas(x, y)) return;
    CVL_ToolAllocSrcBuffer32();
    ImagingState& im = engine().imaging;
    if (!isCurrent(im.toolSrcBuffer32, 4)) return;
    const CoreState& core = engine().core;
    FillCall c{im.toolSrcBuffer32.bytes, core.canvasWidth, core.canvasHeight, x, y, r, g, b, tolerance,
               toolkitTolerance(tolerance), packRLow(r, g, b), 0};
    c.fillA = c.fill + 255u * (1u << 24);
    for (const FillMode& m : kFillModes)
        if (mode && std::strcmp(mode, m.name) == 0) m.run(c);
    CVL_ToolFreeSrcBuffer32();
    CVL_InvalidateDirtyUndoCanvas();
}

}  // namespace cvl
