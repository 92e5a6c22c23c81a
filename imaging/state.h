// The image-processing group of the engine state: the working buffers and
// the context of the own filter library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/own_filters.h"
#include "toolkit/text.h"

namespace cvl {

// One engine-owned byte block with the size in bytes it was (or is to be)
// allocated at. The size is written before the allocation, so a failed
// allocation leaves bytes none and size nonzero.
struct WorkBuffer {
    uint8_t* bytes = nullptr;
    int32_t size = 0;
};

// The tile "Pattern Explorer" keeps between calls: the executed texture
// script's pixels (R, G, B, A), its size and the path it came from.
struct PatternCache {
    std::vector<uint8_t> tile;
    int32_t width = 0, height = 0;
    char path[1024] = {};
    bool hasPath = false;
};

// One plug-in found by a scan: its category, its name and its file.
struct PluginName {
    std::string first, second, third;
};

// The filter-script runner that "Lua Filter" calls, with the arguments of
// CVL_LuaFilterRun; the Lua host registers it when the library is attached.
using LuaFilterFn = void (*)(const char* path, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2,
                             int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6,
                             int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2,
                             int32_t flagVal3, int32_t flagVal4, int32_t flagVal5, int32_t flagVal6);

struct ImagingState {
    LuaFilterFn luaFilter = nullptr;  // none: "Lua Filter" records that it cannot run
    uint8_t* wrkBuffers[4] = {};      // RGBA32 canvas-sized work buffers 0..3
    int32_t wrkBufferSizes[4] = {};   // bytes of each (0 when none)
    WorkBuffer toolSrcBuffer32, toolDstBuffer32;
    WorkBuffer srcBuffer32, dstBuffer32, srcBuffer24, dstBuffer24;
    OwnFilterContext ownFilter;
    tk::FontRecord textFont, textBrushFont;  // the fonts of the text tool and of the text brush
    uint8_t toolkitStarted = 0;
    PatternCache patternCache;
    std::vector<PluginName> pluginNames;  // newest last; taken from the back
    char pluginNameBuffer[1024] = {};
};

}  // namespace cvl
