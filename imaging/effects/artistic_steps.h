// Small steps the artistic recipes share.
#pragma once
#include <cstdint>


namespace cvl::fx {

// The colour of an RGB24 image written into an RGBA32 one, its alpha kept.
void rgbIntoRGBA(const uint8_t* rgb, uint8_t* rgba, int32_t w, int32_t h);

}  // namespace cvl::fx
