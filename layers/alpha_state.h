// Parameters of the alpha blend modes (codes 32..75).
#pragma once
#include <cstdint>

namespace cvl {

constexpr int kLum4PresetCount = 22;  // codes 48..69

// One "Alpha Smooth Lum4" preset. Only lo, slope1, threshold and slope2 are
// read by the blend; all zero until the presets are calculated.
struct Lum4Preset {
    float gain = 0.0f;
    float slope2 = 0.0f;
    int32_t threshold = 0;
    float slope1 = 0.0f;
    int32_t hi = 0;
    int32_t lo = 0;
};

struct AlphaModeState {
    uint16_t alphaLayerOpacity = 65535;
    float lumHighlightStrength = 1.0f;
    float lumHighlightAlpha = 1.0f;
    Lum4Preset lum4Presets[kLum4PresetCount];
};

}  // namespace cvl
