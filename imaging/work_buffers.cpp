// The image-processing working buffers.
#include "imaging/work_buffers.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"

namespace cvl {

namespace {
// The table is built on the first call and keeps those addresses, so it relies on engine()
// returning the same object from then on.
WorkBuffer* const* allFour() {
    static WorkBuffer* const bufs[4] = {
        &engine().imaging.srcBuffer32, &engine().imaging.dstBuffer32,
        &engine().imaging.srcBuffer24, &engine().imaging.dstBuffer24};
    return bufs;
}
}  // namespace

void freeWorkBuffers() {
    for (int i = 0; i < 4; ++i) {
        release(allFour()[i]->bytes);
        allFour()[i]->size = 0;
    }
}

// Drops the pointers without freeing, so a block that nothing else owns would leak.
void forgetWorkBuffers() {
    for (int i = 0; i < 4; ++i) *allFour()[i] = WorkBuffer{};
}

int64_t canvasBlockBytes(int32_t bytesPerPixel) {
    const CoreState& c = engine().core;
    if (c.canvasWidth <= 0 || c.canvasHeight <= 0) return 0;
    // Widened before multiplying: 30000 x 30000 at 4 bytes is 3.6 billion, beyond int32_t.
    return static_cast<int64_t>(c.canvasWidth) * c.canvasHeight * bytesPerPixel;
}

bool isCurrent(const uint8_t* bytes, int32_t size, int32_t bytesPerPixel) {
    return bytes && size == canvasBlockBytes(bytesPerPixel);
}

bool makeCurrent(uint8_t*& bytes, int32_t& size, int32_t bytesPerPixel) {
    const int64_t wanted = canvasBlockBytes(bytesPerPixel);
    // Relies on release() leaving bytes null, because the next test decides on that whether to
    // allocate.
    if (bytes && size != wanted) release(bytes);
    if (!bytes) {
        // The size goes in first: a failed allocation leaves none and a
        // nonzero size, and the next call simply tries again.
        size = static_cast<int32_t>(wanted);
        // Without a canvas wanted is 0, nothing is allocated and the result is false.
        if (wanted > 0) bytes = newCharUndoReduce(wanted);
    }
    return bytes != nullptr;
}

void freeBuffer(uint8_t*& bytes, int32_t& size) {
    release(bytes);
    size = 0;
}

void fillFromCurrentLayer32(WorkBuffer& buf) {
    if (!isCurrent(buf, 4)) return;
    CVL_GetRGBA32(buf.bytes, engine().core.canvasWidth * 4);
}

void fillFromCurrentLayer24(WorkBuffer& buf) {
    if (!isCurrent(buf, 3)) return;
    CVL_GetRGB24(buf.bytes, engine().core.canvasWidth * 3);
}

void setBufferFromHost(WorkBuffer& buf, const uint8_t* pixels) {
    if (!buf.bytes || !pixels) return;
    // The smaller size wins, so a canvas enlarged since the allocation cannot make the copy run
    // past the block.
    const int64_t bytes = std::min<int64_t>(canvasBlockBytes(4), buf.size);
    if (bytes > 0) std::memcpy(buf.bytes, pixels, static_cast<size_t>(bytes));
}

void applyMaskToSrcAlpha() {
    EngineState& e = engine();
    // The call below gets a bare pointer, so the block's size has to be checked here.
    if (!isCurrent(e.imaging.srcBuffer32, 4) || !e.mask.maskEnabled) return;
    CVL_ApplyMaskToAlpha_RGBA32(e.imaging.srcBuffer32.bytes);
}

}  // namespace cvl
