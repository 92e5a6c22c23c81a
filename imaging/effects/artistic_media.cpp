// Artistic effects built from the own filters, blend-mode merges and the
// toolkit's media operations: charcoal, pencils, crayon, pointillism, oil,
// stipple, watercolour and ink, outliners and glow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <wand/MagickWand.h>

#include "core/engine.h"
#include "core/parallel.h"
#include "corvlib.h"
#include "imaging/effects/artistic.h"
#include "imaging/effects/artistic_steps.h"
#include "imaging/effects/tone.h"
#include "toolkit/artistic.h"
#include "toolkit/noise.h"
#include "toolkit/tone.h"

namespace cvl::fx {

namespace {
// Builds painterly looks as short recipes over one EffectCall. A typical recipe refills the source
// buffer, lets filters or toolkit calls write a result, then loads it into the layer or merges it
// with a numbered mode at opacity 255. In recipes with several stages, a load followed by a refill
// hands one stage's result to the next. Toolkit calls answer whether they worked, and their output
// is used only after success. The helpers at the top truncate slider products and pack filter
// arguments.
int32_t i(double v) { return static_cast<int32_t>(v); }

// Only withColour passes the effect's colour on; a plain call leaves red, green and blue at their
// FilterArgs defaults.
FilterArgs styled(EffectCall& c, bool withColour = false) {
    FilterArgs f;
    f.style1 = c.style(1);
    if (withColour) {
        f.red = c.red();
        f.green = c.green();
        f.blue = c.blue();
    }
    return f;
}
FilterArgs sliders(int32_t p1, int32_t p2) {
    FilterArgs f;
    f.p[0] = p1;
    f.p[1] = p2;
    return f;
}
}  // namespace

// The inverted grey of the layer, blurred by "Value Blur", as a Dodge or
// Texturize layer: the pencil and outliner recipes share it.
static void invertedGreyBlur(EffectCall& c, bool styledInvert, int32_t blur1, int32_t blur2) {
    // The blurred inverse ends up in c.dst, so the caller refills before this call and merges
    // c.dst after it.
    c.filter("Grayscale", true, styled(c));
    c.filter("Invert", false, styledInvert ? styled(c) : FilterArgs{});
    c.filter("Value Blur", false, sliders(blur1, blur2));
}

void charcoal(EffectCall& c) {
    c.refill();
    c.filter("Grayscale", true, styled(c, true));
    // The grey version goes into the layer first, so that the next refill picks it up and the
    // inverted, blurred copy is merged over grey, not over the original colours.
    c.load(c.dst);
    c.refill();
    c.filter("Invert", true, styled(c));
    c.filter("Value Blur", false, sliders(c.sliderVal(1), c.sliderVal(2)));
    c.merge(c.dst, 14, 255);
}

void charcoal2(EffectCall& c) {
    // A slider at 50 gives 2.0.
    const double radius = c.s(1) * 0.04, sigma = c.s(2) * 0.04;
    c.wand([&](MagickWand* w) { return MagickCharcoalImage(w, radius, sigma) == MagickTrue; });
}

void colorPencil(EffectCall& c) {
    c.refill();
    FilterArgs relief = styled(c, true);
    relief.p[0] = 300;
    c.filter("Bas Relief", true, relief);
    c.load(c.dst);
    c.refill();
    c.filter("Hyper Contrast", true, sliders(c.sliderVal(1), 0));
    // Each stage is loaded and refilled before the next, so the saturation change works on the
    // contrast result. If that last step fails, the layer keeps the two earlier stages.
    c.load(c.dst);
    c.refill();
    if (tk::modifySaturation(c.view(c.src), saturationCurve(c.s(2)))) c.load(c.src);
}

void colorPencil2(EffectCall& c) {
    c.refill();
    c.filter("Grayscale", true, styled(c));
    c.filter("Invert", false);
    // The first value is never below 1 for a slider from 0 up: 50 gives 127.5 + 1, truncated to
    // 128.
    if (c.isl(c.src, 23, {{3, i(c.s(1) * 2.55 + 1)}, {4, 180}, {5, 90}, {7, 0}})) c.load(c.src);
    c.merge(c.dst, 14, 255);
}

void crayon(EffectCall& c) {
    colorPencil(c);
    // There is no refill here: the blur follows directly on the buffers colorPencil left behind.
    c.filter("Value Blur", true, sliders(c.sliderVal(3), c.sliderVal(3)));
    c.load(c.dst);
}

void pointillism(EffectCall& c) {
    crayon(c);
    // crayon loaded its result from c.dst, so c.src is out of date until this refill.
    c.refill();
    if (tk::addNoise(c.view(c.src), tk::Noise::Gaussian, double(i(c.s(4) * 200)), c.flagVal(1) & 0xff,
                     static_cast<uint32_t>(c.variant()), 7))
        c.load(c.src);
}

void oilPaint(EffectCall& c) {
    c.withRGB24([&] {
        // The two flags combine into a mode from 0 to 3; flag 2 alone gives 2.
        const int32_t mode = (c.flag(1) ? 1 : 0) + (c.flag(2) ? 2 : 0);
        if (tk::oilPaint(c.view24(c.src24), c.view24(c.dst24), i(c.s(1) * 0.1 + 2), i(c.s(2) * 2.55), mode))
            c.load24(c.dst24);
    });
}

void stipple(EffectCall& c) {
    c.withRGB24([&] {
        if (tk::stipple(c.view24(c.src24), c.view24(c.dst24), i(c.s(1)), c.style(1), c.style(2),
                        static_cast<uint32_t>(c.variant())))
            c.load24(c.dst24);
    });
}

void watercolorAndInk(EffectCall& c) {
    c.refill();
    CVL_IPLPhotoPop(c.sliderVal(1), c.s(2), c.flagVal(1));
    c.filter("Grayscale", true);
    c.filter("Invert", false);
    c.withRGB24([&] {
        // The scribble needs three-byte pixels, so the inverted grey in c.dst replaces what
        // withRGB24 put into c.src24. The strokes then go back into c.dst with its alpha intact.
        // If the scribble fails, c.dst still holds the inverted grey and the blur and merge below
        // go on with that.
        CVL_RGBAToRGB(c.src24, c.W, c.H, c.dst);
        if (tk::scribble(c.view24(c.src24), c.view24(c.dst24), 0, c.flag(2), 100,
                         static_cast<uint32_t>(c.variant())))
            rgbIntoRGBA(c.dst24, c.dst, c.W, c.H);
    });
    c.filter("Value Blur", false, sliders(1000, 1000 - c.sliderVal(3)));
    c.merge(c.dst, 28, 255);
}

void outliner1(EffectCall& c) {
    c.refill();
    invertedGreyBlur(c, true, 1000, 1000 - c.sliderVal(1));
    c.merge(c.dst, 27, 255);
}

void outliner2(EffectCall& c) {
    c.refill();
    CVL_IPLPhotoPop(c.sliderVal(1), c.s(2), c.flagVal(1));
    // Same tail as outliner1, but the blur follows the third slider, as the first two are used up
    // by the call above.
    invertedGreyBlur(c, true, 1000, 1000 - c.sliderVal(3));
    c.merge(c.dst, 27, 255);
}

void glow(EffectCall& c) {
    c.refill();
    c.filter("Invert", true);
    c.filter("Value Blur", false, sliders(1000 - c.sliderVal(1), 1000));
    // The flag changes only the merge mode; the blurred inverse is the same in both cases.
    c.merge(c.dst, c.flag(1) ? 15 : 19, 255);
}

void scribble(EffectCall& c) {
    c.withRGB24([&] {
        if (tk::scribble(c.view24(c.src24), c.view24(c.dst24), c.style(1), c.flag(1), i(c.s(1)),
                         static_cast<uint32_t>(c.variant())))
            c.load24(c.dst24);
    });
}

void gausy(EffectCall& c) {
    c.withRGB24([&] {
        // The floor of 0.01 keeps the first value above zero when the slider is at 0.
        if (tk::gauzy(c.view24(c.src24), c.view24(c.dst24), std::max(c.s(1) * 0.01, 0.01), c.s(2) * 0.01,
                      c.s(3) * 0.01, c.style(1)))
            c.load24(c.dst24);
    });
}

void halftone(EffectCall& c) {
    // Slider 1 would truncate to 0, so the cell is held at 1 or more; 50 gives 25.
    const int32_t cell = std::max(1, i(c.s(1) * 0.5));
    c.useSrc24();
    if (tk::halftone(c.view24(c.src24), cell, c.flag(1))) c.load24(c.src24);
}

void mosaic(EffectCall& c) {
    const int32_t cell = std::max(1, i(c.s(1) * 0.5));
    c.refill();
    // Colours are weighted by alpha while the cells are formed, so that hidden colours of
    // transparent pixels do not show up in them. The weighting has to be undone before the load.
    c.premultiply(c.src);
    if (tk::mosaic(c.view(c.src), cell)) {
        c.unpremultiply(c.src);
        c.load(c.src);
    }
}

void crackle(EffectCall& c) {
    c.withRGB24([&] {
        if (tk::crackle(c.view24(c.src24), c.view24(c.dst24), c.style(1), i(c.s(1)), c.flag(1),
                        static_cast<uint32_t>(c.variant())))
            c.load24(c.dst24);
    });
}

}  // namespace cvl::fx
