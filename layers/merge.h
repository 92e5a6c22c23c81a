// The layer merge: one RGBA64 plane blended onto another pixel by pixel, and
// the internal image merge that drawing tools, effects, pastes and scripts use
// to apply an 8- or 16-bit result to a layer.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace cvl {

// One RGBA64 block: `stride` in 16-bit elements, `width` x `height` pixels.
struct PlaneRef {
    uint16_t* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};
inline PlaneRef planeOf(const LayerSlot& s) { return {s.pixels, s.width, s.height, s.stride}; }

// A merge, in the order the loop reads it. The rectangle is clipped to the
// three blocks so that nothing outside them is read or written.
struct MergeJob {
    PlaneRef src;
    int32_t srcX = 0, srcY = 0, width = 0, height = 0;
    PlaneRef mask;  // none: pixels null
    PlaneRef dst;
    int32_t dstX = 0, dstY = 0;
    int32_t code = 0;
    int32_t maskFlag = 0;  // 73: the mask plane is a "Layer Mask" layer
    int32_t opacity = 256;
    int32_t opacity2 = 255;
    bool alphaLock = false;
    bool sameMode = false;
};

// Runs the merge loop. Nothing happens without a source or destination.
void mergeRGBA64(const MergeJob& job);

// The "Layer Mask" slot that masks `layer`: the first visible slot with pixels
// above it, when its mode is 73; else none.
PlaneRef layerMaskAbove(int32_t layer);

// The internal image merge: a canvas-sized packed RGBA32 (or RGBA64) image is
// widened into a temporary plane and merged into `dst` over the whole canvas
// with `code`, `opacity`, second opacity 255 and `alphaLock`; the mask flag
// travels with the merge but no mask plane is given. Returns false, doing
// nothing, when the image is none or the temporary plane cannot be had.
bool mergeImageRGBA32(const uint8_t* image, const PlaneRef& dst, int32_t code, int32_t maskFlag,
                      int32_t opacity, bool alphaLock, bool sameMode = false);
bool mergeImageRGBA64(const uint16_t* image, const PlaneRef& dst, int32_t code, int32_t maskFlag,
                      int32_t opacity, bool alphaLock);

}  // namespace cvl
