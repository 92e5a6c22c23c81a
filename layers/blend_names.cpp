// Blend-mode names and their codes, in code order.
#include "layers/blend_names.h"

#include <cstring>

namespace cvl {

namespace {
// Translates blend-mode names to integer codes and back through one table, in which a name's
// position is its code. Other code compares those codes as plain numbers, for example 29 for
// Texturize3 and 73 for Layer Mask, so inserting or reordering entries changes what existing codes
// select.
const char* const kNames[kBlendModeCount] = {
    "Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Negation",
    "Exclusion", "AND", "OR", "XOR", "Overlay", "Hard Light", "Soft Light", "Dodge", "Burn",
    "Reflect", "Glow", "Add", "Subtract", "Color", "Hard Color", "Colorize", "HSL Hue",
    "HSL Sat", "HSL Lum", "HSL Color", "Texturize", "Texturize2", "Texturize3", "Silhoulette",
    nullptr,  // 31
    "Alpha Normal", "Alpha Filter", "Alpha Black Outline", "Alpha Outline Tint 1",
    "Alpha Outline Tint 2", "Alpha Invert", "Alpha Shader", "Alpha Shader Color",
    "Alpha Lum Highlight", "Alpha Shader Texture2", "Alpha Highlight Texture2", "Alpha Smooth",
    "Alpha Smooth2", "Alpha Smooth Lum", "Alpha Smooth Lum2", "Alpha Smooth Lum3",
    "Alpha Smooth Lum4", "Alpha Smooth Lum4 Default", "Alpha Smooth Lum4 Soft",
    "Alpha Smooth Lum4 Clay", "Alpha Smooth Lum4 Skin", "Alpha Smooth Lum4 Muted",
    "Alpha Smooth Lum4 Rubber", "Alpha Smooth Lum4 Puddle", "Alpha Smooth Lum4 Flat",
    "Alpha Smooth Lum4 Full Range", "Alpha Smooth Lum4 Plastic 1", "Alpha Smooth Lum4 Plastic 2",
    "Alpha Smooth Lum4 Aluminum", "Alpha Smooth Lum4 Steel", "Alpha Smooth Lum4 Dark Metal 1",
    "Alpha Smooth Lum4 Dark Metal 2", "Alpha Smooth Lum4 Dark Metal 3", "Alpha Smooth Lum4 Chrome",
    "Alpha Smooth Lum4 Gold", "Alpha Smooth Lum4 Brass", "Alpha Smooth Lum4 Soft Light",
    "Alpha Smooth Lum4 Bright Light", "Alpha Smooth Lum5", "Alpha Overlay Outline",
    "Alpha Highlight", "Layer Mask", "Luminance Alpha", "Luminance Alpha Invert"};
}  // namespace

int32_t blendModeCode(const char* name) {
    // Null gives 0, which is also the code of Normal, so a caller cannot tell a missing or unknown
    // name from a real Normal.
    if (!name) return 0;
    // The scan covers the table in code order; the entry at 31 is null and has to be skipped
    // before strcmp sees it.
    for (int32_t i = 0; i < kBlendModeCount; ++i)
        if (kNames[i] && std::strcmp(kNames[i], name) == 0) return i;
    return 0;
}

const char* blendModeName(int32_t code) {
    // The range test comes before the lookup, so a negative code or 76 never indexes the table.
    return (code >= 0 && code < kBlendModeCount) ? kNames[code] : nullptr;
}

}  // namespace cvl
