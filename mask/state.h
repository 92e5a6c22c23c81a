// The selection group of the engine state.
#pragma once
#include <cstdint>

namespace cvl {

struct MaskState {
    uint16_t* maskPlane = nullptr;
    uint8_t maskEnabled = 0;
    uint8_t maskDisplay = 0;
    // While set, dabs paint into the mask instead of the canvas; cleared by SetTool.
    uint8_t maskMaker = 0;
    // Selection overlay of the view: two 16-bit colours (component x 256),
    // red, green, blue, for the odd and even squares; 0 halves the mask's effect.
    uint32_t maskOverlayColor1[3] = {0, 0, 0};
    uint32_t maskOverlayColor2[3] = {0, 0, 0};
    int32_t maskOverlayFull = 0;
};

}  // namespace cvl
