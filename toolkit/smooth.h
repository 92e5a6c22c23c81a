// Smoothing operations on 8-bit images of any channel count: Gaussian, box
// and mean filters, directional blurs, bilateral, despeckle and dust removal.
//
// `mask` selects channels by bit (bit c: channel c; 15 all four, 7 colour
// only, 8 alpha only); channels outside it are copied from src. src and dst
// have the same size and channel count. False (nothing written) for
// unusable views.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

// Gaussian blur with standard deviation sigma (pixels), edges clamped. A
// fourth-order recursive filter (cost independent of sigma); sigma below 1
// takes the exact sampled kernel; sigma 0 copies. src may equal dst.
bool gaussianBlur(const View& src, const View& dst, double sigma, uint32_t mask = 15);

// Mean over the (2rx+1) x (2ry+1) window cut to the image.
bool arithmeticMean(const View& src, const View& dst, int32_t rx, int32_t ry, uint32_t mask = 15);
bool geometricMean(const View& src, const View& dst, int32_t r, uint32_t mask = 15);
bool harmonicMean(const View& src, const View& dst, int32_t r, uint32_t mask = 15);

// 3 x 3 smoothing mixed with the input by `percent` (100: the full blur).
bool blur3(const View& src, const View& dst, int32_t percent, uint32_t mask = 15);
// Box blur of radius r (two passes, close to a Gaussian) mixed with the
// input by strength 0..1.
bool blurMore(const View& src, const View& dst, int32_t r, double strength, uint32_t mask = 15);

// Directional blurs, sampling along a path with bilinear reads.
// kind 0: along angleDeg over `amount` pixels; kind 1: spin about the
// centre by `amount` degrees; kind 2: zoom towards the centre by `amount`
// percent of the distance. `oneSided` nonzero samples only behind the pixel.
bool motionBlur(const View& src, const View& dst, double angleDeg, double amount, int32_t oneSided,
                int32_t kind, uint32_t mask = 15);
// Spin by `turn` (a fraction of a full turn) about centre, mixed with the
// input by strength 0..1.
bool spinBlur(const View& src, const View& dst, double turn, double strength, const int32_t centre[2],
              uint32_t mask = 15);
// Zoom by `amount` (a fraction of the distance) towards centre.
bool zoomBlur(const View& src, const View& dst, double amount, const int32_t centre[2], uint32_t mask = 15);

// Bilateral filter: spatial radius r (window 2r+1), range sigma in levels.
bool bilateral(const View& src, const View& dst, int32_t r, double sigmaRange, uint32_t mask = 7);

// Replaces each channel value that is the strict maximum or minimum of its
// 3 x 3 neighbourhood by the neighbourhood's median (in place).
bool despeckle(const View& img, uint32_t mask = 7);
// Where a value differs from the median of radius r by more than
// `threshold`, it moves towards the median by `amount` (0..1).
bool dustAndScratches(const View& src, const View& dst, int32_t r, int32_t threshold, double amount,
                      uint32_t mask = 7);

// Odd rows rebuilt from the even ones (in place): mode 1 repeats the row
// above, any other mode averages the rows above and below.
bool deinterlace(const View& img, int32_t mode);

}  // namespace cvl::tk
