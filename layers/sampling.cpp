// Colour sampling for colour pickers: single pixels read back as packed
// colours, in RGBA order (0xRRGGBBAA) or colour order (0xAARRGGBB).
#include "core/engine.h"
#include "corvlib.h"
#include "layers/layer_table.h"

namespace {

using cvl::engine;

// One RGBA64 block to read from.
struct Block {
    const uint16_t* pixels;
    // The stride counts uint16_t elements, not bytes, because pixelAt adds it to a uint16_t
    // pointer.
    int32_t width, height, stride;
};

// A canvas-sized plane addressed with rowStride.
Block canvasBlock(const uint16_t* pixels) {
    const cvl::CoreState& c = engine().core;
    return {pixels, c.canvasWidth, c.canvasHeight, c.rowStride};
}
// A slot's own block: a slot kept from an older canvas size is read within its size.
Block slotBlock(const cvl::LayerSlot* s) {
    if (!s || !s->pixels) return {nullptr, 0, 0, 0};
    return {s->pixels, s->width, s->height, s->stride};
}

// Checks against the block's own size, so a slot smaller than the canvas yields null even where
// the callers' canvas limits pass.
const uint16_t* pixelAt(const Block& b, int32_t x, int32_t y) {
    if (!b.pixels || x < 0 || y < 0 || x >= b.width || y >= b.height) return nullptr;
    // With a stride of 40, pixel (3, 2) starts at element 2 * 40 + 3 * 4 = 92. Widening before the
    // multiplication keeps large offsets from overflowing 32 bits.
    return b.pixels + static_cast<int64_t>(y) * b.stride + static_cast<int64_t>(x) * 4;
}

// Keeps the high byte of each channel, truncating rather than rounding: FFFF, 0000, 0000, 80FF
// packs to 0xFF000080. The result is negative as int32_t once red reaches 0x8000.
int32_t packRGBA(const uint16_t* p) {
    return static_cast<int32_t>((uint32_t{p[0]} >> 8) << 24 | (uint32_t{p[1]} >> 8) << 16 |
                                (uint32_t{p[2]} >> 8) << 8 | uint32_t{p[3]} >> 8);
}
int32_t packColour(const uint16_t* p) {
    return static_cast<int32_t>((uint32_t{p[3]} >> 8) << 24 | (uint32_t{p[0]} >> 8) << 16 |
                                (uint32_t{p[1]} >> 8) << 8 | uint32_t{p[2]} >> 8);
}

// RGBA order at (x, y) limited to the canvas; 0 without pixels.
int32_t rgbaAt(int32_t x, int32_t y, const Block& b) {
    if (!b.pixels) return 0;
    const cvl::CoreState& c = engine().core;
    // Clamps to the nearest edge: on a canvas 100 wide, x = -5 reads column 0 and x = 250 reads
    // column 99.
    x = x < 0 ? 0 : x >= c.canvasWidth ? c.canvasWidth - 1 : x;
    y = y < 0 ? 0 : y >= c.canvasHeight ? c.canvasHeight - 1 : y;
    const uint16_t* p = pixelAt(b, x, y);
    return p ? packRGBA(p) : 0;
}

constexpr int32_t kOutside = 0x00FFFFFF;

// Colour order at (x, y); white without alpha outside the canvas; 0 without pixels.
int32_t colourAt(int32_t x, int32_t y, const Block& b) {
    // Tested before the canvas limits, so a block without pixels gives 0 even for outside
    // coordinates. A fully zero pixel also packs to 0, so callers cannot tell the two apart.
    if (!b.pixels) return 0;
    const cvl::CoreState& c = engine().core;
    if (x < 0 || y < 0 || x >= c.canvasWidth || y >= c.canvasHeight) return kOutside;
    const uint16_t* p = pixelAt(b, x, y);
    // A point inside the canvas but beyond a smaller slot gives 0, not kOutside.
    return p ? packColour(p) : 0;
}

// Callers wrap this in canvasBlock, so the record must use the current canvas size and rowStride.
const uint16_t* backBuffer() { return engine().history.undoRecords[0].pixels; }

}  // namespace

// The buffer must hold canvasHeight rows laid out with rowStride; null gives 0.
CVL_EXPORT int32_t CVL_GetRGBAAt(int32_t x, int32_t y, const uint16_t* buffer) {
    return rgbaAt(x, y, canvasBlock(buffer));
}
CVL_EXPORT int32_t CVL_GetRGBAAtSurface(int32_t x, int32_t y) {
    return rgbaAt(x, y, slotBlock(engine().layers.currentLayer));
}
CVL_EXPORT int32_t CVL_GetRGBAAtUnderLayer(int32_t x, int32_t y) { return rgbaAt(x, y, canvasBlock(backBuffer())); }
CVL_EXPORT int32_t CVL_GetRGBAAtLayer(int32_t x, int32_t y, int32_t layer) {
    return rgbaAt(x, y, slotBlock(cvl::slotAt(layer)));
}
CVL_EXPORT int32_t CVL_GetRGBAAtTrace(int32_t x, int32_t y) {
    return rgbaAt(x, y, slotBlock(&engine().layers.layers[0]));
}

CVL_EXPORT int32_t CVL_GetColorAt(int32_t x, int32_t y, const uint16_t* buffer) {
    return colourAt(x, y, canvasBlock(buffer));
}
CVL_EXPORT int32_t CVL_GetColorAtMerged(int32_t x, int32_t y) {
    return cvl::guarded("CVL_GetColorAtMerged Excpt", 0, [&] {
        const cvl::CoreState& c = engine().core;
        if (x < 0 || y < 0 || x >= c.canvasWidth || y >= c.canvasHeight) return kOutside;
        // Eight bytes hold the four 16-bit channels of the 1 x 1 merge below.
        auto* pixel = static_cast<uint16_t*>(cvl::systemAlloc(8));
        if (!pixel) return 0;
        CVL_MergeRect(pixel, x, y, 1, 1);
        // Packed into a local first, since the pixel cannot be read after freeBlock.
        const int32_t v = packColour(pixel);
        cvl::freeBlock(pixel);
        return v;
    });
}
CVL_EXPORT int32_t CVL_GetColorAtSurface(int32_t x, int32_t y) {
    return colourAt(x, y, slotBlock(engine().layers.currentLayer));
}
CVL_EXPORT int32_t CVL_GetColorAtUnderLayer(int32_t x, int32_t y) {
    return colourAt(x, y, canvasBlock(backBuffer()));
}
CVL_EXPORT int32_t CVL_GetColorAtLayer(int32_t x, int32_t y, int32_t layer) {
    return colourAt(x, y, slotBlock(cvl::slotAt(layer)));
}
CVL_EXPORT int32_t CVL_GetColorAtPaintLayer(int32_t x, int32_t y) {
    return colourAt(x, y, slotBlock(&engine().layers.paintLayer));
}
CVL_EXPORT int32_t CVL_GetColorAtTrace(int32_t x, int32_t y) {
    return colourAt(x, y, slotBlock(&engine().layers.layers[0]));
}
