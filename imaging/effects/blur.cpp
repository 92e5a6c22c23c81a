// Blur, sharpen, noise and edge effects.
#include "imaging/effects/blur.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <cstring>

#include "corvlib.h"
#include "toolkit/edges.h"
#include "toolkit/noise.h"
#include "toolkit/rank.h"
#include "toolkit/sharpen.h"
#include "toolkit/smooth.h"
#include "toolkit/tone.h"

namespace cvl::fx {

namespace {

using Op = bool (*)(const tk::View&, const tk::View&, int32_t, uint32_t);

// refill; premultiply(src); op src -> dst; on success unpremultiply(dst), load(dst).
template <class F>
void premultipliedOp(EffectCall& c, F op) {
    // Premultiplying weights colour by alpha, so the hidden colours of transparent pixels do not
    // bleed into their neighbours while op mixes pixels. When op fails, the return comes before
    // the load and the layer stays as it was.
    c.refill();
    c.premultiply(c.src);
    if (!op(c.view(c.src), c.view(c.dst))) return;
    c.unpremultiply(c.dst);
    c.load(c.dst);
}

// The window filters of radius int(s1 x 0.2).
int32_t windowRadius(const EffectCall& c) { return int32_t(c.s(1) * 0.2); }

void premultipliedWindow(EffectCall& c, Op op) {
    // Truncation makes the radius 0 for sliders below 5; 50 gives 10.
    const int32_t r = windowRadius(c);
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) { return op(s, d, r, 15); });
}

// No refill and no premultiplying: src as the host left it.
void plainWindow(EffectCall& c, Op op) {
    // With a failed filter nothing is loaded.
    if (op(c.view(c.src), c.view(c.dst), windowRadius(c), 15)) c.load(c.dst);
}

// These adapters bring toolkit calls to the Op signature, so the window helpers can take them as
// plain function pointers.
bool geometric(const tk::View& s, const tk::View& d, int32_t r, uint32_t m) { return tk::geometricMean(s, d, r, m); }
bool harmonic(const tk::View& s, const tk::View& d, int32_t r, uint32_t m) { return tk::harmonicMean(s, d, r, m); }
bool arithmetic(const tk::View& s, const tk::View& d, int32_t r, uint32_t m) {
    // The toolkit takes two radii here; passing r twice keeps the window square.
    return tk::arithmeticMean(s, d, r, r, m);
}

// The three effects of the motion-blur call: angle, amount, one-sided, kind.
void motionKind(EffectCall& c, double angle, double amount, int32_t oneSided, int32_t kind) {
    // The callers pick the kind: 0 for motion, 1 for radial and 2 for zoom. The last two have no
    // direction and pass angle 0.
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) {
        return tk::motionBlur(s, d, angle, amount, oneSided, kind, 15);
    });
}

void noiseOf(EffectCall& c, tk::Noise kind) {
    c.refill();
    // The product is truncated to a whole number before it becomes a double again: slider 50 gives
    // 10000.
    const double variance = double(int32_t(c.s(1) * 200));
    if (!tk::addNoise(c.view(c.src), kind, variance, c.flagVal(1) & 0xff, uint32_t(c.variant()), 7)) return;
    // The noisy copy is merged, not loaded, so the second slider fades the noise (50 gives opacity
    // 127) and the style picks the merge mode.
    c.merge(c.src, c.style(1), int32_t(c.s(2) * 2.559));
}

// A wand operation whose radius and sigma come from the first two sliders.
template <MagickBooleanType (*Op)(MagickWand*, const double, const double)>
void wandRadiusSigma(EffectCall& c) {
    // The second slider shifts sigma around the radius: at 50 they are equal, while sliders 10 and
    // 70 give radius 10 and sigma 12.
    const double radius = c.s(1), sigma = c.s(1) + (c.s(2) - 50) * 0.1;
    c.wand([&](MagickWand* w) { return Op(w, radius, sigma) == MagickTrue; });
}

}  // namespace

void blur(EffectCall& c) {
    // Values are read before the operation runs and captured by reference; the operation is
    // finished before this function returns.
    const int32_t amount = int32_t(c.s(1));
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) { return tk::blur3(s, d, amount, 15); });
}

void blurMore(EffectCall& c) {
    const int32_t r = int32_t(c.s(1) * 0.2);
    const double strength = c.s(2) * 0.01;
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) { return tk::blurMore(s, d, r, strength, 15); });
}

// "Gaussian Blur": sigma from the first slider, or from the canvas with flag 1.
void gaussianBlur(EffectCall& c) {
    // The flag ties sigma to the longer side, so the look keeps its proportion across canvas
    // sizes: 50 at 2000 pixels gives 0.5 * 2000 * 0.05 = 50. Without it, 50 gives 20.6 on any
    // canvas, and 0 still gives 0.6.
    const double sigma = c.flag(1) ? c.s(1) * 0.01 * std::max(c.W, c.H) * 0.05 : c.s(1) * 0.4 + 0.6;
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) { return tk::gaussianBlur(s, d, sigma, 271); });
}

// The angle runs from -180 to 180 over sliders 0 to 100, with 50 as zero; 75 gives 90.
void motionBlur(EffectCall& c) { motionKind(c, c.s(1) * 3.6 - 180, c.s(2) * 0.2, int32_t(c.s(3)), 0); }

void motionBlur2(EffectCall& c) {
    const double radians = (c.s(1) * 3.6 - 180) * 0.0174532925;
    // The factors turn radians back into degrees, so apart from rounding the angle equals that of
    // motionBlur. The amount starts at 2 instead of 0, and one-sided is fixed at 0.
    motionKind(c, radians * 57.29577951308232, c.s(2) * 0.2 + 2, 0, 0);
}

void radialBlur(EffectCall& c) { motionKind(c, 0.0, c.s(1) * 0.2, int32_t(c.s(2)), 1); }

void radialBlur2(EffectCall& c) {
    // The centre is given as a percentage of the canvas: 50 at width 800 gives column 400.
    const int32_t centre[2] = {int32_t(c.s(3) * 0.01 * c.W), int32_t(c.s(4) * 0.01 * c.H)};
    // Dividing by 360 makes 90 a quarter, 0.25.
    const double turn = c.s(1) / 360.0, strength = c.s(2) * 0.01;
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) {
        return tk::spinBlur(s, d, turn, strength, centre, 15);
    });
}

void zoomBlur(EffectCall& c) { motionKind(c, 0.0, c.s(1) * 0.2, int32_t(c.s(2)), 2); }

void zoomBlur2(EffectCall& c) {
    // Here the centre comes from sliders 2 and 3, not 3 and 4 as in radialBlur2.
    const int32_t centre[2] = {int32_t(c.s(2) * 0.01 * c.W), int32_t(c.s(3) * 0.01 * c.H)};
    const double amount = c.s(1) * 0.01;
    premultipliedOp(c, [&](const tk::View& s, const tk::View& d) { return tk::zoomBlur(s, d, amount, centre, 15); });
}

// "Surface Blur" and "Noise Reduction 2": a bilateral filter with a radius
// of at least 1 and a range sigma of at least 0.1.
void surfaceBlur(EffectCall& c) {
    // The flag uses the slider as the radius directly; otherwise a fifth of it counts, so 50 means
    // 50 or 10. The clamp matters in the second case, where sliders below 5 truncate to 0.
    const int32_t radius = std::max(1, c.flag(1) ? int32_t(c.s(1)) : int32_t(c.s(1) * 0.2));
    const double sigma = std::max(0.1, c.s(2) * 0.25);
    c.withRGB24([&] {
        if (tk::bilateral(c.view24(c.src24), c.view24(c.dst24), radius, sigma, 263)) c.load24(c.dst24);
    });
}

// Both effects read the same sliders and flag, so a change to surfaceBlur changes this one too.
void noiseReduction2(EffectCall& c) { surfaceBlur(c); }

void hazeBlur(EffectCall& c) { wandRadiusSigma<MagickAdaptiveBlurImage>(c); }

void denoise(EffectCall& c) {
    // The wand call takes no settings, so no slider has an effect here.
    c.wand([](MagickWand* w) { return MagickEnhanceImage(w) == MagickTrue; });
}

void despeckle(EffectCall& c) {
    c.refill();
    // Works in place, which is why c.src is loaded and not c.dst.
    if (tk::despeckle(c.view(c.src), 7)) c.load(c.src);
}

void dustAndScratches(EffectCall& c) {
    const int32_t r = std::max(2, int32_t(c.s(1)));
    // The scale is reversed: a higher slider lowers the threshold. 0 gives 255, 50 gives 127, and
    // 100 gives -0.9, which truncates to 0.
    const int32_t threshold = int32_t(255 - c.s(2) * 2.559);
    const double amount = c.s(3) * 0.01;
    c.withRGB24([&] {
        if (tk::dustAndScratches(c.view24(c.src24), c.view24(c.dst24), r, threshold, amount, 7)) c.load24(c.dst24);
    });
}

// The four noise effects differ only in the distribution; sliders, flag and style mean the same in
// each.
void addGaussianNoise(EffectCall& c) { noiseOf(c, tk::Noise::Gaussian); }
void addNegativeExponentialNoise(EffectCall& c) { noiseOf(c, tk::Noise::NegativeExponential); }
void addRayleighNoise(EffectCall& c) { noiseOf(c, tk::Noise::Rayleigh); }
void addUniformNoise(EffectCall& c) { noiseOf(c, tk::Noise::Uniform); }

void sharpen(EffectCall& c) {
    const int32_t strength = int32_t(c.s(1));
    c.withRGB24([&] {
        if (tk::sharpen(c.view24(c.src24), c.view24(c.dst24), strength, 7)) c.load24(c.dst24);
    });
}

void sharpenMore(EffectCall& c) {
    // Sliders below 10 truncate to radius 0; 50 gives 5.
    const int32_t r = int32_t(c.s(1) * 0.1);
    const double strength = c.s(2) * 0.01;
    c.withRGB24([&] {
        if (tk::sharpenMore(c.view24(c.src24), c.view24(c.dst24), r, strength, 7)) c.load24(c.dst24);
    });
}

// "Unsharp Mask": repeated int(s4 x 0.1) times (at least once), each pass
// starting from the previous result.
void unsharpMask(EffectCall& c) {
    // Sliders below 20 give a single pass, 35 gives three.
    const int32_t passes = std::max(1, int32_t(c.s(4) * 0.1));
    const int32_t threshold = int32_t(c.s(1) * 2.559);
    const double amount = c.s(2) * 0.01, sigma = c.s(3) * 0.04 + 0.2;
    c.withRGB24([&] {
        for (int32_t i = 0; i < passes; ++i) {
            // A failure in a later pass also drops the passes before it, since the load comes only
            // after the whole loop.
            if (!tk::unsharpMask(c.view24(c.src24), c.view24(c.dst24), threshold, amount, sigma, 7)) return;
            // Without this copy, each pass would start from the original again and repeating would
            // change nothing. Three bytes a pixel match the packed RGB buffers.
            std::memcpy(c.src24, c.dst24, size_t(c.pixels()) * 3);
        }
        c.load24(c.dst24);
    });
}

void adaptiveUnsharpMask(EffectCall& c) {
    CVL_IPLSetDstBuffer32(c.src);
    c.premultiply(c.src);
    // The threshold runs backwards, so a higher slider admits more detail: 0 gives 255 and 100
    // gives 0.
    if (!tk::adaptiveUnsharpMask(c.view(c.src), c.view(c.dst), int32_t(255 - c.s(1) * 2.559), c.s(2) * 0.01, 2.0, 7))
        return;
    c.unpremultiply(c.dst);
    c.load(c.dst);
}

void adaptiveSharpen(EffectCall& c) { wandRadiusSigma<MagickAdaptiveSharpenImage>(c); }

void enhanceDetail(EffectCall& c) {
    // The offsets keep both values well above zero: slider 0 gives radius 20 and strength 10,
    // slider 50 gives radius 120 and strength 60.
    const int32_t radius = int32_t(c.s(1) * 2 + 20);
    const double strength = c.s(2) + 10;
    c.withRGB24([&] {
        if (tk::enhanceDetails(c.view24(c.src24), c.view24(c.dst24), radius, strength, 7)) c.load24(c.dst24);
    });
}

// The first two go through the premultiplied path; the five after them filter the source buffer
// directly and do not weight colour by alpha.
void arithmeticMean(EffectCall& c) { premultipliedWindow(c, arithmetic); }
void midpoint(EffectCall& c) { premultipliedWindow(c, tk::midpointFilter); }
void geometricMean(EffectCall& c) { plainWindow(c, geometric); }
void harmonicMean(EffectCall& c) { plainWindow(c, harmonic); }
void maximum2(EffectCall& c) { plainWindow(c, tk::maxFilter); }
void minimum2(EffectCall& c) { plainWindow(c, tk::minFilter); }
void median(EffectCall& c) { plainWindow(c, tk::medianFilter); }

void deinterlace(EffectCall& c) {
    c.refill();
    if (tk::deinterlace(c.view(c.src), c.flag(1) ? 1 : 5)) c.load(c.src);
}

// "High Pass": the inverted layer, box blurred, merged at half opacity.
void highPass(EffectCall& c) {
    c.refill();
    c.filter("Invert", true);
    // The box blur is called with true, like a first filter, so the inverted picture has to be
    // moved into c.src for it to be the input.
    std::memcpy(c.src, c.dst, size_t(c.pixels()) * 4);
    FilterArgs box;
    box.p[0] = c.sliderVal(1);
    c.filter("Box Blur", true, box);
    // 128 of 255 is about half, so where the blur changed nothing, picture and inverse cancel to
    // mid grey and only fine detail stands out.
    c.merge(c.dst, 0, 128);
}

void edge(EffectCall& c) {
    c.refill();
    if (c.isl(c.src, 19, {{3, int32_t(c.s(1) * 2.559)}, {4, int32_t(c.s(2))}, {5, int32_t(c.s(3))}})) c.load(c.src);
}

// "Edge2": Canny edges of the grey layer, white on black.
void edge2(EffectCall& c) {
    // Two planes of one byte a pixel: the grey picture and the edges found in it.
    uint8_t* g1 = c.temp(c.pixels());
    uint8_t* g2 = c.temp(c.pixels());
    c.withRGB24([&] {
        const tk::View v1 = c.view(g1, 1), v2 = c.view(g2, 1);
        if (!tk::toGrey(c.view24(c.src24), v1)) return;
        // For sliders from 0 to 100 the last value stays below the one before it: at most 0.18
        // against at least 0.2. At 50 all round the three are 1.5, 0.35 and 0.09.
        if (!tk::cannyEdges(v1, v2, 0.6 + c.s(1) * 0.018, 0.2 + c.s(2) * 0.003, c.s(3) * 0.0018)) return;
        // The edge plane serves as red, green and blue alike, which makes the result neutral; the
        // target has no fourth channel, so that entry is null.
        const tk::View* const planes[4] = {&v2, &v2, &v2, nullptr};
        if (tk::combineChannels(planes, c.view24(c.dst24))) c.load24(c.dst24);
    });
}

void edge3(EffectCall& c) {
    c.refill();
    FilterArgs style;
    style.style1 = c.style(1);
    c.filter("Grayscale", true, style);
    // Grey goes into the layer first, so the blurred inverse is later merged over grey.
    c.load(c.dst);
    c.refill();
    c.filter("Invert", true, style);
    FilterArgs vb;
    // Both blur values are reversed: a slider value of 300 passes 700.
    vb.p[0] = 1000 - c.sliderVal(1);
    vb.p[1] = 1000 - c.sliderVal(2);
    c.filter("Value Blur", false, vb);
    c.merge(c.dst, 14, 255);
}

void maximum(EffectCall& c) {
    c.refill();
    // Adding 1 keeps the value at 1 or more: slider 0 gives 1 and 50 gives 13.
    if (c.isl(c.src, 25, {{3, int32_t(c.s(1) * 0.25 + 1)}})) c.load(c.src);
}

void minimum(EffectCall& c) {
    c.refill();
    // Unlike maximum, this works on premultiplied colour, so it must be converted back before the
    // load; on failure neither happens.
    c.premultiply(c.src);
    if (!c.isl(c.src, 26, {{3, int32_t(c.s(1) * 0.25 + 1)}})) return;
    c.unpremultiply(c.src);
    c.load(c.src);
}

// "Feather": the alpha shrunk and softened; the colours put back as they were.
void feather(EffectCall& c) {
    // Written as a negated comparison, the test also turns away a value that is not a number.
    if (!(c.s(1) > 0)) return;
    // The colours are set aside in c.src24 before anything changes, for the last line to put back.
    c.useSrc24();
    c.refill();
    if (!tk::minFilter(c.view(c.src), c.view(c.dst), int32_t(c.s(1)), 8)) return;
    // The blur reads c.src, so the shrunken alpha has to be copied there first.
    std::memcpy(c.src, c.dst, size_t(c.pixels()) * 4);
    if (!tk::gaussianBlur(c.view(c.src), c.view(c.dst), c.s(1) * 0.2, 264)) return;
    c.load(c.dst);
    // This has to follow the load above, which would otherwise overwrite the restored colours.
    CVL_LoadRGB24(c.src24, c.W * 3, 0);
}

void radiant(EffectCall& c) {
    c.refill();
    c.premultiply(c.src);
    if (!tk::gaussianBlur(c.view(c.src), c.view(c.dst), c.s(1) * 0.4 + 0.6, 271)) return;
    c.unpremultiply(c.dst);
    // The blurred copy is merged over the picture instead of replacing it; slider 100 gives
    // opacity 250.
    c.merge(c.dst, 11, int32_t(c.s(2) * 2.5));
}

void radiant2(EffectCall& c) {
    c.refill();
    // The contrast change is made in c.src only and never loaded on its own: it shapes the inverse
    // that is merged over the unchanged layer. If it fails, nothing is merged.
    if (!tk::contrastMask(c.view(c.src), 0, 4.777777777777778)) return;
    c.filter("Invert", true);
    c.merge(c.dst, 27, int32_t(c.s(1) * 2.559));
}

}  // namespace cvl::fx
