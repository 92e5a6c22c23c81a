// The brush's mix modes.
#include "brush/mix_modes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/engine.h"

namespace cvl {

namespace {

// Computes one pixel of a mix mode from D and C into O, with channels running from 0 to 65535.
// applyMixMode finds the code's row in kModes through an index built at compile time and calls the
// row's function. The returned class tells the caller what to do with O: paint, multiply, unlisted
// codes and Keep leave it unwritten. Some functions work on each channel alone, others on the mean
// level of C, choosing tones from the colour banks in the settings.
constexpr uint32_t kMax = 65535;

using ModeFn = MixClass (*)(const Px& D, const Px& C, Px& O, const BrushSettings& s);

uint32_t meanLevel(const Px& C) { return (C.c[0] + C.c[1] + C.c[2]) / 3; }
// Weights 3, 4 and 1 add up to 8, so the shift brings white back to 65535.
uint32_t lum(const Px& X) { return (3 * X.c[0] + 4 * X.c[1] + X.c[2]) >> 3; }

void tone(Px& O, const BrushSettings& s, int k) {
    for (int i = 0; i < 3; ++i) O.c[i] = s.colorBanks[i][k];
}
void colourOf(Px& O, const Px& X) {
    for (int i = 0; i < 3; ++i) O.c[i] = X.c[i];
}

// Per-channel modes: f(d, c).
template <uint32_t (*F)(uint32_t, uint32_t)>
MixClass perChannel(const Px& D, const Px& C, Px& O, const BrushSettings&) {
    for (int i = 0; i < 3; ++i) O.c[i] = F(D.c[i], C.c[i]);
    return MixClass::Result;
}

// The largest product, 65535 * 65535, still fits in 32 unsigned bits, which holds only while
// channels stay within 65535. Two values of 32768 give 65535 - 16383 = 49152.
uint32_t screen(uint32_t d, uint32_t c) { return kMax - (((kMax - d) * (kMax - c)) >> 16); }
uint32_t darken(uint32_t d, uint32_t c) { return std::min(c, d); }
uint32_t lighten(uint32_t d, uint32_t c) { return std::max(c, d); }
uint32_t difference(uint32_t d, uint32_t c) { return c > d ? c - d : d - c; }
uint32_t negation(uint32_t d, uint32_t c) {
    // Signed, because d + c can pass 65535: two values of 40000 give t = -14465 and a result of
    // 51070.
    const int32_t t = static_cast<int32_t>(kMax) - static_cast<int32_t>(d) - static_cast<int32_t>(c);
    return kMax - static_cast<uint32_t>(t < 0 ? -t : t);
}
// The subtraction may wrap below zero, but adding c wraps it back. For d = c = 65535 the shifted
// product is 131068 and the result is 2.
uint32_t exclusion(uint32_t d, uint32_t c) { return d - ((d * c) >> 15) + c; }
uint32_t overlay(uint32_t d, uint32_t c) {
    return d < 32767 ? (d * c) >> 15 : kMax - (((kMax - d) * (kMax - c)) >> 15);
}
// The same formula as overlay, but c instead of d chooses the branch.
uint32_t hardLight(uint32_t d, uint32_t c) {
    return c < 32767 ? (d * c) >> 15 : kMax - (((kMax - d) * (kMax - c)) >> 15);
}
// The paint and backdrop levels and the result are held as 32-bit floats;
// the arithmetic between them, and the scaling back, run in double.
uint32_t softLight(uint32_t d, uint32_t c) {
    const double cf = static_cast<float>(c * (1.0 / 65535.0));
    const double df = static_cast<float>(d * (1.0 / 65535.0));
    float f;
    // The branches meet at cf = 0.5, where both give df. At cf = 0 the result is df squared and at
    // cf = 1 its square root, so a df of 0.25 moves between 0.0625 and 0.5.
    if (cf < 0.5)
        f = static_cast<float>(df * ((1 - 2 * cf) * df + 2 * cf));
    else
        f = static_cast<float>((2 * cf - 1) * std::sqrt(df) + 2 * df * (1 - cf));
    return static_cast<uint32_t>(static_cast<double>(f) * 65535.0);
}
uint32_t colourDodge(uint32_t d, uint32_t c) {
    // Guards the division below, and gives full level even where d is 0. For d = 16384 and c =
    // 32767 the quotient is 16384 * 65536 / 32768 = 32768.
    if (c >= kMax) return kMax;
    return static_cast<uint32_t>(std::min<uint64_t>(kMax, uint64_t{d} * 65536 / (kMax - c)));
}
uint32_t colourBurn(uint32_t d, uint32_t c) {
    if (c == 0) return 0;
    // Goes negative for dark d, hence the signed type and the floor: d = 0 and c = 32768 give
    // 65535 - 131070, which becomes 0.
    const int64_t v = int64_t{kMax} - int64_t{kMax - d} * 65536 / c;
    return static_cast<uint32_t>(std::max<int64_t>(0, v));
}
uint32_t reflect(uint32_t d, uint32_t c) {
    if (c >= kMax) return kMax;
    return static_cast<uint32_t>(std::min<uint64_t>(kMax, uint64_t{d} * d / (kMax - c)));
}
// This is reflect with d and c exchanged, so the guard against dividing by zero moves to d.
uint32_t glow(uint32_t d, uint32_t c) {
    if (d >= kMax) return kMax;
    return static_cast<uint32_t>(std::min<uint64_t>(kMax, uint64_t{c} * c / (kMax - d)));
}
uint32_t add(uint32_t d, uint32_t c) { return std::min(kMax, d + c); }
// The sum is tested first because the unsigned difference would wrap: 40000 and 30000 give 4465,
// while any sum up to 65535 gives 0.
uint32_t subtract(uint32_t d, uint32_t c) { return d + c > kMax ? d + c - kMax : 0; }
uint32_t fourLevels(uint32_t, uint32_t c) {
    // The cuts lie about halfway between neighbouring output levels. Each channel is stepped on
    // its own, so a pixel can mix levels.
    return c < 10922 ? 0 : c < 32767 ? 21845 : c < 54613 ? 43690 : kMax;
}
uint32_t threeLevels(uint32_t, uint32_t c) { return c < 21845 ? 0 : c < 43690 ? 32767 : kMax; }

MixClass twoTones(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    tone(O, s, meanLevel(C) < 32767 ? 0 : 1);
    return MixClass::Result;
}
MixClass threeTones(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    const uint32_t L = meanLevel(C);
    tone(O, s, L < 21845 ? 0 : L < 43690 ? 1 : 2);
    return MixClass::Result;
}
MixClass fourTones(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    const uint32_t L = meanLevel(C);
    tone(O, s, L < 16383 ? 0 : L < 32767 ? 1 : L < 49151 ? 2 : 3);
    return MixClass::Result;
}
MixClass toneGradient(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    const int32_t L = static_cast<int32_t>(meanLevel(C));
    const int lo = L < 32767 ? 0 : 1;
    // t runs from 0 to 256 within each half. L = 16384 gives 128, halfway between banks 0 and 1; L
    // = 32767 gives 0, bank 1 itself; L = 65535 gives 256, bank 2 itself.
    const int32_t t = L < 32767 ? (2 * L) >> 8 : (2 * L - 65534) >> 8;
    for (int i = 0; i < 3; ++i)
        O.c[i] = static_cast<uint32_t>((s.colorBanks[i][lo] * (256 - t) + s.colorBanks[i][lo + 1] * t) >> 8);
    return MixClass::Result;
}
MixClass darksToTone(const Px& D, const Px& C, Px& O, const BrushSettings& s) {
    // The number is dropped, but the draw still advances the random sequence, so removing it would
    // change later draws.
    randNext();
    if (meanLevel(C) < 32767)
        tone(O, s, 0);
    else
        colourOf(O, D);
    return MixClass::Result;
}
MixClass lightsToTone(const Px& D, const Px& C, Px& O, const BrushSettings& s) {
    randNext();
    // A mean of exactly 32767 takes D here and in darksToTone alike.
    if (meanLevel(C) > 32767)
        tone(O, s, 0);
    else
        colourOf(O, D);
    return MixClass::Result;
}
MixClass threeBands(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    const uint32_t L = meanLevel(C);
    if (L < 20479)
        tone(O, s, 0);
    else if (L <= 49151)
        colourOf(O, C);
    else
        tone(O, s, 1);
    return MixClass::Result;
}
MixClass keepDarks(const Px&, const Px& C, Px& O, const BrushSettings&) {
    // Returns before O is written, so the caller must not read O after Keep.
    if (meanLevel(C) < 20479) return MixClass::Keep;
    colourOf(O, C);
    return MixClass::Result;
}
MixClass keepLights(const Px&, const Px& C, Px& O, const BrushSettings&) {
    if (meanLevel(C) > 49151) return MixClass::Keep;
    colourOf(O, C);
    return MixClass::Result;
}
MixClass keepExtremes(const Px&, const Px& C, Px& O, const BrushSettings&) {
    const uint32_t L = meanLevel(C);
    if (L < 20479 || L > 49151) return MixClass::Keep;
    colourOf(O, C);
    return MixClass::Result;
}
MixClass deepDarksToTone(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    if (meanLevel(C) > 12287) return MixClass::Keep;
    tone(O, s, 0);
    return MixClass::Result;
}
MixClass highLightsToTone(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    if (meanLevel(C) < 57343) return MixClass::Keep;
    tone(O, s, 0);
    return MixClass::Result;
}
MixClass bitPosterize(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    const int32_t sh = s.posterizeShift;
    // A shift of 13 turns 50000 into 6 and then 49152. Shifts outside 0 to 15 give black and never
    // reach the shift operators, where a negative or too large count would be undefined.
    for (int i = 0; i < 3; ++i) O.c[i] = (sh >= 0 && sh <= 15) ? (C.c[i] >> sh) << sh : 0;
    return MixClass::Special;
}
MixClass greyRelief(const Px&, const Px& C, Px& O, const BrushSettings&) {
    for (int i = 0; i < 3; ++i) O.c[i] = 32767;
    // The mean level travels in channel 3, which no other mode here writes.
    O.c[3] = meanLevel(C);
    return MixClass::Special;
}
MixClass darkerByLightness(const Px& D, const Px& C, Px& O, const BrushSettings&) {
    // The whole colour is taken from one side, not channel by channel. Equal lightness goes to C,
    // as it does in lighterByLightness.
    colourOf(O, lum(D) < lum(C) ? D : C);
    return MixClass::Result;
}
MixClass lighterByLightness(const Px& D, const Px& C, Px& O, const BrushSettings&) {
    colourOf(O, lum(D) <= lum(C) ? C : D);
    return MixClass::Result;
}
MixClass colourize(const Px&, const Px& C, Px& O, const BrushSettings& s) {
    const int32_t L = static_cast<int32_t>(meanLevel(C));
    const int32_t B[3] = {s.brushColor.r, s.brushColor.g, s.brushColor.b};
    if (L < 32767) {
        // Scales the brush colour towards black: L = 16384 gives t = 128, half of each channel.
        const int32_t t = (2 * L) >> 8;
        for (int i = 0; i < 3; ++i) O.c[i] = static_cast<uint32_t>((B[i] * t) >> 8);
    } else {
        // Mixes the brush colour towards white: L = 49152 gives t = 128, halfway.
        const int32_t t = (2 * L - 65536) >> 8;
        for (int i = 0; i < 3; ++i) O.c[i] = static_cast<uint32_t>((B[i] * (256 - t) + t * 65535) >> 8);
    }
    return MixClass::Result;
}

struct Mode {
    int32_t code;
    const char* name;
    // This is what mixModeClass reports. A function can still answer otherwise for a given pixel,
    // as the keep modes do.
    MixClass cls;  // class before the pixel is seen
    ModeFn fn;     // none for 32 and 33
};

constexpr Mode kModes[] = {
    {32, "paint", MixClass::Paint, nullptr},
    {33, "multiply", MixClass::Multiply, nullptr},
    {34, "screen", MixClass::Result, perChannel<screen>},
    {35, "darken", MixClass::Result, perChannel<darken>},
    {36, "lighten", MixClass::Result, perChannel<lighten>},
    {37, "difference", MixClass::Result, perChannel<difference>},
    {38, "negation", MixClass::Result, perChannel<negation>},
    {39, "exclusion", MixClass::Result, perChannel<exclusion>},
    {40, "overlay", MixClass::Result, perChannel<overlay>},
    {41, "hard light", MixClass::Result, perChannel<hardLight>},
    {42, "soft light", MixClass::Result, perChannel<softLight>},
    {43, "colour dodge", MixClass::Result, perChannel<colourDodge>},
    {44, "colour burn", MixClass::Result, perChannel<colourBurn>},
    {45, "reflect", MixClass::Result, perChannel<reflect>},
    {46, "glow", MixClass::Result, perChannel<glow>},
    {47, "add", MixClass::Result, perChannel<add>},
    {48, "subtract", MixClass::Result, perChannel<subtract>},
    {249, "two tones", MixClass::Result, twoTones},
    {250, "three tones", MixClass::Result, threeTones},
    {251, "four tones", MixClass::Result, fourTones},
    {252, "tone gradient", MixClass::Result, toneGradient},
    {253, "darks to tone", MixClass::Result, darksToTone},
    {254, "lights to tone", MixClass::Result, lightsToTone},
    {255, "three bands", MixClass::Result, threeBands},
    {256, "keep darks", MixClass::Result, keepDarks},
    {257, "keep lights", MixClass::Result, keepLights},
    {258, "keep extremes", MixClass::Result, keepExtremes},
    {259, "deep darks to tone", MixClass::Result, deepDarksToTone},
    {260, "high lights to tone", MixClass::Result, highLightsToTone},
    {261, "four levels", MixClass::Result, perChannel<fourLevels>},
    {262, "three levels", MixClass::Result, perChannel<threeLevels>},
    {295, "bit posterize", MixClass::Special, bitPosterize},
    {340, "grey relief", MixClass::Special, greyRelief},
    {387, "darker by lightness", MixClass::Result, darkerByLightness},
    {388, "lighter by lightness", MixClass::Result, lighterByLightness},
    {425, "colourize", MixClass::Result, colourize},
};

// Must stay above the highest code in kModes. A larger code would index past the array while
// makeIndex runs at compile time, and the build would fail.
constexpr int32_t kCodeLimit = 426;

// Code -> position in kModes, -1 when unlisted.
constexpr std::array<int16_t, kCodeLimit> makeIndex() {
    std::array<int16_t, kCodeLimit> idx{};
    for (auto& v : idx) v = -1;
    // The order of rows in kModes is free, but codes must be unique: with a repeated code the
    // later row would win.
    for (size_t i = 0; i < sizeof(kModes) / sizeof(kModes[0]); ++i) idx[kModes[i].code] = static_cast<int16_t>(i);
    return idx;
}
constexpr std::array<int16_t, kCodeLimit> kIndex = makeIndex();

const Mode* find(int32_t code) {
    // The range is tested before the index is read, so any integer may be passed in.
    if (code < 0 || code >= kCodeLimit || kIndex[code] < 0) return nullptr;
    return &kModes[kIndex[code]];
}

}  // namespace

MixClass applyMixMode(int32_t code, const Px& D, const Px& C, Px& O, const BrushSettings& s) {
    const Mode* m = find(code);
    if (!m) return MixClass::Unlisted;
    // Paint and multiply have no function; only their class is returned, and the caller does the
    // mixing.
    if (!m->fn) return m->cls;
    return m->fn(D, C, O, s);
}

MixClass mixModeClass(int32_t code) {
    const Mode* m = find(code);
    return m ? m->cls : MixClass::Unlisted;
}

const char* mixModeName(int32_t code) {
    const Mode* m = find(code);
    return m ? m->name : nullptr;
}

}  // namespace cvl
