// C exports of the layer table, the paint layer and the layer utilities.
#include "core/engine.h"
#include "layers/layer_table.h"
#include "layers/layer_utils.h"

using namespace cvl;

// Gives C callers flat entry points to the layer table, the paint layer and the layer utilities.
// Nearly every function hands its arguments to one cvl function and returns what that returns;
// only the current layer index and the tracing mode are read or written here directly, in the
// engine's layer state. Where a colour or alpha value is cast, the cast keeps just its low bits,
// so an 8-bit component of 256 arrives as 0 rather than as 255.
CVL_EXPORT int32_t CVL_CreateLayer(int32_t layer, int32_t width, int32_t height) {
    return createLayer(layer, width, height);
}
CVL_EXPORT void CVL_DeleteLayer(int32_t layer) { deleteLayer(layer); }
CVL_EXPORT void CVL_SwapLayers(int32_t a, int32_t b) { swapLayers(a, b); }
// This is the index setLayer stored beside its pointer to the slot. Swapping layers exchanges slot
// contents and leaves the index alone, so afterwards the same number names different pixels.
CVL_EXPORT int32_t CVL_GetLayerNum(void) { return engine().layers.currentLayerIndex; }
CVL_EXPORT int32_t CVL_GetLayerCount(void) { return layerCount(); }
CVL_EXPORT void CVL_SetLayerOptions(int32_t layer, int32_t visible, int32_t alphaLocked,
                                    int32_t opacity, const char* blendMode) {
    setLayerOptions(layer, visible, alphaLocked, opacity, blendMode);
}
// The cast keeps the low 8 bits and the stored value is what comes back, so a flag of 256 stores
// and returns 0.
CVL_EXPORT int32_t CVL_SetTracingMode(int32_t flag) {
    engine().layers.tracingMode = static_cast<uint8_t>(flag);
    return engine().layers.tracingMode;
}

CVL_EXPORT int32_t CVL_CreatePaintLayer(int32_t opacity, int32_t strokeOpacity, const char* blendMode) {
    return createPaintLayer(opacity, strokeOpacity, blendMode);
}
CVL_EXPORT void CVL_ClearPaintLayer(void) { clearPaintLayer(); }
// Unlike CVL_ClearPaintLayer, this leaves the area outside the current extents filled with 0xFF
// bytes and zeroes only the area inside them.
CVL_EXPORT void CVL_ClearPaintLayer_old(void) { clearPaintLayerOld(); }
CVL_EXPORT void CVL_DeletePaintLayer(void) { deletePaintLayer(); }
CVL_EXPORT void CVL_SetPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    setPaintLayerExtents(left, top, right, bottom);
}
CVL_EXPORT void CVL_SwapPaintLayer(int32_t layer) { swapPaintLayer(layer); }
CVL_EXPORT void CVL_BlurPaintLayerAlpha(void) { blurPaintLayerAlpha(); }

CVL_EXPORT void CVL_InvertAlpha(int32_t layer) { invertAlpha(layer); }
// The value is on the 16-bit scale: 65535 is the largest that survives the cast, and 65536 wraps
// to 0.
CVL_EXPORT void CVL_SetLayerAlpha(int32_t layer, int32_t value) {
    setLayerAlpha(layer, static_cast<uint16_t>(value));
}
CVL_EXPORT void CVL_NormalizeLayerAlpha(int32_t layer) { normalizeLayerAlpha(layer); }
CVL_EXPORT void CVL_SetColorAlpha(int32_t r, int32_t g, int32_t b) {
    setColorAlpha(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}
CVL_EXPORT void CVL_CreateBlobFromImage(int32_t layer, int32_t mode) { createBlobFromImage(layer, mode); }
CVL_EXPORT void CVL_InvertAlpha_RGBA32(uint8_t* buffer) { invertAlphaRGBA32(buffer); }
CVL_EXPORT void CVL_SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t r, int32_t g, int32_t b) {
    setAlphaFromRGBAImageColor(buffer, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(b));
}
CVL_EXPORT void CVL_SetColorAlphaRGBABuf(uint8_t* buffer, int32_t width, int32_t height, int32_t r,
                                         int32_t g, int32_t b) {
    setColorAlphaRGBABuf(buffer, width, height, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                         static_cast<uint8_t>(b));
}
CVL_EXPORT void CVL_SetColorRGBABuf(uint8_t* buffer, int32_t width, int32_t height, int32_t r,
                                    int32_t g, int32_t b) {
    setColorRGBABuf(buffer, width, height, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                    static_cast<uint8_t>(b));
}

CVL_EXPORT void CVL_FindDataExtentsLayer(int32_t layer, int32_t* left, int32_t* top, int32_t* right,
                                         int32_t* bottom) {
    findDataExtents(layer, left, top, right, bottom);
}
CVL_EXPORT void CVL_FindDataExtentsLayerEX(int32_t layer, int32_t* left, int32_t* top,
                                           int32_t* right, int32_t* bottom) {
    findDataExtentsEX(layer, left, top, right, bottom);
}
CVL_EXPORT int32_t CVL_IsLayerTransparent(int32_t layer) { return isLayerTransparent(layer); }
CVL_EXPORT int32_t CVL_IsSingleColor(int32_t layer) { return isSingleColor(layer); }
