// Tone and colour operations on 8-bit images of 3 or 4 channels (R, G, B
// and, with 4, A). Unless an operation says otherwise it works in place,
// changes red, green and blue only and keeps alpha. False (nothing written)
// for unusable views or arguments.
#pragma once
#include <cstdint>

#include "toolkit/view.h"

namespace cvl::tk {

// Brightness of a pixel: (R * 77 + G * 150 + B * 29 + 128) >> 8.
inline uint8_t brightnessOf(const uint8_t* p) { return uint8_t((p[0] * 77u + p[1] * 150u + p[2] * 29u + 128u) >> 8); }

// Histograms: 256 counts of brightness, or one per colour channel.
bool brightnessHistogram(const View& img, uint32_t hist[256]);
bool channelHistograms(const View& img, uint32_t red[256], uint32_t green[256], uint32_t blue[256]);
// Applies a table to each channel that has one (none: channel kept).
bool applyLuts(const View& img, const uint8_t* const tables[4]);

// brightness and contrast in -1..1 (0: unchanged).
bool brightnessContrast(const View& img, double brightness, double contrast);
// out = 255 * (in / 255) ^ (1 / gamma); gamma at most 0 changes nothing.
bool adjustGamma(const View& img, double gamma);
// Equalises the brightness histogram into lo..hi; perChannel equalises
// each colour channel on its own histogram instead.
bool histogramEqualize(const View& img, int32_t lo, int32_t hi, bool perChannel);
// Stretches so that lowPercent of the pixels fall at 0 and highPercent at
// 255: on brightness (one table for all channels), per channel, or on the
// lightness of HSL.
enum class Stretch { Brightness, PerChannel, Lightness };
bool histogramStretch(const View& img, double lowPercent, double highPercent, Stretch how);
// Moves each colour away from its grey by factor (1: unchanged, 0: grey,
// negative: the opposite hue).
bool modifySaturation(const View& img, double factor);
// Raises the saturation of dull colours more than of vivid ones; amount
// -10..10.
bool vibrance(const View& img, double amount);
// Turns the chroma about the grey axis by `degrees` (YIQ tint).
bool adjustTint(const View& img, int32_t degrees);
// Maps brightness onto black -> colour (0x00BBGGRR) -> white.
bool duotone(const View& img, uint32_t colour);
// levels per channel 2..256; 0 takes 4.
bool posterize(const View& img, int32_t levels);
// Values above the threshold inverted; 0 takes 128.
bool solarize(const View& img, int32_t threshold);
bool invert(const View& img);
// Each colour channel 255 when lo <= value <= hi, else 0.
bool threshold(const View& img, int32_t lo, int32_t hi);
// Grey plane (brightness) of an image into a 1-channel view.
bool toGrey(const View& img, const View& grey);
// Interleaves up to 4 planes (none: channel left) into dst.
bool combineChannels(const View* const planes[4], const View& dst);
// Shadows, midtones and highlights each shifted by (cyan-red, magenta-green,
// yellow-blue) in -50..50; lightness -50..50 added to all.
bool colourBalance(const View& img, const int32_t shadows[3], const int32_t midtones[3],
                   const int32_t highlights[3], int32_t lightness);
// Local tone mapping of src into dst: log brightness split into a base
// (Gaussian of `radius`) and detail; the base compressed by `compression`
// (0.1..1), the detail kept and boosted by detailPercent.
bool toneMapping(const View& src, const View& dst, double radius, int32_t detailPercent, double compression);
// Local histogram enhancement: where the 3 x 3 mean is at most k0 x the
// image mean and the 3 x 3 deviation lies in k1..k2 x the image deviation,
// the value is multiplied by gain. Per channel; src -> dst.
bool localEnhance(const View& src, const View& dst, double k0, double k1, double k2, double gain);
// Per-channel image mean and standard deviation.
bool channelStats(const View& img, double mean[4], double deviation[4]);
// The contrast mask: the image's inverted grey, blurred by sigma, laid over
// it with soft light; `lighten` nonzero uses the grey without inverting.
bool contrastMask(const View& img, int32_t lighten, double sigma);
// A wash of colour: the 3 x 3 mean mixed in by amount (0..1); mode bit 1
// lifts the lightness, bit 2 boosts the saturation.
bool watercolorTint(const View& src, const View& dst, double amount, int32_t mode);

}  // namespace cvl::tk
