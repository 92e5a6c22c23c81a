// The paper texture: a canvas-sized grey map taken from a layer's brightness,
// which the brush's texture modes read.
#include "layers/texture.h"

#include "core/engine.h"
#include "core/parallel.h"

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
        const uint16_t* pixels = slot.pixels;
        const int64_t w = c.canvasWidth, stride = slot.width;
        parallel_rows(c.canvasHeight, parallel_grain(w * 2), [&](int y0, int y1) {
            for (int64_t y = y0; y < y1; ++y) {
                const uint16_t* p = pixels + y * stride * 4;
                uint8_t* out = t + y * w;
                for (int64_t x = 0; x < w; ++x, p += 4) {
                    const uint32_t v = ((static_cast<uint32_t>(p[0]) + p[1] + p[2]) / 3) / 256;
                    out[x] = static_cast<uint8_t>(v > 250 ? 250 : (v < 4 ? 4 : v));
                }
            }
        });
        return c.canvasWidth;
    });
}

void deleteTexture() { release(engine().brush.textureMap); }

}  // namespace cvl
