// C exports of the image-processing working buffers and the canvas geometry.
#include "core/engine.h"
#include "corvlib.h"
#include "imaging/geometry.h"
#include "imaging/work_buffers.h"

using namespace cvl;

namespace {
ImagingState& im() { return engine().imaging; }
// Guards the four work buffers and their sizes, which are indexed in parallel.
bool workIndex(int32_t index) { return index >= 0 && index < 4; }
}  // namespace

// ---- Effect and tool buffers ----

CVL_EXPORT int32_t CVL_IPLAllocSrcBuffer32(void) {
    // The layer is copied in just when makeCurrent reports a usable buffer. The export returns 0
    // either way, so the caller cannot learn of a failure from the result.
    guardedVoid("IPLAllocSrcBuffer32 Excpt", [] {
        if (makeCurrent(im().srcBuffer32, 4)) fillFromCurrentLayer32(im().srcBuffer32);
    });
    return 0;
}

// Destination buffers are not filled from the layer, so their content must be written before it is
// read.
CVL_EXPORT int32_t CVL_IPLAllocDstBuffer32(void) {
    guardedVoid("IPLAllocDstBuffer32 Excpt", [] { makeCurrent(im().dstBuffer32, 4); });
    return 0;
}

// Same steps as for the 32-bit source, with three bytes per pixel instead of four.
CVL_EXPORT int32_t CVL_IPLAllocSrcBuffer24(void) {
    guardedVoid("IPLAllocSrcBuffer24 Excpt", [] {
        if (makeCurrent(im().srcBuffer24, 3)) fillFromCurrentLayer24(im().srcBuffer24);
    });
    return 0;
}

CVL_EXPORT int32_t CVL_IPLAllocDstBuffer24(void) {
    guardedVoid("IPLAllocDstBuffer24 Excpt", [] { makeCurrent(im().dstBuffer24, 3); });
    return 0;
}

// Tools have their own pair of buffers, so preparing one does not replace the source of an effect.
CVL_EXPORT int32_t CVL_ToolAllocSrcBuffer32(void) {
    guardedVoid("ToolAllocSrcBuffer32 Excpt", [] {
        if (makeCurrent(im().toolSrcBuffer32, 4)) fillFromCurrentLayer32(im().toolSrcBuffer32);
    });
    return 0;
}

CVL_EXPORT int32_t CVL_ToolAllocDstBuffer32(void) {
    guardedVoid("ToolAllocDstBuffer32 Excpt", [] { makeCurrent(im().toolDstBuffer32, 4); });
    return 0;
}

// An index outside 0 to 3 is ignored and still returns 0.
CVL_EXPORT int32_t CVL_IPLAllocWrkBuffer(int32_t index) {
    guardedVoid("IPLAllocWrkBuffer32 Excpt", [&] {
        if (workIndex(index)) makeCurrent(im().wrkBuffers[index], im().wrkBufferSizes[index], 4);
    });
    return 0;
}

CVL_EXPORT int32_t CVL_IPLFreeSrcBuffer32(void) {
    guardedVoid("IPLFreeSrcBuffer32 Excpt", [] { freeBuffer(im().srcBuffer32); });
    return 0;
}

CVL_EXPORT int32_t CVL_IPLFreeDstBuffer32(void) {
    guardedVoid("IPLFreeDstBuffer32 Excpt", [] { freeBuffer(im().dstBuffer32); });
    return 0;
}

CVL_EXPORT int32_t CVL_IPLFreeSrcBuffer24(void) {
    guardedVoid("IPLFreeSrcBuffer24 Excpt", [] { freeBuffer(im().srcBuffer24); });
    return 0;
}

CVL_EXPORT int32_t CVL_IPLFreeDstBuffer24(void) {
    guardedVoid("IPLFreeDstBuffer24 Excpt", [] { freeBuffer(im().dstBuffer24); });
    return 0;
}

CVL_EXPORT int32_t CVL_ToolFreeSrcBuffer32(void) {
    guardedVoid("ToolFreeSrcBuffer32 Excpt", [] { freeBuffer(im().toolSrcBuffer32); });
    return 0;
}

CVL_EXPORT int32_t CVL_ToolFreeDstBuffer32(void) {
    guardedVoid("ToolFreeDstBuffer32 Excpt", [] { freeBuffer(im().toolDstBuffer32); });
    return 0;
}

CVL_EXPORT int32_t CVL_IPLFreeWrkBuffer32(int32_t index) {
    guardedVoid("IPLFreeWrkBuffer32 Excpt", [&] {
        if (workIndex(index)) freeBuffer(im().wrkBuffers[index], im().wrkBufferSizes[index]);
    });
    return 0;
}

// Goes through the single export, which gives each buffer a guarded call of its own.
CVL_EXPORT int32_t CVL_IPLFreeAllWrkBuffer32(void) {
    for (int32_t i = 0; i < 4; ++i) CVL_IPLFreeWrkBuffer32(i);
    return 0;
}

// No size comes with the pixels, so the host's block has to match the buffer's dimensions.
CVL_EXPORT int32_t CVL_IPLSetSrcBuffer32(const uint8_t* pixels) {
    setBufferFromHost(im().srcBuffer32, pixels);
    return 0;
}

CVL_EXPORT int32_t CVL_IPLSetDstBuffer32(const uint8_t* pixels) {
    setBufferFromHost(im().dstBuffer32, pixels);
    return 0;
}

// Refills without makeCurrent, so the buffer must have been allocated for the present canvas
// beforehand.
CVL_EXPORT int32_t CVL_IPLUpdateSrcBuffer32(void) {
    fillFromCurrentLayer32(im().srcBuffer32);
    return 0;
}

CVL_EXPORT int32_t CVL_ApplyMaskToAlpha_IPLSrcRGBA(void) {
    applyMaskToSrcAlpha();
    return 0;
}

// ---- Geometry ----

CVL_EXPORT void CVL_IPLResize(int32_t newWidth, int32_t newHeight, const char* filterName) {
    // A null or unlisted filter name falls back to Lanczos3. A side outside the permitted canvas
    // range leaves the layers as they are.
    guardedVoid("IPLResize Excpt", [&] { resizeLayers(newWidth, newHeight, filterName); });
}

// Seams change the width alone: going from 800 to 700 passes -100 to the toolkit. Extra height
// becomes transparent rows at the bottom, and the last parameter is ignored.
CVL_EXPORT void CVL_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t) {
    guardedVoid("IPLResize Excpt", [&] { seamCarveLayers(newWidth, newHeight); });
}

// The anchor is a row letter (T, M, B) and a column letter (L, C, R); other text means top left.
// With "MC", widening from 100 to 200 puts the old image at x = 50. The colour fills slot 1 alone.
CVL_EXPORT void CVL_IPLResizePage(int32_t newWidth, int32_t newHeight, const char* anchor, int32_t red,
                                  int32_t green, int32_t blue) {
    guardedVoid("IPLResizePage Excpt",
                [&] { resizePageLayers(newWidth, newHeight, anchor, red, green, blue); });
}

// Right and bottom are exclusive here, unlike in the undo steps: left 10 and right 110 keep 100
// columns. A rectangle outside the canvas crops nothing but still returns 1.
CVL_EXPORT int32_t CVL_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return guarded("IPLCrop Excpt", 0, [&] { return cropLayers(left, top, right, bottom); });
}

// Width and height change places, so the layers are created anew, and the canvas is then marked as
// changed.
CVL_EXPORT int32_t CVL_IPLRotateLeft(void) {
    return guarded("IPLRotateLeft Excpt", 0, [] { return rotateLayers(true); });
}

CVL_EXPORT int32_t CVL_IPLRotateRight(void) {
    return guarded("IPLRotateRight Excpt", 0, [] { return rotateLayers(false); });
}

// The size stays the same, so each layer is loaded back in place instead of being deleted and
// created again.
CVL_EXPORT int32_t CVL_IPLFlipHorizontal(void) {
    return guarded("IPLFlipHorizontal Excpt", 0, [] { return flipLayers(true); });
}

CVL_EXPORT int32_t CVL_IPLFlipVertical(void) {
    return guarded("IPLVlipVertical Excpt", 0, [] { return flipLayers(false); });
}
