// The view renderer: composites the visible layers of a canvas rectangle into
// the host's 24-bit (blue, green, red) view buffer at 1:1, stepped or
// magnified, with the pending stroke, the tracing layer, the transparency
// checkerboard and the selection overlay.
#pragma once
#include <cstdint>

namespace cvl {

// Renders the w x h canvas rectangle at (x, y) into `view`, rows `stride`
// bytes apart. Reads only; keeps no state; allocates nothing.
void render(uint8_t* view, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace cvl
