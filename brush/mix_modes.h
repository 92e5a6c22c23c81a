// The brush's mix modes: one table of mode functions serving dab drawing and
// blend-buffer mixing. Codes are the brush's own, not layer blend modes.
#pragma once
#include <cstdint>

#include "brush/state.h"

namespace cvl {

// What a mode's result means for the caller of one pixel.
enum class MixClass : uint8_t {
    Paint,     // 32: each caller has its own paint step
    Multiply,  // 33: each caller has its own multiply step
    Result,    // O as given; dab drawing then applies its MIX step
    Keep,      // O = D including alpha; no MIX
    Special,   // O as given, no MIX (295 and 340)
    Unlisted,  // a code the table does not list
};

// Channels R, G, B, A as unsigned 32-bit values 0..65535.
struct Px {
    uint32_t c[4];
};

// Applies mode `code` to backdrop D and paint C. Sets O's colour channels
// (and its alpha for 340; otherwise O.A is left to the caller, which sets it
// to C.A) and returns the class for this pixel. Codes 32, 33 and unlisted
// codes set nothing.
MixClass applyMixMode(int32_t code, const Px& D, const Px& C, Px& O, const BrushSettings& s);

// The class of a code before any pixel is seen (Keep-or-Result modes report
// Result); Unlisted for unknown codes.
MixClass mixModeClass(int32_t code);

// The mode's name ("screen", "darken", ...), or null for an unlisted code.
const char* mixModeName(int32_t code);

}  // namespace cvl
