// The alpha stage of codes 32..75, its presets and the same-mode variants.
// Quotients are held as 32-bit floats, expressions evaluated in double, and
// every conversion back to an integer truncates toward zero.
#include "layers/alpha_modes.h"

#include <cmath>

namespace cvl {

namespace {

// NaN, negatives and zero all fail the v > 0.0 test and give 0. Values from 65535 up saturate
// before the cast, because converting an out-of-range double to an integer is undefined.
inline uint32_t clamp16(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<uint32_t>(v);
}

// 0 up to 8190, Opa from 9215, a steep ramp between.
inline uint32_t ramp(uint32_t a, uint32_t opa) {
    // The ramp climbs toward 65535 whatever opa is. At 9214 the drop is 64, giving 65471; at 8191
    // it is 65536, and the cap on drop keeps the unsigned subtraction from wrapping, so the result
    // is 0.
    if (a <= 8190) return 0;
    if (a >= 9215) return opa;
    const uint32_t drop = 64 * (9215 - a);
    return 65535 - (drop < 65535 ? drop : 65535);
}

// Darkens below `mid` and lightens above it.
inline uint32_t toneChannel(uint32_t c, uint32_t a, int32_t mid, int32_t darkDiv, int32_t lightDiv) {
    // At a == mid the factor is 0 and c is unchanged. With mid and darkDiv 32767, c = 40000 and a
    // = 16383 give v of about 0.500015 and a result of 19999. v can exceed 1 at the ends of the
    // alpha range, and clamp16 absorbs that.
    if (static_cast<int64_t>(a) <= mid) {
        const float v = static_cast<float>(static_cast<double>(mid - static_cast<int64_t>(a)) / darkDiv);
        return clamp16(std::trunc(c - c * static_cast<double>(v)));
    }
    const float v = static_cast<float>(static_cast<double>(static_cast<int64_t>(a) - mid) / lightDiv);
    return clamp16(std::trunc(c + (65535.0 - c) * static_cast<double>(v)));
}
// Reads s.a for all three channels, so callers must run it before they replace the alpha.
inline void tone(SourcePixel& s, int32_t mid, int32_t darkDiv, int32_t lightDiv) {
    s.r = toneChannel(s.r, s.a, mid, darkDiv, lightDiv);
    s.g = toneChannel(s.g, s.a, mid, darkDiv, lightDiv);
    s.b = toneChannel(s.b, s.a, mid, darkDiv, lightDiv);
}

// The preset tone of the "Alpha Smooth Lum4" family, for A >= 8191.
inline void presetTone(SourcePixel& s, const Lum4Preset& e) {
    const int64_t a = s.a;
    // slope1 spreads hi - lo over the 57344 alpha steps from 8191 to 65535, so t runs from lo to
    // hi before the second slope is added.
    float t = static_cast<float>((a - 8191) * static_cast<double>(e.slope1) + e.lo);
    if (a > e.threshold) t = static_cast<float>(t + (a - e.threshold) * static_cast<double>(e.slope2));
    t = static_cast<float>(t / 65535.0);
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    uint32_t* ch[3] = {&s.r, &s.g, &s.b};
    for (uint32_t* c : ch) {
        // t = 0.5 leaves the channel as it is, 0 gives black and 1 gives white.
        const double v = *c;
        *c = t <= 0.5f ? clamp16(v - v * 2.0 * (0.5 - t)) : clamp16(v + (65535.0 - v) * 2.0 * (t - 0.5));
    }
}

// Codes 39, 41 and the upper half of 42: shade the colour by the alpha.
inline void shadeColour(SourcePixel& s) {
    // Pivots on 32767, where k is 0 and the colour stays unchanged. An alpha of 16383 gives k =
    // 32768, so a channel of 40000 drops to 7232. The comparisons come before the subtractions
    // because the channels are unsigned and would wrap.
    if (s.a <= 32766) {
        const uint32_t k = 2 * (32767 - s.a);
        s.r = s.r > k ? s.r - k : 0;
        s.g = s.g > k ? s.g - k : 0;
        s.b = s.b > k ? s.b - k : 0;
    } else {
        const uint32_t k = 2 * s.a - 65534;
        s.r = s.r + k < 65535 ? s.r + k : 65535;
        s.g = s.g + k < 65535 ? s.g + k : 65535;
        s.b = s.b + k < 65535 ? s.b + k : 65535;
    }
}

inline void lumHighlight(SourcePixel& s, const AlphaModeState& p) {
    // Only pixels with a mean channel value above 8000 are lightened, in proportion to how far
    // alpha lies above 32767. This uses the incoming alpha, so it has to precede the scaling
    // below.
    if (s.a >= 32767 && (s.r + s.g + s.b) / 3 > 8000) {
        const float f = static_cast<float>((static_cast<double>(s.a) - 32767.0) / 32767.0 * p.lumHighlightStrength);
        s.r = clamp16(std::trunc(s.r + (65535.0 - s.r) * static_cast<double>(f)));
        s.g = clamp16(std::trunc(s.g + (65535.0 - s.g) * static_cast<double>(f)));
        s.b = clamp16(std::trunc(s.b + (65535.0 - s.b) * static_cast<double>(f)));
    }
    const double na = std::trunc(s.a * static_cast<double>(p.lumHighlightAlpha));
    // Unlike clamp16, a negative or NaN product becomes full alpha here, not 0.
    s.a = (na > 65535.0 || na < 0.0 || na != na) ? 65535 : static_cast<uint32_t>(na);
}

}  // namespace

// Edits s in place and returns the code to carry on with: 28 for codes 41 and 42, otherwise the
// code passed in.
int32_t alphaStage(int32_t code, int32_t preset, SourcePixel& s, const AlphaModeState& p) {
    const uint32_t opa = p.alphaLayerOpacity;
    switch (code) {
        case 33:  // "Alpha Filter"
            s.r = s.g = s.b = 65535;
            // Zero alpha is inverted too and becomes 65535, whereas code 37 leaves it at zero.
            s.a = 65535 - s.a;
            break;
        case 34:  // "Alpha Black Outline"
        case 71:  // "Alpha Overlay Outline"
            if (s.a >= 1 && s.a <= 65279) {
                s.r = s.g = s.b = 0;
                s.a = opa;
            }
            break;
        case 35:  // "Alpha Outline Tint 1"
        case 36:  // "Alpha Outline Tint 2"
            if (s.a == 0) break;
            // Alphas 1 to 12286 turn into 65534 down to 53249; anything higher takes the layer
            // opacity.
            s.a = s.a <= 12286 ? 65535 - s.a : opa;
            break;
        case 37:  // "Alpha Invert"
            if (s.a != 0) s.a = 65535 - s.a;
            break;
        case 38:  // "Alpha Shader"
            if (s.a != 0) {
                // The alpha must reach the colour channels before the next line overwrites it.
                s.r = s.g = s.b = s.a;
                s.a = opa;
            }
            break;
        case 39:  // "Alpha Shader Color"
            if (s.a != 0) {
                shadeColour(s);
                s.a = opa;
            }
            break;
        case 40:  // "Alpha Lum Highlight"
            if (s.a != 0) lumHighlight(s, p);
            break;
        case 41:  // "Alpha Shader Texture2"
            if (s.a != 0) {
                shadeColour(s);
                s.a = opa;
            }
            return 28;
        case 42:  // "Alpha Highlight Texture2"
            if (s.a == 0) return 28;
            if (s.a <= 32766) {
                // Equals 3 * alpha - 65534, computed signed because it goes negative: 21844 gives
                // 0, 21845 gives 1 and 32766 gives 32764.
                const int64_t na = int64_t{s.a} - 2 * (32767 - int64_t{s.a});
                s.a = na > 0 ? static_cast<uint32_t>(na) : 0;
            } else {
                shadeColour(s);
                s.a = opa;
            }
            return 28;
        case 43:  // "Alpha Smooth"
            if (s.a == 0) break;
            if (s.a <= 32766) {
                // A steeper version of the code 42 slope, 5 * alpha - 131068: zero up to 26213,
                // then 2 at 26214 and 32762 at 32766.
                const int64_t na = int64_t{s.a} - 4 * (32767 - int64_t{s.a});
                s.a = na > 0 ? static_cast<uint32_t>(na) : 0;
            } else {
                s.a = opa;
            }
            break;
        case 44:  // "Alpha Smooth2"
            if (s.a != 0) s.a = ramp(s.a, opa);
            break;
        case 45:  // "Alpha Smooth Lum"
            tone(s, 32767, 32767, 32767);
            s.a = s.a <= 8190 ? 0 : opa;
            break;
        case 46:  // "Alpha Smooth Lum2"
            // The doubled dark divisor limits darkening to about half, even at alpha 0.
            tone(s, 32767, 65535, 32767);
            s.a = s.a <= 8190 ? 0 : opa;
            break;
        case 47:  // "Alpha Smooth Lum3"
            tone(s, 36862, 30000, 28672);
            s.a = s.a <= 8190 ? 0 : opa;
            break;
        case 48:  // the "Alpha Smooth Lum4" family
            if (s.a >= 8191) {
                // An out-of-range preset falls back to entry 0 instead of indexing past the table.
                const int32_t i = preset >= 0 && preset < kLum4PresetCount ? preset : 0;
                // Needs the raw alpha, so it comes before ramp.
                presetTone(s, p.lum4Presets[i]);
                s.a = ramp(s.a, opa);
            } else {
                s.a = 0;
            }
            break;
        case 70:  // "Alpha Smooth Lum5"
            tone(s, 32767, 32767, 32767);
            s.a = ramp(s.a, opa);
            break;
        case 72:  // "Alpha Highlight"
            if (s.a > 32512) s.a = 0;
            break;
        case 73:  // "Layer Mask"
            s.a = 0;
            break;
        case 74: {  // "Luminance Alpha"
            const uint32_t grey = (s.r + s.g + s.b) / 3;
            s.r = s.g = s.b = 65535;
            s.a = grey;
            break;
        }
        case 75: {  // "Luminance Alpha Invert"
            const uint32_t grey = (s.r + s.g + s.b) / 3;
            s.r = s.g = s.b = 0;
            s.a = 65535 - grey;
            break;
        }
        default:  // 0..32 and unknown codes pass through
            break;
    }
    return code;
}

// Codes with their own case skip alphaStage, so their colour is untouched and alpha is at most
// zeroed. Codes 41 and 42 therefore keep their own number in stageCode rather than becoming 28.
SameMode sameModeStage(int32_t code, int32_t preset, SourcePixel& s, const AlphaModeState& p,
                       int32_t& stageCode) {
    stageCode = code;
    switch (code) {
        case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39:
        case 41: case 42: case 43: case 71:
            return s.a != 0 ? SameMode::Take : SameMode::Blend;
        case 40:
            return s.a != 0 ? SameMode::Multiply : SameMode::Blend;
        case 44: case 48: case 70:
            // The limits match those in ramp: zero up to 8190, Take from 9215, and Multiply for
            // the band between, with alpha left unramped.
            if (s.a <= 8190) {
                s.a = 0;
                return SameMode::Blend;
            }
            return s.a >= 9215 ? SameMode::Take : SameMode::Multiply;
        case 45: case 46: case 47:
            if (s.a <= 8190) {
                s.a = 0;
                return SameMode::Blend;
            }
            return SameMode::Take;
        case 72:
            // Keeps the opposite side of 32512 from alphaStage, which zeroes the alphas above it.
            if (s.a <= 32512) {
                s.a = 0;
                return SameMode::Blend;
            }
            return SameMode::Take;
        case 73:
            s.a = 0;
            return SameMode::Blend;
        default:
            stageCode = alphaStage(code, preset, s, p);
            return SameMode::Blend;
    }
}

namespace {
struct PresetSource {
    int32_t lo, hi, top;
    float gain;
};
// The position is the preset number, so order matters. If kLum4PresetCount grows without new rows,
// the extra entries are silently zero-filled.
constexpr PresetSource kPresetSources[kLum4PresetCount] = {
    {0, 32767, 65535, 1.0f},      {0, 32767, 65535, 1.0f},      {2048, 40958, 65535, 1.0f},
    {10000, 32767, 65535, 1.0f},  {2000, 49151, 49151, 0.1f},   {8000, 24767, 65535, 1.0f},
    {4096, 40958, 65535, 1.0f},   {20000, 36863, 57535, 0.4f},  {32767, 32767, 65535, 1.0f},
    {0, 65535, 65535, 1.0f},      {4096, 40958, 49151, 0.4f},   {8191, 49151, 40958, 0.5f},
    {12000, 36863, 36863, 0.5f},  {4096, 40958, 40958, 0.6f},   {0, 24576, 28671, 1.25f},
    {0, 16383, 53247, 2.2f},      {0, 10000, 53247, 2.4f},      {0, 24576, 53247, 2.4f},
    {4000, 32767, 30719, 0.45f},  {2000, 32767, 34815, 0.45f},  {32767, 65535, 65535, 1.0f},
    {34815, 65535, 57344, 0.7f},
};
}  // namespace

// Derives the slopes and thresholds that presetTone reads for code 48.
void calculateLum4Presets(AlphaModeState& p) {
    for (int i = 0; i < kLum4PresetCount; ++i) {
        const PresetSource& src = kPresetSources[i];
        Lum4Preset& e = p.lum4Presets[i];
        e.lo = src.lo;
        e.hi = src.hi;
        e.gain = src.gain;
        e.slope1 = static_cast<float>((src.hi - src.lo) / 57344.0);
        // Maps top from 0..65535 onto the alpha range 8191..65535; a top of 49151 gives 51198.
        e.threshold = static_cast<int32_t>(src.top * 57344.0 / 65535.0 + 8191.0);
        // Adds gain * 28672 to the tone by full alpha, about 2867 for a gain of 0.1. A top of
        // 65535 makes the divisor 0 and the slope infinite under IEEE arithmetic; presetTone's
        // strict a > threshold test keeps it from being applied to 16-bit alphas.
        e.slope2 = static_cast<float>(src.gain * (57344.0 / (65535 - e.threshold)) * 0.5);
    }
}

// Expects 0 to 100: 50 gives 32767 and 100 gives 65535. Nothing is clamped, so 101 wraps in the
// 16-bit cast to 654.
uint16_t alphaLayerOpacityFromPercent(int32_t percent) {
    const double v = std::trunc(percent * 0.01 * 65535.0);
    return static_cast<uint16_t>(static_cast<int64_t>(v));
}

}  // namespace cvl
