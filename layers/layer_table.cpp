// The layer table, the current layer and the paint layer.
#include "layers/layer_table.h"

#include <cstring>
#include <utility>

#include "core/engine.h"
#include "layers/blend_names.h"
#include "layers/fill.h"
#include "layers/texture.h"
#include "toolkit/toolkit.h"

namespace cvl {

namespace {

// Keeps the engine's layer slots, the current layer and the single paint layer, all held in
// engine().layers. A slot counts as a layer only while it owns a pixel block: createLayer
// allocates or reuses the block, deleteLayer releases it, and the swaps move it along with the
// rest of the slot. Callers reach slots through lookups that return null for a bad index or, where
// pixels are needed, for an empty slot. Blend mode 29 also involves a texture, which setLayer and
// setLayerOptions drop and create again as the current layer or the options change.
constexpr int32_t kTexturize3 = 29;

LayersState& table() { return engine().layers; }

// The buffer holds 49 characters and the terminator. A null or longer name leaves dst unchanged,
// so a caller that wants no old name left must clear it first.
void copyName(char (&dst)[50], const char* name) {
    if (name && std::strlen(name) < sizeof dst) std::strcpy(dst, name);
}

// Widened before multiplying, since 50000 x 50000 would already overflow 32 bits.
int64_t pixelCount(const LayerSlot& s) { return static_cast<int64_t>(s.width) * s.height; }

}  // namespace

LayerSlot* slotAt(int32_t index) { return validSlot(index) ? &table().layers[index] : nullptr; }

LayerSlot* layerWithPixels(int32_t index) {
    LayerSlot* s = slotAt(index);
    return (s && s->pixels) ? s : nullptr;
}

// The pixel check matters because deleteLayer releases a block without resetting the current layer
// pointer, which may then name an empty slot.
LayerSlot* currentLayerWithPixels() {
    LayerSlot* s = table().currentLayer;
    return (s && s->pixels) ? s : nullptr;
}

int32_t createLayer(int32_t index, int32_t width, int32_t height) {
    return guarded("CreateLayer Excpt", int32_t{0}, [&]() -> int32_t {
        LayerSlot* s = slotAt(index);
        if (!s || width < 0 || height < 0) return 0;
        // Must run before the new size is stored, as it compares against the old one. A block of
        // the right size is reused; otherwise the allocation below relies on release having nulled
        // the pointer.
        if (s->pixels && (s->width != width || s->height != height)) release(s->pixels);
        s->width = width;
        s->height = height;
        s->stride = width * 4;
        const int64_t elements = static_cast<int64_t>(width) * height * 4;
        if (!s->pixels) {
            s->pixels = newShortUndoReduce(elements);
            if (!s->pixels) return 0;
        }
        // The background is opaque white; every other slot transparent black.
        const uint16_t v = index == 1 ? 65535 : 0;
        fillLayer(*s, {v, v, v, v});
        return 1;
    });
}

void deleteLayer(int32_t index) {
    guardedVoid("DeleteLayer Excpt", [&] {
        if (LayerSlot* s = slotAt(index)) release(s->pixels);
    });
}

void swapLayers(int32_t a, int32_t b) {
    LayerSlot* sa = slotAt(a);
    LayerSlot* sb = slotAt(b);
    if (!sa || !sb || sa == sb) return;
    // Whole slots trade places, pixel ownership included. The current layer pointer still refers
    // to the same table position and so now sees the other layer's contents.
    std::swap(*sa, *sb);
}

bool setLayer(int32_t index) {
    LayersState& t = table();
    LayerSlot* s = layerWithPixels(index);
    if (!s) return false;
    // deleteTexture takes no layer, so it must come before createTexture below, or it would remove
    // the texture just made for the previous layer. The layer becoming current goes without one;
    // the layer it replaces gets one if it is visible and in mode 29.
    if (s->blendMode == kTexturize3) deleteTexture();
    LayerSlot* previous = t.currentLayer;
    if (previous && previous != s && previous->visible && previous->blendMode == kTexturize3)
        createTexture(static_cast<int32_t>(previous - t.layers));
    t.currentLayer = s;
    t.currentLayerIndex = index;
    return true;
}

int32_t layerCount() {
    int32_t n = 0;
    for (const auto& s : table().layers) n += s.pixels ? 1 : 0;
    return n;
}

// Scans down from the highest slot and stops at the first with pixels: with slots 1, 2 and 5
// filled the result is 5. Slot 0 is not considered, and 1 is the answer when nothing is found.
void recomputeTopLayerSlot() {
    LayersState& t = table();
    t.topLayerSlot = 1;
    for (int32_t i = kLayerSlots - 1; i >= 1; --i)
        if (t.layers[i].pixels) {
            t.topLayerSlot = i;
            break;
        }
}

void setLayerOptions(int32_t index, int32_t visible, int32_t alphaLocked, int32_t opacityPercent,
                     const char* name) {
    LayerSlot* s = slotAt(index);
    if (!s) return;
    // Has to look at the old mode, before it is overwritten below.
    if (s->blendMode == kTexturize3) deleteTexture();
    s->visible = static_cast<uint8_t>(visible);
    s->alphaLocked = static_cast<uint8_t>(alphaLocked);
    s->opacity2 = 255;
    // Cleared first so that a name copyName refuses leaves an empty string instead of the previous
    // mode's name.
    s->blendModeName[0] = 0;
    // Truncates: 50 percent gives 128 and 100 percent gives 256.
    s->opacity = static_cast<uint16_t>(static_cast<int32_t>(opacityPercent * 2.56));
    copyName(s->blendModeName, name);
    s->blendMode = blendModeCode(name);
    recomputeTopLayerSlot();
    if (s != table().currentLayer && s->visible && s->blendMode == kTexturize3) createTexture(index);
}

// The box is inverted, left at the canvas width and right at 0, so it holds no pixels, and taking
// the min and max with a first point yields just that point.
void emptyPaintLayerExtents() {
    PaintLayer& p = table().paintLayer;
    p.extentLeft = engine().core.canvasWidth;
    p.extentTop = engine().core.canvasHeight;
    p.extentRight = 0;
    p.extentBottom = 0;
}

int32_t createPaintLayer(int32_t opacityPercent, int32_t strokeOpacityPercent, const char* name) {
    PaintLayer& p = table().paintLayer;
    const CoreState& c = engine().core;
    // An existing block keeps its size and contents and only the options below change. The canvas
    // size is picked up again only once the block has been released.
    if (!p.pixels) {
        p.width = c.canvasWidth;
        p.height = c.canvasHeight;
        p.stride = c.canvasWidth * 4;
        p.pixels = newShortUndoReduce(static_cast<int64_t>(c.canvasWidth) * c.canvasHeight * 4);
        clearPaintLayer();
    }
    copyName(p.blendModeName, name);
    p.visible = 1;
    p.alphaLocked = 0;
    p.opacity = static_cast<uint16_t>(static_cast<int32_t>(opacityPercent * 2.56));
    // The factor 2.559 keeps the stroke opacity within 8 bits: 100 percent gives 255, where the
    // layer opacity above gives 256.
    p.opacity2 = static_cast<uint16_t>(static_cast<int32_t>(strokeOpacityPercent * 2.559));
    p.blendMode = blendModeCode(name);
    return p.blendMode;
}

void clearPaintLayer() {
    PaintLayer& p = table().paintLayer;
    if (!p.pixels) return;
    // Clears 8 bytes per pixel in one run, which relies on rows being packed, with a stride of
    // four times the width.
    std::memset(p.pixels, 0, static_cast<size_t>(pixelCount(p)) * 8);
    emptyPaintLayerExtents();
}

void clearPaintLayerOld() {
    PaintLayer& p = table().paintLayer;
    if (!p.pixels) return;
    std::memset(p.pixels, 0xFF, static_cast<size_t>(pixelCount(p)) * 8);
    // The extents are clipped to the paint layer so that stale or hostile
    // extents cannot reach outside its block.
    int32_t l = p.extentLeft < 0 ? 0 : p.extentLeft;
    int32_t t = p.extentTop < 0 ? 0 : p.extentTop;
    int32_t r = p.extentRight > p.width ? p.width : p.extentRight;
    int32_t b = p.extentBottom > p.height ? p.height : p.extentBottom;
    // Zeroes the rectangle inside the extents, leaving 0xFF around it. The offset counts 16-bit
    // elements and the length counts bytes, so columns 10 to 20 clear 80 bytes. Empty extents zero
    // nothing.
    for (int32_t y = t; y < b; ++y)
        if (r > l)
            std::memset(p.pixels + static_cast<int64_t>(y) * p.stride + l * 4, 0,
                        static_cast<size_t>(r - l) * 8);
    emptyPaintLayerExtents();
}

void deletePaintLayer() { release(table().paintLayer.pixels); }

void setPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PaintLayer& p = table().paintLayer;
    p.extentLeft = left;
    p.extentTop = top;
    p.extentRight = right;
    p.extentBottom = bottom;
}

void swapPaintLayer(int32_t index) {
    LayerSlot* s = slotAt(index);
    if (!s) return;
    // Pixels, size, options and extents all change places, so the slot takes over the painted
    // content and the paint layer gets whatever the slot held, possibly no pixels.
    std::swap(*s, table().paintLayer);
}

void blurPaintLayerAlpha() {
    guardedVoid("BlurPaintLayerAlpha Excpt", [&] {
        PaintLayer& p = table().paintLayer;
        if (!p.pixels) return;
        const int64_t n = pixelCount(p);
        uint8_t* plain = newCharUndoReduce(n);
        uint8_t* blurred = newCharUndoReduce(n);
        if (plain && blurred) {
            // The blur works on a packed single-channel 8-bit image, so only the high byte of each
            // alpha is taken.
            for (int64_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(p.pixels[i * 4 + 3] >> 8);
            if (tk::blurImage(plain, p.width, p.height, 1, p.width, blurred, p.width, 100, 1)) {
                // Runs only if the blur succeeded; otherwise the alpha stays as it was. Pixels
                // whose original alpha was at least 240 of 255 become fully opaque, so the blur
                // softens only the fainter ones: a blurred value of 100 is stored as 25600.
                for (int64_t i = 0; i < n; ++i)
                    p.pixels[i * 4 + 3] =
                        plain[i] >= 240 ? 65535 : static_cast<uint16_t>(blurred[i] << 8);
            }
        }
        release(plain);
        release(blurred);
    });
}

}  // namespace cvl
