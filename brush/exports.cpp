// C exports of the brush engine.
#include "brush/blend_buffers.h"
#include "brush/dab.h"
#include "brush/image_brush.h"
#include "brush/settings.h"
#include "brush/shape.h"
#include "core/engine.h"
#include "layers/texture.h"

using namespace cvl;

namespace {
// Gives C callers a flat set of functions over the one brush state held by engine(). Calls either
// pass their arguments on to a cvl function or write a plain setting straight into BrushSettings
// through bs() and hand back the value as stored. The calls that load or drag canvas colour first
// pick a plane, then give its pointer to copyBlendBuffer or mixBlendBuffer, so one routine serves
// several sources. Because the state is shared, what one call sets is there for the calls that
// follow.
BrushSettings& bs() { return engine().brush.settings; }
}  // namespace

// Tool selection and colours.
CVL_EXPORT int32_t CVL_SetTool(float shapeStrength, int32_t gritCellSize, int32_t gritCellThreshold,
                               int32_t gritPixelThreshold, int32_t edgeSoftness, int32_t colorVary,
                               int32_t gritRepeatLength, int32_t blendStrength, int32_t primaryColorStrength,
                               int32_t blendRemix, int32_t, int32_t invertShape, int32_t, const char* gritSource,
                               const char* shapeSource, int32_t shapeParameter) {
    // Two unnamed parameters, after blendRemix and after invertShape, are accepted and dropped.
    // They have to stay in the signature, since removing one would shift the arguments after it
    // for existing C callers.
    return setTool(shapeStrength, gritCellSize, gritCellThreshold, gritPixelThreshold, edgeSoftness, colorVary,
                   gritRepeatLength, blendStrength, primaryColorStrength, blendRemix, invertShape, gritSource,
                   shapeSource, shapeParameter);
}
CVL_EXPORT int32_t CVL_SetColor(int32_t r, int32_t g, int32_t b) { return setColor(r, g, b); }
CVL_EXPORT int32_t CVL_SetColor16(int32_t r, int32_t g, int32_t b) { return setColor16(r, g, b); }
CVL_EXPORT int32_t CVL_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1,
                                     int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3) {
    // Flattens the four colours bank by bank, so channel c of bank k sits at k * 3 + c; g2, for
    // instance, is rgb[7].
    const int32_t rgb[12] = {r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3};
    return setColorBanks(rgb);
}

// Blend and mixing.
CVL_EXPORT int32_t CVL_SetBlendStrength(int32_t n) { return setBlendStrength(n); }
CVL_EXPORT int32_t CVL_SetBlendPrimaryColorStrength(int32_t n) { return setBlendPrimaryColorStrength(n); }
// Only the low byte is kept, so 256 becomes 0 and 300 becomes 44. The return is the stored value,
// which can differ from the argument.
CVL_EXPORT int32_t CVL_SetBlendRemix(int32_t n) { return bs().blendRemix = static_cast<uint8_t>(n & 0xFF); }
CVL_EXPORT int32_t CVL_SetMixMode(int32_t mode, int32_t amount) { return setMixMode(mode, amount); }
// Takes no value, so this call can raise the flag but not lower it.
CVL_EXPORT int32_t CVL_TempDisableBlend(void) { return bs().blendDisabledOnce = 1; }
CVL_EXPORT int32_t CVL_SetEraseModeOn(void) { return bs().eraseOnce = 1; }
// Works on the running brush state rather than on the settings. The count is lowered before it is
// returned, and nothing here stops it at zero, so repeated calls go negative.
CVL_EXPORT int32_t CVL_DecDrawingLength(void) { return --engine().brush.gritRemaining; }

// Size, opacity and variation.
CVL_EXPORT int32_t CVL_SetSize(int32_t n) { return setSize(n); }
CVL_EXPORT int32_t CVL_SetScaleSize(int32_t n) { return setScaleSize(n); }
// The setting is held one lower than the caller's number: 1 is stored and returned as 0, and 0 as
// -1.
CVL_EXPORT int32_t CVL_SetDensity(int32_t n) { return bs().density = n - 1; }
CVL_EXPORT int32_t CVL_SetAlpha(int32_t percent) { return setAlpha(percent); }
CVL_EXPORT int32_t CVL_SetColorVary(int32_t n) { return bs().colorVary = n; }
CVL_EXPORT int32_t CVL_SetPixColorVary(int32_t n) { return setPixColorVary(n); }
CVL_EXPORT int32_t CVL_SetPixLumVary(int32_t n) { return setPixLumVary(n); }

// Modes and locks.
CVL_EXPORT int32_t CVL_SetAlphaLocked(int32_t n) { return bs().toolAlphaLocked = n; }
CVL_EXPORT int32_t CVL_SetColorLocked(int32_t n) { return bs().colorLocked = n; }
CVL_EXPORT int32_t CVL_SetBlobLocked(int32_t n) { return bs().blobLocked = n; }
CVL_EXPORT int32_t CVL_SetAlphaLevel(int32_t n) { return bs().alphaLevel = n; }
CVL_EXPORT int32_t CVL_SetImageBrushMode(int32_t n) { return bs().imageBrushMode = n; }
CVL_EXPORT int32_t CVL_SetSolidBrushMode(int32_t n) { return bs().solidBrushMode = n; }
CVL_EXPORT int32_t CVL_SetShapeBlur(int32_t n) { return bs().shapeBlur = n; }
CVL_EXPORT int32_t CVL_SetRotateBrushMode(int32_t mode, int32_t degrees) { return setRotateBrushMode(mode, degrees); }

// Canvas settings kept with the brush.
CVL_EXPORT int32_t CVL_SetGrid(int32_t) { return blurCurrentLayerForGrid(); }
// Stores nothing and only echoes the number.
CVL_EXPORT int32_t CVL_SetGridSpacing(int32_t n) { return n; }

// Tips and texture.
CVL_EXPORT void CVL_SetBrushShape(const char* source, int32_t parameter) { setBrushShape(source, parameter, false); }
// Differs from CVL_SetBrushShape only in the last flag, which is true here and false there.
CVL_EXPORT void CVL_SetBrushShape_ORIGINAL(const char* source, int32_t parameter) {
    setBrushShape(source, parameter, true);
}
CVL_EXPORT void CVL_UnloadBrushShape(void) { unloadBrushShape(); }
CVL_EXPORT int32_t CVL_CreateTexture(int32_t layer) { return createTexture(layer); }
CVL_EXPORT void CVL_DeleteTexture(void) { deleteTexture(); }

// Blend buffers.
CVL_EXPORT void CVL_SetBlendBufferCount(int32_t count) { setBlendBufferCount(count); }
CVL_EXPORT void* CVL_SelectBlendBuffer(int32_t index) { return selectBlendBuffer(index); }
CVL_EXPORT void CVL_ClearBlendBuffer(void) { clearBlendBuffer(); }
// The first two arguments are ignored; only high and low reach the buffer.
CVL_EXPORT void CVL_FillBlendBuffer(int32_t, int32_t, int32_t high, int32_t low) { fillBlendBuffer(high, low); }
CVL_EXPORT void CVL_FilterBlendBuffer(int32_t kind, int32_t level) { filterBlendBuffer(kind, level); }

// Loading the blend buffer from the canvas.
CVL_EXPORT int32_t CVL_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t* src, int32_t k, int32_t flag) {
    return copyBlendBuffer(x, y, src, k, flag);
}
CVL_EXPORT int32_t CVL_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t k, int32_t flag) {
    return copyBlendBuffer(x, y, currentLayerPlane(), k, flag);
}
// The layer index comes first, before the position. From here on the copies pass 0 for flag; only
// the two calls above let the caller choose it.
CVL_EXPORT int32_t CVL_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t k) {
    return copyBlendBuffer(x, y, layerPlane(layer), k, 0);
}
CVL_EXPORT int32_t CVL_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t k) {
    return copyBlendBuffer(x, y, underLayerPlane(), k, 0);
}
// Reads underLayerPlane, so with equal arguments it makes the same call as
// CVL_CopyBlendBufferUnderLayer.
CVL_EXPORT int32_t CVL_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t k) {
    return copyBlendBuffer(x, y, underLayerPlane(), k, 0);
}
CVL_EXPORT int32_t CVL_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t k) {
    return copyBlendBuffer(x, y, tracePlane(), k, 0);
}
CVL_EXPORT int32_t CVL_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t k) { return copyBlendBufferMask(x, y, k); }

// Dragging canvas colour into the blend buffer.
CVL_EXPORT int32_t CVL_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t* src, int32_t p) {
    return mixBlendBuffer(x, y, src, p);
}
// Reads surfacePlane, whereas CVL_CopyBlendBufferSurface reads currentLayerPlane, so the two need
// not see the same pixels.
CVL_EXPORT int32_t CVL_MixBlendBufferSurface(int32_t x, int32_t y, int32_t p) {
    return mixBlendBuffer(x, y, surfacePlane(), p);
}
CVL_EXPORT int32_t CVL_MixBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t p) {
    return mixBlendBuffer(x, y, layerPlane(layer), p);
}
CVL_EXPORT int32_t CVL_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t p) {
    return mixBlendBuffer(x, y, underLayerPlane(), p);
}
// Makes the same call as CVL_MixBlendBufferUnderLayer.
CVL_EXPORT int32_t CVL_MixBlendBufferHistory(int32_t x, int32_t y, int32_t p) {
    return mixBlendBuffer(x, y, underLayerPlane(), p);
}
CVL_EXPORT int32_t CVL_MixBlendBufferTrace(int32_t x, int32_t y, int32_t p) {
    return mixBlendBuffer(x, y, tracePlane(), p);
}
// The sixth argument is ignored, and strength is the seventh.
CVL_EXPORT int32_t CVL_DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t,
                                          int32_t strength) {
    return tintBlendBuffer(x, y, r, g, b, strength);
}

// Dabs.
CVL_EXPORT void CVL_DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    // Runs inside containedVoid, while the mask form below calls its function directly.
    containedVoid([&] { drawDabGrit(x, y, r, g, b); });
}
CVL_EXPORT void CVL_DrawDabGritMask(int32_t x, int32_t y) { drawDabGritMask(x, y); }

// Image brushes.
CVL_EXPORT int32_t CVL_LoadImageBrush(const char* path) { return loadImageBrush(path); }
CVL_EXPORT int32_t CVL_LoadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height) {
    return loadImageBrushFromRGBA32(pixels, width, height);
}
CVL_EXPORT int32_t CVL_LoadImageBrushArray(const char* path) { return loadImageBrushArray(path); }
// Needs a strip loaded by CVL_LoadImageBrushArray first, and returns the index of the frame it
// chose.
CVL_EXPORT int32_t CVL_CopyFromImageBrushArray(float position) { return copyFromImageBrushArray(position); }
CVL_EXPORT int32_t CVL_FillImageBrush(int32_t r, int32_t g, int32_t b) { return fillImageBrush(r, g, b); }
CVL_EXPORT int32_t CVL_ColorImageBrush(int32_t r, int32_t g, int32_t b) { return colorImageBrush(r, g, b); }
CVL_EXPORT int32_t CVL_CopyToImageBrush(void) { return copyToImageBrush(); }
CVL_EXPORT int32_t CVL_SizeImageBrush(void) { return sizeImageBrush(); }
CVL_EXPORT int32_t CVL_CopyFromImageBrush(int32_t opacity) { return copyFromImageBrush(opacity); }
CVL_EXPORT int32_t CVL_RotateImageBrush(int32_t angle) { return rotateImageBrush(angle); }
// Needs CVL_RotateImageBrush first, and again after each successful CVL_SizeImageBrush or
// CVL_CopyFromImageBrush, because both discard the prepared rotation.
CVL_EXPORT int32_t CVL_CopyFromImageBrushRotate(int32_t opacity) { return copyFromImageBrushRotate(opacity); }
CVL_EXPORT int32_t CVL_SaveImageBrush(const char* path) { return saveImageBrush(path); }
