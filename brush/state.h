// The brush group of the engine state: dab and brush working memory, the
// blend buffers and the paper texture.
#pragma once
#include "core/types.h"

namespace cvl {

constexpr int kDabBuffers = 20;
constexpr int kBlendBuffers = 20;

struct BrushState {
    uint8_t* dabBuffers[kDabBuffers] = {};
    uint16_t* brushBuffer = nullptr;
    uint16_t* brushShapeBuffer = nullptr;
    uint8_t* textureMap = nullptr;

    int32_t blendBufferCount = 0;
    LayerSlot blendBuffers[kBlendBuffers];
    LayerSlot* currentBlendBuffer = nullptr;
};

}  // namespace cvl
