// The image-processing group of the engine state: the working buffers.
#pragma once
#include <cstdint>

namespace cvl {

struct WorkBuffer {
    uint8_t* bytes = nullptr;
    int32_t size = 0;
};

struct ImagingState {
    WorkBuffer srcBuffer32, dstBuffer32, srcBuffer24, dstBuffer24;
    uint8_t toolkitStarted = 0;
};

}  // namespace cvl
