// The image-processing group of the engine state: the working buffers and
// the context of the own filter library.
#pragma once
#include <cstdint>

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

struct ImagingState {
    uint8_t* wrkBuffers[4] = {};      // RGBA32 canvas-sized work buffers 0..3
    int32_t wrkBufferSizes[4] = {};   // bytes of each (0 when none)
    WorkBuffer toolSrcBuffer32, toolDstBuffer32;
    WorkBuffer srcBuffer32, dstBuffer32, srcBuffer24, dstBuffer24;
    OwnFilterContext ownFilter;
    tk::FontRecord textFont, textBrushFont;  // the fonts of the text tool and of the text brush
    uint8_t toolkitStarted = 0;
};

}  // namespace cvl
