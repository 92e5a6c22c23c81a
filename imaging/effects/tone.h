// Tone and colour effects: levels, histograms, contrast, saturation, hue shifts, tints, posterising and thresholds.
#pragma once

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

void autoLevels(EffectCall& c);
void autoWhiteBalance(EffectCall& c);
void brightnessAndContrast(EffectCall& c);
void levels(EffectCall& c);
void normalize(EffectCall& c);
void toneMapping(EffectCall& c);
void sigmoidalContrast(EffectCall& c);
void contrastMask(EffectCall& c);
void colorContrast(EffectCall& c);
void darkness(EffectCall& c);
void photoPop(EffectCall& c);
void photoDetailer(EffectCall& c);
void gamma(EffectCall& c);
void histogramEqualize(EffectCall& c);
void histogramStretch(EffectCall& c);
void histogramEqualizePhasedOut(EffectCall& c);
void histogramStretchPhasedOut(EffectCall& c);
void brightnessHistogramStretchHsl(EffectCall& c);
void colorize(EffectCall& c);
void reduceColors(EffectCall& c);
void adjustColorBalance(EffectCall& c);
void adjustHsl(EffectCall& c);
void adjustHsv(EffectCall& c);
void duotone(EffectCall& c);
void grayscale(EffectCall& c);
void vibrance(EffectCall& c);
void hyperSaturation(EffectCall& c);
void negative(EffectCall& c);
void posterize(EffectCall& c);
void solarize(EffectCall& c);
void threshold(EffectCall& c);
void tint(EffectCall& c);
void watercolorTint(EffectCall& c);
void maskGenerateHsl(EffectCall& c);
void hdri(EffectCall& c);

}  // namespace cvl::fx
