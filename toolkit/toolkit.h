// The imaging toolkit: plain image operations on 8-bit buffers.
//
// Images are given as pixels, width, height, bytes per pixel and a row stride
// in bytes; a destination is a separate buffer of the same size unless an
// operation says otherwise. Every operation returns nonzero on success and 0
// when its arguments are unusable (null buffers, sizes below 1, strides too
// short), in which case it writes nothing. The toolkit keeps no engine state.
#pragma once
#include <cstdint>

namespace cvl::tk {

// Lifecycle of the toolkit's own tables. Both may be called any number of times.
int32_t initialize();
int32_t exitToolkit();
bool initialized();

// Blur: `passes` passes of a 3 x 3 smoothing kernel (edges clamped), each
// result mixed with its input by `amount` percent (100 = the full blur).
// Works on any number of 8-bit channels per pixel, each on its own.
int32_t blurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t amount, int32_t passes);

// Overlay: places the source with its top-left corner at (x, y) of the
// destination, clipped to it. With opacity 1.0 the source bytes are copied as
// they are; below 1.0 each byte is mixed with the destination byte.
int32_t overlayImage(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel,
                     int32_t dstStride, const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                     int32_t srcStride, int32_t x, int32_t y, double opacity, int32_t flags);

// zlib inflate: decodes the zlib stream of srcLength bytes into dst, writing
// at most dstLength bytes. Returns nonzero when the stream ended within both
// blocks; a short or damaged stream leaves what it yielded before the fault.
int32_t zInflateBuffer(const uint8_t* src, int32_t srcLength, uint8_t* dst, int32_t dstLength,
                       int32_t flags);

}  // namespace cvl::tk

namespace cvl::tk {

// Gaussian blur of every channel on its own, edges clamped; sigma in pixels.
int32_t gaussianBlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* dst, int32_t dstStride, double sigma, int32_t flags);

// Fills {left, top, right, bottom} (right and bottom exclusive, clipped) with
// a colour: one channel takes its low byte, three or more 0xAABBGGRR (alpha
// written only with four).
int32_t fillSolidRect(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      const int32_t rect[4], int32_t colour, int32_t flags);

// An ellipse around centre {x, y} with radii rx, ry, filled when fill is
// nonzero, else its outline (one pixel wide). The colour is 0xAARRGGBB for
// three or more channels (alpha written only with four), the low byte for
// fewer. With `smoothing` nonzero the edge is anti-aliased: each pixel is
// mixed with the colour by the part of it the shape covers times `opacity`
// (0..1, larger counts as 1), alpha included; with 0 the pixels inside take
// the colour as it is.
int32_t drawEllipseOnImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                           int32_t stride, int32_t colour, const int32_t centre[2], int32_t rx, int32_t ry,
                           int32_t fill, double opacity, int32_t reserved1, int32_t reserved2,
                           int32_t smoothing);

}  // namespace cvl::tk
