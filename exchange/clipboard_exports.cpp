// The clipboard exports: the current layer, a rectangle of it or a host
// buffer out; the clipboard's bitmap into NewRGBA, a file, the image brush
// or a brush-shape file; and the pastes into the current or the paint layer.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/clipboard.h"
#include "exchange/new_rgba.h"
#include "layers/merge.h"
#include "toolkit/geometry.h"
#include "toolkit/toolkit.h"

using namespace cvl;

namespace {

// Connects the clipboard to layers, files and brushes, with NewRGBA as the stage where a picture
// is read, scaled, turned and masked. Simple pastes overlay it on a canvas-sized copy of the
// current layer and load that back; the transformed pastes clip it and merge it straight into a
// layer at 16 bits a channel. The transformed paste with a size and angle also keeps its result in
// a cache, so repeated pastes skip the reading, scaling and turning. Scope guards release NewRGBA
// and the working copy, so a picture does not outlive most operations here.
ExchangeState& xs() { return engine().exchange; }
ClipCache& cache() { return engine().exchange.desktop.clipCache; }

// The canvas-sized working copy of the current layer, released on the way out.
struct WorkingCopy {
    uint8_t* bytes = nullptr;
    // The allocation can fail, so users test bytes before touching the copy.
    WorkingCopy() {
        CVL_ToolAllocSrcBuffer32();
        bytes = engine().imaging.toolSrcBuffer32.bytes;
    }
    ~WorkingCopy() { CVL_ToolFreeSrcBuffer32(); }
};

// Releases NewRGBA at the end of an operation that used it.
struct NewRGBAGuard {
    ~NewRGBAGuard() { deleteNewRGBA(); }
};

// Stores a copy of the finished picture with the settings that made it. It has a guard of its own,
// so a failure here does not stop the paste that called it.
void putCache(int32_t size, int32_t angle, int32_t smooth) {
    guardedVoid("x_PutClipEX2Cache Excpt", [&] {
        ClipCache& c = cache();
        // Emptied first, so a failed allocation leaves no old picture under the wrong settings.
        c = ClipCache{};
        const int64_t bytes = int64_t{xs().newRGBAWidth} * xs().newRGBAHeight * 4;
        uint8_t* block = newCharUndoReduce(bytes);
        if (!block) return;
        std::memcpy(block, xs().newRGBAPixels, size_t(bytes));
        // The cache owns this block from here on.
        c.pixels.reset(block);
        c.width = xs().newRGBAWidth;
        c.height = xs().newRGBAHeight;
        c.size = size, c.angle = angle, c.smooth = smooth;
    });
}

// Hands out a copy instead of the cached block, because the paste goes on to clip and mask NewRGBA
// in place and the cache must stay as it was.
bool getCache() {
    return guarded("x_GetClipEX2Cache Excpt", false, [] {
        const ClipCache& c = cache();
        deleteNewRGBA();
        const int64_t bytes = int64_t{c.width} * c.height * 4;
        uint8_t* block = newCharUndoReduce(bytes);
        if (!block) return false;
        std::memcpy(block, c.pixels.get(), size_t(bytes));
        adoptNewRGBA(block, c.width, c.height);
        return true;
    });
}

// Steps shared by the transformed pastes once NewRGBA holds the image at its
// final size: clipping to the canvas, the mask, widening and the merge.
void mergePaste(int32_t x, int32_t y, int32_t blendMode, int32_t paintLayer, int32_t applyMask) {
    const CoreState& core = engine().core;
    const int32_t cw = core.canvasWidth, ch = core.canvasHeight;
    const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
    // The visible width. On a canvas 100 wide, a picture of 40 at x = 80 keeps 100 - 80 = 20
    // columns, at x = -10 it keeps 40 - 10 = 30, and one of 200 at x = -10 keeps 100.
    const int32_t vw = x + w > cw ? cw - std::max(x, 0) : w + std::min(x, 0);
    const int32_t vh = y + h > ch ? ch - std::max(y, 0) : h + std::min(y, 0);
    // Entirely off the canvas, so there is nothing to merge.
    if (vw <= 0 || vh <= 0 || !xs().newRGBAPixels) return;
    if (vw != w || vh != h || x < 0 || y < 0) {
        uint8_t* block = newCharUndoReduce(int64_t{vw} * vh * 4);
        if (!block) return;
        std::memset(block, 0, size_t(vw) * size_t(vh) * 4);
        // A negative position shifts the picture so that its hidden part falls outside the block:
        // at x = -10, column 10 lands in column 0. What sticks out on the right or below is cut by
        // the block's size.
        tk::overlayImage(block, vw, vh, 4, vw * 4, xs().newRGBAPixels, w, h, w * 4, std::min(x, 0), std::min(y, 0),
                         1.0, 1);
        adoptNewRGBA(block, vw, vh);
    }
    const int32_t tx = std::max(x, 0), ty = std::max(y, 0);
    // Comes after the clipping because the mask is addressed by canvas position and the rectangle
    // must lie on the canvas. Only the low byte of the flag counts.
    if (applyMask & 0xFF) CVL_AdjustRGBA32RectByMaskAndTexture(xs().newRGBAPixels, tx, ty, vw, vh);
    const int64_t n = int64_t{vw} * vh * 4;
    uint16_t* wide = newShortUndoReduce(n);
    if (!wide) return;
    // Widens 8 bits to 16 by a shift, so 255 becomes 65280, not 65535.
    for (int64_t i = 0; i < n; ++i) wide[i] = uint16_t(xs().newRGBAPixels[i] << 8);
    LayersState& L = engine().layers;
    MergeJob job;
    job.src = PlaneRef{wide, vw, vh, vw * 4};
    job.width = vw;
    job.height = vh;
    job.dstX = tx;
    job.dstY = ty;
    // The paste's blend mode is the merge code, at full opacity and second opacity 255.
    job.code = blendMode;
    job.opacity = 256;
    job.opacity2 = 255;
    // The paint layer is used only when it has pixels; otherwise the paste falls through to the
    // current layer.
    if ((paintLayer & 0xFF) && L.paintLayer.pixels) {
        PaintLayer& p = L.paintLayer;
        // Marks the whole canvas as the paint layer's extent, not just the pasted rectangle.
        p.extentLeft = 0, p.extentTop = 0, p.extentRight = cw, p.extentBottom = ch;
        job.dst = planeOf(p);
        job.alphaLock = false;
    } else if (L.currentLayer && L.currentLayer->pixels) {
        job.dst = planeOf(*L.currentLayer);
        // The current layer's alpha lock is respected, while a paste into the paint layer ignores
        // locks.
        job.alphaLock = L.currentLayer->alphaLocked != 0;
    }
    if (job.dst.pixels) mergeRGBA64(job);
    freeBlock(wide);
}

// The clipboard scaled so that its larger side becomes `size`, smoothed.
bool scaleToSquareSide(int32_t size) {
    // The clipboard is read before the size is tested, so NewRGBA may be replaced even when this
    // returns false; the callers' guards release it.
    if (!readClipboard() || size < 1) return false;
    const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
    // The larger side sets the factor: 800 x 200 at size 100 gives 0.125 and so 100 x 25. The
    // lower bound of 1 keeps a very thin picture from vanishing, as 1000 x 2 would give a height
    // of 0.
    const double k = double(size) / double(w > h ? w : h);
    const int32_t w2 = std::max(1, int32_t(k * w)), h2 = std::max(1, int32_t(k * h));
    if (k == 1.0) return true;
    // Shrinking averages the source pixels and enlarging uses Lanczos.
    return scaleNewRGBA(w2, h2, true, w2 < w ? tk::kResampleAreaAverage : tk::kResampleLanczos3);
}

// NewRGBA centred on a cleared size x size square (a reducing block).
uint8_t* centredSquare(int32_t size) {
    uint8_t* sq = newCharUndoReduce(int64_t{size} * size * 4);
    if (!sq) return nullptr;
    std::memset(sq, 0, size_t(size) * size_t(size) * 4);
    const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
    // A 100 x 25 picture in a square of 100 starts at row 37. A turned picture can be larger than
    // the square; its offset is then negative and the edges are cut evenly, as 142 in 100 starts
    // at -21.
    tk::overlayImage(sq, size, size, 4, size * 4, xs().newRGBAPixels, w, h, w * 4, (size - w) / 2, (size - h) / 2,
                     1.0, 1);
    return sq;
}

}  // namespace

CVL_EXPORT void CVL_ToClipboard(int32_t applyMask) {
    guardedVoid("ToClipBoard Excpt", [&] {
        WorkingCopy copy;
        if (!copy.bytes) return;
        if ((applyMask & 0xFF) && engine().mask.maskEnabled) CVL_ApplyMaskToAlpha_RGBA32(copy.bytes);
        // The layer's alpha goes out as it is; the export rule is applied only by the rectangle
        // exports.
        writeClipboard(copy.bytes, engine().core.canvasWidth, engine().core.canvasHeight);
    });
}

CVL_EXPORT void CVL_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    uint8_t* block = nullptr;
    guardedVoid("ToClipBoardRect Excpt", [&] {
        const int32_t cw = engine().core.canvasWidth, ch = engine().core.canvasHeight;
        // The corners may come in either order, and the right and bottom edges are exclusive: x
        // from 30 to 10 is 20 columns, 10 to 29.
        const int32_t w = std::abs(x0 - x1), h = std::abs(y0 - y1);
        if (w < 1 || h < 1) return;
        const int32_t rect[4] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        {
            // The inner scope frees the canvas-sized copy before the clipboard image is encoded,
            // so just the cropped block remains in memory.
            WorkingCopy copy;
            if (!copy.bytes) return;
            if (engine().mask.maskEnabled) CVL_ApplyMaskToAlpha_RGBA32(copy.bytes);
            block = newCharUndoReduce(int64_t{w} * h * 4);
            if (!block) return;
            if (!tk::cropImage(copy.bytes, cw, ch, cw * 4, block, w * 4, rect, 4))
                throw std::runtime_error("the rectangle is not inside the canvas");
        }
        // Judged on the cropped pixels after the mask, so a rectangle the mask empties completely
        // still gets its one pixel of alpha 1.
        applyExportRule(block, int64_t{w} * h);
        writeClipboard(block, w, h);
    });
    release(block);
}

// Works in the host's own buffer: the mask and the export rule change its alpha, and the host sees
// that afterwards. The position matters only for finding the mask's pixels, and the rectangle
// passed for them includes its last column and row.
CVL_EXPORT void CVL_RGBA32ToClipboardRect(uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                                          int32_t applyMask) {
    guardedVoid("RGBA32ToClipBoardRect Excpt", [&] {
        if (!pixels || width < 1 || height < 1) return;
        if ((applyMask & 0xFF) && engine().mask.maskEnabled)
            CVL_ApplyMaskToAlphaRect_RGBA32(pixels, width * 4, x, y, x + width - 1, y + height - 1);
        applyExportRule(pixels, int64_t{width} * height);
        writeClipboard(pixels, width, height);
    });
}

CVL_EXPORT int32_t CVL_FromClipboard(void) {
    return guarded("FromClipBoard Excpt", 0, [] { return readClipboard() && xs().newRGBAPixels ? 1 : 0; });
}

CVL_EXPORT int32_t CVL_FromClipboardInto(int32_t x, int32_t y, int32_t centre) {
    return guarded("FromClipBoardInto Excpt", 0, [&] {
        NewRGBAGuard done;
        if (!readClipboard() || !xs().newRGBAPixels) return 0;
        WorkingCopy copy;
        if (!copy.bytes) return 0;
        const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
        // Only the value 1 centres the picture. Halves round down, so one 41 wide moves left by
        // 20.
        if (centre == 1) x -= w / 2, y -= h / 2;
        const int32_t cw = engine().core.canvasWidth, ch = engine().core.canvasHeight;
        if (!tk::overlayImage(copy.bytes, cw, ch, 4, cw * 4, xs().newRGBAPixels, w, h, w * 4, x, y, 1.0, 1))
            return 0;
        CVL_LoadRGBA32(copy.bytes, cw * 4, 1);
        return 1;
    });
}

CVL_EXPORT int32_t CVL_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre,
                                            int32_t smooth, int32_t blendMode, int32_t paintLayer,
                                            int32_t applyMask) {
    guardedVoid("FromClipBoardIntoEX Excpt", [&] {
        NewRGBAGuard done;
        const ClipCache& c = cache();
        // A match on size, angle and smoothing is enough, and the clipboard is not consulted.
        // After its contents change, CVL_ClearClipEX2Cache must be called for the new picture to
        // be pasted with the same settings.
        if (c.pixels && c.size == size && c.angle == angle && c.smooth == smooth) {
            if (!getCache()) return;
        } else {
            if (!readClipboard() || !xs().newRGBAPixels) return;
            const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
            const double k = double(size) / double(w > h ? w : h);
            if (k != 1.0) {
                const int32_t w2 = std::max(1, int32_t(k * w)), h2 = std::max(1, int32_t(k * h));
                // Scaling comes before turning, so size is the larger side of the upright picture
                // and the turned one can be bigger.
                if (!scaleNewRGBA(w2, h2, smooth != 0, pasteResampleMode(w, h, w2, h2))) return;
            }
            if (!rotateNewRGBA(angle, smooth != 0)) return;
            // Cached before centring, clipping and masking, so the same picture can be pasted
            // elsewhere or with another blend mode.
            putCache(size, angle, smooth);
        }
        // Uses the size after scaling and turning, which keeps the picture's middle on the given
        // point at whatever angle.
        if (centre == 1) y -= xs().newRGBAHeight / 2, x -= xs().newRGBAWidth / 2;
        mergePaste(x, y, blendMode, paintLayer, applyMask);
    });
    // Returns 0 whether or not something was pasted.
    return 0;
}

CVL_EXPORT void CVL_ClearClipEX2Cache(void) {
    guardedVoid("ClearClipEX2Cache Excpt", [] { cache() = ClipCache{}; });
}

CVL_EXPORT int32_t CVL_FromClipboardWarpSize(int32_t x, int32_t y, int32_t width, int32_t height, int32_t smooth,
                                             int32_t blendMode, int32_t paintLayer, int32_t applyMask) {
    guardedVoid("FromClipBoardWarpSize Excpt", [&] {
        NewRGBAGuard done;
        if (!readClipboard() || !xs().newRGBAPixels) return;
        const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
        // Width and height are taken separately, so the picture's proportions are not kept. Values
        // below 1 become 1.
        const int32_t w2 = std::max(1, width), h2 = std::max(1, height);
        if ((w2 != w || h2 != h) && !scaleNewRGBA(w2, h2, smooth != 0, pasteResampleMode(w, h, w2, h2))) return;
        mergePaste(x, y, blendMode, paintLayer, applyMask);
    });
    return 0;
}

// Flips the clipboard's own picture and puts it back; no layer is touched. A direction of 1 flips
// horizontally and other values flip vertically.
CVL_EXPORT void CVL_ClipboardFlip(int32_t direction) {
    guardedVoid("ClipBoardHFlip Excpt", [&] {
        NewRGBAGuard done;
        if (!readClipboard() || !xs().newRGBAPixels) return;
        const int32_t w = xs().newRGBAWidth, h = xs().newRGBAHeight;
        if (direction == 1)
            tk::horizontalFlipImage(xs().newRGBAPixels, w, h, 4, w * 4);
        else
            tk::verticalFlipImage(xs().newRGBAPixels, w * 4, h);
        writeClipboard(xs().newRGBAPixels, w, h);
    });
}

CVL_EXPORT int32_t CVL_FromClipboardToFile(const char* path, const char* ext, int32_t dpi) {
    return guarded("FromClipBoardToFile Excpt", 0, [&] {
        NewRGBAGuard done;
        if (!readClipboard() || !xs().newRGBAPixels) return 0;
        return CVL_WriteToFileRGBA32(xs().newRGBAPixels, xs().newRGBAWidth, xs().newRGBAHeight, path, ext, dpi) ? 1
                                                                                                              : 0;
    });
}

CVL_EXPORT int32_t CVL_ToClipboardFromFile(const char* path) {
    // The picture passes through NewRGBA and stays there afterwards, with its alpha changed by the
    // export rule. The result of 1 says that the file was read, not that the clipboard accepted
    // it.
    if (!CVL_ReadFromFile(path) || !xs().newRGBAPixels) return 0;
    CVL_RGBA32ToClipboardRect(xs().newRGBAPixels, 0, 0, xs().newRGBAWidth, xs().newRGBAHeight, 0);
    return 1;
}

CVL_EXPORT void CVL_FromClipboardToImageBrush(int32_t size) {
    uint8_t* sq = nullptr;
    guardedVoid("FromClipBoardToImageBrush Excpt", [&] {
        NewRGBAGuard done;
        // The square is built only after the scaling succeeded. It is a block separate from
        // NewRGBA, so it has its own release after the guarded body.
        if (!scaleToSquareSide(size) || !(sq = centredSquare(size))) return;
        CVL_LoadImageBrushFromRGBA32(sq, size, size);
    });
    release(sq);
}

CVL_EXPORT void CVL_FromClipboardToImageBrushFile(const char* path, int32_t size) {
    uint8_t* sq = nullptr;
    guardedVoid("CVL_FromClipboardToImageBrushFile Excpt", [&] {
        NewRGBAGuard done;
        if (!scaleToSquareSide(size) || !(sq = centredSquare(size))) return;
        CVL_WriteToFileRGBA32(sq, size, size, path, ".png", 300);
    });
    release(sq);
}

// Makes a square greyscale PNG in which brightness is the shape's coverage. The coverage comes
// from the picture's alpha or, for an opaque picture, from its darkness.
CVL_EXPORT void CVL_FromClipboardToShapeFile(const char* path, int32_t size, int32_t angle) {
    uint8_t* sq = nullptr;
    guardedVoid("CVL_FromClipboardToShapeFile Excpt", [&] {
        NewRGBAGuard done;
        if (!scaleToSquareSide(size) || !rotateNewRGBA(angle, true)) return;
        uint8_t* p = xs().newRGBAPixels;
        const int64_t n = int64_t{xs().newRGBAWidth} * xs().newRGBAHeight;
        // A single pixel below 255 means the picture brings its own alpha. Otherwise alpha becomes
        // 255 minus the mean of the channels: white gives 0, black 255, and (30, 60, 90) gives
        // 195.
        bool opaque = true;
        for (int64_t i = 0; i < n && opaque; ++i) opaque = p[i * 4 + 3] == 255;
        // An opaque picture: its dark areas become the shape.
        if (opaque)
            for (int64_t i = 0; i < n; ++i, p += 4) p[3] = uint8_t(255 - (p[0] + p[1] + p[2]) / 3);
        // Centred after the alpha is settled, so the cleared border around the picture counts as
        // outside the shape.
        if (!(sq = centredSquare(size))) return;
        uint8_t* q = sq;
        // The colours must take the alpha before it is overwritten with 255. Cleared pixels come
        // out as opaque black.
        for (int64_t i = 0, m = int64_t{size} * size; i < m; ++i, q += 4) q[0] = q[1] = q[2] = q[3], q[3] = 255;
        CVL_WriteToFileRGBA32(sq, size, size, path, ".png", 300);
    });
    release(sq);
}
