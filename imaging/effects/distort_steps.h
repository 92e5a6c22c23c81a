// Steps shared by the distortion bodies.
#pragma once
#include "imaging/effects/effect_call.h"
#include "toolkit/transform.h"

namespace cvl::fx {

// refill; premultiply(src) where asked; src -> dst through the map with the
// sampling (a transparent black fill); unpremultiply(dst) where asked;
// load(dst). The layer stays unchanged when the map is empty.
void distortThrough(EffectCall& c, tk::InverseMap m, bool premultiplied, int32_t sampling);

// Displaces src into dst by the slope of the grey of `bump` (RGBA32, canvas
// sized) with `strength` pixels, the fill colour where it uncovers, then
// unpremultiply(dst) and load(dst). False when nothing was written back.
bool displaceByBump(const uint8_t* bump, double strength, uint32_t colour);

}  // namespace cvl::fx

namespace cvl::fx {
// CVL_WarpPointToPoint's body: the content at (x1, y1) pushed to (x2, y2).
// False when a working buffer is missing (nothing happens then).
bool warpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t applyMask);
}  // namespace cvl::fx
