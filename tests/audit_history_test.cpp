// The view setters, the checkerboard of the stepped view, and the finer
// points of the history: flags read from low bytes, the budget figures, the
// layer a step selects even when it holds no pixels, and what pausing and
// clearing leave in place.
#include <cstring>
#include <vector>

#include "history/history.h"
#include "support.h"

using namespace cvl;

namespace {

class ViewSetters : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(160, 80);
        CVL_SetViewSize(W, H);
        CVL_SetScale(1, 1.0f);
        slot(1).visible = 0;  // nothing visible: the bare checkerboard
    }
    std::vector<uint8_t> render(int w, int h) {
        std::vector<uint8_t> v(size_t(W) * H * 3, 0xA5);
        CVL_Render(v.data(), W * 3, 0, 0, w, h);
        return v;
    }
    uint8_t blueAt(const std::vector<uint8_t>& v, int i, int j) { return v[(size_t(j) * W + i) * 3]; }
};

TEST_F(ViewSetters, StoreTheirArgumentsAsGiven) {
    const CoreState& c = engine().core;
    struct Case {
        int32_t n;
        float f;
        int32_t vw, vh, ox, oy, l, t, r, b;
    } cases[] = {{3, 2.5f, 640, 480, 5, -6, 1, 2, 3, 4}, {-2, -0.25f, -1, 0, -7, 9, 40, 30, 20, 10}};
    for (const Case& k : cases) {
        CVL_SetScale(k.n, k.f);
        CVL_SetViewSize(k.vw, k.vh);
        CVL_SetOffset(k.ox, k.oy);
        CVL_SetAOI(k.l, k.t, k.r, k.b);
        EXPECT_EQ(c.viewScale, k.n);
        EXPECT_EQ(c.viewScaleF, k.f);
        EXPECT_EQ(c.viewWidth, k.vw);
        EXPECT_EQ(c.viewHeight, k.vh);
        EXPECT_EQ(c.viewOffsetX, k.ox);
        EXPECT_EQ(c.viewOffsetY, k.oy);
        EXPECT_EQ(c.aoiLeft, k.l);
        EXPECT_EQ(c.aoiTop, k.t);
        EXPECT_EQ(c.aoiRight, k.r);
        EXPECT_EQ(c.aoiBottom, k.b);
    }
}

TEST_F(ViewSetters, OffsetAndAreaOfInterestAreNotReadByTheRenderer) {
    const auto before = render(W, H);
    CVL_SetOffset(37, 11);
    CVL_SetAOI(5, 5, 20, 20);
    EXPECT_EQ(render(W, H), before);
}

TEST_F(ViewSetters, TracingModeIsTheLowByte) {
    for (auto [flag, stored] : {std::pair{1, 1}, {0x100, 0}, {0x1FF, 0xFF}, {0, 0}}) {
        CVL_SetTracingMode(flag);
        EXPECT_EQ(engine().layers.tracingMode, stored) << flag;
    }
}

// The squares are 32 canvas pixels: 32 / f output pixels when stepping by f.
TEST_F(ViewSetters, SteppedCheckerSquaresFollowCanvasCoordinates) {
    struct Case {
        int32_t n;
        float f;
        int boundary;  // first output column (and row) of the odd square
    } cases[] = {{1, 2.0f, 16}, {1, 4.0f, 8}, {0, 0.5f, 64}};
    for (const Case& k : cases) {
        CVL_SetScale(k.n, k.f);
        const auto v = render(W, H);
        EXPECT_EQ(blueAt(v, k.boundary - 1, 0), 0xFF) << k.f;
        EXPECT_EQ(blueAt(v, k.boundary, 0), 0x9F) << k.f;
        EXPECT_EQ(blueAt(v, 0, k.boundary - 1), 0xFF) << k.f;
        EXPECT_EQ(blueAt(v, 0, k.boundary), 0x9F) << k.f;
        EXPECT_EQ(blueAt(v, k.boundary, k.boundary), 0xFF) << k.f;
    }
}

// The stepped extent w / f is taken in the single precision of f: a width
// that f divides in decimal gives that many columns.
TEST_F(ViewSetters, SteppedExtentInTheSinglePrecisionOfTheFactor) {
    struct Case {
        float f;
        int w, cols;
    } cases[] = {{1.2f, 12, 10}, {0.6f, 21, 35}, {1.5f, 30, 20}, {2.0f, 31, 15}};
    for (const Case& k : cases) {
        CVL_SetScale(k.f < 1.0f ? 0 : 1, k.f);
        const auto v = render(k.w, k.w);
        int cols = 0, rows = 0;
        while (cols < W && blueAt(v, cols, 0) != 0xA5) ++cols;
        while (rows < H && blueAt(v, 0, rows) != 0xA5) ++rows;
        EXPECT_EQ(cols, k.cols) << k.f;
        EXPECT_EQ(rows, std::min(k.cols, H)) << k.f;
    }
}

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
    for (const Case& k : cases) {
        CVL_ClearUndo();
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
    for (auto [kb, mb] : {std::pair{-1023, 0}, {-1025, -1}, {2047, 1}, {1023, 0}}) {
        h.undoBudgetKB = kb;
        EXPECT_EQ(CVL_GetTotalUndoMemory(), mb) << kb;
        h.undoMemoryKB = kb > 0 ? kb : 0;
        EXPECT_EQ(CVL_GetCurrentUndoMemory(), kb > 0 ? mb : 0) << kb;
    }
}

TEST_F(HistoryDetails, StepKeepsTheMaskFlagOfItsSave) {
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
    EXPECT_EQ(engine().history.strokeRight, W - 1);
    CVL_ClearUndo();
    EXPECT_EQ(engine().history.undoPaused, 0);
    EXPECT_TRUE(backEqualsLayer(1));
    EXPECT_EQ(engine().history.undoLevels, 10);
    EXPECT_EQ(engine().history.undoBudgetKB, 64 * 1024);
    EXPECT_EQ(engine().history.strokeLeft, W - 1);
    EXPECT_EQ(engine().history.strokeBottom, 0);
}

}  // namespace
