// Rotation by any angle into a larger image that holds the whole turned
// picture; the uncovered corners are left as they are in the destination.
#pragma once
#include <cstdint>

namespace cvl::tk {

// The size of an image of width x height turned by `radians`.
int32_t rotatedPixelSize(double radians, int32_t width, int32_t height, int32_t* width2, int32_t* height2);

// Turns src (width x height, 4 bytes per pixel) by `radians` about its centre
// into dst, which is the size rotatedPixelSize gives. Flags: bit 0 set
// interpolates between the four nearest pixels, clear takes the nearest one.
int32_t rotateImageAny(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                       int32_t dstStride, double radians, int32_t flags);

}  // namespace cvl::tk
