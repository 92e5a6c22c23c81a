// Shared engine types: pixels, rectangles, layer-shaped records.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cvl {

// The engine's pixel: four unsigned 16-bit channels, not premultiplied.
struct RGBA64 {
    uint16_t r, g, b, a;
};

// An inclusive or half-open rectangle, as each user says.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One entry of the layer table; also the shape of the paint layer and of the
// blend-buffer records. `stride` counts 16-bit elements per row.
struct LayerSlot {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint8_t visible = 0;
    uint8_t alphaLocked = 0;
    uint16_t opacity = 0;   // percent x 2.56, 0..256
    uint16_t opacity2 = 0;  // second opacity / stroke opacity, 0..255
    char blendModeName[50] = {};
    int32_t blendMode = 0;
    int32_t extentLeft = 0, extentTop = 0, extentRight = 0, extentBottom = 0;
};

using PaintLayer = LayerSlot;

constexpr int kLayerSlots = 272;
constexpr int kMaxCanvasSide = 10000;

}  // namespace cvl
