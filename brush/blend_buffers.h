// The blend buffers that carry picked-up paint.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace cvl {

void setBlendBufferCount(int32_t n);
LayerSlot* selectBlendBuffer(int32_t index);

}  // namespace cvl
