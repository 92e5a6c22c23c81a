// Filling layers and host buffers with one colour.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace cvl {

// Every pixel of the slot (its own size and stride) becomes the 16-bit colour.
void fillLayer(LayerSlot& slot, const RGBA64& colour);

}  // namespace cvl
