// The blend buffers that carry picked-up paint.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace cvl {

void setBlendBufferCount(int32_t n);
LayerSlot* selectBlendBuffer(int32_t index);

// The selected buffer's pixels, or null when there is none.
uint16_t* currentBlendPixels();

void clearBlendBuffer();
void fillBlendBuffer(int32_t high, int32_t low);
void filterBlendBuffer(int32_t kind, int32_t level);

// Loading from a canvas-sized RGBA64 plane, pulled towards the brush colour by k.
int32_t copyBlendBuffer(int32_t x, int32_t y, const uint16_t* src, int32_t k, int32_t flag);
// Loading the mask-maker form from the selection mask.
int32_t copyBlendBufferMask(int32_t x, int32_t y, int32_t k);
// Dragging canvas colour in by p / 256, shaped by the mix mode.
int32_t mixBlendBuffer(int32_t x, int32_t y, const uint16_t* src, int32_t p);
// Tinting towards an 8-bit colour.
int32_t tintBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t strength);

// The source planes of the named copy and mix calls (null when absent).
const uint16_t* currentLayerPlane();
const uint16_t* surfacePlane();  // the paint layer when it exists, else the current layer
const uint16_t* layerPlane(int32_t slot);
const uint16_t* underLayerPlane();
const uint16_t* tracePlane();

}  // namespace cvl
