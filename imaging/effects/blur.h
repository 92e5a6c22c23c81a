// Blur, sharpen, noise and edge effects.
#pragma once

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

// Declares effect bodies that all share one shape: each takes the EffectCall by reference and
// returns nothing, which is how imageProcess invokes the body it finds in the effects table. The
// call object carries the canvas size, the working buffers and the settings, so no further
// parameters are passed. As there is no return value to report failure through, a body that cannot
// get a temporary block is left by a SkipEffect exception, which the dispatcher catches.
void blur(EffectCall& c);
void blurMore(EffectCall& c);
void gaussianBlur(EffectCall& c);
void motionBlur(EffectCall& c);
void motionBlur2(EffectCall& c);
void radialBlur(EffectCall& c);
void radialBlur2(EffectCall& c);
void zoomBlur(EffectCall& c);
void zoomBlur2(EffectCall& c);
void surfaceBlur(EffectCall& c);
void noiseReduction2(EffectCall& c);
void hazeBlur(EffectCall& c);
void denoise(EffectCall& c);
void despeckle(EffectCall& c);
void dustAndScratches(EffectCall& c);
void addGaussianNoise(EffectCall& c);
void addNegativeExponentialNoise(EffectCall& c);
void addRayleighNoise(EffectCall& c);
void addUniformNoise(EffectCall& c);
void radiant(EffectCall& c);
void radiant2(EffectCall& c);
void sharpen(EffectCall& c);
void sharpenMore(EffectCall& c);
void unsharpMask(EffectCall& c);
void adaptiveUnsharpMask(EffectCall& c);
void adaptiveSharpen(EffectCall& c);
void enhanceDetail(EffectCall& c);
void feather(EffectCall& c);
void edge2(EffectCall& c);
void edge3(EffectCall& c);
void arithmeticMean(EffectCall& c);
void geometricMean(EffectCall& c);
void harmonicMean(EffectCall& c);
void maximum2(EffectCall& c);
void minimum2(EffectCall& c);
void midpoint(EffectCall& c);
void median(EffectCall& c);
void deinterlace(EffectCall& c);
void highPass(EffectCall& c);
void edge(EffectCall& c);
void maximum(EffectCall& c);
void minimum(EffectCall& c);

}  // namespace cvl::fx
