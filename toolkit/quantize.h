// Colour quantisation of RGB24 images to at most 256 palette entries: exact
// when the image has no more colours than asked, otherwise libimagequant's
// palette with optional dithering.
#pragma once
#include <cstdint>

namespace cvl::tk {

// Writes one palette index per pixel (rows of indexStride bytes) and `colors`
// palette entries of four bytes (R, G, B, 0); entries past the used count are
// zero. `dither` nonzero dithers when the colours do not fit. Returns the
// number of entries used, 0 on failure.
int32_t quantizeRGBTo8Bit(const uint8_t* rgb, int32_t width, int32_t height, int64_t stride,
                          uint8_t* indices, int64_t indexStride, int32_t colors, uint8_t* palette,
                          int32_t dither);

}  // namespace cvl::tk
