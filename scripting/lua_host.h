// The Lua filter host: runs one filter script over the image-processing
// buffers (the read image srcBuffer32, the write image dstBuffer32).
#pragma once
#include <cstdint>

namespace cvl {

// Runs the script at `path` in a fresh Lua state: the globals and script
// functions are set, the script runs, and on a normal end the write image is
// loaded into the current layer through the selection. Load and run errors
// (a runaway script stopped by Escape or the memory limit included) are shown
// in a "Lua Script Error" box and recorded as the last error; the layer then
// keeps only what the script's flush and merge calls gave it. Nothing happens
// without both buffers.
void runLuaFilter(const char* path, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2,
                  int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6,
                  int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3,
                  int32_t flagVal4, int32_t flagVal5, int32_t flagVal6);

}  // namespace cvl
