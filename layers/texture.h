// The paper texture: a canvas-sized grey map taken from a layer's brightness.
#pragma once
#include <cstdint>

namespace cvl {

int32_t createTexture(int32_t layer);
void deleteTexture();

}  // namespace cvl
