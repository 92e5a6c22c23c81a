// Pixel arithmetic shared by every exchange between 8-bit host buffers and the
// 16-bit layers: widening, narrowing, the per-pixel coverage of the selection
// and the paper texture, and the blend of a new 8-bit value into an old one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/types.h"

namespace cvl {

// A byte enters as v x 256 (255 becomes 65280) and leaves as its high byte.
constexpr uint16_t widen(uint32_t v) { return static_cast<uint16_t>(v << 8); }
constexpr uint8_t narrow(uint32_t v) { return static_cast<uint8_t>(v >> 8); }

// A new 8-bit value s blended into an old 16-bit value d under coverage l
// (0 < l < 65535), in unsigned 32-bit arithmetic.
constexpr uint32_t blend(uint32_t s, uint32_t d, uint32_t l) {
    return ((s * l) + ((d * (65535u - l)) >> 8)) >> 8;
}

// Where the selection and the paper texture reach a canvas pixel. Either
// source may be absent (no texture, mask not enabled).
struct Coverage {
    const uint8_t* texture = nullptr;  // one byte per canvas pixel
    const uint16_t* mask = nullptr;    // one 16-bit value per canvas pixel
    int32_t canvasWidth = 0;

    bool active() const { return texture || mask; }

    // Coverage 0..65535 at canvas index i (y x canvasWidth + x).
    uint32_t at(size_t i) const {
        uint32_t l = 65535;
        if (texture) {
            const uint32_t w = 2u * texture[i];
            if (w == 0)
                l = 0;
            else if (w < 255)
                l = ((w + 1) * l) >> 8;
        }
        if (mask) {
            const uint32_t h = mask[i] >> 8;
            if (h == 0)
                l = 0;
            else if (h < 255)
                l = ((h + 1) * l) >> 8;
        }
        return l;
    }
};

// The coverage sources of the engine as they stand: the texture when it
// exists, the mask when it is enabled (and allocated).
Coverage currentCoverage();

// Loads an RGBA32 block into a slot with its top-left corner at (x, y),
// clipped to the slot; the masked path runs when applyMask is set and the
// engine has a mask or texture to apply. Rows are shared among threads.
void loadRGBA32Layer(const uint8_t* src, int64_t srcStride, LayerSlot& slot, int32_t x, int32_t y,
                     int32_t width, int32_t height, bool applyMask);

// Narrows the canvas-sized part of a slot (exchangeWidth x exchangeHeight)
// into an RGBA32 buffer. Rows are shared among threads.
void getRGBA32Layer(uint8_t* dst, int64_t dstStride, const LayerSlot& slot);

// Copies `rows` rows of `rowBytes` bytes between two blocks that do not
// overlap, shared among threads. Planes far larger than the caches are written
// around them (streaming stores), in long runs where the rows are contiguous.
void copyRows(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t srcStride, int64_t rowBytes,
              int64_t rows);

// The part of a canvas-sized exchange that a slot can hold: the canvas size,
// cut to the slot's own size.
int32_t exchangeWidth(const LayerSlot& slot);
int32_t exchangeHeight(const LayerSlot& slot);

}  // namespace cvl
