// Toolkit operations used for brush tips, grit sources and image brushes.
// Like every toolkit operation they return nonzero on success and 0, writing
// nothing, when their arguments are unusable.
#pragma once
#include <cstdint>

namespace cvl::tk {

// Grey of a 3- or 4-byte image (R, G, B first): one byte per pixel,
// (77 R + 150 G + 29 B) / 256 rounded.
int32_t imageToGrayScale8(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride);

// Swaps the first and third byte of every 4-byte pixel (RGBA <-> BGRA).
int32_t swapRedBlue(uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

// Resamples a 4-byte (four 8-bit channels) or 8-byte (four 16-bit channels)
// image to another size: linear when enlarging, averaging when shrinking.
int32_t resampleSmall(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                      int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel);

}  // namespace cvl::tk
