// Per-layer alpha and colour utilities and layer queries.
//
// The per-slot utilities walk the slot's own width, height and stride; the
// canvas-wide loops walk the canvas and address the slot with rowStride, so
// they only run on slots that are at least canvas-sized.
#include "layers/layer_utils.h"

#include <cstring>

#include "core/engine.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {

// Rewrites alpha and colour in place, in 16-bit layer slots and in packed 8-bit RGBA buffers, and
// answers questions about what a slot holds. The layer functions first resolve an index to a slot,
// then most of them hand a per-pixel lambda to one of the two walkers below. A missing slot or
// null buffer is skipped quietly: no pixel is written and the extent outputs keep their old
// values.
constexpr int32_t kFirstAlphaMode = 32;

// A slot with pixels that covers the whole canvas, else null.
LayerSlot* canvasLayer(int32_t index) {
    LayerSlot* s = layerWithPixels(index);
    const CoreState& c = engine().core;
    if (!s || s->width < c.canvasWidth || s->height < c.canvasHeight) return nullptr;
    return s;
}

template <class F>
void forEachSlotPixel(LayerSlot& s, F&& f) {
    for (int32_t y = 0; y < s.height; ++y) {
        // The stride counts 16-bit elements, not bytes, and the product is widened first so that a
        // large slot cannot overflow 32 bits.
        uint16_t* p = s.pixels + static_cast<int64_t>(y) * s.stride;
        for (int32_t x = 0; x < s.width; ++x, p += 4) f(p);
    }
}

// Ignores what the callback returns and has no early exit, so each query visits the whole canvas
// even once its answer is settled.
template <class F>
void forEachCanvasPixel(const LayerSlot& s, F&& f) {
    const CoreState& c = engine().core;
    for (int32_t y = 0; y < c.canvasHeight; ++y) {
        const uint16_t* p = s.pixels + static_cast<int64_t>(y) * c.rowStride;
        for (int32_t x = 0; x < c.canvasWidth; ++x, p += 4) f(x, y, p);
    }
}

int64_t canvasPixels() {
    return static_cast<int64_t>(engine().core.canvasWidth) * engine().core.canvasHeight;
}

}  // namespace

void invertAlpha(int32_t layer) {
    if (LayerSlot* s = layerWithPixels(layer))
        forEachSlotPixel(*s, [](uint16_t* p) { p[3] = static_cast<uint16_t>(65535 - p[3]); });
}

void setLayerAlpha(int32_t layer, uint16_t value) {
    if (LayerSlot* s = layerWithPixels(layer)) forEachSlotPixel(*s, [&](uint16_t* p) { p[3] = value; });
}

void normalizeLayerAlpha(int32_t layer) {
    LayerSlot* s = layerWithPixels(layer);
    // Slots with a blend mode of 32 or more keep both their alpha and their opacity.
    if (!s || s->blendMode >= kFirstAlphaMode) return;
    const uint32_t opacity = s->opacity;
    // Opacity is in 256ths: at 128 an alpha of 65535 becomes 32767, at 256 it is unchanged.
    forEachSlotPixel(*s, [&](uint16_t* p) { p[3] = static_cast<uint16_t>((p[3] * opacity) >> 8); });
    // The opacity now lives in the alpha, so it goes back to full; otherwise it would count twice,
    // and a second call would scale again.
    s->opacity = 256;
}

void setColorAlpha(uint8_t r, uint8_t g, uint8_t b) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s) return;
    const CoreState& c = engine().core;
    if (s->width < c.canvasWidth || s->height < c.canvasHeight) return;
    for (int32_t y = 0; y < c.canvasHeight; ++y) {
        uint16_t* p = s->pixels + static_cast<int64_t>(y) * c.rowStride;
        for (int32_t x = 0; x < c.canvasWidth; ++x, p += 4)
            if (p[3] < 256) {
                // Multiplying by 257 spreads a byte over the full 16-bit range: 255 gives 65535,
                // 128 gives 32896.
                p[0] = static_cast<uint16_t>(r * 257);
                p[1] = static_cast<uint16_t>(g * 257);
                p[2] = static_cast<uint16_t>(b * 257);
                // Alphas of 1..255, below one 8-bit step, are flattened to exactly 0.
                p[3] = 0;
            }
    }
}

void createBlobFromImage(int32_t layer, int32_t mode) {
    LayerSlot* s = layerWithPixels(layer);
    if (!s) return;
    forEachSlotPixel(*s, [&](uint16_t* p) {
        const int32_t l = (p[0] + p[1] + p[2]) / 3;
        // Taken from the brightness before the colours change below. The result runs from 10239
        // for black to 65485 for white, so it fits 16 bits.
        const uint16_t a = static_cast<uint16_t>(static_cast<int32_t>(l * 0.843 + 10239));
        if (mode == 1) {
            if (l < 32767) {
                // Pulls dark pixels towards mid grey, more strongly the darker they are: black has
                // v = 0.5 and ends at 32767, while v nears 0 as l nears 32767.
                const double v = (32767 - l) / 65534.0;
                for (int i = 0; i < 3; ++i) p[i] = static_cast<uint16_t>(p[i] + (65535 - p[i]) * v);
            } else {
                // The mirror case for bright pixels: white has v just over 0.5 and drops to 32766.
                const double v = (l - 32767) / 65534.0;
                for (int i = 0; i < 3; ++i) p[i] = static_cast<uint16_t>(p[i] - p[i] * v);
            }
        } else {
            // Any other mode flattens the colour, leaving the brightness only in the alpha.
            p[0] = p[1] = p[2] = 32767;
        }
        // Faint pixels, with alpha up to 8191, keep their alpha, so empty areas stay empty.
        if (p[3] > 8191) p[3] = a;
    });
}

void invertAlphaRGBA32(uint8_t* buffer) {
    if (!buffer) return;
    // No size is passed in: the buffer must hold canvas width x height x 4 bytes.
    const int64_t n = canvasPixels();
    for (int64_t i = 0; i < n; ++i) buffer[i * 4 + 3] = static_cast<uint8_t>(255 - buffer[i * 4 + 3]);
}

void setAlphaFromRGBAImageColor(uint8_t* buffer, uint8_t r, uint8_t g, uint8_t b) {
    if (!buffer) return;
    const int64_t n = canvasPixels();
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* p = buffer + i * 4;
        // Only an exact match is cleared, and its colour bytes stay.
        if (p[0] == r && p[1] == g && p[2] == b) p[3] = 0;
    }
}

void setColorAlphaRGBABuf(uint8_t* buffer, int32_t width, int32_t height, uint8_t r, uint8_t g,
                          uint8_t b) {
    if (!buffer || width <= 0 || height <= 0) return;
    const int64_t n = static_cast<int64_t>(width) * height;
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* p = buffer + i * 4;
        // Recolours only fully transparent pixels and leaves their alpha at 0.
        if (p[3] == 0) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

void setColorRGBABuf(uint8_t* buffer, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    if (!buffer || width <= 0 || height <= 0) return;
    const int64_t n = static_cast<int64_t>(width) * height;
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* p = buffer + i * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

void setAlphaRGBA32(uint8_t* buffer, int64_t pixels, uint8_t alpha) {
    if (!buffer) return;
    for (int64_t i = 0; i < pixels; ++i) buffer[i * 4 + 3] = alpha;
}

void findDataExtents(int32_t layer, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const LayerSlot* s = canvasLayer(layer);
    if (!s || !left || !top || !right || !bottom) return;
    const CoreState& c = engine().core;
    // The box starts inside out so that the first hit sets every side. Right and bottom are
    // inclusive: pixels at (10,5) and (20,7) give 10, 5, 20, 7. With no hit on a 100 x 80 canvas
    // the result is 100, 80, 0, 0, so left > right means empty.
    int32_t l = c.canvasWidth, t = c.canvasHeight, r = 0, b = 0;
    forEachCanvasPixel(*s, [&](int32_t x, int32_t y, const uint16_t* p) {
        if (p[3] != 0) {
            if (x < l) l = x;
            if (y < t) t = y;
            if (x > r) r = x;
            if (y > b) b = y;
        }
    });
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
}

void findDataExtentsEX(int32_t layer, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const LayerSlot* s = canvasLayer(layer);
    if (!s || !left || !top || !right || !bottom) return;
    const CoreState& c = engine().core;
    // A transparent top-left pixel means the background is transparency, so the plain alpha test
    // serves. The canvas size is tested first, before any pixel is read.
    if (c.canvasWidth == 0 || c.canvasHeight == 0 || s->pixels[3] == 0) {
        findDataExtents(layer, left, top, right, bottom);
        return;
    }
    uint16_t bg[4];
    // The top-left pixel, alpha included, stands for the background; anything that differs from it
    // in any channel counts as data.
    std::memcpy(bg, s->pixels, sizeof bg);
    int32_t l = c.canvasWidth, t = c.canvasHeight, r = 0, b = 0;
    forEachCanvasPixel(*s, [&](int32_t x, int32_t y, const uint16_t* p) {
        if (std::memcmp(p, bg, sizeof bg) != 0) {
            if (x < l) l = x;
            if (y < t) t = y;
            if (x > r) r = x;
            if (y > b) b = y;
        }
    });
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
}

int32_t isLayerTransparent(int32_t layer) {
    // A slot index outside the table names no layer: no result, 0. An empty
    // slot in range is wholly transparent.
    if (!validSlot(layer)) return 0;
    if (!layerWithPixels(layer)) return 1;
    const LayerSlot* s = canvasLayer(layer);
    // A slot smaller than the canvas leaves part of it uncovered, so it counts as transparent.
    if (!s) return 1;
    bool transparent = false;
    forEachCanvasPixel(*s, [&](int32_t, int32_t, const uint16_t* p) {
        // One pixel below 65280 (0xFF00) is enough; alphas from there up have a high byte of 255
        // and count as opaque.
        if (p[3] < 65280) transparent = true;
    });
    return transparent ? 1 : 0;
}

int32_t isSingleColor(int32_t layer) {
    const LayerSlot* s = canvasLayer(layer);
    if (!s) return 0;
    const CoreState& c = engine().core;
    // An empty canvas counts as one colour, whereas a missing or undersized slot gives 0 above.
    if (c.canvasHeight == 0 || c.canvasWidth == 0) return 1;
    const uint16_t* first = s->pixels;
    bool single = true;
    forEachCanvasPixel(*s, [&](int32_t, int32_t, const uint16_t* p) {
        // Compares all four 16-bit channels, so two fully transparent pixels with different hidden
        // colours still differ.
        if (single && std::memcmp(p, first, 8) != 0) single = false;
    });
    return single ? 1 : 0;
}

}  // namespace cvl
