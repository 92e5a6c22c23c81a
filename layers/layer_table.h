// The layer table, the current layer and the paint layer.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace cvl {

// The slot at an index, or null outside 0..271.
LayerSlot* slotAt(int32_t index);
// The slot at an index when it has pixels, else null.
LayerSlot* layerWithPixels(int32_t index);
// The current layer when it has pixels, else null.
LayerSlot* currentLayerWithPixels();

int32_t createLayer(int32_t index, int32_t width, int32_t height);
void deleteLayer(int32_t index);
void swapLayers(int32_t a, int32_t b);
// Makes a slot with pixels the current layer (false for one without); the
// history refreshes its back buffer on top of this (selectLayer).
bool setLayer(int32_t index);
int32_t layerCount();
void setLayerOptions(int32_t index, int32_t visible, int32_t alphaLocked, int32_t opacityPercent,
                     const char* name);
void recomputeTopLayerSlot();

int32_t createPaintLayer(int32_t opacityPercent, int32_t strokeOpacityPercent, const char* name);
void clearPaintLayer();
void clearPaintLayerOld();
void deletePaintLayer();
void setPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom);
void emptyPaintLayerExtents();
void swapPaintLayer(int32_t index);
void blurPaintLayerAlpha();

}  // namespace cvl
