// The toolkit's drawing operations behind the non-brush tools: colour
// replacement, flood fills and colour-match maps, gradients, the offset
// transform and text.
//
// Images are 8-bit, given as pixels, width, height, bytes per pixel and a row
// stride in bytes. Colours packed "low" put the first byte of a pixel in bits
// 0..7 (R-low for an RGBA32 image: R | G << 8 | B << 16 | A << 24). Colour
// distances are squared sums over the first three bytes of a pixel, so a
// tolerance runs from 0 (the exact colour) to 195075 (3 x 255 x 255, every
// colour); a negative tolerance counts as 0. Every operation returns nonzero
// on success and 0, writing nothing, when its arguments are unusable.
#pragma once
#include <cstdint>

namespace cvl::tk {

// Every pixel whose colour lies within `tolerance` of `from` (packed low)
// takes the first three bytes of `to`; with bit 1 of `options` (value 2) the
// fourth byte of a four-byte pixel takes bits 24..31 of `to` as well.
int32_t colorReplaceImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t stride, uint32_t from, uint32_t to, int32_t tolerance, int32_t options);

// Fills the region of pixels within `tolerance` of the colour at `seed` that
// is connected to it, 4-connected when `connectivity` is 1 (8-connected
// otherwise), with the first three bytes of `colour` (packed low). A scan-line
// fill over a map of one byte per pixel: no recursion, memory bounded by the
// image. 0 when the seed lies outside the image.
int32_t floodFillImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       const int32_t seed[2], uint32_t colour, int32_t connectivity, int32_t tolerance,
                       int32_t flags);

// Writes 1 into `map` (one byte per pixel, rows `mapStride` bytes apart) for
// every pixel that matches the colour at `seed` and 0 elsewhere. `channels`
// chooses the bytes compared: byte k of it nonzero compares byte k of the
// pixel (bytes beyond the pixel's size are ignored); the squared distance
// over the chosen bytes is scaled to three bytes before it meets
// `tolerance`. With `connected` 1 only the 4-connected region around the
// seed is marked.
int32_t colorMatchMask(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                       int32_t stride, uint8_t* map, int32_t mapStride, const int32_t seed[2],
                       uint32_t channels, int32_t connected, int32_t tolerance, int32_t flags);

// One gradient colour: the bytes blue, green, red, alpha.
struct GradientColour {
    uint8_t b = 0, g = 0, r = 0, a = 0;
};

// Gradients through `count` stops (positions 0..100 in rising order, with
// their colours); before the first stop the first colour holds, after the
// last the last. The pixel bytes are written red, green, blue (and alpha for
// four-byte pixels), mixed with what is there by `opacity` (0..1). The linear
// gradient runs from (x1, y1) at 0 to (x2, y2) at 100 across the line between
// them; the radial one from the centre at 0 to `radius` at 100. `extend`
// and `flags` are accepted for the callers' shape (the ends always pad).
int32_t gradientFillLinear(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                           int32_t stride, double x1, double y1, double x2, double y2,
                           const GradientColour* colours, const double* positions, int32_t count,
                           int32_t extend, double opacity, int32_t flags);
int32_t gradientFillRadial(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                           int32_t stride, double radius, double cx, double cy, const GradientColour* colours,
                           const double* positions, int32_t count, int32_t extend, double opacity,
                           int32_t flags);

// The offset transform: dst(x, y) = src(x - dx, y - dy) with the shift
// rounded to whole pixels. Mode 2 wraps around the edges; any other mode
// fills the uncovered pixels with `background` (packed low, alpha included).
// `sampling` and `flags` are accepted for the callers' shape.
int32_t offsetTransform(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                        int32_t srcStride, uint8_t* dst, int32_t dstStride, double dx, double dy,
                        int32_t mode, int32_t sampling, uint32_t background, int32_t flags);

// Fills {left, top, right, bottom} (right and bottom exclusive, clipped) with
// a colour mixed into what is there by `opacity` (0..1; 1 writes the colour
// as it is); colour as for fillSolidRect.
int32_t fillTransparentRect(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                            int32_t stride, const int32_t rect[4], int32_t colour, double opacity,
                            int32_t flags);

}  // namespace cvl::tk
