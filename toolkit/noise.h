// Noise added to 8-bit images in place, drawn from a generator seeded by
// `seed` and keyed by position, so the same seed gives the same bytes at
// any thread count. `variance` is in levels squared; `mono` nonzero adds the
// same draw to every channel of a pixel. `mask` as in toolkit/smooth.h.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

enum class Noise { Gaussian, NegativeExponential, Rayleigh, Uniform };

// Zero-mean noise of the given kind and variance (the exponential and
// Rayleigh draws have their mean taken off).
bool addNoise(const View& img, Noise kind, double variance, int32_t mono, uint32_t seed, uint32_t mask = 7);

}  // namespace cvl::tk
