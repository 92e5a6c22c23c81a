// What the script functions share inside one filter run: the run's view of
// the two image buffers and the registration of the function tables.
#pragma once
#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace cvl {

// The two RGBA32 images of a run (canvas-sized, rows of width x 4 bytes).
// `pixels` is the number of whole pixels both blocks hold, so no access can
// pass the end of either even when a block is smaller than the canvas.
struct ScriptImages {
    uint8_t* src = nullptr;
    uint8_t* dst = nullptr;
    int32_t width = 0, height = 0;
    int64_t pixels = 0;
};

// A script coordinate as an integer, truncated; values far off the canvas
// (and NaN) become -1, which every function treats as outside.
inline int64_t scriptCoord(lua_Number v) {
    if (!(v > -1e9 && v < 1e9)) return -1;
    return static_cast<int64_t>(v);
}

// A fraction as a channel byte: int(v x 255) clamped to 0..255.
inline uint8_t channelByte(lua_Number v) {
    const lua_Number b = v * 255.0;
    if (!(b > 0.0)) return 0;
    if (b >= 255.0) return 255;
    return static_cast<uint8_t>(b);
}

// Registers the pixel, colour, buffer and utility functions (with the run's
// images as their upvalue) and the paint-script recording functions as
// globals of `L`.
void registerPixelFunctions(lua_State* L, ScriptImages* images);
void registerRecordingFunctions(lua_State* L);

// Closes the paint-script file if a run left it open (no end line).
void closePaintScript();

}  // namespace cvl
