// The generators: each paints over the layer through one numbered effect of
// the script runner, with counts from the density and the seed from the
// variant, so one variant always paints one picture.
#include <algorithm>
#include <utility>
#include <vector>

#include "imaging/effects/generate.h"
#include "imaging/effects/generate_steps.h"

namespace cvl::fx {

namespace {

// Truncates toward zero, so fractions left over from slider scaling are dropped.
int32_t i(double v) { return static_cast<int32_t>(v); }

// Drawing mode from styleVal2: 0 -> 12, 1..12 -> one less, others unchanged.
int32_t drawMode(const EffectCall& c) {
    const int32_t s = c.style(2);
    // The values 0..12 are rearranged without a clash: 1 becomes 0, 12 becomes 11, and 0 takes the
    // free 12. A style of 13 stays 13.
    return s == 0 ? 12 : (s >= 1 && s <= 12) ? s - 1 : s;
}

// Counts grow with the canvas so that density looks alike at different sizes: 800 x 600 gives 480
// here and 48 from per10k. A tiny canvas still gives 1, so the slider keeps its effect.
int32_t per1k(const EffectCall& c) { return static_cast<int32_t>(std::max<int64_t>(1, c.pixels() / 1000)); }
int32_t per10k(const EffectCall& c) { return static_cast<int32_t>(std::max<int64_t>(1, c.pixels() / 10000)); }

using Values = ChainValues;

// Appends the generator colour at parameters p, p+1, p+2: the argument
// colour, or white when styleVal1 is 0.
void colourAt(const EffectCall& c, Values& v, int32_t p) {
    // The argument colour is ignored entirely when style 1 is 0. The three entries go to
    // consecutive parameters, so p must start a free run of three.
    const bool white = c.style(1) == 0;
    v.push_back({p, white ? 255 : c.red()});
    v.push_back({p + 1, white ? 255 : c.green()});
    v.push_back({p + 2, white ? 255 : c.blue()});
}

// refill; the chain on src as B, G, R, A; load(src) when it ran.
void generate(EffectCall& c, int32_t number, const Values& v) {
    // The layer is fetched first because the chain paints over it in place. If the chain fails,
    // the load is skipped and the half-done src never reaches the layer.
    c.refill();
    if (runChain(c.src, c.W, c.H, number, v, true)) c.load(c.src);
}

// Counts and sizes from sliders saturate rather than wrap.
int32_t mul(int32_t a, double s) { return i(std::clamp(a * static_cast<double>(s), -2e9, 2e9)); }

}  // namespace

void lines(EffectCall& c) {
    // On 1000 x 1000 pixels per10k is 100, so slider 1 at 2.5 asks for 250 lines; the fraction
    // counts because truncation comes after the product. Slider 4 becomes degrees: 25 gives 90.
    // The parameter numbers belong to the effect, so they cannot be carried over to another
    // generator.
    Values v{{14, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {5, i(c.s(2) * 10)}, {18, i(c.s(3))},
             {6, i(c.s(4) * 0.01 * 360)}, {7, i(c.s(5) * 0.25)}, {17, i(c.s(6))}, {15, c.flagVal(1)}, {16, c.flagVal(2)}};
    colourAt(c, v, 8);
    generate(c, 1, v);
}

void points(EffectCall& c) {
    // Density is based on per1k, ten times that of lines: slider 1 at 10 on 1000 x 1000 pixels
    // gives 10000 points.
    Values v{{12, drawMode(c)}, {3, c.variant()}, {4, mul(per1k(c), c.s(1))}, {5, i(c.s(2) * 0.25)}, {14, i(c.s(3))},
             {13, c.flagVal(1)}};
    colourAt(c, v, 6);
    generate(c, 43, v);
}

void circles(EffectCall& c) {
    Values v{{14, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {5, i(c.s(2) * 10)}, {18, i(c.s(3))},
             {7, i(c.s(4) * 0.25)}, {17, i(c.s(5))}, {15, c.flagVal(1)}, {16, c.flagVal(2)}};
    colourAt(c, v, 8);
    generate(c, 2, v);
}

void rectangles(EffectCall& c) {
    // Sliders 2 and 3 each keep their tenths through the factor of ten: 12.5 becomes 125.
    Values v{{14, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {5, i(c.s(2) * 10)}, {6, i(c.s(3) * 10)},
             {18, i(c.s(4))}, {7, i(c.s(5) * 0.25)}, {17, i(c.s(6))}, {15, c.flagVal(1)}, {16, c.flagVal(2)}};
    colourAt(c, v, 8);
    generate(c, 3, v);
}

void splines(EffectCall& c) {
    // Slider 2 at 100 gives 64. The colour starts at 9 because slider 5 occupies parameter 8.
    Values v{{15, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {5, i(c.s(2) * 0.64)}, {7, i(c.s(3) * 10)},
             {18, i(c.s(4))}, {8, i(c.s(5) * 0.25)}, {17, i(c.s(6))}, {16, c.flagVal(1)}};
    colourAt(c, v, 9);
    generate(c, 4, v);
}

void worms(EffectCall& c) {
    Values v{{14, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {5, i(c.s(2) * 10)}, {6, i(c.s(3) * 10)},
             {7, i(c.s(4) * 0.25)}, {16, i(c.s(5))}, {15, c.flagVal(1)}};
    colourAt(c, v, 8);
    generate(c, 37, v);
}

void fibers(EffectCall& c) {
    // Parameter 4 does not depend on the canvas size: it is slider 1 plus 4, so a slider at 0
    // still gives 4.
    Values v{{16, drawMode(c)}, {3, c.variant()}, {4, i(c.s(1) + 4)}, {5, i(c.s(2) * 10)}, {6, i(c.s(3) * 0.25)},
             {12, i(c.s(4))}, {7, i(c.s(5) * 0.25)}, {11, i(c.s(6))}};
    colourAt(c, v, 8);
    generate(c, 59, v);
}

void trees(EffectCall& c) {
    // Slider 4 acts only in steps of ten, since 39 x 0.1 is cut to 3.
    Values v{{15, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {19, i(c.s(2))}, {5, i(c.s(3) * 10)},
             {6, i(c.s(4) * 0.1)}, {8, i(c.s(5) * 0.25)}, {17, i(c.s(6))}, {16, c.flagVal(1)}};
    colourAt(c, v, 9);
    generate(c, 58, v);
}

void generateNoise(EffectCall& c) {
    Values v{{13, drawMode(c)}, {3, c.variant()}};
    // With flag 2 on, the two sizes are percentages of the canvas: slider 1 at 10 on a width of
    // 800 gives 81. With it off the same slider gives 11. The added 1 keeps a slider at 0 from
    // producing a size of 0.
    if (c.flag(2)) {
        v.push_back({4, i(c.s(1) * 0.01 * c.W + 1)});
        v.push_back({5, i(c.s(2) * 0.01 * c.H + 1)});
    } else {
        v.push_back({4, i(c.s(1) + 1)});
        v.push_back({5, i(c.s(2) + 1)});
    }
    v.push_back({6, i(c.s(3))});
    v.push_back({14, c.flagVal(1)});
    colourAt(c, v, 7);
    generate(c, 21, v);
}

void blobs(EffectCall& c) {
    Values v{{13, drawMode(c)}, {3, c.variant()}, {4, mul(per10k(c), c.s(1))}, {5, i(c.s(2) * 10)}, {14, c.flagVal(1)}};
    colourAt(c, v, 7);
    generate(c, 20, v);
}

void plasma(EffectCall& c) {
    // Slider 1 is scaled by a constant, 100 giving 500, and not by the canvas area.
    Values v{{11, drawMode(c)}, {3, c.variant()}, {4, i(c.s(1) * 5)}, {12, c.flagVal(1)}};
    colourAt(c, v, 5);
    generate(c, 5, v);
}

void sinePlasma(EffectCall& c) {
    const float third = 0.33333334f;
    // The variant is not passed on, so it does not alter this picture. Slider 1 at 100 gives 33,
    // and sliders 3 and 4 at 100 give 250.
    Values v{{13, drawMode(c)}, {3, i(c.s(1) * third)}, {4, i(c.s(2) * third)}, {5, i(c.s(3) * 2.5)}, {6, i(c.s(4) * 2.5)}};
    colourAt(c, v, 7);
    generate(c, 24, v);
}

void fractalPlasma(EffectCall& c) {
    Values v{{10, drawMode(c)}, {3, c.variant()}, {11, c.flagVal(1)}};
    colourAt(c, v, 4);
    generate(c, 55, v);
}

void generatePerlinNoise(EffectCall& c) {
    // The added 1 keeps parameters 4 and 5 at 1 or more when their sliders are at 0.
    Values v{{12, drawMode(c)}, {3, c.variant()}, {4, i(c.s(1) + 1)}, {5, i(c.s(2) + 1)}, {13, c.flagVal(1)}};
    colourAt(c, v, 6);
    generate(c, 11, v);
}

void pattern(EffectCall& c) {
    // Both sizes are held at 1 or more. Style 1 goes straight into parameter 6 instead of choosing
    // white, so the argument colour is not used, and neither is the variant.
    Values v{{10, drawMode(c)}, {3, i(std::max(c.s(1), 1.0f))}, {4, i(std::max(c.s(2), 1.0f))}, {12, i(c.s(3))},
             {5, i(c.s(4) * 0.25)}, {11, i(c.s(5))}, {6, c.style(1)}, {13, c.flagVal(1)}};
    generate(c, 42, v);
}

}  // namespace cvl::fx
