// Filling layers with one colour.
#include "core/fill.h"

#include <emmintrin.h>

#include <cstring>

#include "core/engine.h"
#include "layers/layer_table.h"

namespace cvl {

void fillLayer(LayerSlot& slot, const RGBA64& c) {
    // Also guarantees at least one pixel a row, which the alignment store below relies on.
    if (!slot.pixels || slot.width <= 0 || slot.height <= 0) return;
    // Red takes the low 16 bits, so on little-endian x86 the channels land in memory as r, g, b,
    // a.
    const uint64_t pattern = uint64_t{c.r} | uint64_t{c.g} << 16 | uint64_t{c.b} << 32 | uint64_t{c.a} << 48;
    const int64_t rows = slot.height, cols = slot.width;
    uint16_t* base = slot.pixels;
    const int64_t stride = slot.stride;
#pragma omp parallel for schedule(static) if (rows * cols > 1000)
    for (int64_t y = 0; y < rows; ++y) {
        uint64_t* p = reinterpret_cast<uint64_t*>(base + y * stride);
        int64_t x = 0;
        // Streaming stores: a layer is far larger than the caches, so
        // bypassing them saves reading every line before it is written.
        if (reinterpret_cast<uintptr_t>(p) & 15) p[x++] = pattern;
        const __m128i v = _mm_set1_epi64x(static_cast<long long>(pattern));
        // Streaming stores need a 16-byte aligned address, hence the single pixel written first
        // when a row starts 8 bytes off.
        for (; x + 2 <= cols; x += 2) _mm_stream_si128(reinterpret_cast<__m128i*>(p + x), v);
        for (; x < cols; ++x) p[x] = pattern;
        // Streaming stores are weakly ordered; the fence orders them before any later store by
        // this thread.
        _mm_sfence();
    }
}

}  // namespace cvl

using namespace cvl;

// Channels are 8-bit values moved to the high byte, so 255 becomes 65280, not 65535.
CVL_EXPORT void CVL_Clear(int32_t r, int32_t g, int32_t b, int32_t a) {
    if (LayerSlot* s = currentLayerWithPixels())
        fillLayer(*s, {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)});
}

CVL_EXPORT void CVL_ClearLayer(int32_t layer, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (LayerSlot* s = layerWithPixels(layer))
        fillLayer(*s, {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)});
}
