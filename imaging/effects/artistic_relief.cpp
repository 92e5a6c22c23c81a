// Artistic effects of relief, light and shadow: glows, bevel, drop shadow,
// the embosses, bump, fingerprint and frosted glass.
#include <algorithm>
#include <cmath>
#include <vector>

#include <wand/MagickWand.h>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/effects/artistic.h"
#include "toolkit/artistic.h"
#include "toolkit/tip_ops.h"
#include "toolkit/toolkit.h"
#include "toolkit/transforms.h"

namespace cvl::fx {

namespace {
// Produces light, shadow and relief looks from toolkit calls, numbered isl operations and wand
// operations. Sliders are first scaled to pixels, angles or byte levels by the small helpers, and
// grey planes serve as height or ridge input where colour is not wanted. Results are loaded into
// the layer or, for the shadow and emboss3, merged with it. A failed toolkit step skips its own
// load.
int32_t i(double v) { return static_cast<int32_t>(v); }
// The factor 2.559 lets slider 100 reach 255 after truncation (255.9), and 50 gives 127.
int32_t level(double s) { return i(s * 2.559); }

// The glow colour: from the first three sliders, or the brush colour.
uint32_t glowColour(EffectCall& c) {
    if (c.flag(1)) {
        const RGBA64& b = engine().brush.settings.brushColor;
        // Brush channels have 16 bits, so the high byte is taken. Both branches pack red into the
        // lowest byte, then green, then blue.
        return uint32_t(b.r >> 8) | uint32_t(b.g >> 8) << 8 | uint32_t(b.b >> 8) << 16;
    }
    // Sliders 100, 50, 0 give 255, 127, 0, packed as 0x007FFF.
    return uint32_t(level(c.s(1)) & 0xff) | uint32_t(level(c.s(2)) & 0xff) << 8 | uint32_t(level(c.s(3)) & 0xff) << 16;
}

// A W x H grey plane of the image (3 or 4 bytes a pixel).
std::vector<uint8_t> grey(const uint8_t* img, int32_t W, int32_t H, int32_t bpp) {
    // Widening to size_t before the multiplication keeps a large canvas from overflowing 32 bits.
    // Both images are taken as tightly packed, without row padding.
    std::vector<uint8_t> g(size_t(W) * H);
    tk::imageToGrayScale8(img, W, H, bpp, W * bpp, g.data(), W);
    return g;
}
}  // namespace

void glowInner(EffectCall& c) {
    const uint32_t colour = glowColour(c);
    c.refill();
    CVL_AdjustRGBA32ByMaskAndTexture(c.src, c.W, c.H);
    if (tk::innerGlow(c.view(c.src), i(c.s(4)), c.s(5) * 0.01, colour)) c.load(c.src);
}

void glowOuter(EffectCall& c) {
    const uint32_t colour = glowColour(c);
    c.refill();
    if (tk::outerGlow(c.view(c.src), i(c.s(4)), c.s(5) * 0.01, colour)) c.load(c.src);
}

void bevel(EffectCall& c) {
    // With the flag, the slider is a percentage of half the shorter side: 50 on 800 x 600 gives
    // 0.5 * 300 = 150. Without it, the slider is the width itself.
    const int32_t width = c.flag(1) ? i(c.s(1) * 0.01 * (std::min(c.W, c.H) / 2)) : i(c.s(1));
    c.useSrc24();
    if (tk::shadeBevelEdge(c.view24(c.src24), width, level(c.s(2)), level(c.s(3)), level(c.s(4)), i(c.s(6) * 5)))
        c.load24(c.src24);
}

void dropShadow(EffectCall& c) {
    c.refill();
    tk::TransformChain chain;
    // Slider 50 means no shift, 0 a full canvas left or up, 100 a full canvas right or down: 75 at
    // width 400 gives 600 - 400 = 200. A failure here or in the blur returns before the layer is
    // touched.
    if (!chain.add(tk::transforms::offset(c.W, c.H, i(c.s(1) * 0.02 * c.W - c.W), i(c.s(2) * 0.02 * c.H - c.H), 0)) ||
        !chain.process(c.view(c.src), c.view(c.dst), 1, c.colour()))
        return;
    c.unpremultiply(c.dst);
    // Blackening the colour leaves a silhouette described by alpha alone; it is premultiplied
    // again for the blur.
    CVL_SetColorRGBABuf(c.dst, c.W, c.H, 0, 0, 0);
    c.premultiply(c.dst);
    if (!tk::gaussianBlurImage(c.dst, c.W, c.H, 4, c.W * 4, c.src, c.W * 4, c.s(3) * 0.4 + 0.6, 271)) return;
    c.unpremultiply(c.src);
    // The refill below overwrites c.src, so the finished shadow has to move to c.dst first.
    std::copy(c.src, c.src + c.pixels() * 4, c.dst);
    CVL_AdjustRGBA32ByMaskAndTexture(c.dst, c.W, c.H);
    c.refill();
    // Order matters: the shadow goes in first at the slider's opacity, then the untouched picture
    // on top at 255.
    c.merge(c.dst, 0, level(c.s(4)));
    c.merge(c.src, 0, 255);
}

void emboss(EffectCall& c) {
    c.withRGB24([&] {
        const std::vector<uint8_t> g = grey(c.src24, c.W, c.H, 3);
        const tk::View hv = tk::packed(const_cast<uint8_t*>(g.data()), c.W, c.H, 1);
        // Slider 100 is a full turn for the first angle and half a turn for the second, in
        // radians; 50 gives 3.14 and 1.57.
        if (tk::embossByHeight(hv, c.s(1) * 3.6 / 360 * 6.28, c.s(2) * 3.6 / 360 * 3.14, i(c.s(3) * 0.5),
                               c.view24(c.src24), c.view24(c.dst24)))
            c.load24(c.dst24);
    });
}

void emboss2(EffectCall& c) {
    c.refill();
    if (c.isl(c.src, 23, {{3, i(c.s(1) * 2.559 + 1)}, {4, i(c.s(2) * 3.6)}, {5, i(c.s(3) * 1.8)}, {7, i(c.s(4))}}))
        c.load(c.src);
}

void emboss3(EffectCall& c) {
    c.refill();
    FilterArgs f;
    f.style1 = c.style(1);
    c.filter("Grayscale", true, f);
    c.filter("Invert", false, f);
    if (c.isl(c.src, 23, {{3, i(c.s(1) * 2.559 + 1)}, {4, i(c.s(2) * 3.6)}, {5, 45}, {7, 0}})) c.load(c.src);
    // The relief was loaded above, so the inverted grey still in c.dst is merged over it.
    c.merge(c.dst, 14, 255);
}

void emboss4(EffectCall& c) {
    // Both angles are in degrees; slider 50 gives an azimuth of 180, while the elevation is the
    // slider value unchanged.
    const double azimuth = c.s(1) * 3.6, elevation = c.s(2);
    c.wand([&](MagickWand* w) { return MagickShadeImage(w, MagickTrue, azimuth, elevation) == MagickTrue; });
}

void bump(EffectCall& c) {
    c.refill();
    // The last value is centred: slider 0 gives -25, 50 gives 0 and 100 gives 25.
    if (c.isl(c.src, 27, {{3, i(c.s(1) * 2.559 + 1)}, {4, i(c.s(2) * 0.5 + 1)}, {5, i(c.s(3) * 0.5 - 25)}}))
        c.load(c.src);
}

void fingerprint(EffectCall& c) {
    const std::vector<uint8_t> g1 = grey(c.src, c.W, c.H, 4);
    std::vector<uint8_t> g2(g1.size());
    // The ridges are computed before the RGB buffers are requested, so a failure leaves the layer
    // as it was.
    if (!tk::fingerprint(tk::packed(const_cast<uint8_t*>(g1.data()), c.W, c.H, 1), tk::packed(g2.data(), c.W, c.H, 1),
                         i(c.s(1)), i(c.s(2) * 0.1), c.flag(1)))
        return;
    c.withRGB24([&] {
        // The same grey value goes into all three channels; the 64-bit index keeps k * 3 from
        // overflowing.
        for (int64_t k = 0; k < c.pixels(); ++k) c.dst24[k * 3] = c.dst24[k * 3 + 1] = c.dst24[k * 3 + 2] = g2[k];
        c.load24(c.dst24);
    });
}

void frostedGlass(EffectCall& c) {
    tk::TransformChain chain;
    if (chain.add(tk::transforms::randomJitter(c.W, c.H, i(c.s(1) * 0.5), static_cast<uint32_t>(c.variant()))) &&
        chain.process(c.view(c.src), c.view(c.dst), 0, c.colour()))
        c.load(c.dst);
}

}  // namespace cvl::fx
