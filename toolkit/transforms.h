// The maps of the transform chain (toolkit/transform.h). Each factory returns
// an empty map (which TransformChain::add refuses) when its arguments are
// unusable: sizes below 1 or values that are not finite. Centre offsets
// (cx, cy) move the centre of an effect from the middle of the image by that
// many pixels. All positions are in pixels.
#pragma once
#include <cstdint>

#include "toolkit/transform.h"

namespace cvl::tk::transforms {

// Spherize inside an ellipse of radii rx, ry: style 0 bulges the middle
// outward, 1 draws it in.
InverseMap elliptical(int32_t w, int32_t h, double rx, double ry, double cx, double cy, int32_t style);
// A magnifying lens of the given radius (twice at the middle, none at the rim).
InverseMap lens(int32_t w, int32_t h, double radius, double cx, double cy);
// Marble veins: a turbulent push of feature size `scale` and strengths tx, ty.
InverseMap marble(int32_t w, int32_t h, double scale, double tx, double ty);
// Displacement by two fields of Perlin noise of feature size `scale`.
InverseMap perlinDisplacement(int32_t w, int32_t h, double scale, double ax, double ay, uint32_t seed);
// A shift by (dx, dy); style 1 wraps around, any other uncovers the fill.
InverseMap offset(int32_t w, int32_t h, double dx, double dy, int32_t style);
// Pinch inside the radius: amount -100..100 draws in (positive) or bulges.
InverseMap pinch(int32_t w, int32_t h, double radius, double amount, double cx, double cy);
// Concentric ripples inside the radius; style 1 ripples sideways.
InverseMap ripple(int32_t w, int32_t h, double radius, double wavelength, double amplitude, double cx,
                  double cy, int32_t style);
// A turn by `degrees` at the centre fading to none at the radius.
InverseMap spin(int32_t w, int32_t h, double radius, double degrees, double cx, double cy);
// A turn that swings back and forth `waves` times between centre and radius.
InverseMap spinWave(int32_t w, int32_t h, double radius, double degrees, double waves, double cx, double cy);
// Sine waves: style 0 moves sideways, 1 up and down, 2 both.
InverseMap wave(int32_t w, int32_t h, double amplitude, double wavelength, int32_t style);
// A bulge of the radius: style 0 round, 1 horizontal only, 2 vertical only.
InverseMap wow(int32_t w, int32_t h, double radius, int32_t style);
// Triangle waves of the amplitude, `count` teeth across; style as wave.
InverseMap zigZag(int32_t w, int32_t h, double amplitude, int32_t count, int32_t style);
// Each pixel moved by up to `amount` in a direction drawn from its position
// and the seed.
InverseMap randomJitter(int32_t w, int32_t h, double amount, uint32_t seed);
// Displacement by the slope of a grey plane (copied): strength in pixels at
// the steepest slope.
InverseMap bumpMap(int32_t w, int32_t h, double strength, const uint8_t* grey, int32_t greyStride);
// The projective map carrying quadrilateral `from` onto `to` (corners
// top-left, bottom-left, top-right, bottom-right as x, y pairs); positions
// outside `to` are uncovered.
InverseMap quadrilateral(const double from[8], const double to[8]);
// A turn by `degrees` about the middle (positive: counter-clockwise on
// screen), magnified by scalePercent / 100.
InverseMap rotate(int32_t w, int32_t h, double degrees, double scalePercent);
// Twirl by `degrees` at the middle fading over radiusPercent of the half
// diagonal; twist sharpens the fall-off; wrap 1 wraps positions around.
InverseMap twirl(int32_t w, int32_t h, double degrees, double radiusPercent, double twist, int32_t wrap);
// Pushes the content at `from` to `to`, smoothly within twice the distance
// (at least 8 pixels).
InverseMap push(double fromX, double fromY, double toX, double toY);
// Brings positions that left the image back in: style 0 wraps, 1 mirrors,
// 2 clamps.
InverseMap edgeWrap(int32_t w, int32_t h, int32_t style);

}  // namespace cvl::tk::transforms
