// Distortion effects: transforms, quadrilateral warps, two-pass script distortions, flips and displacement.
#pragma once

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

// Declares the distortion bodies, each run on an EffectCall that supplies sliders, styles and
// flags and takes the result back to the layer. Most of them only describe where an output pixel
// is fetched from and leave the sampling to a transform chain. The others are reduce, the flips
// and seamless, which work on the pixels directly, tilt, which runs an effect script, and
// distortByScratchLayer, which is steered by another layer.
void elliptical(EffectCall& c);
void lens(EffectCall& c);
void marbleOld(EffectCall& c);
void marble(EffectCall& c);
void distortByScratchLayer(EffectCall& c);
void offset(EffectCall& c);
void perspective(EffectCall& c);
void warp(EffectCall& c);
void warpEdge(EffectCall& c);
void warp3Point(EffectCall& c);
void stretch(EffectCall& c);
void stretchEdge(EffectCall& c);
void verticalPivot(EffectCall& c);
void horizontalPivot(EffectCall& c);
void skew(EffectCall& c);
void pinch(EffectCall& c);
void ripple(EffectCall& c);
void spin(EffectCall& c);
void spinWave(EffectCall& c);
void wave(EffectCall& c);
void wow(EffectCall& c);
void zigZag(EffectCall& c);
void twirl(EffectCall& c);
void sineDistortion(EffectCall& c);
void kaleidoscope(EffectCall& c);
void scratch(EffectCall& c);
void waves(EffectCall& c);
void divider(EffectCall& c);
void carpet(EffectCall& c);
void glass(EffectCall& c);
void voxel(EffectCall& c);
void zoom(EffectCall& c);
void reduce(EffectCall& c);
void rotate(EffectCall& c);
void rotateV2(EffectCall& c);
void horizontalFlip(EffectCall& c);
void verticalFlip(EffectCall& c);
void tilt(EffectCall& c);
void seamless(EffectCall& c);

}  // namespace cvl::fx
