// Dab drawing: the engine's one painting primitive.
#pragma once
#include <cstdint>

namespace cvl {

// Paints one dab centred at (x, y) in the colour's high bytes, into the paint
// layer when it exists, else into the current layer (or into the mask while
// the mask maker is on).
void drawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
// Paints one dab of grey values into the selection mask.
void drawDabGritMask(int32_t x, int32_t y);

}  // namespace cvl
