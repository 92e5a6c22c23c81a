// Run-length lines of layers and the mask, and whole layers packed as zlib
// streams for the host's own documents.
#include "exchange/packed_layer.h"

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/rle.h"
#include "layers/layer_table.h"
#include "toolkit/codecs.h"

namespace cvl {

// Moves single rows between run-length lines and the layers or the mask, and packs a whole layer
// into one zlib stream. Rows are addressed by the canvas width, four 16-bit values per layer pixel
// and one per mask pixel. The callers supply a row inside the canvas and a large enough line
// buffer.
int32_t getLayerLineRLE(uint8_t* dst, int32_t layer, int32_t row) {
    const LayerSlot* s = layerWithPixels(layer);
    if (!dst || !s) return 0;
    const int32_t w = engine().core.canvasWidth;
    return rleEncodePixels(s->pixels + int64_t{row} * w * 4, dst, w);
}

void putLayerLineRLE(const uint8_t* src, int32_t layer, int32_t row) {
    LayerSlot* s = layerWithPixels(layer);
    if (!src || !s) return;
    const int32_t w = engine().core.canvasWidth;
    // Decoding is limited to w pixels, so a line with longer runs does not spill into the next
    // row.
    rleDecodePixels(src, s->pixels + int64_t{row} * w * 4, w);
}

int32_t getMaskLineRLE(uint8_t* dst, int32_t row) {
    uint16_t* mask = engine().mask.maskPlane;
    if (!dst || !mask) return 0;
    const int32_t w = engine().core.canvasWidth;
    return rleEncodeValues(mask + int64_t{row} * w, dst, w);
}

void putMaskLineRLE(const uint8_t* src, int32_t row) {
    uint16_t* mask = engine().mask.maskPlane;
    if (!src || !mask) return;
    const int32_t w = engine().core.canvasWidth;
    rleDecodeValues(src, mask + int64_t{row} * w, w);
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
