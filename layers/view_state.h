// Settings of the view renderer that persist between calls (the scales and
// the view size live with the canvas geometry in the core group).
#pragma once
#include <cstdint>

namespace cvl {

struct ViewState {
    // Grey levels of the two squares of the transparency checkerboard.
    uint16_t checkerColor1 = 0x9FFF;
    uint16_t checkerColor2 = 0xFFFF;
};

}  // namespace cvl
