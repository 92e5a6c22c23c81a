// The per-pixel blend of one source pixel onto one destination pixel.
//
// How to use it from a pixel loop (merges, dabs, the view renderer):
//
//   * `mergePixel(d, s, mode, opacity, alphaLock)` is the whole pipeline behind
//     CVL_MergePixel on a 16-bit destination d[4] (R, G, B, A held in 32 bits):
//     early exit, alpha stage, opacity, the destination-alpha-0 / untouched /
//     opaque-Normal shortcuts and the colour stage.
//   * `compositePixel(d, s, code, opacity, zeroMode, take)` is the pipeline
//     from the opacity step on, for loops that run their own pre-steps and
//     alpha stage (the layer merge decides `zeroMode` once per call).
//   * `blendOntoFloat(code, s, dst)` (or inline `blendOntoFloatWith<ruleNormal>`)
//     is the colour stage onto a floating-point composite (the view renderer,
//     whose eight-pixel Normal loop runs the same `normalRow` rule through
//     layers/blend_batch.h in single precision): the source is the 16-bit pixel after its
//     alpha stage and opacity (colour / 65280, alpha / 65535); `dst` holds a
//     non-premultiplied colour 0..1 and an alpha 0..1. The new alpha is limited
//     to 0..1 and each channel to the rule's premultiplied result divided by
//     the new alpha, limited to 0..1. The caller keeps its own shortcuts
//     (composite alpha 0, opaque Normal) in front of it.
//   * `alphaStage` (layers/alpha_modes.h) rewrites a source pixel for codes
//     33..75; `isZeroMode(code)` tells the codes that give transparent black
//     on a transparent destination (20, 21, 27, 28, 29).
//
// Inside the colour stage colours are normalised by 65280 (8-bit 255 widened
// is exactly 1.0) and alphas by 65535; normalised inputs and blend terms are
// held as 32-bit floats, expressions evaluated in double, and every conversion
// back to an integer truncates toward zero. The rules of every code live in
// one table (blend.cpp); Normal and Multiply are inline here for hot loops.
#pragma once
#include <cstdint>

#include "layers/alpha_modes.h"

namespace cvl {

// Exact normalisation tables: colour[c] == float(c / 65280.0) and
// alpha[a] == float(a / 65535.0) for every 16-bit value.
struct NormTables {
    float colour[65536];
    float alpha[65536];
};
const NormTables& normTables();

inline float normColour(const NormTables& t, uint32_t c) {
    return c <= 65535 ? t.colour[c] : static_cast<float>(c / 65280.0);
}
inline float normAlpha(const NormTables& t, uint32_t a) {
    return a <= 65535 ? t.alpha[a] : static_cast<float>(a / 65535.0);
}

// The normalised inputs of the colour stage for one pixel.
struct BlendTerms {
    float sa, da;         // source and destination alpha, 0..1
    float S[3], D[3];     // premultiplied source and destination colour
    float su[3];          // source colour, not premultiplied (r / 65280)
    uint32_t src[3];      // the source's 16-bit colour
};

// One colour-stage rule: the new premultiplied channels X and the new alpha.
using ColourRule = void (*)(const BlendTerms& t, double X[3], double& ao);

// The rule of a colour-stage code (every code above 31 blends like Normal).
ColourRule colourRule(int32_t code);

// The rows used in hot loops, written once for any arithmetic type V (double,
// or a vector of doubles holding several channels); the table holds these
// same functions. Every operand is a normalised 32-bit value widened to V.
// The `...Into` forms take and give their vectors by reference, so code built
// for another instruction set (an AVX2 loop) can call them without passing a
// wide vector by value, whose calling convention differs between the two.
template <class V>
__attribute__((always_inline)) inline void normalRowInto(V& out, const V& S, const V& D, const V& sa, const V&) {
    out = S + D * (1.0 - sa);
}
template <class V>
__attribute__((always_inline)) inline void multiplyRowInto(V& out, const V& S, const V& D, const V& sa,
                                                            const V& da) {
    out = S * D + S * (1.0 - da) + D * (1.0 - sa);
}
template <class V>
__attribute__((always_inline)) inline void defaultAlphaInto(V& out, const V& sa, const V& da) {
    out = sa + da - sa * da;
}
template <class V>
__attribute__((always_inline)) inline V normalRow(V S, V D, V sa, V da) {
    V out;
    normalRowInto(out, S, D, sa, da);
    return out;
}
template <class V>
__attribute__((always_inline)) inline V multiplyRow(V S, V D, V sa, V da) {
    V out;
    multiplyRowInto(out, S, D, sa, da);
    return out;
}
template <class V>
__attribute__((always_inline)) inline V defaultAlphaOf(V sa, V da) {
    V out;
    defaultAlphaInto(out, sa, da);
    return out;
}
inline double defaultAlpha(const BlendTerms& t) { return defaultAlphaOf<double>(t.sa, t.da); }
inline void ruleNormal(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) X[i] = normalRow<double>(t.S[i], t.D[i], t.sa, t.da);
    ao = defaultAlpha(t);
}
inline void ruleMultiply(const BlendTerms& t, double X[3], double& ao) {
    for (int i = 0; i < 3; ++i) X[i] = multiplyRow<double>(t.S[i], t.D[i], t.sa, t.da);
    ao = defaultAlpha(t);
}

// Transparent black on a transparent destination: 20, 21, 27, 28 and 29.
inline bool isZeroMode(int32_t code) {
    return code == 20 || code == 21 || code == 27 || code == 28 || code == 29;
}

inline double limitUnit(double v) {
    if (!(v > 0.0)) return 0.0;  // NaN too
    return v > 1.0 ? 1.0 : v;
}

// Terms of a 16-bit source over a 16-bit destination.
inline void integerTerms(const NormTables& nt, const SourcePixel& s, const uint32_t d[4], BlendTerms& t) {
    t.sa = normAlpha(nt, s.a);
    t.da = normAlpha(nt, d[3]);
    t.src[0] = s.r;
    t.src[1] = s.g;
    t.src[2] = s.b;
    for (int i = 0; i < 3; ++i) {
        t.su[i] = normColour(nt, t.src[i]);
        t.S[i] = t.su[i] * t.sa;
        t.D[i] = normColour(nt, d[i]) * t.da;
    }
}

// Step 7.5/7.6 onto a 16-bit destination.
inline void finishInteger(const double X[3], double ao, uint32_t d[4]) {
    ao = limitUnit(ao);
    for (int i = 0; i < 3; ++i) d[i] = static_cast<uint32_t>(limitUnit(X[i] / ao) * 65280.0);
    d[3] = static_cast<uint32_t>(ao * 65535.0);
}

// The colour stage of `Rule` onto a 16-bit destination.
template <void (*Rule)(const BlendTerms&, double*, double&)>
inline void colourStageWith(const NormTables& nt, const SourcePixel& s, uint32_t d[4]) {
    BlendTerms t;
    integerTerms(nt, s, d, t);
    double X[3], ao;
    Rule(t, X, ao);
    finishInteger(X, ao, d);
}
void colourStage(int32_t code, const SourcePixel& s, uint32_t d[4]);

// Steps 3..7 of the blend. `zeroMode`: the destination-alpha-0 test holds for
// this call; `take`: the destination alpha is treated as 0 (same-mode take).
// Returns false when the destination is left as it was.
inline bool compositePixel(uint32_t d[4], SourcePixel s, int32_t code, int32_t opacity, bool zeroMode,
                           bool take = false) {
    if (opacity < 255) {
        const int64_t a = (int64_t{opacity > -1 ? opacity : -1} + 1) * s.a >> 8;
        s.a = static_cast<uint32_t>(a);
    }
    if (d[3] == 0 || take) {
        if (zeroMode || s.a == 0) {
            d[0] = d[1] = d[2] = d[3] = 0;
        } else {
            d[0] = s.r;
            d[1] = s.g;
            d[2] = s.b;
            d[3] = s.a;
        }
        return true;
    }
    if (s.a == 0) return false;
    if (code == 0 && s.a >= 0xFF00) {
        d[0] = s.r;
        d[1] = s.g;
        d[2] = s.b;
        d[3] = s.a;
        return true;
    }
    colourStage(code, s, d);
    return true;
}

// The whole blend of CVL_MergePixel. Returns false when nothing is written.
inline bool mergePixel(uint32_t d[4], SourcePixel s, int32_t mode, int32_t opacity, const AlphaModeState& p) {
    if (s.a == 0 && mode < 32) return false;
    const int32_t preset = lum4Preset(mode);
    const int32_t code = alphaStage(lum4Family(mode), preset, s, p);
    return compositePixel(d, s, code, opacity, isZeroMode(code));
}

// A floating-point composite pixel: colour not premultiplied, all 0..1.
struct FloatPixel {
    float r, g, b, a;
};
// The colour stage of `Rule` onto a floating-point composite (inline for hot
// loops, e.g. blendOntoFloatWith<ruleNormal>); blendOntoFloat picks the rule
// of a code from the table.
__attribute__((always_inline)) inline void floatStage(const NormTables& nt, const SourcePixel& s, FloatPixel& dst,
                                                      ColourRule rule) {
    BlendTerms t;
    t.sa = normAlpha(nt, s.a);
    t.da = dst.a;
    t.src[0] = s.r;
    t.src[1] = s.g;
    t.src[2] = s.b;
    const float dc[3] = {dst.r, dst.g, dst.b};
    for (int i = 0; i < 3; ++i) {
        t.su[i] = normColour(nt, t.src[i]);
        t.S[i] = t.su[i] * t.sa;
        t.D[i] = dc[i] * t.da;
    }
    double X[3], ao;
    rule(t, X, ao);
    ao = limitUnit(ao);
    dst.r = static_cast<float>(limitUnit(X[0] / ao));
    dst.g = static_cast<float>(limitUnit(X[1] / ao));
    dst.b = static_cast<float>(limitUnit(X[2] / ao));
    dst.a = static_cast<float>(ao);
}
template <void (*Rule)(const BlendTerms&, double*, double&)>
inline void blendOntoFloatWith(const NormTables& nt, const SourcePixel& s, FloatPixel& dst) {
    floatStage(nt, s, dst, Rule);
}
void blendOntoFloat(int32_t code, const SourcePixel& s, FloatPixel& dst);

}  // namespace cvl
