// The paper texture: a canvas-sized grey map taken from a layer's brightness.
#include "brush/texture.h"

#include "core/engine.h"

namespace cvl {

int32_t createTexture(int32_t layer) {
    return guarded("CreateTexture Excpt", int32_t{0}, [&]() -> int32_t {
        EngineState& e = engine();
        const CoreState& c = e.core;
        // An empty slot, a slot smaller than the canvas or an index outside
        // the table gives no texture and leaves an existing one as it was.
        if (!validSlot(layer)) return 0;
        const LayerSlot& slot = e.layers.layers[layer];
        if (!slot.pixels || slot.width < c.canvasWidth || slot.height < c.canvasHeight) return 0;
        const int64_t n = static_cast<int64_t>(c.canvasWidth) * c.canvasHeight;
        if (!e.brush.textureMap) {
            e.brush.textureMap = newCharUndoReduce(n);
            if (!e.brush.textureMap) return 0;
        }
        uint8_t* t = e.brush.textureMap;
        const uint16_t* p = slot.pixels;
        for (int64_t i = 0; i < n; ++i, p += 4) {
            uint32_t v = ((static_cast<uint32_t>(p[0]) + p[1] + p[2]) / 3) / 256;
            t[i] = static_cast<uint8_t>(v > 250 ? 250 : (v < 4 ? 4 : v));
        }
        return c.canvasWidth;
    });
}

void deleteTexture() { release(engine().brush.textureMap); }

}  // namespace cvl
