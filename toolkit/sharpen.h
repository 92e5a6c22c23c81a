// Sharpening of 8-bit images: src -> dst of the same size, `mask` selecting
// channels as in toolkit/smooth.h (channels outside it copied).
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

// 3 x 3 sharpening: out = in + (in - mean3x3) x strength / 50.
bool sharpen(const View& src, const View& dst, int32_t strength, uint32_t mask = 7);
// Box-based sharpening of radius r (at least 1) by strength 0..1.
bool sharpenMore(const View& src, const View& dst, int32_t r, double strength, uint32_t mask = 7);
// Unsharp mask: where |in - gaussian(sigma)| exceeds threshold, out = in +
// amount x the difference.
bool unsharpMask(const View& src, const View& dst, int32_t threshold, double amount, double sigma,
                 uint32_t mask = 7);
// As unsharpMask, with the amount scaled by the local contrast (the 3 x 3
// range over 255), and nothing where the range is below threshold.
bool adaptiveUnsharpMask(const View& src, const View& dst, int32_t threshold, double amount, double sigma,
                         uint32_t mask = 7);
// Local detail: out = in + (in - gaussian(radius / 3)) x strength / 100.
bool enhanceDetails(const View& src, const View& dst, int32_t radius, double strength, uint32_t mask = 7);

}  // namespace cvl::tk
