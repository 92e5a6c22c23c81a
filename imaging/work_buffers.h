// The image-processing working buffers: the effect pairs at 32 and 24 bits,
// the tool pair and the four work buffers, all canvas-sized byte blocks.
#pragma once
#include <cstdint>

#include "imaging/state.h"

namespace cvl {

// Releases the four image-processing buffers and sets their sizes to 0.
void freeWorkBuffers();
// Sets the four buffers to none and 0 without releasing anything.
void forgetWorkBuffers();

// Bytes of a canvas-sized block at `bytesPerPixel`.
int64_t canvasBlockBytes(int32_t bytesPerPixel);

// Makes a block current: one of the wrong size is released, then a missing
// one is allocated at the size the canvas needs now (the size is written
// before the allocation). True when the block exists afterwards.
bool makeCurrent(uint8_t*& bytes, int32_t& size, int32_t bytesPerPixel);
inline bool makeCurrent(WorkBuffer& buf, int32_t bytesPerPixel) {
    return makeCurrent(buf.bytes, buf.size, bytesPerPixel);
}
// Releases a block and sets its size to 0 (harmless when already none).
void freeBuffer(uint8_t*& bytes, int32_t& size);
inline void freeBuffer(WorkBuffer& buf) { freeBuffer(buf.bytes, buf.size); }

// True when the block exists and has the size the canvas needs now.
bool isCurrent(const uint8_t* bytes, int32_t size, int32_t bytesPerPixel);
inline bool isCurrent(const WorkBuffer& buf, int32_t bytesPerPixel) {
    return isCurrent(buf.bytes, buf.size, bytesPerPixel);
}

// Refills a current RGBA32 / RGB24 block from the current layer.
void fillFromCurrentLayer32(WorkBuffer& buf);
void fillFromCurrentLayer24(WorkBuffer& buf);

// Copies a canvas-sized RGBA32 image from the host into a buffer (nothing when
// either is missing; never more bytes than the block holds).
void setBufferFromHost(WorkBuffer& buf, const uint8_t* pixels);

// Multiplies srcBuffer32's alpha by the selection when the mask is enabled.
void applyMaskToSrcAlpha();

}  // namespace cvl
