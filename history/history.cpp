// The undo history: the back buffer, the steps, their memory budget, saving,
// undo and redo.
#include "history/history.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "core/engine.h"
#include "core/pixels.h"
#include "layers/layer_table.h"
#include "platform/platform.h"

namespace cvl {

namespace {

// Keeps the undo history in one array: record 0 is the back buffer, a copy of the selected layer
// and the mask, and the records from 1 up are steps, newest first. After an edit, saveUndoBuffer
// moves the old pixels from the back buffer into record 1 and then refreshes the back buffer from
// the live planes. undo and redo swap a record's pixels with the live ones, so one record serves
// both directions, and redoCount tells how many of the newest records are undone. undoMemoryKB is
// weighed against the budget to decide how many old steps a save gives up.
HistoryState& hist() { return engine().history; }

bool holdsBlock(const UndoRecord& r) { return r.pixels || r.mask; }

// Both edges belong to the rectangle, hence the + 1: left 0 and right 99 make 100 pixels. The
// 64-bit arithmetic keeps extreme edges from overflowing.
int64_t rectWidth(const UndoRecord& r) { return int64_t{r.right} - r.left + 1; }
int64_t rectHeight(const UndoRecord& r) { return int64_t{r.bottom} - r.top + 1; }

int32_t shareKB(int64_t w, int64_t h, int64_t bytesPerPixel) {
    // An empty rectangle costs nothing. Otherwise the share rounds down, so 100 x 100 pixels of 8
    // bytes count as 78 KB, and it is capped at the largest int32_t.
    if (w <= 0 || h <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>((w * h * bytesPerPixel) / 1024, INT32_MAX));
}

int32_t recordKB(const UndoRecord& r, int32_t bytesPerPixel) {
    return shareKB(rectWidth(r), rectHeight(r), bytesPerPixel);
}

void addKB(int32_t kb) {
    hist().undoMemoryKB = static_cast<int32_t>(
        std::min<int64_t>(int64_t{hist().undoMemoryKB} + kb, INT32_MAX));
}

void subtractKB(int32_t kb) {
    hist().undoMemoryKB -= kb;
    if (hist().undoMemoryKB < 0) hist().undoMemoryKB = 0;
}

void clearFields(UndoRecord& r) {
    // This forgets the block pointers without releasing them, so the blocks must have been
    // released or handed to another record first.
    r = UndoRecord{};
    r.maskEnabled = engine().mask.maskEnabled;
}

// Releases a record's blocks with the memory accounting and clears its fields.
void releaseRecord(UndoRecord& r) {
    // The share is computed from the record's rectangle, so it has to be subtracted before
    // clearFields resets the edges. Pixels count 8 bytes each and mask values 2.
    if (r.pixels) subtractKB(recordKB(r, 8));
    if (r.mask) subtractKB(recordKB(r, 2));
    release(r.pixels);
    release(r.mask);
    clearFields(r);
}

// The highest record index the level count reaches.
int32_t lastLevel() { return std::clamp(hist().undoLevels, 0, kMaxUndoLevels); }

// A canvas-sized (or layer-sized) plane seen as 8-bit rows.
struct Plane {
    uint8_t* base = nullptr;
    int32_t width = 0, height = 0;
    int32_t strideBytes = 0;
    int32_t bytesPerPixel = 0;
    bool usable() const { return base && width > 0 && height > 0; }
};

Plane layerPlane(const LayerSlot& s) {
    // The slot's stride counts 16-bit values, so it is doubled to get bytes; a pixel is four such
    // values.
    return {reinterpret_cast<uint8_t*>(s.pixels), s.width, s.height, s.stride * 2, 8};
}
Plane backPixelPlane() {
    const CoreState& c = engine().core;
    return {reinterpret_cast<uint8_t*>(hist().undoRecords[0].pixels), c.canvasWidth, c.canvasHeight,
            c.rowStride * 2, 8};
}
Plane backMaskPlane() {
    const CoreState& c = engine().core;
    return {reinterpret_cast<uint8_t*>(hist().undoRecords[0].mask), c.canvasWidth, c.canvasHeight,
            c.canvasWidth * 2, 2};
}
Plane maskPlane() {
    const CoreState& c = engine().core;
    return {reinterpret_cast<uint8_t*>(engine().mask.maskPlane), c.canvasWidth, c.canvasHeight,
            c.canvasWidth * 2, 2};
}

// The part of a w x h window at (left, top) that lies inside a plane.
bool clipWindow(const Plane& p, int32_t left, int32_t top, int32_t& w, int32_t& h) {
    // A window that starts outside the plane is refused, while one that runs over the right or
    // bottom edge is cut: in a plane 100 wide, a window of 30 at left 90 becomes 10 wide.
    if (!p.usable() || left < 0 || top < 0 || left >= p.width || top >= p.height) return false;
    w = std::min(w, p.width - left);
    h = std::min(h, p.height - top);
    return w > 0 && h > 0;
}

const uint8_t* windowAt(const Plane& p, int32_t left, int32_t top) {
    return p.base + int64_t{top} * p.strideBytes + int64_t{left} * p.bytesPerPixel;
}

// A w x h window of rows srcStride bytes apart into a plane at (left, top),
// clipped to the plane.
void windowIntoPlane(const Plane& dst, int32_t left, int32_t top, const uint8_t* src, int64_t srcStride,
                     int32_t w, int32_t h) {
    if (!dst.usable() || !src || left < 0 || top < 0 || left >= dst.width || top >= dst.height) return;
    const int64_t cw = std::min<int64_t>(w, int64_t{dst.width} - left);
    const int64_t ch = std::min<int64_t>(h, int64_t{dst.height} - top);
    if (cw <= 0 || ch <= 0) return;
    copyRows(const_cast<uint8_t*>(windowAt(dst, left, top)), dst.strideBytes, src, srcStride,
             cw * dst.bytesPerPixel, ch);
}

// Block (w x h, rows of w pixels) into a plane at (left, top).
void blockIntoPlane(const Plane& dst, const uint16_t* block, int32_t w, int32_t h, int32_t left,
                    int32_t top) {
    if (!dst.usable() || !block) return;
    // The block's rows stay w pixels apart even when the plane clips the copy, so the stride comes
    // from the unclipped width.
    windowIntoPlane(dst, left, top, reinterpret_cast<const uint8_t*>(block), int64_t{w} * dst.bytesPerPixel, w,
                    h);
}

// A plane's window at (left, top) into a block of w x h.
void planeIntoBlock(uint16_t* block, int32_t w, int32_t h, const Plane& src, int32_t left,
                    int32_t top) {
    int32_t cw = w, ch = h;
    if (!block || !clipWindow(src, left, top, cw, ch)) return;
    copyRows(reinterpret_cast<uint8_t*>(block), int64_t{w} * src.bytesPerPixel, windowAt(src, left, top),
             src.strideBytes, int64_t{cw} * src.bytesPerPixel, ch);
}

// The same window from one plane into another.
void planeIntoPlane(const Plane& dst, const Plane& src, int32_t left, int32_t top, int32_t w,
                    int32_t h) {
    if (!dst.usable() || !clipWindow(src, left, top, w, h)) return;
    windowIntoPlane(dst, left, top, windowAt(src, left, top), src.strideBytes, w, h);
}

// The three copies of an exchange between a record, a plane and the back buffer's plane.
void exchange(uint16_t* block, const UndoRecord& r, const Plane& live, const Plane& back) {
    const int64_t w64 = rectWidth(r), h64 = rectHeight(r);
    if (!block || w64 < 1 || h64 < 1 || w64 > INT32_MAX || h64 > INT32_MAX) return;
    const auto w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    // The order matters, as each copy overwrites what the one before has read. With A in the block
    // and B in both the live plane and the back buffer, the live plane becomes A, the block takes
    // B from the back buffer, and the back buffer takes A from the live plane. A second exchange
    // restores the first state.
    blockIntoPlane(live, block, w, h, r.left, r.top);
    planeIntoBlock(block, w, h, back, r.left, r.top);
    planeIntoPlane(back, live, r.left, r.top, w, h);
}

// Releases the undone steps and moves the rest down, so redo becomes impossible.
void dropAbandonedSteps() {
    guardedVoid("RemoveAdandonedUndo Excpt", [] {
        HistoryState& h = hist();
        if (h.redoCount <= 0) return;
        const int32_t n = std::min(h.redoCount, kMaxUndoLevels);
        const int32_t levels = lastLevel();
        for (int32_t i = 1; i <= n; ++i) releaseRecord(h.undoRecords[i]);
        int32_t dst = 1;
        // With 2 undone steps and 5 levels, records 3, 4 and 5 move to 1, 2 and 3, and the loop
        // below empties 4 and 5.
        for (int32_t src = n + 1; src <= levels; ++src, ++dst) {
            h.undoRecords[dst] = h.undoRecords[src];
            h.undoLayerIndex[dst] = h.undoLayerIndex[src];
        }
        for (; dst <= std::max(levels, n); ++dst) {
            // The blocks of these records now belong to the lower ones or are already released, so
            // the fields are just cleared; releasing here would free blocks still in use.
            clearFields(h.undoRecords[dst]);
            h.undoLayerIndex[dst] = 0;
        }
        h.redoCount = 0;
    });
}

// A block for a new step: a released one of the same size when there is one,
// else a new one. Either way the step's share is added to the memory figure;
// none when a block cannot be had. A block kept aside and not taken is
// released when the save is over.
class Spare {
public:
    Spare(int64_t pixels, int32_t elementsPerPixel) : pixels_(pixels), perPixel_(elementsPerPixel) {}
    ~Spare() { freeBlock(block_); }
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
    // Takes a block of the wanted size out of a record that is being released.
    void keep(uint16_t*& block, const UndoRecord& r) {
        // The pixel count is compared, not the shape, so a 100 x 50 block can serve a 50 x 100
        // step. One block at most is kept.
        if (block_ || !block || rectWidth(r) * rectHeight(r) != pixels_) return;
        block_ = block;
        // Emptying the record's pointer passes ownership to this object, so the release that
        // follows in releaseKeeping does not free the block.
        block = nullptr;
    }
    uint16_t* take(int32_t kb) {
        uint16_t* block = block_ ? block_ : newShortUndoReduce(pixels_ * perPixel_);
        block_ = nullptr;
        if (block) addKB(kb);
        return block;
    }

private:
    int64_t pixels_;
    int32_t perPixel_;
    uint16_t* block_ = nullptr;
};

// Releases a record for a new step, keeping aside the blocks still wanted.
void releaseKeeping(UndoRecord& r, Spare* pixels, Spare* mask) {
    // The shares come off before keep runs, because keep may empty the pointers tested here. take
    // adds the share again if the block is reused.
    if (r.pixels) subtractKB(recordKB(r, 8));
    if (r.mask) subtractKB(recordKB(r, 2));
    if (pixels) pixels->keep(r.pixels, r);
    if (mask) mask->keep(r.mask, r);
    release(r.pixels);
    release(r.mask);
    clearFields(r);
}

}  // namespace

bool canUndo() {
    const HistoryState& h = hist();
    // Records 1 to redoCount are undone already, so the next step to undo is the one after them.
    const int32_t r = h.redoCount + 1;
    return h.redoCount < h.undoLevels && r >= 1 && r < kUndoRecords && holdsBlock(h.undoRecords[r]);
}

bool canRedo() { return hist().redoCount != 0; }

int32_t historyStepCount() {
    int32_t n = 0;
    // Record 0 is the back buffer and is left out; undone steps that still hold a block are
    // counted too.
    for (int32_t i = 1; i < kUndoRecords; ++i) n += holdsBlock(hist().undoRecords[i]) ? 1 : 0;
    return n;
}

void emptyStrokeExtents() {
    const CoreState& c = engine().core;
    // The edges are deliberately inverted, for an 800 x 600 canvas left 799 and right 0, which
    // saveUndoBuffer recognises as no recorded area.
    hist().strokeLeft = c.canvasWidth - 1;
    hist().strokeTop = c.canvasHeight - 1;
    hist().strokeRight = 0;
    hist().strokeBottom = 0;
}

void invalidateWholeCanvas() {
    const CoreState& c = engine().core;
    hist().strokeLeft = 0;
    hist().strokeTop = 0;
    hist().strokeRight = c.canvasWidth - 1;
    hist().strokeBottom = c.canvasHeight - 1;
}

void reduceUndo(int32_t kilobytes) {
    HistoryState& h = hist();
    // Undone steps go first and do not count towards the amount asked for, so a request of 0 gives
    // up the redo steps alone.
    dropAbandonedSteps();
    int64_t released = 0;
    // Steps are given up from the oldest until the amount is reached: with steps of 4000 KB and a
    // request of 5000, two are released.
    for (int32_t i = lastLevel(); i >= 1; --i) {
        UndoRecord& r = h.undoRecords[i];
        if (!r.pixels) continue;
        if (released >= kilobytes) break;
        const int32_t kb = recordKB(r, 10);
        release(r.pixels);
        release(r.mask);
        subtractKB(kb);
        released += kb;
        clearFields(r);
    }
}

bool giveBackHistory(int64_t bytes, bool redoByCount) {
    const HistoryState& h = hist();
    const bool hasSteps = canUndo() || (redoByCount ? h.redoCount != 0 : canRedo());
    if (!hasSteps) return false;
    const int32_t before = h.undoMemoryKB;
    const int32_t undoBefore = historyStepCount();
    const int32_t redoBefore = h.redoCount;
    reduceUndo(static_cast<int32_t>(bytes >> 10));
    // All three figures are compared, since dropping a very small step can leave the kilobyte
    // figure unchanged.
    return h.undoMemoryKB != before || historyStepCount() != undoBefore || h.redoCount != redoBefore;
}

void recomputeAutoBudget() {
    HistoryState& h = hist();
    if (!h.undoBudgetAuto) return;
    const platform::MemoryStatus ms = platform::memoryStatus();
    const uint64_t avail = ms.availPhys < ms.availPageFile ? ms.availPhys : ms.availPageFile;
    // Memory the history already holds is not part of the free figure, so it is added back;
    // otherwise the budget would shrink as steps pile up.
    const double x = 0.85 * static_cast<double>(avail >> 10) + h.undoMemoryKB;
    const CoreState& c = engine().core;
    const int64_t cells = (int64_t{c.canvasWidth} * c.canvasHeight) / 1024;
    // A cell is 1024 pixels, so this sets aside 20 bytes per canvas pixel, and the floor below
    // grants 15. For 4000 x 3000 there are 11718 cells; with 4,000,000 KB free and 100,000 KB
    // held, the budget comes to about 3,265,640 KB.
    int64_t budget = static_cast<int64_t>(x) - 20 * cells;
    if (budget < 15 * cells) budget = 15 * cells;
    h.undoBudgetKB = static_cast<int32_t>(std::clamp<int64_t>(budget, INT32_MIN, INT32_MAX));
}

void saveUndoBackBuffer(int32_t layer) {
    if (hist().undoPaused || !validSlot(layer)) return;
    const EngineState& e = engine();
    const LayerSlot& slot = e.layers.layers[layer];
    const CoreState& c = e.core;
    const Plane back = backPixelPlane();
    if (back.usable() && slot.pixels)
        planeIntoPlane(back, layerPlane(slot), 0, 0, c.canvasWidth, c.canvasHeight);
    const Plane backMask = backMaskPlane();
    if (backMask.usable() && e.mask.maskPlane)
        planeIntoPlane(backMask, maskPlane(), 0, 0, c.canvasWidth, c.canvasHeight);
}

void selectLayer(int32_t layer) {
    // The back buffer holds one layer at a time, so it is refilled whenever setLayer reports
    // success; otherwise the next step would save another layer's pixels.
    if (setLayer(layer)) saveUndoBackBuffer(layer);
}

// Call this after the edit and before the back buffer is refreshed by other means, as the back
// buffer is the source of the step's old pixels.
void saveUndoBuffer(bool savePixels, bool saveMask) {
    guardedVoid("SaveUndoBuf Excpt", [&] {
        EngineState& e = engine();
        HistoryState& h = hist();
        if (h.undoPaused) return;
        const CoreState& c = e.core;
        int32_t left = std::max(h.strokeLeft, 0), top = std::max(h.strokeTop, 0);
        int32_t right = std::min(h.strokeRight, c.canvasWidth - 1);
        int32_t bottom = std::min(h.strokeBottom, c.canvasHeight - 1);
        h.strokeLeft = left;
        h.strokeTop = top;
        h.strokeRight = right;
        h.strokeBottom = bottom;
        // A new step ends redo, and record 1 must be the newest step that can still be undone
        // before the records are shifted.
        dropAbandonedSteps();
        // Inverted edges mean no area was recorded, so the whole canvas is saved. An area one
        // pixel wide or high takes this path as well.
        if (left >= right || top >= bottom) {
            left = 0;
            top = 0;
            right = c.canvasWidth - 1;
            bottom = c.canvasHeight - 1;
        }
        const int64_t w = int64_t{right} - left + 1, h64 = int64_t{bottom} - top + 1;
        if (w < 1 || h64 < 1) return;
        recomputeAutoBudget();

        // A block can only be filled from a back buffer that exists.
        LayerSlot* layer = currentLayerWithPixels();
        const bool wantPixels = savePixels && backPixelPlane().usable();
        const bool wantMask = saveMask && backMaskPlane().usable() && e.mask.maskPlane;
        const int32_t pixelKB = shareKB(w, h64, 8), maskKB = shareKB(w, h64, 2);
        const int64_t needKB = (w * h64 * 10) / 1024;
        uint16_t* pixels = nullptr;
        uint16_t* mask = nullptr;
        bool complete = false;
        // A released block of exactly the size wanted is kept aside (outside the
        // accounting, as if released) and taken instead of a new one, which
        // spares the system a release and a fresh allocation of the same size.
        Spare sparePixels(w * h64, 4), spareMask(w * h64, 1);
        // Each pass gives up the oldest remaining step, then checks the budget. With a budget of
        // 100000 KB, 90000 in use and 15000 needed, releasing a step of 20000 leaves 70000, and
        // 85000 fits.
        for (int32_t i = lastLevel(); i >= 1; --i) {
            UndoRecord& old = h.undoRecords[i];
            if (holdsBlock(old))
                releaseKeeping(old, wantPixels && !pixels ? &sparePixels : nullptr,
                               wantMask && !mask ? &spareMask : nullptr);
            // At record 1 nothing older is left to give up, so the blocks are requested even when
            // the step exceeds the budget.
            if (needKB + h.undoMemoryKB >= h.undoBudgetKB && i > 1) continue;
            if (wantPixels && !pixels) pixels = sparePixels.take(pixelKB);
            if (wantMask && !mask) mask = spareMask.take(maskKB);
            if ((!wantPixels || pixels) && (!wantMask || mask)) {
                complete = true;
                break;
            }
        }
        if (complete) {
            const int32_t levels = lastLevel();
            // The last record was emptied by the first pass of the loop above, so shifting loses
            // no block. Running downwards keeps a record from being overwritten before it is
            // copied.
            for (int32_t i = levels; i >= 2; --i) {
                h.undoRecords[i] = h.undoRecords[i - 1];
                h.undoLayerIndex[i] = h.undoLayerIndex[i - 1];
            }
            UndoRecord& r = h.undoRecords[1];
            r.pixels = pixels;
            r.mask = mask;
            r.maskEnabled = e.mask.maskEnabled;
            r.left = left;
            r.top = top;
            r.right = right;
            r.bottom = bottom;
            h.undoLayerIndex[1] = e.layers.currentLayerIndex;
            const auto wi = static_cast<int32_t>(w), hi = static_cast<int32_t>(h64);
            // A step of the whole canvas takes the back buffer's block itself,
            // and the back buffer takes the new block, when the refill below
            // covers all of it: half the bytes move.
            const bool whole = left == 0 && top == 0 && w == c.canvasWidth && h64 == c.canvasHeight;
            // A swap leaves the back buffer with a block of undefined content, so it is allowed
            // only if the layer covers the canvas and the rows are packed like those of a block.
            const bool refillsPixels = savePixels && layer && layer->width >= c.canvasWidth &&
                                       layer->height >= c.canvasHeight && c.rowStride == c.canvasWidth * 4;
            if (pixels && whole && refillsPixels)
                std::swap(r.pixels, h.undoRecords[0].pixels);
            else if (pixels)
                planeIntoBlock(pixels, wi, hi, backPixelPlane(), left, top);
            if (mask && whole && saveMask)
                std::swap(r.mask, h.undoRecords[0].mask);
            else if (mask)
                planeIntoBlock(mask, wi, hi, backMaskPlane(), left, top);
        } else {
            // take has already counted these blocks, so their shares are removed again when the
            // step cannot be completed.
            if (pixels) subtractKB(pixelKB);
            if (mask) subtractKB(maskKB);
            release(pixels);
            release(mask);
        }
        const auto wi = static_cast<int32_t>(w), hi = static_cast<int32_t>(h64);
        // The back buffer is brought up to date even when no step could be stored, so the next
        // step starts from the present pixels.
        if (savePixels && layer) planeIntoPlane(backPixelPlane(), layerPlane(*layer), left, top, wi, hi);
        if (saveMask && e.mask.maskPlane) planeIntoPlane(backMaskPlane(), maskPlane(), left, top, wi, hi);
        emptyStrokeExtents();
    });
}

bool selectStepLayer(int32_t record) {
    LayersState& l = engine().layers;
    const int32_t slot = hist().undoLayerIndex[record];
    // Changing the layer also reloads the back buffer, which the exchange relies on to hold the
    // live pixels of the step's layer.
    if (slot != l.currentLayerIndex) selectLayer(slot);
    return slot == l.currentLayerIndex && currentLayerWithPixels();
}

void exchangeStepPixels(int32_t record) {
    UndoRecord& r = hist().undoRecords[record];
    LayerSlot* layer = currentLayerWithPixels();
    if (!r.pixels || !layer) return;
    exchange(r.pixels, r, layerPlane(*layer), backPixelPlane());
}

void exchangeStepMask(int32_t record) {
    UndoRecord& r = hist().undoRecords[record];
    if (!r.mask) return;
    exchange(r.mask, r, maskPlane(), backMaskPlane());
}

namespace {

void exchangeStep(int32_t record) {
    if (selectStepLayer(record)) exchangeStepPixels(record);
    // The mask belongs to no layer, so it is exchanged even when the step's layer cannot be
    // selected or has no pixels.
    exchangeStepMask(record);
}

}  // namespace

void undo() {
    HistoryState& h = hist();
    if (h.undoPaused || h.redoCount >= h.undoLevels || h.redoCount < 0) return;
    const int32_t r = h.redoCount + 1;
    if (r >= kUndoRecords || !holdsBlock(h.undoRecords[r])) return;
    exchangeStep(r);
    // The count moves on after the exchange: the first undo uses record 1 and leaves redoCount at
    // 1, so the next uses record 2.
    h.redoCount += 1;
}

void redo() {
    HistoryState& h = hist();
    if (h.undoPaused || h.redoCount <= 0) return;
    // Here the count drops first, so that the step undone last is chosen: from redoCount 2 it
    // falls to 1 and record 2 is exchanged.
    h.redoCount -= 1;
    const int32_t r = h.redoCount + 1;
    if (r >= kUndoRecords) return;
    exchangeStep(r);
}

void clearUndo() {
    guardedVoid("ClearUndo Excpt", [] {
        EngineState& e = engine();
        HistoryState& h = hist();
        emptyStrokeExtents();
        // The pause must end before saveUndoBackBuffer is called below, since that does nothing
        // while undo is paused.
        h.undoPaused = 0;
        h.redoCount = 0;
        for (int32_t i = 1; i < kUndoRecords; ++i) {
            UndoRecord& r = h.undoRecords[i];
            release(r.pixels);
            release(r.mask);
            clearFields(r);
        }
        // Record 0 keeps its blocks, so the figure restarts at 10 bytes per canvas pixel, 8 for
        // pixels and 2 for the mask: 117187 KB for 4000 x 3000.
        h.undoMemoryKB = static_cast<int32_t>(
            std::min<int64_t>(int64_t{e.core.canvasWidth} * e.core.canvasHeight * 10 / 1024, INT32_MAX));
        saveUndoBackBuffer(e.layers.currentLayerIndex);
        recomputeAutoBudget();
    });
}

int32_t setUndoLevels(int32_t levels) {
    // Changing the level count empties the history, so no step can remain in a record beyond the
    // new limit.
    clearUndo();
    hist().undoLevels = std::min(levels, kMaxUndoLevels);
    return hist().undoLevels;
}

int32_t setUndoBudgetMB(int32_t mb) {
    HistoryState& h = hist();
    // Zero selects the automatic budget, and another value fixes it. Existing steps are not
    // trimmed here; the next save applies the new limit.
    if (mb != 0) {
        h.undoBudgetAuto = 0;
        h.undoBudgetKB = static_cast<int32_t>(std::clamp<int64_t>(int64_t{mb} * 1024, INT32_MIN, INT32_MAX));
    } else {
        h.undoBudgetAuto = 1;
        recomputeAutoBudget();
    }
    return h.undoBudgetKB;
}

}  // namespace cvl
