// The selection group of the engine state.
#pragma once
#include <cstdint>

namespace cvl {

struct MaskState {
    uint16_t* maskPlane = nullptr;
    uint8_t maskEnabled = 0;
    uint8_t maskDisplay = 0;
};

}  // namespace cvl
