// The files-and-exchange group of the engine state.
#pragma once
#include <cstdint>

#include "exchange/desktop_state.h"

namespace cvl {

struct ExchangeState {
    // NewRGBA, the incoming-image buffer: RGBA32 rows of newRGBAWidth x 4
    // bytes, filled by file reads, the clipboard, screen capture and the
    // scanner. The size stays stored when the block cannot be had.
    int32_t newRGBAWidth = 0;
    int32_t newRGBAHeight = 0;
    uint8_t* newRGBAPixels = nullptr;
    // Set by a file read whose decoder got as far as asking for its pixel
    // block and was refused: only then is the file decoded a second time.
    uint8_t decodeBlockRefused = 0;

    DesktopState desktop;
};

}  // namespace cvl
