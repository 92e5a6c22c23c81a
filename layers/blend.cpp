// The table of blend modes: the colour-stage rule of every code, and the
// colour stage onto 16-bit and floating-point destinations.
#include "layers/blend.h"

#include <cmath>

#include "core/colour.h"

namespace cvl {

namespace {

// Each quotient is taken in double and rounded once to float, so a table entry equals the direct
// computation. Colours above 65280 give entries slightly over 1.0 (65535 gives about 1.0039), and
// the limiting at the end of the stage relies on that being allowed.
struct NormTablesInit {
    NormTables t;
    NormTablesInit() {
        for (uint32_t v = 0; v < 65536; ++v) {
            t.colour[v] = static_cast<float>(v / 65280.0);
            t.alpha[v] = static_cast<float>(v / 65535.0);
        }
    }
};

// S x (1 - da) + D x (1 - sa): the parts of each pixel the other does not cover.
inline double uncovered(const BlendTerms& t, int i) {
    // S and D are already premultiplied, so each is weighted only by the other pixel's missing
    // coverage. When both alphas are 1 the sum is 0 and only the rule's own term counts.
    return static_cast<double>(t.S[i]) * (1.0 - static_cast<double>(t.da)) +
           static_cast<double>(t.D[i]) * (1.0 - static_cast<double>(t.sa));
}

// No uncovered term is needed: S x da + D x sa - S x D plus the uncovered parts reduces to S + D -
// S x D.
void ruleScreen(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) X[i] = static_cast<double>(t.S[i]) + t.D[i] - static_cast<double>(t.S[i]) * t.D[i];
    ao = defaultAlpha(t);
}

// Multiplying each colour by the other pixel's alpha brings both to the same coverage before they
// are compared. With S = 0.4, sa = 0.5, D = 0.6, da = 1 the smaller of 0.4 and 0.3 is 0.3, the
// uncovered part adds 0.3, and X is 0.6.
void ruleDarken(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) {
        const double a = static_cast<double>(t.S[i]) * t.da, b = static_cast<double>(t.D[i]) * t.sa;
        X[i] = (a < b ? a : b) + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

void ruleLighten(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) {
        const double a = static_cast<double>(t.S[i]) * t.da, b = static_cast<double>(t.D[i]) * t.sa;
        X[i] = (a > b ? a : b) + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

void ruleDifference(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) {
        const double a = static_cast<double>(t.S[i]) * t.da, b = static_cast<double>(t.D[i]) * t.sa;
        // Equal to |a - b| plus the uncovered parts: a + b less twice the smaller is the distance,
        // and a and b merge with the uncovered parts into S + D.
        X[i] = static_cast<double>(t.S[i]) + t.D[i] - 2.0 * (a < b ? a : b);
    }
    ao = defaultAlpha(t);
}

void ruleExclusion(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i)
        X[i] = static_cast<double>(t.S[i]) * t.da + static_cast<double>(t.D[i]) * t.sa -
               2.0 * t.S[i] * t.D[i] + uncovered(t, i);
    ao = defaultAlpha(t);
}

// Op selects AND (0), OR (1) or XOR (2).
template <int Op>
void ruleBitwise(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) {
        // Working on the 65535 scale turns an opaque 65280 into 65535, with all sixteen bits set,
        // so AND with it keeps the other operand's low sixteen bits.
        const uint32_t s = static_cast<uint32_t>(static_cast<double>(t.S[i]) * t.sa * 65535.0);
        const uint32_t d = static_cast<uint32_t>(static_cast<double>(t.D[i]) * 65535.0);
        const uint32_t v = Op == 0 ? (s & d) : Op == 1 ? (s | d) : (s ^ d);
        X[i] = v / 65535.0;
    }
    ao = defaultAlpha(t);
}

void ruleOverlay(const BlendTerms& t, double X[3], double& ao) {
    const double sa = t.sa, da = t.da;
    for (int i = 0; i < 3; ++i) {
        const double S = t.S[i], D = t.D[i];
        // The test asks whether the destination's own colour is below one half. Both branches give
        // S x da at 2D = da, so there is no jump. With opaque pixels and S = 0.5, D = 0.25 gives
        // 0.25 and D = 0.75 gives 0.75.
        X[i] = (2.0 * D < da ? 2.0 * S * D : sa * da - 2.0 * (da - D) * (sa - S)) + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

// Overlay with the roles swapped: here the source, measured against its own alpha, picks the
// branch.
void ruleHardLight(const BlendTerms& t, double X[3], double& ao) {
    const double sa = t.sa, da = t.da;
    for (int i = 0; i < 3; ++i) {
        const double S = t.S[i], D = t.D[i];
        X[i] = (2.0 * S < sa ? 2.0 * S * D : sa * da - 2.0 * (da - D) * (sa - S)) + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

// The source chooses between darkening and lightening, and lightening uses a separate curve where
// the destination is at most one eighth of its alpha. At 2S = sa the correction vanishes and x is
// D x sa, so a mid-grey source changes nothing. Dividing by da needs a destination alpha above 0.
void ruleSoftLight(const BlendTerms& t, double X[3], double& ao) {
    const double sa = t.sa, da = t.da;
    for (int i = 0; i < 3; ++i) {
        const double S = t.S[i], D = t.D[i];
        double x;
        if (2.0 * S < sa) x = D * (sa + (2.0 * S - sa) * (1.0 - D / da));
        else if (8.0 * D <= da) x = D * (sa + (2.0 * S - sa) * (1.0 - D / da) * (3.0 - 8.0 * D / da));
        else x = D * sa + (std::sqrt(D / da) * da - D) * (2.0 * S - sa);
        X[i] = x + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

// The test also guards the division: it can hold only when S < sa, so 1 - S / sa stays above 0.
// Opaque 0.5 over 0.25 gives 0.25 / 0.5 = 0.5, while 0.5 over 0.5 reaches the limit and gives 1.
// With sa = 0 the test fails and the destination is kept.
void ruleDodge(const BlendTerms& t, double X[3], double& ao) {
    const double sa = t.sa, da = t.da;
    for (int i = 0; i < 3; ++i) {
        const double S = t.S[i], D = t.D[i];
        X[i] = (S * da + D * sa < sa * da ? D * sa / (1.0 - S / sa) : sa * da) + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

// The mirror of the dodge test: a sum at or below sa x da gives 0. Opaque 0.5 over 0.75 gives
// (1.25 - 1) / 0.5 = 0.5.
void ruleBurn(const BlendTerms& t, double X[3], double& ao) {
    const double sa = t.sa, da = t.da;
    for (int i = 0; i < 3; ++i) {
        const double S = t.S[i], D = t.D[i];
        // A source of 0 over a destination above 65280 gives an infinite X,
        // which the limit of the result turns into 1.
        X[i] = (S * da + D * sa > sa * da ? (S * da + D * sa - sa * da) * sa / S : 0.0) + uncovered(t, i);
    }
    ao = defaultAlpha(t);
}

// Alphas add up directly instead of using the default alpha, so two of 0.75 give 1.5. The
// finishing step limits that to 1 before dividing the channels by it.
void ruleAdd(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) X[i] = static_cast<double>(t.S[i]) + t.D[i];
    ao = static_cast<double>(t.sa) + t.da;
}

// For opaque pixels this is S + D - 1: 0.7 over 0.6 gives 0.3, and a source of 1 leaves the
// destination as it is. Negative results are limited to 0 later.
void ruleSubtract(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) X[i] = static_cast<double>(t.S[i]) + t.D[i] - static_cast<double>(t.sa) * t.da;
    ao = static_cast<double>(t.sa) + t.da;
}

template <int Strength>  // 0: "Color", 1: "Hard Color"
void ruleColor(const BlendTerms& t, double X[3], double& ao) {
    const float L = static_cast<float>((static_cast<double>(t.D[0]) + t.D[1] + t.D[2]) * 0.33333334f);
    // The destination's mean brightness moves the source colour up or down around 0.5. Opaque 0.6
    // over a mean of 0.7 gives 0.8, or 0.95 with the 1.75 factor.
    const double shift = Strength == 0 ? (L - 0.5) * t.sa : (L - 0.5) * 1.75 * t.sa;
    for (int i = 0; i < 3; ++i)
        X[i] = static_cast<double>(t.S[i]) + t.D[i] * (1.0 - static_cast<double>(t.sa)) + shift;
    ao = t.da;
}

// Codes 22..26: D x (1 - sa) + Y x sa, Y the HSL recombination of each mode.
enum class HslMix { Colorize, Hue, Sat, Lum, Color };
template <HslMix Mix>
void ruleHsl(const BlendTerms& t, double X[3], double& ao) {
    float sh, ss, sl, dh, ds, dl;
    // The source goes in without premultiplication because its alpha is applied once, in the final
    // mix; S here would apply it twice.
    rgbToHslF(t.su[0], t.su[1], t.su[2], sh, ss, sl);
    float h, s, l;
    if (Mix == HslMix::Colorize) {
        h = sh;
        s = ss;
        // Colorize weights the destination 3:4:1, so (0.8, 0.4, 0) has lightness (2.4 + 1.6) / 8 =
        // 0.5.
        l = static_cast<float>((3.0 * t.D[0] + 4.0 * t.D[1] + static_cast<double>(t.D[2])) * 0.125);
    } else {
        rgbToHslF(t.D[0], t.D[1], t.D[2], dh, ds, dl);
        h = Mix == HslMix::Hue || Mix == HslMix::Color ? sh : dh;
        s = Mix == HslMix::Sat || Mix == HslMix::Color ? ss : ds;
        l = Mix == HslMix::Lum ? sl : dl;
    }
    float Y[3];
    hslToRgbF(h, s, l, Y[0], Y[1], Y[2]);
    const double keep = 1.0 - static_cast<double>(t.sa);
    for (int i = 0; i < 3; ++i) X[i] = t.D[i] * keep + static_cast<double>(Y[i]) * t.sa;
    ao = t.da;
}

// Codes 27, 28: U is the destination colour already divided by da.
template <bool WithMean>
void ruleTexturize(const BlendTerms& t, double X[3], double& ao) {
    const float L = static_cast<float>((static_cast<double>(t.src[0]) + t.src[1] + t.src[2]) / (3.0 * 65280.0));
    float U[3];
    for (int i = 0; i < 3; ++i) U[i] = static_cast<float>(static_cast<double>(t.D[i]) / t.da);
    float level = L;
    if (WithMean)
        level = static_cast<float>((static_cast<double>(U[0]) + U[1] + U[2]) / 3.0 + (L - 0.5) * t.sa);
    // A level of 0.5 adds nothing. For an opaque source with L = 0.7 over U = 0.4 in all channels,
    // code 28 gives 0.4 + 0.2 x 1.75 = 0.75; code 27 first lowers the level to 0.6 and gives
    // 0.575.
    for (int i = 0; i < 3; ++i) X[i] = U[i] + (level - 0.5) * 1.75 * t.sa;
    ao = t.da;
}

// The source plays no part, but the pixel still passes through the finishing step, so a 16-bit
// channel above 65280 comes back as 65280.
void ruleTexturize3(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) X[i] = t.D[i];
    ao = t.da;
}

// Every entry is set to Normal before the specific ones, so a code without its own rule still has
// a callable pointer.
struct RuleTable {
    ColourRule rules[32];
    RuleTable() {
        for (ColourRule& r : rules) r = ruleNormal;  // 0, 16 "Reflect", 17 "Glow", 30, 31
        rules[1] = ruleMultiply;
        rules[2] = ruleScreen;
        rules[3] = ruleDarken;
        rules[4] = ruleLighten;
        rules[5] = ruleDifference;
        rules[6] = ruleExclusion;  // "Negation" blends as "Exclusion"
        rules[7] = ruleExclusion;
        rules[8] = ruleBitwise<0>;
        rules[9] = ruleBitwise<1>;
        rules[10] = ruleBitwise<2>;
        rules[11] = ruleOverlay;
        rules[12] = ruleHardLight;
        rules[13] = ruleSoftLight;
        rules[14] = ruleDodge;
        rules[15] = ruleBurn;
        rules[18] = ruleAdd;
        rules[19] = ruleSubtract;
        rules[20] = ruleColor<0>;
        rules[21] = ruleColor<1>;
        rules[22] = ruleHsl<HslMix::Colorize>;
        rules[23] = ruleHsl<HslMix::Hue>;
        rules[24] = ruleHsl<HslMix::Sat>;
        rules[25] = ruleHsl<HslMix::Lum>;
        rules[26] = ruleHsl<HslMix::Color>;
        rules[27] = ruleTexturize<true>;
        rules[28] = ruleTexturize<false>;
        rules[29] = ruleTexturize3;
    }
};

}  // namespace

// Built on the first call, which C++ makes thread-safe, and shared from then on; the two tables
// take 512 KiB.
const NormTables& normTables() {
    static const NormTablesInit tables;
    return tables.t;
}

// The range check must precede the indexing. A code such as 48, whose work was done by the alpha
// stage, gets Normal here.
ColourRule colourRule(int32_t code) {
    static const RuleTable table;
    return code >= 0 && code < 32 ? table.rules[code] : ruleNormal;
}

// `d` is both input and output: all terms are read before the result is written. compositePixel
// settles destination alpha 0 beforehand, so the rules may divide by da.
void colourStage(int32_t code, const SourcePixel& s, uint32_t d[4]) {
    BlendTerms t;
    integerTerms(normTables(), s, d, t);
    double X[3], ao;
    colourRule(code)(t, X, ao);
    finishInteger(X, ao, d);
}

// The result stays in floats, so stacking several layers does not truncate to 16 bits between
// them.
void blendOntoFloat(int32_t code, const SourcePixel& s, FloatPixel& dst) {
    floatStage(normTables(), s, dst, colourRule(code));
}

}  // namespace cvl
