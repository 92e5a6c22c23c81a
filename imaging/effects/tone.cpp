// Tone and colour effects: levels, histograms, contrast, saturation, hue shifts, tints, posterising and thresholds.
#include "imaging/effects/tone.h"

namespace cvl::fx {

void autoLevels(EffectCall& c) { c.notBuilt(); }
void autoWhiteBalance(EffectCall& c) { c.notBuilt(); }
void brightnessAndContrast(EffectCall& c) { c.notBuilt(); }
void levels(EffectCall& c) { c.notBuilt(); }
void normalize(EffectCall& c) { c.notBuilt(); }
void toneMapping(EffectCall& c) { c.notBuilt(); }
void sigmoidalContrast(EffectCall& c) { c.notBuilt(); }
void contrastMask(EffectCall& c) { c.notBuilt(); }
void colorContrast(EffectCall& c) { c.notBuilt(); }
void darkness(EffectCall& c) { c.notBuilt(); }
void photoPop(EffectCall& c) { c.notBuilt(); }
void photoDetailer(EffectCall& c) { c.notBuilt(); }
void gamma(EffectCall& c) { c.notBuilt(); }
void histogramEqualize(EffectCall& c) { c.notBuilt(); }
void histogramStretch(EffectCall& c) { c.notBuilt(); }
void histogramEqualizePhasedOut(EffectCall& c) { c.notBuilt(); }
void histogramStretchPhasedOut(EffectCall& c) { c.notBuilt(); }
void brightnessHistogramStretchHsl(EffectCall& c) { c.notBuilt(); }
void colorize(EffectCall& c) { c.notBuilt(); }
void reduceColors(EffectCall& c) { c.notBuilt(); }
void adjustColorBalance(EffectCall& c) { c.notBuilt(); }
void adjustHsl(EffectCall& c) { c.notBuilt(); }
void adjustHsv(EffectCall& c) { c.notBuilt(); }
void duotone(EffectCall& c) { c.notBuilt(); }
void grayscale(EffectCall& c) { c.notBuilt(); }
void vibrance(EffectCall& c) { c.notBuilt(); }
void hyperSaturation(EffectCall& c) { c.notBuilt(); }
void negative(EffectCall& c) { c.notBuilt(); }
void posterize(EffectCall& c) { c.notBuilt(); }
void solarize(EffectCall& c) { c.notBuilt(); }
void threshold(EffectCall& c) { c.notBuilt(); }
void tint(EffectCall& c) { c.notBuilt(); }
void watercolorTint(EffectCall& c) { c.notBuilt(); }
void maskGenerateHsl(EffectCall& c) { c.notBuilt(); }
void hdri(EffectCall& c) { c.notBuilt(); }

}  // namespace cvl::fx
