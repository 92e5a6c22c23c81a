// Tone and colour effects.
#include "imaging/effects/tone.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/colour.h"
#include "core/engine.h"
#include "core/parallel.h"
#include "corvlib.h"
#include "imaging/work_buffers.h"
#include "toolkit/sharpen.h"
#include "toolkit/smooth.h"
#include "toolkit/tone.h"

namespace cvl::fx {

namespace {

// Turns the sliders, styles and flags of an EffectCall into parameters for toolkit, MagickWand and
// named-filter calls that change the colours of a layer. The usual path is refill to bring src up
// to date, a change to src, then load to write it back only if the call succeeded; the 24-bit
// bodies do the same with src24, dst24 and load24. Effects of several stages load and refill
// between them, so each stage starts from the last one's result. The table builders and hslAdjust
// at the end hold the arithmetic that is done here and not in a library.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// The factor is just over 2.55 so that truncation still reaches the top level: 100 gives 255.9 and
// so 255, and 50 gives 127.
int32_t levelOf(float s) { return static_cast<int32_t>(s * 2.559); }

// Applies one table to red, green and blue of src.
void colourTable(EffectCall& c, const uint8_t table[256]) {
    // The fourth slot holds no table, so alpha gets no mapping.
    const uint8_t* const t[4] = {table, table, table, nullptr};
    tk::applyLuts(c.view(c.src), t);
}

// The HSL colour of hue degrees, saturation and lightness 0..1, packed.
uint32_t hslColour(double h, double s, double l, int32_t& r, int32_t& g, int32_t& b) {
    // Red goes in the low byte: 255, 128, 0 packs to 0x0080ff. The separate r, g and b are also
    // handed out for callers that need them unpacked.
    hslToRgb(h, s, l, r, g, b);
    return uint32_t(r & 0xff) | uint32_t(g & 0xff) << 8 | uint32_t(b & 0xff) << 16;
}

// The "Contrast Mask" steps for a style; mode 0 takes `lighten`.
void contrastMaskSteps(EffectCall& c, int32_t style, int32_t lighten) {
    // Only style 1 fills and passes these arguments; style 2 runs its Grayscale with the defaults.
    FilterArgs grey;
    switch (style) {
    case 0:
        c.refill();
        if (tk::contrastMask(c.view(c.src), lighten, c.s(1) / 18.0 + 2)) c.load(c.src);
        return;
    case 1:
        c.refill();
        grey.style1 = 1;
        grey.red = c.red();
        grey.green = c.green();
        grey.blue = c.blue();
        c.filter("Grayscale", true, grey);
        c.filter("Invert", false);
        // Blurring premultiplied colours keeps those of transparent pixels from bleeding into
        // their neighbours. The blurred copy must be unpremultiplied again before the merge, and a
        // failed blur returns before anything is merged.
        c.premultiply(c.dst);
        if (!tk::gaussianBlur(c.view(c.dst), c.view(c.src), c.s(1) * 0.4 + 0.6, 271)) return;
        c.unpremultiply(c.src);
        c.merge(c.src, 13, 255);
        return;
    case 2:
        c.withRGB24([&] {
            // The filter size is at least 1, even when the slider truncates to 0. On failure the
            // lambda returns early, so src is not overwritten and nothing is merged.
            if (!tk::bilateral(c.view24(c.src24), c.view24(c.dst24), std::max(1, int32_t(c.s(1))), 25.0, 263)) return;
            // The smoothed colours widened into src, opaque.
            const uint8_t* d24 = c.dst24;
            uint8_t* s = c.src;
            parallel_rows(c.H, tk::rowGrain(c.W), [&](int32_t y0, int32_t y1) {
                for (int64_t i = int64_t(y0) * c.W; i < int64_t(y1) * c.W; ++i) {
                    // Pixel i starts at byte 3i in the 24-bit buffer and at 4i in src, so only
                    // three bytes are copied and alpha is set by hand. Bands share no pixels and
                    // can run in parallel.
                    std::memcpy(s + i * 4, d24 + i * 3, 3);
                    s[i * 4 + 3] = 255;
                }
            });
            c.filter("Grayscale", true);
            c.filter("Invert", false);
            c.merge(c.dst, 13, 255);
        });
        return;
    // Every style other than 0, 1 and 2 lands here and merges one flat grey. A slider of 50 gives
    // grey 127; alpha stays as refill left it.
    default: {
        c.refill();
        const uint8_t v = clampByte(int32_t(c.s(1) * 2.559));
        uint8_t* s = c.src;
        parallel_rows(c.H, tk::rowGrain(c.W), [&](int32_t y0, int32_t y1) {
            for (int64_t i = int64_t(y0) * c.W; i < int64_t(y1) * c.W; ++i) s[i * 4] = s[i * 4 + 1] = s[i * 4 + 2] = v;
        });
        c.merge(c.src, 13, 255);
    }
    }
}

}  // namespace

// Two straight pieces that meet at 1 for a slider of 50: 0 gives -2 and 100 gives 3. Changing one
// piece alone would make the effect jump at the middle.
double saturationCurve(double s) { return s <= 50 ? s * 0.06 - 2 : (s - 50) * 0.04 + 1; }

// Same shape as saturationCurve over a wider range: 0 gives -10, 50 gives 1 and 100 gives 10.
double strongSaturationCurve(double s) { return s <= 50 ? s * 0.22 - 10 : (s - 50) * 0.18 + 1; }

// Builds 0 below lo, two linear halves from lo to mid and mid to hi, and 255 from hi on. With lo
// 50 and hi 150, mid is 100 and both steps are 2.54, so entry 75 becomes 63 and entry 125 becomes
// 190.
void rampTable(int32_t lo, int32_t hi, uint8_t table[256]) {
    const int32_t mid = static_cast<uint8_t>(lo + (hi - lo) / 2);
    // Skips indices outside the table, since lo may be negative or hi above 255 when they come
    // from sliders.
    auto put = [&](int32_t i, uint8_t v) {
        if (i >= 0 && i < 256) table[i] = v;
    };
    for (int32_t i = 0; i < std::min(lo, 256); ++i) table[i] = 0;
    // v carries on from the first half into the second, so the ramp has no jump at mid.
    double v = 0.0;
    if (mid > lo) {
        const double step = 127.0 / (mid - lo);
        for (int32_t i = lo; i < mid; ++i, v += step) put(i, clampByte(std::min(v, 255.0)));
    }
    if (hi > mid) {
        const double step = 127.0 / (hi - mid);
        for (int32_t i = mid; i < hi; ++i, v += step) put(i, clampByte(std::min(v, 255.0)));
    }
    // Runs last and overwrites the zeros when hi is not above lo: lo 200 and hi 100 skip both
    // ramps and leave a hard step, 0 below 100 and 255 from there on.
    for (int32_t i = std::max(hi, 0); i < 256; ++i) table[i] = 255;
}

// Finds the dark and bright ends by adding up bins until more than t pixels are passed. With 10000
// pixels and t 50, lo is the bin that holds the 51st darkest counted pixel.
void histogramTable(const uint32_t hist[256], int64_t t, int32_t& lo, int32_t& hi, uint8_t table[256]) {
    int64_t run = 0;
    // Bin 255 is left out of both scans. They add up the same bins, so either both succeed or both
    // leave lo and hi as the caller set them; an all-white image keeps the caller's values.
    for (int32_t b = 0; b <= 254; ++b)
        if ((run += hist[b]) > t) {
            lo = b;
            break;
        }
    run = 0;
    for (int32_t b = 254; b >= 0; --b)
        if ((run += hist[b]) > t) {
            hi = b;
            break;
        }
    rampTable(lo, hi, table);
}

// "Auto Levels": one table from the brightness histogram for all colours.
void autoLevels(EffectCall& c) {
    c.refill();
    uint32_t hist[256];
    tk::brightnessHistogram(c.view(c.src), hist);
    int32_t lo = 0, hi = 255;
    uint8_t table[256];
    // The divisor lets half a percent of the pixels be cut off at each end; below 200 pixels t is
    // 0 and the first filled bin counts.
    histogramTable(hist, c.pixels() / 200, lo, hi, table);
    colourTable(c, table);
    c.load(c.src);
}

// "Auto White Balance": one table per colour channel; a channel where no bin
// qualifies keeps the previous channel's lo and hi.
void autoWhiteBalance(EffectCall& c) {
    c.refill();
    uint32_t h[3][256];
    tk::channelHistograms(c.view(c.src), h[0], h[1], h[2]);
    int32_t lo = 0, hi = 255;
    uint8_t table[3][256];
    // Each channel is stretched between its own ends, which shifts the channels against each
    // other, unlike the single table of autoLevels.
    for (int k = 0; k < 3; ++k) histogramTable(h[k], c.pixels() / 200, lo, hi, table[k]);
    const uint8_t* const t[4] = {table[0], table[1], table[2], nullptr};
    tk::applyLuts(c.view(c.src), t);
    c.load(c.src);
}

// "Levels": an input range (from the sliders or the histogram) and an output
// range whose span wraps modulo 256, on the channels the flags choose.
void levels(EffectCall& c) {
    const bool chosen[4] = {c.flag(1), c.flag(2), c.flag(3), c.flag(4)};
    c.refill();
    int32_t lo = 0, hi = 255;
    uint8_t in[256], out[256];
    // With flag 5 the histogram sets the input range and sliders 1 and 2 are not read. The cut
    // here is one percent at each end, twice that of autoLevels.
    if (c.flag(5)) {
        uint32_t hist[256];
        tk::brightnessHistogram(c.view(c.src), hist);
        histogramTable(hist, c.pixels() / 100, lo, hi, in);
    } else {
        lo = levelOf(c.s(1));
        hi = levelOf(c.s(2));
        rampTable(lo, hi, in);
    }
    const int32_t a = levelOf(c.s(3)), b = levelOf(c.s(4));
    // The double remainder keeps d in 0 to 255 even when b is below a: a 200 and b 100 give 156.
    // The output then climbs from 200 and stays at 255 from entry 90.
    const int32_t d = ((b - a) % 256 + 256) % 256;
    double v = a;
    for (int32_t i = 0; i < 256; ++i) {
        out[i] = clampByte(int32_t(v));
        if (v < 255) v = std::min(255.0, v + d / 255.0);
    }
    // Both tables in one pass: out[in[v]].
    uint8_t both[256];
    // The input table is applied first and the output table to its result; swapping the two would
    // change the picture. One combined table also means one pass over the pixels.
    for (int32_t i = 0; i < 256; ++i) both[i] = out[in[i]];
    const uint8_t* const t[4] = {chosen[0] ? both : nullptr, chosen[1] ? both : nullptr, chosen[2] ? both : nullptr,
                                 chosen[3] ? both : nullptr};
    tk::applyLuts(c.view(c.src), t);
    c.load(c.src);
}

void brightnessAndContrast(EffectCall& c) {
    c.refill();
    // Maps both sliders from 0 to 100 onto -1 to 1, with 50 as the neutral 0.
    if (tk::brightnessContrast(c.view(c.src), c.s(1) * 0.02 - 1, c.s(2) * 0.02 - 1)) c.load(c.src);
}

void normalize(EffectCall& c) {
    c.wand([](MagickWand* w) { return MagickNormalizeImage(w) == MagickTrue; });
}

void toneMapping(EffectCall& c) {
    c.withRGB24([&] {
        if (tk::toneMapping(c.view24(c.src24), c.view24(c.dst24), c.s(1) * 2 + 8, int32_t(c.s(2)),
                            c.s(3) * 0.009 + 0.1))
            c.load24(c.dst24);
    });
}

void sigmoidalContrast(EffectCall& c) {
    // Only the low byte of the flag is compared. A true value makes MagickWand raise the contrast
    // and a false one lower it.
    const MagickBooleanType sharpen = (c.flagVal(1) & 0xff) == 1 ? MagickTrue : MagickFalse;
    const double contrast = c.s(1) * 0.2;
    c.wand([&](MagickWand* w) { return MagickSigmoidalContrastImage(w, sharpen, contrast, 10.0) == MagickTrue; });
}

void contrastMask(EffectCall& c) { contrastMaskSteps(c, c.style(1), c.flag(1) ? 1 : 0); }

void colorContrast(EffectCall& c) {
    c.refill();
    FilterArgs grey;
    grey.style1 = c.style(1);
    grey.red = c.red();
    grey.green = c.green();
    grey.blue = c.blue();
    c.filter("Grayscale", true, grey);
    c.filter("Invert", false);
    // The style picks the merge mode; with a style other than 0 or 1 the inverted grey is dropped
    // and only the contrast stage below takes effect.
    if (c.style(1) == 0) c.merge(c.dst, 13, 255);
    if (c.style(1) == 1) c.merge(c.dst, 11, 255);
    // Takes in the merged result, so that Hyper Contrast works on it and not on the picture from
    // before the merge.
    c.refill();
    FilterArgs hyper;
    hyper.p[0] = c.sliderVal(1);
    c.filter("Hyper Contrast", true, hyper);
    c.load(c.dst);
}

void darkness(EffectCall& c) {
    // The slider works backwards on the factor: 0 gives 1 and 100 gives 0.
    const double factor = 1 - c.s(1) * 0.01;
    c.wand([&](MagickWand* w) { return MagickBlueShiftImage(w, factor) == MagickTrue; });
}

// Sharpens, raises contrast once or twice, then changes saturation, loading after each stage. A
// result of 0 means only that the saturation stage failed: the earlier stages are already on the
// layer. A failed sharpen is passed over and the rest still runs.
int32_t photoPopSteps(EffectCall& c, int32_t amount, double saturation, int32_t flag) {
    c.withRGB24([&] {
        if (tk::sharpen(c.view24(c.src24), c.view24(c.dst24), 5, 7)) c.load24(c.dst24);
    });
    c.refill();
    FilterArgs hyper;
    // The extra pass has a fixed strength of 1 and comes before the one with amount; p[0] is then
    // overwritten in the same hyper object.
    if ((flag & 0xff) == 1) {
        hyper.p[0] = 1;
        c.filter("Hyper Contrast", true, hyper);
        c.load(c.dst);
        c.refill();
    }
    hyper.p[0] = amount;
    c.filter("Hyper Contrast", true, hyper);
    c.load(c.dst);
    c.refill();
    if (!tk::modifySaturation(c.view(c.src), saturationCurve(saturation))) return 0;
    c.load(c.src);
    return 1;
}

void photoPop(EffectCall& c) {
    c.refill();
    photoPopSteps(c, c.sliderVal(1), c.s(2), c.flagVal(1));
}

void photoDetailer(EffectCall& c) {
    contrastMaskSteps(c, c.style(1), 0);
    c.refill();
    // The result is ignored, so the blur and merge below also run after a failed saturation stage.
    photoPopSteps(c, c.sliderVal(2), c.s(3), 0);
    c.filter("Invert", false);
    FilterArgs vb;
    vb.p[0] = 1000;
    // Counts down from 1000, so a higher slider gives a lower value: 100 gives 900.
    vb.p[1] = 1000 - c.sliderVal(4);
    c.filter("Value Blur", false, vb);
    c.merge(c.dst, 27, 255);
}

void gamma(EffectCall& c) {
    c.refill();
    // A slider of 50 gives gamma 1, which changes nothing; 100 gives 2.
    if (tk::adjustGamma(c.view(c.src), c.s(1) * 0.02)) c.load(c.src);
}

void histogramEqualize(EffectCall& c) {
    c.refill();
    if (tk::histogramEqualize(c.view(c.src), levelOf(c.s(1)), levelOf(c.s(2)), false)) c.load(c.src);
}

void histogramEqualizePhasedOut(EffectCall& c) {
    c.refill();
    if (tk::histogramEqualize(c.view(c.src), levelOf(c.s(1)), levelOf(c.s(2)), true)) c.load(c.src);
}

void histogramStretch(EffectCall& c) {
    c.refill();
    // Sliders go in unscaled here, while the equalize effects turn theirs into levels first. The
    // three stretch effects differ only in the Stretch value.
    if (tk::histogramStretch(c.view(c.src), c.s(1), c.s(2), tk::Stretch::Brightness)) c.load(c.src);
}

void histogramStretchPhasedOut(EffectCall& c) {
    c.refill();
    if (tk::histogramStretch(c.view(c.src), c.s(1), c.s(2), tk::Stretch::PerChannel)) c.load(c.src);
}

void brightnessHistogramStretchHsl(EffectCall& c) {
    c.refill();
    if (tk::histogramStretch(c.view(c.src), c.s(1), c.s(2), tk::Stretch::Lightness)) c.load(c.src);
}

void colorize(EffectCall& c) {
    c.refill();
    // Values 3, 4 and 5 of effect 28 each get a slider as a level of 0 to 255.
    if (c.isl(c.src, 28, {{3, levelOf(c.s(1))}, {4, levelOf(c.s(2))}, {5, levelOf(c.s(3))}})) c.load(c.src);
}

void reduceColors(EffectCall& c) {
    static const size_t kColours[] = {2, 3, 4, 8, 16, 32, 64, 128, 256};
    const int32_t style = c.style(1);
    // A style outside the nine entries falls back to 4 colours, which also keeps the index within
    // the array; style 3 gives 8.
    const size_t n = (style >= 0 && style <= 8) ? kColours[style] : 4;
    const MagickBooleanType dither = (c.flagVal(1) & 0xff) == 1 ? MagickTrue : MagickFalse;
    // The tree depth of 0 lets ImageMagick choose one, and the last argument turns off error
    // measuring.
    c.wand([&](MagickWand* w) { return MagickQuantizeImage(w, n, RGBColorspace, 0, dither, MagickFalse) == MagickTrue; });
}

void adjustColorBalance(EffectCall& c) {
    c.refill();
    // Centres each slider on 50, giving -50 to 50. Each flag decides whether its slot gets this
    // shift or the zeros.
    const int32_t shift[3] = {int32_t(c.s(1) - 50), int32_t(c.s(2) - 50), int32_t(c.s(3) - 50)};
    const int32_t none[3] = {0, 0, 0};
    if (tk::colourBalance(c.view(c.src), c.flag(1) ? shift : none, c.flag(2) ? shift : none,
                          c.flag(3) ? shift : none, int32_t(c.s(4) - 50)))
        c.load(c.src);
}

void adjustHsl(EffectCall& c) {
    c.refill();
    // Hue runs from -180 to 180 degrees and the other two from -100 to 100, all with 0 at slider
    // 50. hslAdjust works in place and reports no failure, so the load is unconditional.
    hslAdjust(c.src, c.W, c.H, int32_t(c.s(1) * 3.6 - 180), int32_t(c.s(2) * 2 - 100), int32_t(c.s(3) * 2 - 100),
              false);
    c.load(c.src);
}

void adjustHsv(EffectCall& c) {
    c.refill();
    hslAdjust(c.src, c.W, c.H, int32_t(c.s(1) * 3.6 - 180), int32_t(c.s(2) * 2 - 100), int32_t(c.s(3) * 2 - 100),
              true);
    c.load(c.src);
}

void duotone(EffectCall& c) {
    int32_t r, g, b;
    // The slider picks only the hue, 50 giving 180 degrees; saturation and lightness stay at one
    // half.
    const uint32_t colour = hslColour(c.s(1) * 3.6, 0.5, 0.5, r, g, b);
    c.refill();
    if (tk::duotone(c.view(c.src), colour)) c.load(c.src);
}

// "Grayscale": the grey of src as the host left it, into dst24.
void grayscale(EffectCall& c) {
    uint8_t* g = c.temp(c.pixels());
    ImagingState& im = engine().imaging;
    if (!makeCurrent(im.dstBuffer24, 3)) return;
    // The pointer is taken only after makeCurrent has succeeded, because the view below writes
    // through it.
    c.dst24 = im.dstBuffer24.bytes;
    const tk::View gv = c.view(g, 1);
    if (!tk::toGrey(c.view(c.src), gv)) return;
    // One grey plane serves as all three colours, so every output pixel has equal channels.
    const tk::View* const planes[4] = {&gv, &gv, &gv, nullptr};
    if (tk::combineChannels(planes, c.view24(c.dst24))) c.load24(c.dst24);
}

void vibrance(EffectCall& c) {
    c.refill();
    c.premultiply(c.src);
    // A failure leaves src premultiplied, so the body must return without loading it. The strength
    // runs from -10 to 10 with 0 at slider 50.
    if (!tk::vibrance(c.view(c.src), c.s(1) * 0.2 - 10)) return;
    c.unpremultiply(c.src);
    c.load(c.src);
}

void hyperSaturation(EffectCall& c) {
    c.refill();
    if (tk::modifySaturation(c.view(c.src), strongSaturationCurve(c.s(1)))) c.load(c.src);
}

void negative(EffectCall& c) {
    // Works in place on the 24-bit copy, as posterize and solarize do, so no dst24 is needed.
    c.useSrc24();
    if (tk::invert(c.view24(c.src24))) c.load24(c.src24);
}

void posterize(EffectCall& c) {
    c.useSrc24();
    if (tk::posterize(c.view24(c.src24), 0)) c.load24(c.src24);
}

void solarize(EffectCall& c) {
    c.useSrc24();
    if (tk::solarize(c.view24(c.src24), 0)) c.load24(c.src24);
}

void threshold(EffectCall& c) {
    c.refill();
    if (tk::threshold(c.view(c.src), int32_t(c.s(1) * 2.55), int32_t(c.s(2) * 2.55))) c.load(c.src);
}

void tint(EffectCall& c) {
    c.refill();
    if (tk::adjustTint(c.view(c.src), int32_t(c.s(1) * 3.6 - 180))) c.load(c.src);
}

void watercolorTint(EffectCall& c) {
    // Packs two flags into a number from 0 to 3: flag 1 adds 1 and flag 2 adds 2.
    const int32_t mode = (c.flag(1) ? 1 : 0) + (c.flag(2) ? 2 : 0);
    c.withRGB24([&] {
        if (tk::watercolorTint(c.view24(c.src24), c.view24(c.dst24), c.s(1) * 0.01, mode)) c.load24(c.dst24);
    });
}

void hdri(EffectCall& c) {
    // Reads src without a refill and writes to dst, so dst is what gets loaded.
    if (tk::localEnhance(c.view(c.src), c.view(c.dst), c.s(1) * 0.01, c.s(2) * 0.001, c.s(3) * 0.01, c.s(4) * 0.05))
        c.load(c.dst);
}

void maskGenerateHsl(EffectCall& c) {
    int32_t r, g, b;
    // Only r, g and b are wanted; the packed result is dropped. Sliders 1, 3 and 5 give the
    // colour, while 2, 4 and 6 go to the mask call as its ranges.
    hslColour(c.s(1) * 3.6, c.s(3) * 0.01, c.s(5) * 0.01, r, g, b);
    if (c.flag(1)) CVL_ClearMask(0, 0, 0);
    CVL_CreateMaskFromRGBAImageHSLRange(c.src, r, g, b, c.s(2) * 0.01, c.s(4) * 0.01, c.s(6) * 0.01,
                                        c.style(1) == 0 ? 255 : 0);
}

namespace {

// One pixel of the hue, saturation and lightness (or value) shifts.
inline void hslShiftPixel(uint8_t* p, int32_t hue, double ds, double dl, bool hsv) {
    // A pixel with equal channels has no hue. Without this test a raised saturation would tint
    // greys with an arbitrary colour; as it is, only their lightness changes.
    const bool hasHue = std::max({p[0], p[1], p[2]}) != std::min({p[0], p[1], p[2]});
    double h, s, l;
    if (hsv)
        rgbToHsv(p[0], p[1], p[2], h, s, l);
    else
        rgbToHsl(p[0], p[1], p[2], h, s, l);
    if (hasHue) {
        h += hue;
        // One turn is enough for shifts of up to 360 either way: 350 plus 180 gives 530 and wraps
        // to 170. Exactly 360 is left alone.
        if (h > 360) h -= 360;
        if (h < 0) h += 360;
        s = std::clamp(s + ds, 0.0, 1.0);
    } else {
        h = 0;
        s = 0;
    }
    l = std::clamp(l + dl, 0.0, 1.0);
    int32_t r, g, b;
    if (hsv)
        hsvToRgb(h, s, l, r, g, b);
    else
        hslToRgb(h, s, l, r, g, b);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
}

#if defined(__x86_64__)
#define CVL_HSL_LANES 1
// The HSL shift of four pixels at a time, without a branch: every step is the
// same double operation, in the same order, as hslShiftPixel's, so the bytes
// are the same; the lanes only choose between results by masks.
__attribute__((target("avx2"))) inline __m256d hslChannel(__m256d m1, __m256d m2, __m256d x) {
    const __m256d k360 = _mm256_set1_pd(360.0), k60 = _mm256_set1_pd(60.0);
    // Both masks are taken before x changes, so a lane is wrapped at most once. The red and blue
    // calls need this, as they pass the hue plus or minus 120.
    const __m256d below = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
    const __m256d above = _mm256_cmp_pd(x, k360, _CMP_GT_OQ);
    x = _mm256_blendv_pd(x, _mm256_sub_pd(x, k360), above);
    x = _mm256_blendv_pd(x, _mm256_add_pd(x, k360), below);
    // The rising and the falling edge share one division: the lane's own
    // product is chosen before it.
    const __m256d span = _mm256_sub_pd(m2, m1);
    const __m256d rising = _mm256_cmp_pd(x, k60, _CMP_LT_OQ);
    const __m256d along = _mm256_blendv_pd(_mm256_sub_pd(_mm256_set1_pd(240.0), x), x, rising);
    // Rises from m1 to m2 below 60 degrees and falls back between 180 and 240. At 210 with m1 0.2
    // and m2 0.8, along is 30 and edge is 0.5.
    const __m256d edge = _mm256_add_pd(m1, _mm256_div_pd(_mm256_mul_pd(span, along), k60));
    __m256d v = m1;
    // Later blends override earlier ones, so the ranges must go from widest to narrowest: below
    // 240, below 180, below 60.
    v = _mm256_blendv_pd(v, edge, _mm256_cmp_pd(x, _mm256_set1_pd(240.0), _CMP_LT_OQ));
    v = _mm256_blendv_pd(v, m2, _mm256_cmp_pd(x, _mm256_set1_pd(180.0), _CMP_LT_OQ));
    v = _mm256_blendv_pd(v, edge, rising);
    return v;
}

// Channel x 255 truncated toward zero, kept within a byte.
__attribute__((target("avx2"))) inline __m128i hslByte(__m256d c) {
    __m256d v = _mm256_mul_pd(c, _mm256_set1_pd(255.0));
    // Clamping comes before the conversion because the caller shifts and joins the results; a
    // value above 255 would spill into the next channel.
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(v);
}

__attribute__((target("avx2"))) void hslShiftRow(uint8_t* p, int32_t n, int32_t hue, double ds, double dl) {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d two = _mm256_set1_pd(2.0), six = _mm256_set1_pd(6.0), k360 = _mm256_set1_pd(360.0);
    const __m256d unit = _mm256_set1_pd(kByteToUnit), vhue = _mm256_set1_pd(double(hue));
    const __m256d vds = _mm256_set1_pd(ds), vdl = _mm256_set1_pd(dl), k120 = _mm256_set1_pd(120.0);
    const __m128i byte = _mm_set1_epi32(0xff);
    int32_t x = 0;
    for (; x + 4 <= n; x += 4, p += 16) {
        __m128i px;
        std::memcpy(&px, p, 16);
        const __m128i ri = _mm_and_si128(px, byte), gi = _mm_and_si128(_mm_srli_epi32(px, 8), byte),
                      bi = _mm_and_si128(_mm_srli_epi32(px, 16), byte);
        const __m256d r = _mm256_mul_pd(_mm256_cvtepi32_pd(ri), unit);
        const __m256d g = _mm256_mul_pd(_mm256_cvtepi32_pd(gi), unit);
        const __m256d b = _mm256_mul_pd(_mm256_cvtepi32_pd(bi), unit);
        const __m256d mx = _mm256_max_pd(_mm256_max_pd(r, g), b), mn = _mm256_min_pd(_mm256_min_pd(r, g), b);
        const __m256d d = _mm256_sub_pd(mx, mn), sum = _mm256_add_pd(mx, mn);
        __m256d l = _mm256_mul_pd(sum, half);
        // Lanes with d 0 divide by zero below, and black or white gives 0/0. Nothing traps, and
        // these lanes are replaced further down through grey and flat.
        const __m256d grey = _mm256_cmp_pd(d, zero, _CMP_EQ_OQ);
        __m256d s = _mm256_div_pd(d, _mm256_blendv_pd(_mm256_sub_pd(_mm256_sub_pd(two, mx), mn), sum,
                                                      _mm256_cmp_pd(l, half, _CMP_LT_OQ)));
        // The hue takes two of the three channel terms, by the largest
        // channel: red dB - dG, green 1/3 + dR - dB, blue 2/3 + dG - dR. The
        // two are chosen before their divisions.
        const __m256d hd = _mm256_mul_pd(d, half);
        const __m256d redMax = _mm256_cmp_pd(r, mx, _CMP_EQ_OQ);
        // Red wins a tie, then green, so each lane has exactly one largest channel.
        const __m256d greenMax = _mm256_andnot_pd(redMax, _mm256_cmp_pd(g, mx, _CMP_EQ_OQ));
        const __m256d first = _mm256_blendv_pd(_mm256_blendv_pd(g, r, greenMax), b, redMax);
        const __m256d second = _mm256_blendv_pd(_mm256_blendv_pd(r, b, greenMax), g, redMax);
        // With red 1, green 0.5 and blue 0, dFirst is 2/3 and dSecond is 7/12; the difference of
        // 1/12 becomes 30 degrees.
        const __m256d dFirst = _mm256_div_pd(_mm256_add_pd(_mm256_div_pd(_mm256_sub_pd(mx, first), six), hd), d);
        const __m256d dSecond = _mm256_div_pd(_mm256_add_pd(_mm256_div_pd(_mm256_sub_pd(mx, second), six), hd), d);
        const __m256d offset = _mm256_blendv_pd(_mm256_blendv_pd(_mm256_set1_pd(2.0 / 3.0), _mm256_set1_pd(1.0 / 3.0),
                                                                 greenMax),
                                                zero, redMax);
        // Red: dB - dG, with no offset added (x + 0 would turn -0 into +0).
        __m256d h = _mm256_sub_pd(_mm256_add_pd(offset, dFirst), dSecond);
        h = _mm256_blendv_pd(h, _mm256_sub_pd(dFirst, dSecond), redMax);
        h = _mm256_blendv_pd(h, _mm256_add_pd(h, one), _mm256_cmp_pd(h, zero, _CMP_LT_OQ));
        h = _mm256_blendv_pd(h, _mm256_sub_pd(h, one), _mm256_cmp_pd(h, one, _CMP_GT_OQ));
        h = _mm256_mul_pd(h, k360);
        // The shifts.
        h = _mm256_add_pd(h, vhue);
        h = _mm256_blendv_pd(h, _mm256_sub_pd(h, k360), _mm256_cmp_pd(h, k360, _CMP_GT_OQ));
        h = _mm256_blendv_pd(h, _mm256_add_pd(h, k360), _mm256_cmp_pd(h, zero, _CMP_LT_OQ));
        s = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(s, vds), zero), one);
        // Forces greys to saturation 0 after the shift, matching the scalar branch without a hue.
        s = _mm256_blendv_pd(s, zero, grey);
        l = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(l, vdl), zero), one);
        // Back to RGB.
        const __m256d m2 = _mm256_blendv_pd(_mm256_sub_pd(_mm256_add_pd(l, s), _mm256_mul_pd(l, s)),
                                            _mm256_mul_pd(l, _mm256_add_pd(one, s)),
                                            _mm256_cmp_pd(l, half, _CMP_LT_OQ));
        const __m256d m1 = _mm256_sub_pd(_mm256_mul_pd(two, l), m2);
        // Picks plain lightness where saturation is 0. This also discards the invalid hue of grey
        // lanes, which would otherwise reach the bytes.
        const __m256d flat = _mm256_cmp_pd(s, zero, _CMP_EQ_OQ);
        const __m256d ro = _mm256_blendv_pd(hslChannel(m1, m2, _mm256_add_pd(h, k120)), l, flat);
        const __m256d go = _mm256_blendv_pd(hslChannel(m1, m2, h), l, flat);
        const __m256d bo = _mm256_blendv_pd(hslChannel(m1, m2, _mm256_sub_pd(h, k120)), l, flat);
        // Puts the channels back in their byte places and takes the top byte, alpha, from the
        // original pixels.
        const __m128i out = _mm_or_si128(
            _mm_or_si128(hslByte(ro), _mm_slli_epi32(hslByte(go), 8)),
            _mm_or_si128(_mm_slli_epi32(hslByte(bo), 16), _mm_andnot_si128(_mm_set1_epi32(0xffffff), px)));
        std::memcpy(p, &out, 16);
    }
    // The last one to three pixels go through the scalar code: a row of 10 takes two groups of
    // four and then two single pixels.
    for (; x < n; ++x, p += 4) hslShiftPixel(p, hue, ds, dl, false);
}
#endif

}  // namespace

void hslAdjust(uint8_t* pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation, int32_t third,
               bool hsv) {
    const double ds = saturation / 100.0, dl = third / 100.0;
#ifdef CVL_HSL_LANES
    // The lanes cover only HSL, so HSV takes the scalar path. The CPU is asked at run time, since
    // running AVX2 code without support would stop the program.
    const bool lanes = !hsv && __builtin_cpu_supports("avx2");
#else
    const bool lanes = false;
#endif
    parallel_rows(height, tk::rowGrain(width, 1 << 13), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            // Rows are packed without padding, and the 64-bit offset avoids overflow on large
            // images. No row depends on another, so bands can run in any order.
            uint8_t* p = pixels + int64_t(y) * width * 4;
#ifdef CVL_HSL_LANES
            if (lanes) {
                hslShiftRow(p, width, hue, ds, dl);
                continue;
            }
#endif
            for (int32_t x = 0; x < width; ++x, p += 4) hslShiftPixel(p, hue, ds, dl, hsv);
        }
    });
    (void)lanes;
}

// Takes the scalar path for every pixel on any CPU. Its scaling and banding must stay the same as
// in hslAdjust if the two are to give equal bytes.
void hslAdjustPerPixel(uint8_t* pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation,
                       int32_t third, bool hsv) {
    const double ds = saturation / 100.0, dl = third / 100.0;
    parallel_rows(height, tk::rowGrain(width, 1 << 13), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = pixels + int64_t(y) * width * 4;
            for (int32_t x = 0; x < width; ++x, p += 4) hslShiftPixel(p, hue, ds, dl, hsv);
        }
    });
}

}  // namespace cvl::fx
