// The undo history: steps within levels and a memory budget, undo and redo
// of layer pixels and the mask, and the allocators that give history back.
#include <cstring>
#include <vector>

#include "history/history.h"
#include "platform/platform.h"
#include "support.h"

using namespace cvl;

namespace {

// Tests paint into a layer, save a step and check what undo and redo bring back. Record 0 is the
// back buffer, a copy of the layer and mask as last saved; record 1 is the newest step and higher
// numbers are older. A save comes after the change: the step takes the old contents from the back
// buffer, which then takes the new ones. A change without a save therefore cannot be undone.
class History : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(16, 12);
        CVL_SetUndoLevels(10);
        CVL_SetUndoMB(64);
    }
    // Paints a rectangle of the current layer and of the mask, and widens the
    // stroke extents as the dabs would.
    void paint(int l, int t, int r, int b, uint16_t value, bool mask = true) {
        LayerSlot& s = *engine().layers.currentLayer;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) {
                // Pixels off the canvas are skipped, but the extents below are widened by the full
                // rectangle, so clipping it is left to the save.
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                uint16_t* p = s.pixels + y * s.stride + x * 4;
                p[0] = value;
                p[1] = static_cast<uint16_t>(value + 1);
                p[2] = static_cast<uint16_t>(value + 2);
                p[3] = static_cast<uint16_t>(value + 3);
                // The mask gets other bits than the pixels, and the channels differ by one, so a
                // swapped block or channel shows in the comparison. The plane is as wide as the
                // canvas, whatever the layer's stride.
                if (mask) engine().mask.maskPlane[y * W + x] = static_cast<uint16_t>(value ^ 0x5555);
            }
        // Extents are inclusive. Empty ones have left at W - 1 and right at 0, so min and max turn
        // the first rectangle on the canvas into exactly itself.
        HistoryState& h = engine().history;
        h.strokeLeft = std::min(h.strokeLeft, l);
        h.strokeTop = std::min(h.strokeTop, t);
        h.strokeRight = std::max(h.strokeRight, r);
        h.strokeBottom = std::max(h.strokeBottom, b);
    }
    // Relies on a layer of canvas size with rows packed without gaps; a smaller layer would be
    // read past its end.
    std::vector<uint16_t> layerCopy(int i) {
        LayerSlot& s = slot(i);
        return {s.pixels, s.pixels + size_t(W) * H * 4};
    }
    std::vector<uint16_t> maskCopy() {
        uint16_t* m = engine().mask.maskPlane;
        return {m, m + size_t(W) * H};
    }
    const UndoRecord& record(int i) { return engine().history.undoRecords[i]; }
};

TEST_F(History, TwoUndosAndTwoRedosRestoreLayerAndMaskByteForByte) {
    const auto layer0 = layerCopy(1), mask0 = maskCopy();
    paint(2, 2, 6, 5, 0x1111);
    CVL_SaveUndoBuffer(1, 1);
    const auto layer1 = layerCopy(1), mask1 = maskCopy();
    paint(4, 3, 12, 9, 0x2222);
    CVL_SaveUndoBuffer(1, 1);
    const auto layer2 = layerCopy(1), mask2 = maskCopy();
    ASSERT_EQ(CVL_GetUndoCount(), 2);

    CVL_Undo();
    EXPECT_EQ(layerCopy(1), layer1);
    EXPECT_EQ(maskCopy(), mask1);
    CVL_Undo();
    EXPECT_EQ(layerCopy(1), layer0);
    EXPECT_EQ(maskCopy(), mask0);
    EXPECT_EQ(CVL_GetRedoCount(), 2);
    // An undo keeps the step so that it can be redone: the count of steps stays 2 and only the
    // number of undone ones grows.
    EXPECT_EQ(CVL_GetUndoCount(), 2);
    EXPECT_EQ(CVL_CanUndo(), 0);
    CVL_Redo();
    EXPECT_EQ(layerCopy(1), layer1);
    EXPECT_EQ(maskCopy(), mask1);
    CVL_Redo();
    EXPECT_EQ(layerCopy(1), layer2);
    EXPECT_EQ(maskCopy(), mask2);
    EXPECT_EQ(CVL_CanRedo(), 0);
    EXPECT_EQ(CVL_GetUndoCount(), 2);
    // The back buffer follows the layer.
    EXPECT_EQ(std::memcmp(record(0).pixels, slot(1).pixels, size_t(W) * H * 8), 0);
}

// Whole-canvas steps: the step takes the back buffer as it was and the back
// buffer takes the layer, over steps of every size; a layer smaller than the
// canvas leaves the back buffer's pixels beyond it as they were.
TEST_F(History, WholeCanvasStepsUndoAndRedoByteForByte) {
    for (const bool small : {false, true}) {
        if (small) {
            CVL_CreateLayer(3, W - 5, H - 4);
            CVL_SetLayerOptions(3, 1, 0, 100, "Normal");
            CVL_SetLayer(3);
            // The clear also takes the current layer into the back buffer, so the first step saved
            // from layer 3 starts from that layer's own pixels.
            CVL_ClearUndo();
        }
        const int lw = slot(small ? 3 : 1).width, lh = slot(small ? 3 : 1).height;
        const std::vector<uint16_t> backBefore(record(0).pixels, record(0).pixels + size_t(W) * H * 4);
        std::vector<std::vector<uint16_t>> layers, masks;
        for (int k = 0; k < 3; ++k) {
            layers.push_back({slot(small ? 3 : 1).pixels, slot(small ? 3 : 1).pixels + size_t(lw) * lh * 4});
            masks.push_back(maskCopy());
            paint(0, 0, lw - 1, lh - 1, static_cast<uint16_t>(0x1000 * (k + 1)));
            CVL_InvalidateDirtyUndoCanvas();
            CVL_SaveUndoBuffer(1, 1);
        }
        const LayerSlot& s = slot(small ? 3 : 1);
        const std::vector<uint16_t> last(s.pixels, s.pixels + size_t(lw) * lh * 4);
        if (small)  // beyond the layer, the back buffer keeps what it held
            for (int y = 0; y < H; ++y)
                for (int x = lw; x < W; ++x)
                    EXPECT_EQ(record(0).pixels[(size_t(y) * W + x) * 4], backBefore[(size_t(y) * W + x) * 4]) << x;
        for (int k = 2; k >= 0; --k) {
            CVL_Undo();
            EXPECT_EQ(std::vector<uint16_t>(s.pixels, s.pixels + size_t(lw) * lh * 4), layers[k]) << small << k;
            EXPECT_EQ(maskCopy(), masks[k]) << small << k;
        }
        for (int k = 0; k < 3; ++k) CVL_Redo();
        EXPECT_EQ(std::vector<uint16_t>(s.pixels, s.pixels + size_t(lw) * lh * 4), last) << small;
        if (!small) EXPECT_EQ(std::memcmp(record(0).pixels, s.pixels, size_t(W) * H * 8), 0);
    }
}

TEST_F(History, StepKeepsOnlyTheChangedRectangle) {
    paint(3, 2, 7, 4, 0x4000);
    CVL_SaveUndoBuffer(1, 1);
    const UndoRecord& r = record(1);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 4);
    // The step holds the white that was there before.
    for (int i = 0; i < 5 * 3 * 4; ++i) ASSERT_EQ(r.pixels[i], 0xFFFF);
    EXPECT_EQ(engine().history.undoLayerIndex[1], 1);
}

TEST_F(History, SaveAfterUndoDropsTheRedoSteps) {
    paint(1, 1, 4, 4, 0x1000);
    CVL_SaveUndoBuffer(1, 1);
    paint(5, 5, 9, 9, 0x2000);
    CVL_SaveUndoBuffer(1, 1);
    CVL_Undo();
    ASSERT_EQ(CVL_CanRedo(), 1);
    paint(0, 0, 3, 3, 0x3000);
    CVL_SaveUndoBuffer(1, 1);
    EXPECT_EQ(CVL_CanRedo(), 0);
    EXPECT_EQ(CVL_GetRedoCount(), 0);
    EXPECT_EQ(CVL_GetUndoCount(), 2);
    const auto now = layerCopy(1);
    CVL_Redo();
    EXPECT_EQ(layerCopy(1), now);
}

TEST_F(History, BudgetTooSmallForTwoStepsKeepsTheNewest) {
    CVL_SetUndoMB(-1);  // a budget below anything the canvas needs
    paint(0, 0, 5, 5, 0x1000);
    CVL_SaveUndoBuffer(1, 1);
    paint(6, 6, 12, 10, 0x2000);
    CVL_SaveUndoBuffer(1, 1);
    const auto beforeUndo = layerCopy(1);
    paint(1, 6, 4, 10, 0x3000);
    CVL_SaveUndoBuffer(1, 1);
    // A step that does not fit pushes out the older ones, yet the newest is kept even when it
    // alone exceeds the budget, so one undo remains possible.
    EXPECT_EQ(CVL_GetUndoCount(), 1);
    EXPECT_EQ(record(1).left, 1);
    CVL_Undo();
    EXPECT_EQ(layerCopy(1), beforeUndo);
    EXPECT_EQ(CVL_CanUndo(), 0);
}

TEST_F(History, FixedBudgetGivesUpTheOldestSteps) {
    makeCanvas(128, 128);  // 160 KB a step, 160 KB of back buffer
    CVL_SetUndoLevels(10);
    CVL_SetUndoMB(1);
    for (int k = 0; k < 8; ++k) {
        // The mask is left unpainted, but the save still asks for a mask block, so a whole-canvas
        // step costs 128 KB of pixels and 32 KB of mask. Eight such steps would need 1280 KB, more
        // than the 1024 KB allowed.
        paint(k, 0, k + 10, 127, uint16_t(0x1000 * (k + 1)), false);
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);
    }
    // 160 + 5 x 160 = 960 KB: a sixth step would pass the budget.
    EXPECT_EQ(CVL_GetUndoCount(), 5);
    EXPECT_EQ(engine().history.undoMemoryKB, 960);
    EXPECT_LT(engine().history.undoMemoryKB, engine().history.undoBudgetKB);
    // The newest five remain: undoing them all goes back to before the fourth paint.
    for (int k = 0; k < 5; ++k) CVL_Undo();
    EXPECT_EQ(CVL_CanUndo(), 0);
    EXPECT_EQ(px(1, 5, 0)[0], 0x3000);  // as after the third paint (k = 2)
}

TEST_F(History, LoadValueBudgetKeepsOneStepAndMemoryIsAccounted) {
    // Written straight into the state, because CVL_SetUndoMB(0) would switch to the automatic
    // budget. A fixed budget of 0 still keeps one step.
    engine().history.undoBudgetKB = 0;
    engine().history.undoBudgetAuto = 0;
    makeCanvas(64, 64);
    CVL_SetUndoLevels(5);
    const int32_t backKB = 64 * 64 * 10 / 1024;
    EXPECT_EQ(engine().history.undoMemoryKB, backKB);
    for (int k = 0; k < 3; ++k) {
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);
    }
    EXPECT_EQ(CVL_GetUndoCount(), 1);
    // The back buffer takes 40 KB and the one step 32 KB of pixels and 8 KB of mask, 80 KB in all.
    // The back buffer counts as undo memory and stays counted after a clear.
    EXPECT_EQ(engine().history.undoMemoryKB, backKB + 64 * 64 * 8 / 1024 + 64 * 64 * 2 / 1024);
    CVL_ClearUndo();
    EXPECT_EQ(engine().history.undoMemoryKB, backKB);
    EXPECT_EQ(CVL_GetUndoCount(), 0);
}

TEST_F(History, ZeroLevelsKeepNothingButRefreshTheBackBuffer) {
    CVL_SetUndoLevels(0);
    paint(2, 2, 8, 8, 0x1234);
    CVL_SaveUndoBuffer(1, 1);
    EXPECT_EQ(CVL_GetUndoCount(), 0);
    EXPECT_EQ(CVL_CanUndo(), 0);
    EXPECT_EQ(std::memcmp(record(0).pixels, slot(1).pixels, size_t(W) * H * 8), 0);
    EXPECT_EQ(std::memcmp(record(0).mask, engine().mask.maskPlane, size_t(W) * H * 2), 0);
}

TEST_F(History, LevelCountIsCappedAndClearsTheHistory) {
    struct Case {
        int32_t levels, stored;
    } cases[] = {{1000, 500}, {500, 500}, {-1, -1}, {3, 3}};
    for (const Case& c : cases) {
        paint(1, 1, 5, 5, 0x1000);
        CVL_SaveUndoBuffer(1, 1);
        // The returned value is the one stored: 1000 is cut to 500, while -1 is kept as it is and
        // acts like no levels. Setting the count drops what had been saved, even when the number
        // stays the same, as in the second case.
        EXPECT_EQ(CVL_SetUndoLevels(c.levels), c.stored);
        EXPECT_EQ(engine().history.undoLevels, c.stored);
        EXPECT_EQ(CVL_GetUndoCount(), 0);
        paint(2, 2, 6, 6, 0x2000);
        CVL_SaveUndoBuffer(1, 1);
        EXPECT_EQ(CVL_GetUndoCount(), c.stored > 0 ? 1 : 0) << c.levels;
        const auto now = layerCopy(1);
        CVL_Undo();
        if (c.stored <= 0) EXPECT_EQ(layerCopy(1), now);
        CVL_SetUndoLevels(c.stored);
    }
}

TEST_F(History, UndoWithNothingSavedAndRedoAfterClearDoNothing) {
    paint(0, 0, 4, 4, 0x7777);  // not saved
    const auto now = layerCopy(1), mask = maskCopy();
    CVL_Undo();
    CVL_Redo();
    EXPECT_EQ(layerCopy(1), now);
    EXPECT_EQ(maskCopy(), mask);
    // This save covers the paint above, the undo takes it back and the clear then drops the undone
    // step, so neither call at the end has anything to work on.
    CVL_SaveUndoBuffer(1, 1);
    CVL_Undo();
    CVL_ClearUndo();
    const auto afterUndo = layerCopy(1);
    EXPECT_EQ(CVL_CanRedo(), 0);
    CVL_Redo();
    CVL_Undo();
    EXPECT_EQ(layerCopy(1), afterUndo);
}

TEST_F(History, StepWithoutBlocksCannotBeUndone) {
    paint(1, 1, 5, 5, 0x1000);
    CVL_SaveUndoBuffer(1, 1);
    paint(2, 2, 6, 6, 0x2000);
    // With both flags 0 the step has no blocks but still takes the newest place. Undo finds
    // nothing to restore there and does not go on to the step behind it, although that one holds
    // pixels; the count leaves out the empty step.
    CVL_SaveUndoBuffer(0, 0);
    EXPECT_EQ(CVL_CanUndo(), 0);
    const auto now = layerCopy(1);
    CVL_Undo();
    EXPECT_EQ(layerCopy(1), now);
    // The older step moved one place back.
    EXPECT_NE(record(2).pixels, nullptr);
    EXPECT_EQ(CVL_GetUndoCount(), 1);
}

TEST_F(History, RectangleClippingAndWholeCanvasFallbacks) {
    struct Case {
        int l, t, r, b;
        int el, et, er, eb;
    } cases[] = {
        {-5, -3, 4, 4, 0, 0, 4, 4},        // partly off the canvas: clipped
        {10, 2, 40, 30, 10, 2, 15, 11},    // past the right and bottom
        {5, 2, 5, 9, 0, 0, 15, 11},        // one pixel wide: the whole canvas
        {3, 4, 9, 4, 0, 0, 15, 11},        // one pixel high: the whole canvas
        {-20, -20, -10, -10, 0, 0, 15, 11},  // wholly off the canvas
    };
    for (const Case& c : cases) {
        HistoryState& h = engine().history;
        h.strokeLeft = c.l;
        h.strokeTop = c.t;
        h.strokeRight = c.r;
        h.strokeBottom = c.b;
        CVL_SaveUndoBuffer(1, 1);
        const UndoRecord& r = record(1);
        EXPECT_EQ(r.left, c.el);
        EXPECT_EQ(r.top, c.et);
        EXPECT_EQ(r.right, c.er);
        EXPECT_EQ(r.bottom, c.eb);
        // Saving empties the extents.
        EXPECT_EQ(h.strokeLeft, W - 1);
        EXPECT_EQ(h.strokeRight, 0);
    }
    // Two saves without a dab between them: the second keeps the whole canvas.
    CVL_SaveUndoBuffer(1, 1);
    EXPECT_EQ(record(1).right, W - 1);
    EXPECT_EQ(record(1).bottom, H - 1);
}

TEST_F(History, ReduceReleasesOldestPixelStepsAndPassesOverMaskOnlySteps) {
    makeCanvas(64, 64);
    CVL_SetUndoLevels(10);
    CVL_SetUndoMB(64);
    CVL_InvalidateDirtyUndoCanvas();
    CVL_SaveUndoBuffer(0, 1);  // mask only: 8 KB
    for (int k = 0; k < 3; ++k) {
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);  // 40 KB each
    }
    ASSERT_EQ(CVL_GetUndoCount(), 4);
    const int32_t before = engine().history.undoMemoryKB;
    CVL_ReduceUndo(0);
    EXPECT_EQ(CVL_GetUndoCount(), 4);
    CVL_ReduceUndo(41);  // two steps give at least 41 KB
    // One step gives 40 KB, less than the 41 asked for, so a second goes too and 80 KB are freed.
    // The mask-only step is the oldest but holds no pixels and is passed over; it remains together
    // with the newest step.
    EXPECT_EQ(CVL_GetUndoCount(), 2);
    EXPECT_EQ(engine().history.undoMemoryKB, before - 80);
    EXPECT_NE(record(1).pixels, nullptr);
    CVL_ReduceUndo(100000);
    EXPECT_EQ(CVL_GetUndoCount(), 1);
    // Even a request for far more than the history holds leaves the mask-only step, still in its
    // old place as record 4.
    EXPECT_EQ(record(4).pixels, nullptr);
    EXPECT_NE(record(4).mask, nullptr);
}

TEST_F(History, ReduceDropsUndoneStepsFirst) {
    paint(1, 1, 5, 5, 0x1000);
    CVL_SaveUndoBuffer(1, 1);
    paint(2, 2, 6, 6, 0x2000);
    CVL_SaveUndoBuffer(1, 1);
    CVL_Undo();
    // A request for 0 KB releases no step that can still be undone, but it does drop the undone
    // one; the first step then becomes record 1.
    CVL_ReduceUndo(0);
    EXPECT_EQ(CVL_GetRedoCount(), 0);
    EXPECT_EQ(CVL_GetUndoCount(), 1);
    EXPECT_EQ(record(1).left, 1);
}

TEST_F(History, UndoSelectsTheLayerTheStepWasSavedFrom) {
    addLayer(2);
    CVL_SetLayer(2);
    const auto layer2 = layerCopy(2);
    paint(3, 3, 9, 9, 0x6000, false);
    CVL_SaveUndoBuffer(1, 0);
    // Undo and redo are both called with layer 1 selected. Each has to switch to layer 2 by
    // itself, or the step's pixels would land in layer 1.
    CVL_SetLayer(1);
    const auto layer1 = layerCopy(1);
    CVL_Undo();
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(layerCopy(2), layer2);
    EXPECT_EQ(layerCopy(1), layer1);
    CVL_SetLayer(1);
    CVL_Redo();
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(px(2, 5, 5)[0], 0x6000);
}

TEST_F(History, StepOfADeletedLayerNeverTouchesAnotherLayer) {
    addLayer(2);
    CVL_SetLayer(2);
    paint(3, 3, 9, 9, 0x6000);
    CVL_SaveUndoBuffer(1, 1);
    CVL_SetLayer(1);
    CVL_DeleteLayer(2);
    const auto layer1 = layerCopy(1);
    const auto mask = maskCopy();
    // The pixel part of the step has no layer to go to any more and is left out, but the mask
    // belongs to the canvas, so undo and redo still exchange it.
    CVL_Undo();
    EXPECT_EQ(layerCopy(1), layer1);
    EXPECT_NE(maskCopy(), mask);  // the mask part is still undone
    CVL_Redo();
    EXPECT_EQ(maskCopy(), mask);
}

TEST_F(History, PausedHistoryNeitherSavesNorUndoes) {
    paint(1, 1, 5, 5, 0x1000);
    CVL_SaveUndoBuffer(1, 1);
    CVL_PauseUndo();
    paint(2, 2, 6, 6, 0x2000);
    CVL_SaveUndoBuffer(1, 1);
    EXPECT_EQ(CVL_GetUndoCount(), 1);
    const auto now = layerCopy(1);
    CVL_Undo();
    EXPECT_EQ(layerCopy(1), now);
    CVL_ResumeUndo();
    CVL_Undo();
    EXPECT_NE(layerCopy(1), now);
    EXPECT_EQ(CVL_GetRedoCount(), 1);
}

TEST_F(History, AutomaticBudgetFollowsTheSystemMemoryFigures) {
    // On this 16 x 12 canvas 192 / 1024 truncates to 0, so the terms in cells drop out. What
    // remains is 85 percent of the smaller free memory figure plus what the history already uses.
    const int64_t cells = int64_t{W} * H / 1024;
    auto expectedMB = [&] {
        const platform::MemoryStatus ms = platform::memoryStatus();
        const uint64_t avail = std::min(ms.availPhys, ms.availPageFile);
        int64_t kb = static_cast<int64_t>(0.85 * double(avail >> 10) + engine().history.undoMemoryKB) -
                     20 * cells;
        kb = std::max<int64_t>(kb, 15 * cells);
        return std::min<int64_t>(kb, INT32_MAX) / 1024;
    };
    CVL_SetUndoMB(0);
    EXPECT_EQ(engine().history.undoBudgetAuto, 1);
    // Free memory moves while other processes run: the answer lies between
    // the figures read just before and just after it.
    const int64_t before = expectedMB();
    const int32_t total = CVL_GetTotalUndoMemory();
    const int64_t after = expectedMB();
    EXPECT_GE(total, std::min(before, after) - 8);
    EXPECT_LE(total, std::max(before, after) + 8);
    EXPECT_GT(total, 0);
    EXPECT_EQ(CVL_SetUndoMB(3), 3 * 1024);
    EXPECT_EQ(CVL_GetTotalUndoMemory(), 3);
    EXPECT_EQ(engine().history.undoBudgetAuto, 0);
}

TEST_F(History, FailedAllocationGivesBackRealHistoryAndRetries) {
    makeCanvas(64, 64);
    CVL_SetUndoLevels(10);
    CVL_SetUndoMB(64);
    for (int k = 0; k < 4; ++k) {
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);
    }
    ASSERT_EQ(CVL_GetUndoCount(), 4);
    const UndoRecord newest = record(1);
    // The system refuses a layer-sized request while the history holds more
    // than two steps' worth.
    const int32_t limitKB = 64 * 64 * 10 / 1024 + 2 * 40;
    // Four steps of 40 KB and the back buffer make 200 KB, and the limit is 120. The request for
    // the new layer is refused until two old steps have been given up; only then does it reach
    // malloc.
    engine().core.systemAlloc = [](size_t n) -> void* {
        return engine().history.undoMemoryKB > 64 * 64 * 10 / 1024 + 2 * 40 ? nullptr : std::malloc(n);
    };
    EXPECT_EQ(CVL_CreateLayer(5, 64, 64), 1);
    cvltest::restoreAllocations();
    EXPECT_LE(engine().history.undoMemoryKB, limitKB);
    EXPECT_EQ(CVL_GetUndoCount(), 2);
    EXPECT_EQ(record(1).pixels, newest.pixels);  // the newest steps stay
}

TEST_F(History, AllocationThatKeepsFailingEmptiesHistoryAndGivesUp) {
    makeCanvas(64, 64);
    CVL_SetUndoLevels(10);
    CVL_SetUndoMB(64);
    for (int k = 0; k < 4; ++k) {
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(1, 1);
    }
    // A limit of 1 byte refuses every request. The allocator has to stop after a bounded number of
    // tries, with the history emptied on the way.
    cvltest::failAllocations(1);
    EXPECT_EQ(CVL_CreateLayer(5, 64, 64), 0);
    EXPECT_LE(cvltest::refusedAllocations(), 6);
    EXPECT_EQ(CVL_GetUndoCount(), 0);
    // A save whose blocks cannot be had records nothing but refreshes the
    // back buffer.
    paint(0, 0, 9, 9, 0x4321);
    CVL_SaveUndoBuffer(1, 1);
    cvltest::restoreAllocations();
    EXPECT_EQ(CVL_GetUndoCount(), 0);
    EXPECT_EQ(std::memcmp(record(0).pixels, slot(1).pixels, 64 * 64 * 8), 0);
    EXPECT_EQ(engine().history.undoMemoryKB, 64 * 64 * 10 / 1024);
}

}  // namespace

namespace {

using namespace cvl;
// Checks finer points of the same history. Its paint writes a fixed block of 6 x 6 pixels into the
// given layer and the mask, then marks the whole canvas as changed, so the steps saved after it
// are of canvas size.
class HistoryDetails : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(16, 12);
        CVL_SetUndoLevels(10);
        CVL_SetUndoMB(64);
    }
    void paint(int layer, uint16_t value) {
        for (int y = 2; y < 8; ++y)
            for (int x = 3; x < 9; ++x) {
                std::fill(px(layer, x, y), px(layer, x, y) + 4, value);
                engine().mask.maskPlane[y * W + x] = value;
            }
        CVL_InvalidateDirtyUndoCanvas();
    }
    std::vector<uint16_t> layerCopy(int i) { return {slot(i).pixels, slot(i).pixels + size_t(W) * H * 4}; }
    std::vector<uint16_t> maskCopy() {
        return {engine().mask.maskPlane, engine().mask.maskPlane + size_t(W) * H};
    }
    bool backEqualsLayer(int i) {
        return std::memcmp(engine().history.undoRecords[0].pixels, slot(i).pixels, size_t(W) * H * 8) == 0;
    }
    const UndoRecord& record(int i) { return engine().history.undoRecords[i]; }
};

TEST_F(HistoryDetails, SaveFlagsAreReadFromTheLowBytes) {
    struct Case {
        int32_t pixels, mask;
        bool wantPixels, wantMask;
    } cases[] = {{0x100, 0x200, false, false}, {0x101, 0x300, true, false}, {0x7F00, 0x1FF, false, true}};
    uint16_t value = 0x1000;
    // Only the low byte of a flag decides: 0x100, 0x200, 0x300 and 0x7F00 end in 00 and count as
    // off, 0x101 and 0x1FF count as on.
    for (const Case& k : cases) {
        CVL_ClearUndo();
        // The value grows on each pass, so the layer differs from the back buffer until a save
        // with pixels copies it over.
        paint(1, value += 0x1111);
        CVL_SaveUndoBuffer(k.pixels, k.mask);
        EXPECT_EQ(record(1).pixels != nullptr, k.wantPixels) << k.pixels;
        EXPECT_EQ(record(1).mask != nullptr, k.wantMask) << k.mask;
        // The back buffer is refreshed only from what was saved.
        EXPECT_EQ(backEqualsLayer(1), k.wantPixels) << k.pixels;
        CVL_SaveUndoBackBuffer(1);
    }
}

TEST_F(HistoryDetails, BudgetFiguresInMegabytesTruncateTowardZero) {
    for (auto [mb, kb] : {std::pair{1, 1024}, {3, 3072}, {-1, -1024}, {-5, -5120}}) {
        EXPECT_EQ(CVL_SetUndoMB(mb), kb);
        EXPECT_EQ(engine().history.undoBudgetKB, kb);
        EXPECT_EQ(CVL_GetTotalUndoMemory(), mb);
    }
    HistoryState& h = engine().history;
    // Figures between whole megabytes cannot be set through the export, so the fields are written
    // directly. Division cuts toward zero, -1023 to 0 and -1025 to -1, where an arithmetic right
    // shift would give -1 and -2.
    for (auto [kb, mb] : {std::pair{-1023, 0}, {-1025, -1}, {2047, 1}, {1023, 0}}) {
        h.undoBudgetKB = kb;
        EXPECT_EQ(CVL_GetTotalUndoMemory(), mb) << kb;
        h.undoMemoryKB = kb > 0 ? kb : 0;
        EXPECT_EQ(CVL_GetCurrentUndoMemory(), kb > 0 ? mb : 0) << kb;
    }
}

TEST_F(HistoryDetails, StepKeepsTheMaskFlagOfItsSave) {
    // The record takes the mask flag in force at the save. Trying it off and then on makes sure
    // that a fixed value would fail one of the passes.
    for (uint8_t enabled : {0, 1}) {
        engine().mask.maskEnabled = enabled;
        paint(1, 0x2000);
        CVL_SaveUndoBuffer(1, 1);
        EXPECT_EQ(record(1).maskEnabled, enabled);
    }
}

// A step saved from another layer selects that layer, even when it holds only
// a mask block; a fade then exchanges nothing, an undo only the mask.
TEST_F(HistoryDetails, MaskOnlyStepOfAnotherLayerSelectsThatLayer) {
    addLayer(2);
    CVL_SetLayer(2);
    paint(2, 0x1000);
    CVL_SaveUndoBuffer(0, 1);
    paint(2, 0x2000);
    CVL_SaveUndoBuffer(0, 1);
    CVL_SetLayer(1);
    CVL_Undo();  // the newest step: back on layer 2
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    CVL_SetLayer(1);
    const auto l1 = layerCopy(1), l2 = layerCopy(2), m = maskCopy();
    // The first undo left one step undone. The fade selects layer 2 but, as the steps hold only
    // mask blocks, changes neither pixels nor mask. The redo count is still 1 afterwards, so the
    // undo below goes on with the older step.
    EXPECT_NE(CVL_StartFade(), 0);
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(layerCopy(1), l1);
    EXPECT_EQ(layerCopy(2), l2);
    EXPECT_EQ(maskCopy(), m);
    EXPECT_EQ(CVL_GetRedoCount(), 1);
    CVL_SetLayer(1);
    CVL_Undo();
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(layerCopy(2), l2);
    EXPECT_NE(maskCopy(), m);
}

TEST_F(HistoryDetails, PausedBackBufferAndClearKeepLevelsAndBudget) {
    paint(1, 0x3000);
    CVL_PauseUndo();
    CVL_SaveUndoBackBuffer(1);
    EXPECT_FALSE(backEqualsLayer(1));
    // A paused save leaves the extents for the save after it.
    CVL_SaveUndoBuffer(1, 1);
    // The paint left the extents at the whole canvas; a save that really ran would have emptied
    // them and set this one to 0.
    EXPECT_EQ(engine().history.strokeRight, W - 1);
    // Clearing also ends the pause, takes the layer into the back buffer and empties the extents,
    // while the number of levels and the budget stay as SetUp chose them.
    CVL_ClearUndo();
    EXPECT_EQ(engine().history.undoPaused, 0);
    EXPECT_TRUE(backEqualsLayer(1));
    EXPECT_EQ(engine().history.undoLevels, 10);
    EXPECT_EQ(engine().history.undoBudgetKB, 64 * 1024);
    EXPECT_EQ(engine().history.strokeLeft, W - 1);
    EXPECT_EQ(engine().history.strokeBottom, 0);
}

}  // namespace
