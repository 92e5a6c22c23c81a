// Edge detection on 1-channel 8-bit images.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

// Canny edges of grey into edges (same size, 1 channel): Gaussian smoothing
// of sigma, Sobel gradients, thinning to the ridge, and hysteresis between
// low and high, both fractions of the largest gradient. Edge pixels 255,
// the rest 0.
bool cannyEdges(const View& grey, const View& edges, double sigma, double high, double low);

}  // namespace cvl::tk
