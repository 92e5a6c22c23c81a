// Toolkit geometry: resampling, cropping, quarter turns, mirroring and
// content-aware seam carving on 8-bit images of any bytes per pixel.
// Every operation returns nonzero on success and 0, writing nothing, when its
// arguments are unusable.
#pragma once
#include <cstdint>

namespace cvl::tk {

// Resampling modes of resizeImage: separable filters, each with its usual
// support, widened by the reduction factor when shrinking (so that shrinking
// averages rather than aliases).
enum ResampleMode : int32_t {
    kResampleBox = 0,
    kResampleTriangle = 1,
    kResampleHamming = 2,
    kResampleGaussian = 3,
    kResampleBell = 4,
    kResampleBSpline = 5,
    kResampleCubic1 = 6,      // cubic convolution, a = -1 (crisp)
    kResampleCubic2 = 7,      // cubic convolution, a = -0.75
    kResampleLanczos3 = 8,
    kResampleBlackman = 9,    // Blackman-windowed sinc, support 3
    kResampleSinc = 10,       // sinc, support 4
    kResampleHermite = 11,
    kResampleHanning = 12,
    kResampleCatrom = 13,     // Catmull-Rom, a = -0.5
    kResampleMitchell = 14,   // B = C = 1/3
    kResampleAreaAverage = 15,
    kResampleBilinear = 16,   // plain interpolation, never widened
    kResampleBicubic = 17,    // Catmull-Rom interpolation, never widened
    kResampleNearest = 18,
};

// Resamples src (sw x sh) into dst (dw x dh) with the given mode.
int32_t resizeImage(const uint8_t* src, int32_t sw, int32_t sh, int32_t srcStride, uint8_t* dst, int32_t dw,
                    int32_t dh, int32_t dstStride, int32_t bytesPerPixel, int32_t mode, int32_t flags);

// Copies the rectangle {left, top, right, bottom} (right and bottom exclusive,
// inside the image) of src into dst, which receives it from its first pixel.
int32_t cropImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                  int32_t dstStride, const int32_t rect[4], int32_t bytesPerPixel);

// Quarter turns: turn 0 clockwise, 1 half turn, 2 counter-clockwise. dst is
// height x width for turns 0 and 2, width x height for turn 1.
int32_t quickRotateImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                         int32_t dstStride, int32_t turn, int32_t bytesPerPixel);

// Mirrors in place: left-right, or top-bottom (rows of rowBytes bytes).
int32_t horizontalFlipImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                            int32_t stride);
int32_t verticalFlipImage(uint8_t* image, int32_t rowBytes, int32_t height);

// Content-aware width change by `delta` columns (negative: narrower). Seams
// of least visual energy are removed, or duplicated when widening. With a
// protection plane (16-bit, 65535 = free, 0 = protected, stride in elements)
// protected pixels cost `protectWeight` times more to cross. dst has width
// width + delta and the same height.
int32_t seamCarveImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                       int32_t srcStride, const uint16_t* protection, int32_t protectionStride, uint8_t* dst,
                       int32_t dstStride, int32_t delta, int32_t protectWeight, int32_t flags);

}  // namespace cvl::tk
