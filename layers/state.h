// The layers group of the engine state: the layer table, the current layer,
// the tracing layer and the paint layer.
#pragma once
#include "core/types.h"
#include "layers/alpha_state.h"
#include "layers/view_state.h"

namespace cvl {

struct LayersState {
    LayerSlot layers[kLayerSlots];
    int32_t currentLayerIndex = 0;
    LayerSlot* currentLayer = nullptr;
    int32_t topLayerSlot = 0;
    LayerSlot* traceLayer = nullptr;
    uint8_t tracingMode = 0;
    PaintLayer paintLayer;
    AlphaModeState alphaModes;
    ViewState view;
};

}  // namespace cvl
