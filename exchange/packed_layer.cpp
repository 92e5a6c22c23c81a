// Run-length lines of layers and the mask, and whole layers packed as zlib
// streams for the host's own documents.
#include "exchange/packed_layer.h"

#include "core/engine.h"
#include "core/pixels.h"
#include "corvlib.h"
#include "exchange/rle.h"
#include "layers/layer_table.h"
#include "toolkit/codecs.h"

namespace cvl {

namespace {

// The start of a row of a slot's pixels and the pixels of it a line may
// touch, or null when the row is off the slot: a slot left smaller than the
// canvas by a resize is clipped like every other layer export does.
uint16_t* layerLine(int32_t layer, int32_t row, int32_t* count) {
    LayerSlot* s = layerWithPixels(layer);
    if (!s || row < 0 || row >= exchangeHeight(*s)) return nullptr;
    *count = exchangeWidth(*s);
    return s->pixels + int64_t{row} * s->stride;
}

uint16_t* maskLine(int32_t row) {
    const CoreState& c = engine().core;
    uint16_t* mask = engine().mask.maskPlane;
    if (!mask || row < 0 || row >= c.canvasHeight) return nullptr;
    return mask + int64_t{row} * c.canvasWidth;
}

}  // namespace

int32_t getLayerLineRLE(uint8_t* dst, int32_t layer, int32_t row) {
    int32_t w = 0;
    const uint16_t* line = layerLine(layer, row, &w);
    if (!dst || !line) return 0;
    return rleEncodePixels(line, dst, w);
}

void putLayerLineRLE(const uint8_t* src, int32_t layer, int32_t row) {
    int32_t w = 0;
    uint16_t* line = layerLine(layer, row, &w);
    if (src && line) rleDecodePixels(src, line, w);
}

int32_t getMaskLineRLE(uint8_t* dst, int32_t row) {
    const uint16_t* line = maskLine(row);
    if (!dst || !line) return 0;
    return rleEncodeValues(line, dst, engine().core.canvasWidth);
}

void putMaskLineRLE(const uint8_t* src, int32_t row) {
    uint16_t* line = maskLine(row);
    if (src && line) rleDecodeValues(src, line, engine().core.canvasWidth);
}

// Converts the slot to 8-bit RGBA in a temporary block, then deflates that into dst, which holds
// at most capacity bytes.
int32_t getLayerCompressed(uint8_t* dst, int32_t capacity, int32_t layer, int32_t level) {
    if (!layerWithPixels(layer) || !dst || capacity <= 0) return 0;
    const int32_t w = engine().core.canvasWidth, h = engine().core.canvasHeight;
    const int64_t bytes = int64_t{w} * h * 4;
    if (bytes <= 0) return 0;
    uint8_t* block = newCharUndoReduce(bytes);
    if (!block) return 0;
    int64_t packed = 0;
    try {
        CVL_GetRGBA32Layer(block, w * 4, layer);
        packed = tk::zDeflateBuffer(block, bytes, dst, capacity, level);
    } catch (...) {
        // The block has no owning object, so it is released here before the exception travels on
        // to the export.
        release(block);
        throw;
    }
    release(block);
    return static_cast<int32_t>(packed);
}

}  // namespace cvl
