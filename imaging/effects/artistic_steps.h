// Small steps the artistic recipes share.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::fx {

// The factor of the saturation curve of a slider s (0..100): -2 to 1 up to
// 50, then 1 to 3.
double saturationCurve(double s);
// Scales every pixel's distance from its grey by `factor` (R, G, B bytes;
// alpha kept). False for an unusable view.
bool modifySaturation(const tk::View& img, double factor);
// CVL_IPLPhotoPop on the current layer, when the engine has it; false when not.
bool photoPop(int32_t amount, double saturation, int32_t flag);
// The colour of an RGB24 image written into an RGBA32 one, its alpha kept.
void rgbIntoRGBA(const uint8_t* rgb, uint8_t* rgba, int32_t w, int32_t h);

}  // namespace cvl::fx
