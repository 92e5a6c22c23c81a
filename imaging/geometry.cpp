// Whole-canvas geometry: every slot from 1 to topLayerSlot with pixels is read
// as RGBA32, transformed by the toolkit and re-created at its new size.
#include "imaging/geometry.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/types.h"
#include "corvlib.h"
#include "toolkit/geometry.h"
#include "toolkit/toolkit.h"

namespace cvl {

namespace {

struct FilterName {
    const char* name;
    ResizeFilter filter;
};

const FilterName kResizeFilters[] = {
    {"Area Average", {ResizeFilter::kToolkit, tk::kResampleAreaAverage}},
    {"Nearest Neighbor", {ResizeFilter::kToolkit, tk::kResampleNearest}},
    {"Bilinear", {ResizeFilter::kToolkit, tk::kResampleNearest}},
    {"Bicubic", {ResizeFilter::kToolkit, tk::kResampleBicubic}},
    {"Box", {ResizeFilter::kToolkit, tk::kResampleBox}},
    {"Triangle", {ResizeFilter::kToolkit, tk::kResampleTriangle}},
    {"Hamming", {ResizeFilter::kToolkit, tk::kResampleHamming}},
    {"Gaussian", {ResizeFilter::kToolkit, tk::kResampleGaussian}},
    {"Bell", {ResizeFilter::kToolkit, tk::kResampleBell}},
    {"B-Spline", {ResizeFilter::kToolkit, tk::kResampleBSpline}},
    {"Cubic 1", {ResizeFilter::kToolkit, tk::kResampleCubic1}},
    {"Cubic 2", {ResizeFilter::kToolkit, tk::kResampleCubic2}},
    {"Lanczos3", {ResizeFilter::kToolkit, tk::kResampleLanczos3}},
    {"Sinc", {ResizeFilter::kToolkit, tk::kResampleSinc}},
    {"Hermite", {ResizeFilter::kToolkit, tk::kResampleHermite}},
    {"Hanning", {ResizeFilter::kToolkit, tk::kResampleHanning}},
    {"Catrom", {ResizeFilter::kToolkit, tk::kResampleCatrom}},
    {"Adaptive", {ResizeFilter::kAdaptive, 0}},
    {"Mitchell", {ResizeFilter::kMitchell, 0}},
};

bool validSide(int32_t v) { return v >= 1 && v <= kMaxCanvasSide; }

bool haveCanvas() {
    const CoreState& c = engine().core;
    return validSide(c.canvasWidth) && validSide(c.canvasHeight);
}

int32_t topSlot() { return std::clamp(engine().layers.topLayerSlot, 0, kLayerSlots - 1); }

// A slot the frame works on: it has pixels at the canvas size (the size every
// read below assumes).
LayerSlot* canvasLayer(int32_t index) {
    LayerSlot& s = engine().layers.layers[index];
    const CoreState& c = engine().core;
    if (!s.pixels || s.width != c.canvasWidth || s.height != c.canvasHeight) return nullptr;
    return &s;
}

// Two blocks that live for one geometry call.
struct Blocks {
    uint8_t* old = nullptr;
    uint8_t* neu = nullptr;
    Blocks(int64_t oldBytes, int64_t newBytes) {
        old = newCharUndoReduce(oldBytes);
        neu = old ? newCharUndoReduce(newBytes) : nullptr;
    }
    ~Blocks() {
        release(old);
        release(neu);
    }
    bool ok() const { return old && neu; }
};

// Deletes the slot, re-creates it at the new size and loads the new block
// without the mask. When the new layer cannot be had, the slot is restored at
// its old size from the old block, so that no layer is lost.
void recreate(int32_t slot, const uint8_t* neu, int32_t newWidth, int32_t newHeight, const uint8_t* old) {
    const CoreState& c = engine().core;
    CVL_DeleteLayer(slot);
    if (CVL_CreateLayer(slot, newWidth, newHeight)) {
        LayerSlot& s = engine().layers.layers[slot];
        CVL_LoadRGBA32Layer(neu, newWidth * 4, slot, 0, 0, s.width, s.height, 0);
    } else if (CVL_CreateLayer(slot, c.canvasWidth, c.canvasHeight)) {
        CVL_LoadRGBA32Layer(old, c.canvasWidth * 4, slot, 0, 0, c.canvasWidth, c.canvasHeight, 0);
    }
}

// The common frame: for each slot, read into `old`, run `op` into `neu`, and
// on success re-create the slot at newWidth x newHeight. With `lockAroundLoad`
// the alpha lock is cleared only around the re-creation (crop), else around
// the whole step.
template <class Op>
void eachLayer(int64_t newBytes, int32_t newWidth, int32_t newHeight, bool lockAroundLoad, Op&& op) {
    const CoreState& c = engine().core;
    const int64_t oldBytes = static_cast<int64_t>(c.canvasWidth) * c.canvasHeight * 4;
    Blocks b(oldBytes, newBytes);
    if (!b.ok()) return;
    for (int32_t i = 1; i <= topSlot(); ++i) {
        LayerSlot* s = canvasLayer(i);
        if (!s) continue;
        const uint8_t locked = s->alphaLocked;
        if (!lockAroundLoad) s->alphaLocked = 0;
        CVL_GetRGBA32Layer(b.old, c.canvasWidth * 4, i);
        if (op(i, b.old, b.neu)) {
            s->alphaLocked = 0;
            recreate(i, b.neu, newWidth, newHeight, b.old);
        }
        s->alphaLocked = locked;
    }
}

int64_t rgbaBytes(int32_t w, int32_t h) { return static_cast<int64_t>(w) * h * 4; }

bool magickResize(const ResizeFilter& f, const uint8_t* old, uint8_t* neu, int32_t newWidth, int32_t newHeight) {
    const CoreState& c = engine().core;
    MagickWand* wand = NewMagickWand();
    if (!wand) return false;
    bool made = false;
    if (MagickConstituteImage(wand, c.canvasWidth, c.canvasHeight, "RGBA", CharPixel, old) == MagickTrue) {
        made = true;
        if (f.kind == ResizeFilter::kAdaptive)
            MagickAdaptiveResizeImage(wand, newWidth, newHeight);
        else
            MagickResizeImage(wand, newWidth, newHeight, MitchellFilter, 1.0);
        MagickExportImagePixels(wand, 0, 0, newWidth, newHeight, "RGBA", CharPixel, neu);
    }
    DestroyMagickWand(wand);
    return made;
}

}  // namespace

ResizeFilter resizeFilterFor(const char* name) {
    if (name)
        for (const FilterName& f : kResizeFilters)
            if (std::strcmp(name, f.name) == 0) return f.filter;
    return ResizeFilter{ResizeFilter::kToolkit, tk::kResampleLanczos3};
}

void pageAnchorOffset(const char* anchor, int32_t dx, int32_t dy, int32_t& x, int32_t& y) {
    x = y = 0;
    if (!anchor || std::strlen(anchor) != 2) return;
    const char* rows = "TMB";
    const char* cols = "LCR";
    const char* r = std::strchr(rows, anchor[0]);
    const char* k = std::strchr(cols, anchor[1]);
    if (!r || !k || !*r || !*k) return;
    const int32_t ri = static_cast<int32_t>(r - rows), ci = static_cast<int32_t>(k - cols);
    x = ci == 0 ? 0 : (ci == 1 ? dx / 2 : dx);
    y = ri == 0 ? 0 : (ri == 1 ? dy / 2 : dy);
}

void resizeLayers(int32_t newWidth, int32_t newHeight, const char* filterName) {
    if (!haveCanvas() || !validSide(newWidth) || !validSide(newHeight)) return;
    const CoreState& c = engine().core;
    eachLayer(rgbaBytes(newWidth, newHeight), newWidth, newHeight, false,
              [&](int32_t, const uint8_t* old, uint8_t* neu) -> bool {
                  const ResizeFilter f = resizeFilterFor(filterName);
                  if (f.kind != ResizeFilter::kToolkit) return magickResize(f, old, neu, newWidth, newHeight);
                  return tk::resizeImage(old, c.canvasWidth, c.canvasHeight, c.canvasWidth * 4, neu, newWidth,
                                         newHeight, newWidth * 4, 4, f.mode, 0) != 0;
              });
}

void seamCarveLayers(int32_t newWidth, int32_t newHeight) {
    if (!haveCanvas() || !validSide(newWidth) || !validSide(newHeight)) return;
    const CoreState& c = engine().core;
    const MaskState& m = engine().mask;
    // The toolkit writes canvasHeight rows; the block holds at least that many
    // and starts clear, so a taller layer gets transparent rows below.
    const int32_t rows = std::max(newHeight, c.canvasHeight);
    const int64_t bytes = rgbaBytes(newWidth, rows);
    eachLayer(bytes, newWidth, newHeight, false, [&](int32_t, const uint8_t* old, uint8_t* neu) -> bool {
        std::memset(neu, 0, static_cast<size_t>(bytes));
        const bool protect = m.maskEnabled && m.maskPlane;
        return tk::seamCarveImage(old, c.canvasWidth, c.canvasHeight, 4, c.canvasWidth * 4,
                                  protect ? m.maskPlane : nullptr, protect ? c.canvasWidth : 0, neu,
                                  newWidth * 4, newWidth - c.canvasWidth, 1000, 1) != 0;
    });
}

void resizePageLayers(int32_t newWidth, int32_t newHeight, const char* anchor, int32_t red, int32_t green,
                      int32_t blue) {
    if (!haveCanvas() || !validSide(newWidth) || !validSide(newHeight)) return;
    const CoreState& c = engine().core;
    int32_t x = 0, y = 0;
    pageAnchorOffset(anchor, newWidth - c.canvasWidth, newHeight - c.canvasHeight, x, y);
    const int64_t pixels = static_cast<int64_t>(newWidth) * newHeight;
    eachLayer(pixels * 4, newWidth, newHeight, false, [&](int32_t slot, const uint8_t* old, uint8_t* neu) -> bool {
        uint8_t fill[4] = {0, 0, 0, 0};
        if (slot == 1) {
            fill[0] = static_cast<uint8_t>(red);
            fill[1] = static_cast<uint8_t>(green);
            fill[2] = static_cast<uint8_t>(blue);
            fill[3] = 255;
        } else if (slot >= 254) {
            fill[0] = fill[1] = fill[2] = fill[3] = 255;
        }
        uint32_t word;
        std::memcpy(&word, fill, 4);
        uint32_t* p = reinterpret_cast<uint32_t*>(neu);
        std::fill(p, p + pixels, word);
        return tk::overlayImage(neu, newWidth, newHeight, 4, newWidth * 4, old, c.canvasWidth, c.canvasHeight,
                                c.canvasWidth * 4, x, y, 1.0, 0) != 0;
    });
}

int32_t cropLayers(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!haveCanvas()) return 0;
    const CoreState& c = engine().core;
    // A rectangle that does not lie inside the canvas crops no layer; the
    // canvas is still marked as changed, as after every crop.
    if (left < 0 || top < 0 || right <= left || bottom <= top || right > c.canvasWidth || bottom > c.canvasHeight)
        return CVL_InvalidateDirtyUndoCanvas();
    const int32_t w = right - left, h = bottom - top;
    const int32_t rect[4] = {left, top, right, bottom};
    eachLayer(rgbaBytes(w, h), w, h, true, [&](int32_t, const uint8_t* old, uint8_t* neu) -> bool {
        return tk::cropImage(old, c.canvasWidth, c.canvasHeight, c.canvasWidth * 4, neu, w * 4, rect, 4) != 0;
    });
    return CVL_InvalidateDirtyUndoCanvas();
}

int32_t rotateLayers(bool left) {
    if (!haveCanvas()) return 0;
    const CoreState& c = engine().core;
    const int32_t w = c.canvasHeight, h = c.canvasWidth;
    eachLayer(rgbaBytes(w, h), w, h, false, [&](int32_t, const uint8_t* old, uint8_t* neu) -> bool {
        return tk::quickRotateImage(old, c.canvasWidth, c.canvasHeight, c.canvasWidth * 4, neu, c.canvasHeight * 4,
                                    left ? 2 : 0, 4) != 0;
    });
    return CVL_InvalidateDirtyUndoCanvas();
}

int32_t flipLayers(bool horizontal) {
    if (!haveCanvas()) return 0;
    const CoreState& c = engine().core;
    uint8_t* block = newCharUndoReduce(rgbaBytes(c.canvasWidth, c.canvasHeight));
    if (block) {
        // The alpha lock stays: on a locked layer the colours are mirrored and
        // the alpha plane is kept as it was.
        for (int32_t i = 1; i <= topSlot(); ++i) {
            if (!canvasLayer(i)) continue;
            CVL_GetRGBA32Layer(block, c.canvasWidth * 4, i);
            const int32_t ok = horizontal
                                   ? tk::horizontalFlipImage(block, c.canvasWidth, c.canvasHeight, 4, c.canvasWidth * 4)
                                   : tk::verticalFlipImage(block, c.canvasWidth * 4, c.canvasHeight);
            if (ok) CVL_LoadRGBA32Layer(block, c.canvasWidth * 4, i, 0, 0, c.canvasWidth, c.canvasHeight, 0);
        }
        release(block);
    }
    return CVL_InvalidateDirtyUndoCanvas();
}

}  // namespace cvl
