// Rank filters over the (2r+1) x (2r+1) square cut to the image, for 8-bit
// images of any channel count; `mask` as in toolkit/smooth.h.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

// Largest and smallest value, O(1) per pixel in r (van Herk / Gil-Werman).
bool maxFilter(const View& src, const View& dst, int32_t r, uint32_t mask = 15);
bool minFilter(const View& src, const View& dst, int32_t r, uint32_t mask = 15);
// (max + min) / 2.
bool midpointFilter(const View& src, const View& dst, int32_t r, uint32_t mask = 15);
// The median (the lower one of an even count).
bool medianFilter(const View& src, const View& dst, int32_t r, uint32_t mask = 15);

}  // namespace cvl::tk
