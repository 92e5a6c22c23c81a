// Blur, sharpen, noise and edge effects.
#include "imaging/effects/blur.h"

namespace cvl::fx {

void blur(EffectCall& c) { c.notBuilt(); }
void blurMore(EffectCall& c) { c.notBuilt(); }
void gaussianBlur(EffectCall& c) { c.notBuilt(); }
void motionBlur(EffectCall& c) { c.notBuilt(); }
void motionBlur2(EffectCall& c) { c.notBuilt(); }
void radialBlur(EffectCall& c) { c.notBuilt(); }
void radialBlur2(EffectCall& c) { c.notBuilt(); }
void zoomBlur(EffectCall& c) { c.notBuilt(); }
void zoomBlur2(EffectCall& c) { c.notBuilt(); }
void surfaceBlur(EffectCall& c) { c.notBuilt(); }
void noiseReduction2(EffectCall& c) { c.notBuilt(); }
void hazeBlur(EffectCall& c) { c.notBuilt(); }
void denoise(EffectCall& c) { c.notBuilt(); }
void despeckle(EffectCall& c) { c.notBuilt(); }
void dustAndScratches(EffectCall& c) { c.notBuilt(); }
void addGaussianNoise(EffectCall& c) { c.notBuilt(); }
void addNegativeExponentialNoise(EffectCall& c) { c.notBuilt(); }
void addRayleighNoise(EffectCall& c) { c.notBuilt(); }
void addUniformNoise(EffectCall& c) { c.notBuilt(); }
void radiant(EffectCall& c) { c.notBuilt(); }
void radiant2(EffectCall& c) { c.notBuilt(); }
void sharpen(EffectCall& c) { c.notBuilt(); }
void sharpenMore(EffectCall& c) { c.notBuilt(); }
void unsharpMask(EffectCall& c) { c.notBuilt(); }
void adaptiveUnsharpMask(EffectCall& c) { c.notBuilt(); }
void adaptiveSharpen(EffectCall& c) { c.notBuilt(); }
void enhanceDetail(EffectCall& c) { c.notBuilt(); }
void feather(EffectCall& c) { c.notBuilt(); }
void edge2(EffectCall& c) { c.notBuilt(); }
void edge3(EffectCall& c) { c.notBuilt(); }
void arithmeticMean(EffectCall& c) { c.notBuilt(); }
void geometricMean(EffectCall& c) { c.notBuilt(); }
void harmonicMean(EffectCall& c) { c.notBuilt(); }
void maximum2(EffectCall& c) { c.notBuilt(); }
void minimum2(EffectCall& c) { c.notBuilt(); }
void midpoint(EffectCall& c) { c.notBuilt(); }
void median(EffectCall& c) { c.notBuilt(); }
void deinterlace(EffectCall& c) { c.notBuilt(); }
void highPass(EffectCall& c) { c.notBuilt(); }
void edge(EffectCall& c) { c.notBuilt(); }
void maximum(EffectCall& c) { c.notBuilt(); }
void minimum(EffectCall& c) { c.notBuilt(); }

}  // namespace cvl::fx
