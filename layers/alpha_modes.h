// The alpha stage of the alpha blend modes (codes 32..75): rewrites a source
// pixel's colour and alpha from its alpha before the colour stage composites
// it, and the same-mode variants used when a layer is merged into a layer of
// the same alpha mode.
#pragma once
#include <cstdint>

#include "layers/alpha_state.h"

namespace cvl {

// A source pixel on its way through the blend: 16-bit channels held in 32 bits.
struct SourcePixel {
    uint32_t r, g, b, a;
};

constexpr int32_t kLum4First = 48, kLum4Last = 69;

// Codes 48..69 are one family: the code becomes 48 and the preset is code - 48.
inline int32_t lum4Preset(int32_t code) {
    return code >= kLum4First && code <= kLum4Last ? code - kLum4First : 0;
}
inline int32_t lum4Family(int32_t code) {
    return code >= kLum4First && code <= kLum4Last ? kLum4First : code;
}

// Rewrites `s` for `code` (already folded by lum4Family, with its preset
// index) and returns the code the colour stage uses: 28 for 41 and 42, else
// `code` unchanged. Codes 0..32 and above 75 pass through untouched.
int32_t alphaStage(int32_t code, int32_t preset, SourcePixel& s, const AlphaModeState& p);

// What the same-mode variant decided for a pixel.
enum class SameMode : uint8_t {
    Blend,     // blend with the returned code and the pixel as it stands
    Take,      // the source replaces the destination (destination alpha taken as 0)
    Multiply,  // colour stage code 1 with the source as it came
};
// The same-mode replacement of the alpha stage for codes 32..73 (folded).
// Codes 74 and 75 run the ordinary alpha stage; `code` comes back in `stageCode`.
SameMode sameModeStage(int32_t code, int32_t preset, SourcePixel& s, const AlphaModeState& p,
                       int32_t& stageCode);

// Builds the 22 presets from their lo, hi, top and gain.
void calculateLum4Presets(AlphaModeState& p);
// alphaLayerOpacity from a percentage: truncate(percent * 0.01 * 65535) in 16 bits.
uint16_t alphaLayerOpacityFromPercent(int32_t percent);

}  // namespace cvl
