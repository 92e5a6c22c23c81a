// The undo history.
#include "history/history.h"

#include <cstring>

#include "core/engine.h"
#include "platform/platform.h"

namespace cvl {

namespace {

HistoryState& hist() { return engine().history; }

bool holdsBlock(const UndoRecord& r) { return r.pixels || r.mask; }

int32_t recordKB(const UndoRecord& r, int32_t bytesPerPixel) {
    int64_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    return static_cast<int32_t>((w * h * bytesPerPixel) / 1024);
}

void subtractKB(int32_t kb) {
    hist().undoMemoryKB -= kb;
    if (hist().undoMemoryKB < 0) hist().undoMemoryKB = 0;
}

// Releases a record's blocks with the memory accounting and clears its fields.
void releaseRecord(UndoRecord& r) {
    if (r.pixels) subtractKB(recordKB(r, 8));
    if (r.mask) subtractKB(recordKB(r, 2));
    release(r.pixels);
    release(r.mask);
    r.maskEnabled = engine().mask.maskEnabled;
    r.left = r.top = r.right = r.bottom = 0;
}

// Releases the undone steps and moves the rest down, so redo becomes impossible.
void dropAbandonedSteps() {
    HistoryState& h = hist();
    if (h.redoCount <= 0) return;
    const int32_t n = h.redoCount;
    for (int32_t i = 1; i <= n && i < kUndoRecords; ++i) releaseRecord(h.undoRecords[i]);
    int32_t dst = 1;
    for (int32_t src = n + 1; src <= h.undoLevels && src < kUndoRecords; ++src, ++dst) {
        h.undoRecords[dst] = h.undoRecords[src];
        h.undoLayerIndex[dst] = h.undoLayerIndex[src];
    }
    for (; dst <= h.undoLevels && dst < kUndoRecords; ++dst) {
        h.undoRecords[dst] = UndoRecord{};
        h.undoRecords[dst].maskEnabled = engine().mask.maskEnabled;
        h.undoLayerIndex[dst] = 0;
    }
    h.redoCount = 0;
}

}  // namespace

bool canUndo() {
    const HistoryState& h = hist();
    int32_t r = h.redoCount + 1;
    return h.redoCount < h.undoLevels && r < kUndoRecords && holdsBlock(h.undoRecords[r]);
}

bool canRedo() { return hist().redoCount != 0; }

int32_t historyStepCount() {
    int32_t n = 0;
    for (int32_t i = 1; i < kUndoRecords; ++i) n += holdsBlock(hist().undoRecords[i]) ? 1 : 0;
    return n;
}

void emptyStrokeExtents() {
    const CoreState& c = engine().core;
    hist().strokeLeft = c.canvasWidth - 1;
    hist().strokeTop = c.canvasHeight - 1;
    hist().strokeRight = 0;
    hist().strokeBottom = 0;
}

void reduceUndo(int32_t kilobytes) {
    HistoryState& h = hist();
    dropAbandonedSteps();
    int64_t released = 0;
    for (int32_t i = h.undoLevels < kUndoRecords ? h.undoLevels : kUndoRecords - 1; i >= 1; --i) {
        UndoRecord& r = h.undoRecords[i];
        if (!r.pixels) continue;
        if (released >= kilobytes) break;
        int32_t kb = recordKB(r, 10);
        release(r.pixels);
        release(r.mask);
        subtractKB(kb);
        released += kb;
        r = UndoRecord{};
        r.maskEnabled = engine().mask.maskEnabled;
    }
}

void recomputeAutoBudget() {
    HistoryState& h = hist();
    if (!h.undoBudgetAuto) return;
    platform::MemoryStatus ms = platform::memoryStatus();
    uint64_t avail = ms.availPhys < ms.availPageFile ? ms.availPhys : ms.availPageFile;
    double x = 0.85 * static_cast<double>(avail >> 10) + h.undoMemoryKB;
    const CoreState& c = engine().core;
    int64_t cells = (static_cast<int64_t>(c.canvasWidth) * c.canvasHeight) / 1024;
    int64_t budget = static_cast<int64_t>(x) - 20 * cells;
    if (budget < 15 * cells) budget = 15 * cells;
    if (budget > INT32_MAX) budget = INT32_MAX;
    h.undoBudgetKB = static_cast<int32_t>(budget);
}

void saveUndoBackBuffer(int32_t layer) {
    HistoryState& h = hist();
    if (h.undoPaused || !validSlot(layer)) return;
    EngineState& e = engine();
    const int64_t pixels = static_cast<int64_t>(e.core.canvasWidth) * e.core.canvasHeight;
    UndoRecord& back = h.undoRecords[0];
    const LayerSlot& slot = e.layers.layers[layer];
    if (back.pixels && slot.pixels) {
        // The back buffer is canvas-sized; a slot of another size is copied as
        // far as both blocks reach.
        const int64_t slotPixels = static_cast<int64_t>(slot.width) * slot.height;
        const int64_t n = slotPixels < pixels ? slotPixels : pixels;
        std::memcpy(back.pixels, slot.pixels, static_cast<size_t>(n) * 8);
    }
    if (back.mask && e.mask.maskPlane)
        std::memcpy(back.mask, e.mask.maskPlane, static_cast<size_t>(pixels) * 2);
}

void clearUndo() {
    EngineState& e = engine();
    HistoryState& h = hist();
    emptyStrokeExtents();
    h.undoPaused = 0;
    h.redoCount = 0;
    for (int32_t i = 1; i < kUndoRecords; ++i) {
        UndoRecord& r = h.undoRecords[i];
        release(r.pixels);
        release(r.mask);
        r = UndoRecord{};
        r.maskEnabled = e.mask.maskEnabled;
    }
    h.undoMemoryKB = static_cast<int32_t>(
        static_cast<int64_t>(e.core.canvasWidth) * e.core.canvasHeight * 10 / 1024);
    saveUndoBackBuffer(e.layers.currentLayerIndex);
    recomputeAutoBudget();
}

}  // namespace cvl
