// The blend buffers that carry picked-up paint.
#include "brush/blend_buffers.h"

#include <cstring>

#include "core/engine.h"

namespace cvl {

void setBlendBufferCount(int32_t n) {
    guardedVoid("SetBlendBufferCount Excpt", [&] {
        BrushState& b = engine().brush;
        const CoreState& c = engine().core;
        if (n > kBlendBuffers) n = kBlendBuffers;
        if (n < 0) n = 0;
        if (n != b.blendBufferCount) {
            for (auto& buf : b.blendBuffers) release(buf.pixels);
            const int64_t elements = static_cast<int64_t>(c.maxBrushSize) * c.maxBrushSize * 4;
            for (int32_t i = 0; i < n; ++i) {
                LayerSlot& buf = b.blendBuffers[i];
                buf.pixels = newShortUndoReduce(elements);
                if (buf.pixels) std::memset(buf.pixels, 0, static_cast<size_t>(elements) * 2);
                buf.stride = c.brushRowStride;
            }
            b.blendBufferCount = n;
        }
        b.currentBlendBuffer = &b.blendBuffers[0];
    });
}

LayerSlot* selectBlendBuffer(int32_t index) {
    BrushState& b = engine().brush;
    if (index >= b.blendBufferCount) index = b.blendBufferCount - 1;
    if (index < 0) index = 0;
    b.currentBlendBuffer = &b.blendBuffers[index];
    return b.currentBlendBuffer;
}

}  // namespace cvl
