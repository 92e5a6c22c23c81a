// Toolkit operations behind the artistic media effects. Views in, views out,
// parameters by value; each returns false, writing nothing, when a view is
// unusable or the views do not match. Colour images are 3 or 4 channels in
// R, G, B(, A) order unless an operation says otherwise; grey planes are one
// channel. Every pixel loop runs through the engine's one parallel
// primitive, and results never depend on the number of threads.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

// Brightness of R, G, B bytes: (77 R + 150 G + 29 B) >> 8.
inline int32_t luma8(const uint8_t* p) { return (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8; }

// Oil paint: each pixel takes the mean colour of the pixels of its window
// that share the window's most frequent intensity (brightness quantised to
// `levels` bins, 2..256; ties go to the darker bin). The histogram slides
// along each row, so a step costs the window's height, not its area.
// mode bit 1 widens the winning bin by one level on each side (smoother
// strokes); bit 2 makes the window round instead of square. The radius is
// clamped to 1..64. src and dst: 3 or 4 channels (alpha copied).
bool oilPaint(const View& src, const View& dst, int32_t radius, int32_t levels, int32_t mode);

// Stipple: dots of ink on white paper, denser where the source is darker.
// density 0..100; style 0 black ink, 1 the source colour; dotSize 1..16
// pixels (0 counts as 1). The dots come from the seed.
bool stipple(const View& src, const View& dst, int32_t density, int32_t style, int32_t dotSize,
             uint32_t seed);

// Scribble: hatching lines whose spacing closes where the source is dark.
// style 0 diagonal, 1 the other diagonal, 2 crossed, 3 horizontal; colour
// inks with the source colour instead of black; amount 0..100 the strength.
bool scribble(const View& src, const View& dst, int32_t style, bool colour, int32_t amount, uint32_t seed);

// Crackle: Voronoi cells of about `cell` pixels (at least 4) from jittered
// seed points; the borders (where the nearest and second-nearest seeds are
// about equally far) become cracks. style 0 darkens the cracks over the
// image, 1 also fills each cell flat with the colour under its seed;
// lightCracks draws the cracks white.
bool crackle(const View& src, const View& dst, int32_t style, int32_t cell, bool lightCracks, uint32_t seed);

// Bevel: the band of `width` pixels along the border shaded as a raised
// edge lit from `angle` degrees (0 from the right, 90 from the top):
// faces towards the light brighten by `light` (0..255), those away darken
// by `shadow` (0..255); softness 0..255 rounds the profile. In place.
bool shadeBevelEdge(const View& img, int32_t width, double light, double shadow, double softness,
                    double angle);

// Relief shading: `height` (one channel) read as a height field lit from
// azimuth (radians, 0 from the right, counter-clockwise) and elevation
// (radians above the surface); the steepness grows with depth. Each pixel
// of src is multiplied by the light it receives relative to a flat surface
// (so flat areas keep their colour) into dst.
bool embossByHeight(const View& height, double azimuth, double elevation, int32_t depth, const View& src,
                    const View& dst);

// Fingerprint: ridges `spacing` pixels apart (at least 2) curling about the
// middle, thicker where the grey plane `g` is dark; twist 0..10 bends them.
// invert swaps ink and paper. g and out: one channel.
bool fingerprint(const View& g, const View& out, double spacing, int32_t twist, bool invert);

// Gauze: a soft glow laid over the image. softness 0.01..1 (the blur is
// softness x 20 pixels), strength 0..1 how much glow, contrast 0..1 lifts
// the glow's contrast; style 0 screens, 1 lightens, 2 overlays it.
bool gauzy(const View& src, const View& dst, double softness, double strength, double contrast,
           int32_t style);

// Halftone: dots in cells of `cell` pixels on a screen turned 45 degrees,
// their area the darkness at the cell's middle; with colour each of red,
// green and blue gets its own screen (15, 75 and 0 degrees). In place.
bool halftone(const View& img, int32_t cell, bool colour);

// Mosaic: every cell x cell block takes the mean of its pixels. In place.
bool mosaic(const View& img, int32_t cell);

// Glows on a four-channel image in place. Inner: the colour mixed into the
// object along the inside of its alpha edge, `size` pixels deep; outer: a
// halo of the colour around the object, `size` pixels wide. strength 0..1;
// colour 0x00BBGGRR.
bool innerGlow(const View& img, int32_t size, double strength, uint32_t colour);
bool outerGlow(const View& img, int32_t size, double strength, uint32_t colour);

// Box blur of every channel with half-widths rx, ry (edges clamped), by
// running sums: the cost does not grow with the radius.
bool boxBlur(const View& src, const View& dst, int32_t rx, int32_t ry);

// Noise fills. colouredNoise changes a colour image in place: style 0 adds
// noise tinted by the colour (0x00BBGGRR), any other style grey noise;
// amount 0..100. hugoNoise and perlinNoise fill a grey plane: hugo is
// `octaves` (1..8) layers of value noise whose first layer has cells of
// 2 ^ zoom pixels (zoom 0..10) and each next layer `persistence` (0..1)
// the strength; perlin is gradient noise of six octaves with the
// persistence. The seed picks the picture.
bool colouredNoise(const View& img, uint32_t colour, int32_t amount, int32_t style, uint32_t seed);
bool hugoNoise(const View& g, int32_t octaves, double zoom, double persistence, uint32_t seed);
bool perlinNoise(const View& g, double persistence, uint32_t seed);

}  // namespace cvl::tk
