// Filling layers and host buffers with one colour, plain or through the
// selection.
#include "layers/fill.h"

#include <emmintrin.h>
#include "core/parallel.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/pixels.h"
#include "corvlib.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {

// Fills n 8-byte pixels. Large blocks use streaming stores: a layer is far
// larger than the caches, so bypassing them saves reading every line before
// it is written; small ones stay in the cache for whoever reads them next.
void fillPixels(uint64_t* p, int64_t n, uint64_t pattern, bool stream) {
    // x runs on through all the loops below, so each one starts at the pixel where the one before
    // it stopped.
    int64_t x = 0;
    if (!stream) {
        for (; x < n; ++x) p[x] = pattern;
        return;
    }
    // Streaming stores need 16-byte alignment; going on to a 64-byte boundary also makes each turn
    // of the main loop cover exactly one cache line. A pointer 40 bytes past a boundary takes 3
    // plain pixels to get there.
    for (; x < n && (reinterpret_cast<uintptr_t>(p + x) & 63); ++x) p[x] = pattern;
    const __m128i v = _mm_set1_epi64x(static_cast<long long>(pattern));
    // Four 16-byte stores write 8 pixels, one whole line. The up to 7 pixels left over go through
    // the plain loop after it.
    for (; x + 8 <= n; x += 8) {
        __m128i* q = reinterpret_cast<__m128i*>(p + x);
        _mm_stream_si128(q, v);
        _mm_stream_si128(q + 1, v);
        _mm_stream_si128(q + 2, v);
        _mm_stream_si128(q + 3, v);
    }
    for (; x < n; ++x) p[x] = pattern;
}

constexpr int64_t kStreamPixels = int64_t{1} << 17;  // 1 MB and more

}  // namespace

void fillLayer(LayerSlot& slot, const RGBA64& c) {
    if (!slot.pixels || slot.width <= 0 || slot.height <= 0) return;
    // Red sits in the lowest 16 bits, so on this little-endian platform the pattern lies in memory
    // as R, G, B, A.
    const uint64_t pattern = uint64_t{c.r} | uint64_t{c.g} << 16 | uint64_t{c.b} << 32 | uint64_t{c.a} << 48;
    const int64_t rows = slot.height, cols = slot.width;
    uint16_t* base = slot.pixels;
    const int64_t stride = slot.stride;
    // Decided from the whole layer, not from the piece a worker gets, so the short stretches and
    // rows of a large layer are streamed too.
    const bool stream = rows * cols >= kStreamPixels;
    // The stride counts 16-bit elements, four to a pixel, so equality means the rows follow each
    // other without a gap.
    if (stride == cols * 4) {
        // One contiguous block: each chunk fills one stretch of it.
        uint64_t* all = reinterpret_cast<uint64_t*>(base);
        const int64_t total = rows * cols;
        constexpr int kStretch = 4096;
        // Rounds up so that a partial stretch is counted: 10000 pixels give 3 stretches, and the
        // min below cuts the last one to pixels 8192..9999.
        const int stretches = static_cast<int>((total + kStretch - 1) / kStretch);
        parallel_rows(stretches, parallel_grain(kStretch), [&](int k0, int k1) {
            const int64_t from = int64_t{k0} * kStretch, to = std::min(total, int64_t{k1} * kStretch);
            fillPixels(all + from, to - from, pattern, stream);
            // Streaming stores are weakly ordered. The fence makes this worker's pixels visible
            // before its part counts as finished, so whoever runs after the fill can't read old
            // data.
            if (stream) _mm_sfence();
        });
        return;
    }
    // With padded rows each row is filled on its own, and the elements between its last pixel and
    // the stride keep their values.
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int y0, int y1) {
        for (int64_t y = y0; y < y1; ++y) fillPixels(reinterpret_cast<uint64_t*>(base + y * stride), cols, pattern, stream);
        if (stream) _mm_sfence();
    });
}

}  // namespace cvl

using namespace cvl;

// Components are 0..255 and are shifted up without filling the low byte: 255 becomes 65280, which
// the blend's colour normalisation counts as exactly 1.0. Without a current layer that has pixels
// nothing happens.
CVL_EXPORT void CVL_Clear(int32_t r, int32_t g, int32_t b, int32_t a) {
    if (LayerSlot* s = currentLayerWithPixels())
        fillLayer(*s, {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)});
}

CVL_EXPORT void CVL_ClearLayer(int32_t layer, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (LayerSlot* s = layerWithPixels(layer))
        fillLayer(*s, {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)});
}

CVL_EXPORT void CVL_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s) return;
    const EngineState& e = engine();
    const RGBA64 full{widen(r & 0xFF), widen(g & 0xFF), widen(b & 0xFF), widen(a & 0xFF)};
    // Without an active selection the whole slot is filled, whatever its size relative to the
    // canvas.
    if (!e.mask.maskEnabled || !e.mask.maskPlane) {
        fillLayer(*s, full);
        return;
    }
    const uint16_t* mask = e.mask.maskPlane;
    const uint32_t value[3] = {uint32_t(r & 0xFF), uint32_t(g & 0xFF), uint32_t(b & 0xFF)};
    // The mask has one 16-bit value per canvas pixel, so its rows advance by the canvas width,
    // while the layer's rows advance by its own stride.
    const int64_t rows = exchangeHeight(*s), cols = exchangeWidth(*s), cw = e.core.canvasWidth;
    for (int64_t y = 0; y < rows; ++y) {
        uint16_t* d = s->pixels + y * s->stride;
        const uint16_t* m = mask + y * cw;
        for (int64_t x = 0; x < cols; ++x, d += 4) {
            const uint32_t l = m[x];
            if (l == 0) continue;
            if (l == 65535) {
                d[0] = full.r, d[1] = full.g, d[2] = full.b, d[3] = full.a;
                continue;
            }
            // Partly selected pixels take the colour in proportion and become opaque.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint16_t>(blend(value[c], d[c], l));
            // The a argument has no effect on these pixels; it reaches only the fully selected
            // ones, through `full`.
            d[3] = 65535;
        }
    }
}

// With neither a selection nor an alpha lock this is a plain clear. Otherwise a canvas-sized 8-bit
// image of the colour is built and loaded into the layer through loadRGBA32Layer.
CVL_EXPORT void CVL_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s) return;
    const EngineState& e = engine();
    if (!e.mask.maskEnabled && !s->alphaLocked) {
        CVL_Clear(r, g, b, a);
        return;
    }
    const int32_t w = e.core.canvasWidth, h = e.core.canvasHeight;
    // The block must have the canvas size because CVL_ClearRGBA32 takes its dimensions from the
    // canvas: 100 x 50 needs 20000 bytes. If the allocation fails, the layer stays as it was.
    uint8_t* block = newCharUndoReduce(int64_t{w} * h * 4);
    if (!block) return;
    CVL_ClearRGBA32(block, w * 4, r, g, b, a);
    // The smaller of canvas and layer size keeps the copied area within both the block and the
    // layer.
    loadRGBA32Layer(block, int64_t{w} * 4, *s, 0, 0, std::min(w, s->width), std::min(h, s->height), true);
    freeBlock(block);
}

// The stride is in bytes here, unlike a slot's stride, and components are full 16-bit values that
// aren't shifted. The buffer has to hold as many rows as the canvas is high. memcpy lets rows
// start at any byte address.
CVL_EXPORT void CVL_ClearRGBA64(uint16_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!buffer) return;
    const CoreState& c = engine().core;
    const uint64_t pattern = uint64_t(uint16_t(r)) | uint64_t(uint16_t(g)) << 16 | uint64_t(uint16_t(b)) << 32 |
                             uint64_t(uint16_t(a)) << 48;
    uint8_t* base = reinterpret_cast<uint8_t*>(buffer);
    for (int64_t y = 0; y < c.canvasHeight; ++y) {
        uint8_t* row = base + y * stride;
        for (int64_t x = 0; x < c.canvasWidth; ++x) std::memcpy(row + 8 * x, &pattern, 8);
    }
}

namespace {
// Components keep their low 8 bits. The 64-bit stride and row counter keep the row offset from
// overflowing on large buffers.
void fillRGBA32(uint8_t* buffer, int64_t stride, int64_t width, int64_t height, int32_t r, int32_t g, int32_t b,
                int32_t a) {
    const uint8_t px[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = buffer + y * stride;
        for (int64_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, px, 4);
    }
}
}  // namespace

CVL_EXPORT void CVL_ClearRGBA32(uint8_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!buffer) return;
    const CoreState& c = engine().core;
    fillRGBA32(buffer, stride, c.canvasWidth, c.canvasHeight, r, g, b, a);
}

// For buffers unrelated to the canvas: the size comes from the caller, and the rows are taken as
// packed, 4 bytes per pixel.
CVL_EXPORT void CVL_ClearRGBA32Buf(uint8_t* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b,
                                   int32_t a) {
    if (!buffer || width <= 0 || height <= 0) return;
    fillRGBA32(buffer, int64_t{width} * 4, width, height, r, g, b, a);
}
