// Rectangles and ellipses: painted into the current layer through the tool
// destination, or combined into the selection mask as grey shapes.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "toolkit/drawing.h"
#include "toolkit/toolkit.h"

namespace cvl {

namespace {

// A coordinate held to the int32 range; shapes that far out lie off the
// canvas either way.
int32_t held(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The horizontal span of a drag: [x1, x2 - 1] dragged to the right, else
// [x2 + 1, x1], so a drag of no width is empty (also at the largest x).
void dragSpan(int32_t x1, int32_t x2, int32_t& left, int32_t& right) {
    if (x1 < x2) {
        left = x1;
        right = x2 - 1;
    } else {
        left = held(int64_t{x2} + 1);
        right = x1;
    }
}

// The painted shapes: the tool destination cleared to the colour at alpha 0
// and the shape drawn in it, merged at `opacity` (percent).
template <class Draw>
int32_t paintShape(int32_t r, int32_t g, int32_t b, int32_t opacity, Draw draw) {
    return drawThroughToolDestination(opacityLevel(opacity), [&](uint8_t* dst, int32_t W, int32_t H) {
        CVL_ClearRGBA32(dst, W * 4, r, g, b, 0);
        return draw(dst, W, H);
    });
}

// The frame of the mask shapes: a zeroed canvas RGB24 block with the shape in
// grey `level`, combined into the mask.
template <class Draw>
bool maskShape(int32_t level, int32_t invert, const char* mode, Draw draw) {
    const CoreState& core = engine().core;
    const int32_t W = core.canvasWidth, H = core.canvasHeight;
    const int64_t bytes = int64_t{W} * H * 3;
    if (bytes <= 0) return false;
    uint8_t* block = newCharUndoReduce(bytes);
    if (!block) return false;
    std::fill_n(block, bytes, uint8_t{0});
    const uint8_t grey = static_cast<uint8_t>(level);
    if (draw(block, W, H, static_cast<int32_t>(grey * 0x010101u)))
        CVL_CombineMask(block, W * 3, invert == 1 ? 1 : 0, level, mode);
    freeBlock(block);
    return true;
}

}  // namespace

int32_t drawRectangle(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t opacity) {
    int32_t left = 0, right = 0;
    dragSpan(x1, x2, left, right);
    const int32_t rect[4] = {left, std::min(y1, y2), right, std::max(y1, y2)};
    return paintShape(r, g, b, opacity, [&](uint8_t* dst, int32_t W, int32_t H) {
        return tk::fillSolidRect(dst, W, H, 4, W * 4, rect, static_cast<int32_t>(packRLow(r, g, b, 255)), 0) != 0;
    });
}

int32_t drawEllipse(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t opacity) {
    int32_t left = 0, right = 0;
    dragSpan(x1, x2, left, right);
    const int32_t top = std::min(y1, y2);
    const int32_t rx = std::max<int32_t>((int64_t{right} - left) / 2, 2);
    const int32_t ry = std::max<int32_t>((int64_t{std::max(y1, y2)} - top) / 2, 2);
    const int32_t centre[2] = {held(int64_t{left} + rx), held(int64_t{top} + ry)};
    return paintShape(r, g, b, opacity, [&](uint8_t* dst, int32_t W, int32_t H) {
        return tk::drawEllipseOnImage(dst, W, H, 4, W * 4, static_cast<int32_t>(packRHigh(r, g, b, 255)), centre, rx,
                                      ry, 1, 100.0, 0, 0, 4) != 0;
    });
}

void maskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert,
                 const char* mode) {
    const int32_t v = strengthLevel(strength);
    const int32_t rx = std::max<int32_t>(std::abs(int64_t{x2} - x1) / 2, 2);
    const int32_t ry = std::max<int32_t>(std::abs(int64_t{y2} - y1) / 2, 2);
    const int32_t centre[2] = {held(int64_t{std::min(x1, x2)} + rx), held(int64_t{std::min(y1, y2)} + ry)};
    maskShape(v, invert, mode, [&](uint8_t* block, int32_t W, int32_t H, int32_t grey) {
        return tk::drawEllipseOnImage(block, W, H, 3, W * 3, grey, centre, rx, ry, 1, 1.0, 0, 0, 2) != 0;
    });
}

int32_t maskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert,
                      const char* mode) {
    const int32_t v = strengthLevel(strength);
    const int32_t rect[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    const bool done = maskShape(v, invert, mode, [&](uint8_t* block, int32_t W, int32_t H, int32_t grey) {
        return tk::fillTransparentRect(block, W, H, 3, W * 3, rect, grey, 1.0, 0) != 0;
    });
    return done ? CVL_InvalidateDirtyUndoCanvas() : 0;
}

}  // namespace cvl
