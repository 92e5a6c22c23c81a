// Tone and colour effects: levels, histograms, contrast, saturation, hue shifts, tints, posterising and thresholds.
#pragma once

#include <cstdint>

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
void hdri(EffectCall& c);
void maskGenerateHsl(EffectCall& c);

// The two saturation curves of a slider s (50 gives 1).
double saturationCurve(double s);
double strongSaturationCurve(double s);

// The table of a histogram: lo and hi found above threshold t (kept when no
// bin qualifies), then 0 below lo, two ramps of 127 to the midpoint and on
// to hi, 255 from hi.
void histogramTable(const uint32_t hist[256], int64_t t, int32_t& lo, int32_t& hi, uint8_t table[256]);
// The ramp of lo..hi alone (lo and hi given).
void rampTable(int32_t lo, int32_t hi, uint8_t table[256]);

// The steps of the photo pop on the current layer through the working
// buffers; the result of the final load, 0 when the saturation failed.
int32_t photoPopSteps(EffectCall& c, int32_t amount, double saturation, int32_t flag);

// Hue, saturation and lightness (or value) shifts of an RGBA32 block.
void hslAdjust(uint8_t* pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation, int32_t third,
               bool hsv);
// The same shifts one pixel at a time, for checking the four-lane form.
void hslAdjustPerPixel(uint8_t* pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation,
                       int32_t third, bool hsv);

}  // namespace cvl::fx
