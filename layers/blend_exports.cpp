// Exports of the per-pixel blend, the alpha-mode parameters and the merges.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "layers/alpha_modes.h"
#include "layers/blend.h"
#include "layers/layer_table.h"
#include "layers/merge.h"

namespace {
// Channel values beyond 16 bits are held at 65535.
inline uint32_t channel(uint32_t v) { return v > 65535 ? 65535 : v; }
// Negatives are caught before the cast, which would turn -1 into 4294967295 and so into 65535
// instead of 0.
inline uint32_t channel(int32_t v) { return v < 0 ? 0 : channel(static_cast<uint32_t>(v)); }
}  // namespace

// Blends into local copies and writes back only if mergePixel reports a change, so otherwise the
// host's values stay as they were, even those out of range.
CVL_EXPORT void CVL_MergePixel(uint32_t* dstR, uint32_t* dstG, uint32_t* dstB, uint32_t* dstA, int32_t r,
                               int32_t g, int32_t b, int32_t a, int32_t mode, int32_t opacity,
                               int32_t alphaLock) {
    cvl::guardedVoid("CVL_MergePixel Excpt", [&] {
        cvl::SourcePixel s{channel(r), channel(g), channel(b), channel(a)};
        // Comes before the pointer check, so a transparent source in modes below 32 returns even
        // with null pointers. Higher modes go on because their alpha stage may rewrite the alpha.
        if (s.a == 0 && mode < 32) return;
        if (!dstR || !dstG || !dstB || !dstA) throw 0;
        uint32_t d[4] = {channel(*dstR), channel(*dstG), channel(*dstB), channel(*dstA)};
        if (!cvl::mergePixel(d, s, mode, opacity, cvl::engine().layers.alphaModes)) return;
        *dstR = d[0];
        *dstG = d[1];
        *dstB = d[2];
        // Only the low byte counts, so a lock value of 256 is read as unlocked. Under the lock the
        // colours are still written.
        if (static_cast<uint8_t>(alphaLock) == 0) *dstA = d[3];
    });
}

// Converted once here rather than per pixel; 50 becomes 32767. Later merges see the new value, and
// pixels already blended do not change.
CVL_EXPORT void CVL_SetAlphaLayerOpacity(int32_t percent) {
    cvl::engine().layers.alphaModes.alphaLayerOpacity = cvl::alphaLayerOpacityFromPercent(percent);
}

// Stored as given, without limiting; the state starts at 1.0.
CVL_EXPORT void CVL_SetAlphaLumHighlightStrength(float value) {
    cvl::engine().layers.alphaModes.lumHighlightStrength = value;
}

CVL_EXPORT void CVL_SetAlphaLumHighlightTransparent(float value) {
    cvl::engine().layers.alphaModes.lumHighlightAlpha = value;
}

// Codes 48..69 read presets that are all zero until this calculation has run, so it belongs before
// the first blend in those modes.
CVL_EXPORT void CVL_CalculateAlphaSmoothLum4Values(void) {
    cvl::calculateLum4Presets(cvl::engine().layers.alphaModes);
}

// Kept for hosts that still pass their own values; the presets are fixed.
CVL_EXPORT void CVL_SetAlphaSmoothLum4Values(int32_t, int32_t, int32_t, int32_t) {}

// ---------------------------------------------------------------------------
// Merges.

namespace {

using cvl::engine;
using cvl::LayerSlot;
using cvl::MergeJob;
using cvl::PlaneRef;

// The merge of a slot's rectangle at (x, y) into a packed host plane.
bool mergeLayerIntoRect(int32_t layer, uint16_t* dst, int32_t x, int32_t y, int32_t width, int32_t height) {
    LayerSlot* s = cvl::layerWithPixels(layer);
    // The width limit keeps width * 4, the stride set below, within 32 bits.
    if (!s || !dst || width <= 0 || height <= 0 || width > INT32_MAX / 4) return false;
    MergeJob job;
    job.src = cvl::planeOf(*s);
    job.srcX = x;
    job.srcY = y;
    job.width = width;
    job.height = height;
    job.mask = cvl::layerMaskAbove(layer);
    // The flag is 73 only when there is a mask plane to go with it, otherwise 0.
    job.maskFlag = job.mask.pixels ? 73 : 0;
    // The stride counts 16-bit values, not bytes: a width of 100 gives 400.
    job.dst = {dst, width, height, width * 4};
    job.code = s->blendMode;
    job.opacity = s->opacity;
    cvl::mergeRGBA64(job);
    return true;
}

bool mergeRect(uint16_t* dst, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!dst || width <= 0 || height <= 0 || width > INT32_MAX / 4) return false;
    // Eight bytes per pixel, all zero, is transparent black, which is what remains wherever no
    // layer reaches. Widening to size_t first keeps the product from overflowing int.
    std::memset(dst, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 8);
    const LayerSlot& background = engine().layers.layers[1];
    // The background must hold exactly 1 to be shown, while the slots above it accept any nonzero
    // value.
    if (background.pixels && background.visible == 1) {
        // The background's rectangle is copied unchanged, as far as its block reaches.
        const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
        // The sum is made in 64 bits because x + width can pass INT32_MAX. With x = -10, width =
        // 100 and a background 50 wide, columns 0 to 49 are copied, starting at pixel 10 of the
        // destination row.
        const int64_t x1 = std::min<int64_t>(int64_t{x} + width, background.width);
        const int64_t y1 = std::min<int64_t>(int64_t{y} + height, background.height);
        // Testing x0 < x1 keeps a rectangle beside the background from turning a negative width
        // into a huge copy size.
        for (int64_t row = y0; row < y1 && x0 < x1; ++row)
            std::memcpy(dst + (row - y) * width * 4 + int64_t{x0 - x} * 4,
                        background.pixels + row * background.stride + int64_t{x0} * 4,
                        static_cast<size_t>(x1 - x0) * 8);
    }
    // Slot order is stacking order: each layer blends onto the result of those before it, so the
    // loop cannot be reordered.
    for (int32_t i = 2; i < cvl::kLayerSlots; ++i) {
        const LayerSlot& s = engine().layers.layers[i];
        if (s.pixels && s.visible) mergeLayerIntoRect(i, dst, x, y, width, height);
    }
    return true;
}

}  // namespace

// Blends the first layer into the second over the canvas area, overwriting the second layer's
// pixels. Returns 0 if either has no pixels.
CVL_EXPORT int32_t CVL_MergeLayer(int32_t layerA, int32_t layerB) {
    return cvl::guarded("CVL_MergeLayer Excpt", 0, [&] {
        LayerSlot* a = cvl::layerWithPixels(layerA);
        LayerSlot* b = cvl::layerWithPixels(layerB);
        if (!a || !b) return 0;
        const cvl::CoreState& core = engine().core;
        MergeJob job;
        job.src = cvl::planeOf(*a);
        job.width = core.canvasWidth;
        job.height = core.canvasHeight;
        job.mask = cvl::layerMaskAbove(layerA);
        job.maskFlag = job.mask.pixels ? 73 : 0;
        job.dst = cvl::planeOf(*b);
        job.code = a->blendMode;
        job.opacity = a->opacity;
        // Two layers in mode 40 take the same-mode variant; two in mode 11 blend the ordinary way,
        // since only codes from 32 have an alpha stage.
        job.sameMode = a->blendMode == b->blendMode && a->blendMode >= 32;
        cvl::mergeRGBA64(job);
        return 1;
    });
}

// `dst` is not cleared, so the layer blends over whatever the host left there. It must hold width
// x height pixels of four 16-bit values without row padding.
CVL_EXPORT int32_t CVL_MergeLayerIntoRect(int32_t layer, uint16_t* dst, int32_t x, int32_t y, int32_t width,
                                          int32_t height) {
    return cvl::guarded("CVL_MergeRGBA64 Excpt", 0, [&] {
        return mergeLayerIntoRect(layer, dst, x, y, width, height) ? 1 : 0;
    });
}

CVL_EXPORT int32_t CVL_MergeLayerInto(int32_t layer, uint16_t* dst) {
    const cvl::CoreState& core = engine().core;
    return CVL_MergeLayerIntoRect(layer, dst, 0, 0, core.canvasWidth, core.canvasHeight);
}

// Unlike the single-layer export, this clears `dst` first and then stacks the background and the
// visible layers.
CVL_EXPORT int32_t CVL_MergeRect(uint16_t* dst, int32_t x, int32_t y, int32_t width, int32_t height) {
    return cvl::guarded("CVL_MergeRect Excpt", 0, [&] {
        return mergeRect(dst, x, y, width, height) ? 1 : 0;
    });
}

// The host buffer must hold canvasWidth x canvasHeight x 8 bytes.
CVL_EXPORT int32_t CVL_Merge(uint16_t* dst) {
    const cvl::CoreState& core = engine().core;
    return CVL_MergeRect(dst, 0, 0, core.canvasWidth, core.canvasHeight);
}

// Returns 1 even when the target or the paint pixels are absent; the merge is then skipped but the
// paint layer is still cleared.
CVL_EXPORT int32_t CVL_MergePaintLayer(int32_t layer) {
    return cvl::guarded("CVL_MergePaintLayer Excpt", 0, [&] {
        cvl::LayersState& t = engine().layers;
        const cvl::PaintLayer& paint = t.paintLayer;
        LayerSlot* target = cvl::layerWithPixels(layer);
        if (target && paint.pixels) {
            const LayerSlot* current = t.currentLayer;
            MergeJob job;
            job.src = cvl::planeOf(paint);
            job.srcX = paint.extentLeft;
            job.srcY = paint.extentTop;
            // Right and bottom are exclusive: an extent from 100 to 160 is 60 wide. The same left
            // and top serve as source and destination origin, so the paint lands where it was
            // drawn.
            job.width = paint.extentRight - paint.extentLeft;
            job.height = paint.extentBottom - paint.extentTop;
            job.dst = cvl::planeOf(*target);
            job.dstX = paint.extentLeft;
            job.dstY = paint.extentTop;
            job.code = paint.blendMode;
            job.opacity = paint.opacity;
            job.opacity2 = paint.opacity2;
            // Either lock is enough. There may be no current layer, so the pointer is tested
            // before its flag is read.
            job.alphaLock = (current && current->alphaLocked) || engine().brush.settings.toolAlphaLocked;
            cvl::mergeRGBA64(job);
        }
        // Must follow the merge, which reads the paint layer's pixels and extent.
        cvl::clearPaintLayer();
        return 1;
    });
}

CVL_EXPORT int32_t CVL_MergeRGBA32Layer(const uint8_t* src, int32_t layer, int32_t mode, int32_t opacity) {
    return cvl::guarded("CVL_MergeRGBA32Layer Excpt", 0, [&] {
        LayerSlot* s = cvl::layerWithPixels(layer);
        if (!s || !src) return 0;
        // The incoming image has no layer of its own, so the caller's mode is compared with the
        // target's.
        const bool sameMode = mode == s->blendMode && mode >= 32;
        return cvl::mergeImageRGBA32(src, cvl::planeOf(*s), mode, 0, opacity, false, sameMode) ? 1 : 0;
    });
}
