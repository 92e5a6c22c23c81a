// Fading a history step: its pixels are exchanged with the layer while the
// history keeps its position.
#include <cstring>
#include <vector>

#include "support.h"

using namespace cvl;

namespace {

// Each test builds a short history on a 12 x 10 canvas, steps back in it and compares whole copies
// of layer and mask around CVL_StartFade.
class Fade : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(12, 10);
        CVL_SetUndoLevels(10);
        CVL_SetUndoMB(16);
    }
    // Fills columns 2 to 8 of rows 2 to 7 directly in memory and records one step; the flags
    // choose whether pixels, mask or both take part.
    void paintAndSave(uint16_t value, bool pixels = true, bool mask = true) {
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 9; ++x) {
                if (pixels) std::fill(px(1, x, y), px(1, x, y) + 4, value);
                if (mask) engine().mask.maskPlane[y * W + x] = value;
            }
        CVL_InvalidateDirtyUndoCanvas();
        CVL_SaveUndoBuffer(pixels, mask);
    }
    std::vector<uint16_t> layer() { return {slot(1).pixels, slot(1).pixels + W * H * 4}; }
    std::vector<uint16_t> mask() {
        return {engine().mask.maskPlane, engine().mask.maskPlane + W * H};
    }
};

// With nothing undone there is no step to exchange, and the call returns 0.
TEST_F(Fade, RightAfterASaveDoesNothing) {
    paintAndSave(0x1000);
    const auto l = layer();
    EXPECT_EQ(CVL_StartFade(), 0);
    EXPECT_EQ(layer(), l);
}

// The states are l0 (blank), l1 (0x1000) and the undone 0x2000. Fading at l1 swaps in the pixels
// stored for the first step, which are l0.
TEST_F(Fade, AfterOneUndoExchangesTheSecondNewestStep) {
    const auto l0 = layer();
    paintAndSave(0x1000);
    const auto l1 = layer();
    paintAndSave(0x2000);
    CVL_Undo();
    ASSERT_EQ(layer(), l1);
    const auto m = mask();
    EXPECT_NE(CVL_StartFade(), 0);
    EXPECT_EQ(layer(), l0);  // the state before the older step
    EXPECT_EQ(mask(), m);    // the mask is not touched
    EXPECT_EQ(CVL_GetRedoCount(), 1);
    EXPECT_EQ(CVL_CanRedo(), 1);
    // A second call restores layer, record and back buffer.
    CVL_StartFade();
    EXPECT_EQ(layer(), l1);
    EXPECT_EQ(std::memcmp(engine().history.undoRecords[0].pixels, slot(1).pixels, W * H * 8), 0);
    // This undo reaches l0 only because neither fade call moved the history position.
    CVL_Undo();
    EXPECT_EQ(layer(), l0);
}

// Steps saved without pixels have nothing to exchange.
TEST_F(Fade, MaskOnlyStepIsLeftAlone) {
    paintAndSave(0x1000, false, true);
    paintAndSave(0x2000, false, true);
    CVL_Undo();
    const auto l = layer(), m = mask();
    CVL_StartFade();
    EXPECT_EQ(layer(), l);
    EXPECT_EQ(mask(), m);
}

TEST_F(Fade, IgnoresPauseAndTheOtherTwoExportsChangeNothing) {
    paintAndSave(0x1000);
    const auto l1 = layer();
    paintAndSave(0x2000);
    CVL_Undo();
    CVL_PauseUndo();
    CVL_UpdateFade(-5);
    CVL_UpdateFade(1 << 30);
    CVL_EndFade();
    EXPECT_EQ(layer(), l1);
    // Undo is still paused here, yet the exchange takes place.
    CVL_StartFade();
    EXPECT_NE(layer(), l1);
}

}  // namespace
