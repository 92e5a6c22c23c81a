// Canvas lifecycle and layer table: what create, resize and delete leave
// alone, the random-table failure message, the whole-number floor, the top
// slot with no layers and the queries on an empty canvas.
#include <cmath>
#include <cstring>
#include <string>

#include "layers/blend_names.h"
#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// A side above 10000 is replaced by 100 while the other side is kept, and 0 passes through. The
// undo size counts 10 bytes a pixel in whole KB: 1 x 10000 gives 97, 2 x 100 gives 1.
TEST(AuditLifecycle, SidesUpTo10000AreKeptInBothDirections) {
    cvltest::freshEngine();
    struct {
        int w, h, wantW, wantH;
    } cases[] = {{1, 10000, 1, 10000}, {10000, 1, 10000, 1}, {2, 10001, 2, 100}, {0, 0, 0, 0}};
    for (auto c : cases) {
        CVL_CreateImage(nullptr, c.w, c.h, 4, 0);
        EXPECT_EQ(engine().core.canvasWidth, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(engine().core.canvasHeight, c.wantH) << c.w << "x" << c.h;
        EXPECT_EQ(engine().history.undoMemoryKB, c.wantW * c.wantH * 10 / 1024);
        CVL_DeleteImage();
    }
    cvltest::freshEngine();
}

// A host can read the message at any time: before a failure it is an empty string, not null.
TEST(AuditLifecycle, LastErrorIsEmptyBeforeAnyFailure) {
    cvltest::freshEngine();
    ASSERT_NE(CVL_GetLastError(), nullptr);
    EXPECT_STREQ(CVL_GetLastError(), "");
}

// Creating a canvas over an old one frees the layer pixels but leaves the slot's size, opacity,
// mode and visibility. A slot's width therefore doesn't prove that it has pixels; check the
// pointer. Opacity 50 % is stored as 128 of 256.
TEST_F(Canvas, AuditCreateReleasesPixelsButKeepsEveryOtherSlotField) {
    makeCanvas(6, 4);
    addLayer(3, "Multiply", 50);
    CVL_CreateImage(nullptr, 6, 4, 64, 0);
    EXPECT_EQ(slot(3).pixels, nullptr);
    EXPECT_EQ(slot(3).width, 6);
    EXPECT_EQ(slot(3).opacity, 128);
    EXPECT_EQ(slot(3).blendMode, 1);
    EXPECT_STREQ(slot(3).blendModeName, "Multiply");
    EXPECT_EQ(slot(3).visible, 1);
    EXPECT_EQ(engine().core.viewOffsetX, 0);
    EXPECT_EQ(engine().layers.tracingMode, 0);
}

// Every field is first given a value other than its reset value, so that kept and reset fields can
// be told apart. Layers are not resampled: slot 2 stays 8 wide on a 12 wide canvas, and code that
// walks a layer can't assume the canvas size.
TEST_F(Canvas, AuditNewSizeEmptiesAHistoryWithStepsAndKeepsSelectionAndTables) {
    makeCanvas(8, 8);
    addLayer(2);
    CVL_SetLayer(2);
    CVL_SetUndoLevels(5);
    px(2, 1, 1)[3] = 500;
    CVL_InvalidateDirtyUndoCanvas();
    // The undo step has to exist before the resize, or an empty history afterwards would prove
    // nothing.
    CVL_SaveUndoBuffer(1, 1);
    ASSERT_EQ(CVL_CanUndo(), 1);
    CVL_SetTracingMode(1);
    engine().core.viewOffsetX = 9;
    engine().core.viewScale = 3;
    engine().layers.traceLayer = &slot(5);  // resize leaves the tracing layer reference
    uint8_t* tableA = engine().core.randomTableA.bytes;
    uint8_t* tableB = engine().core.randomTableB.bytes;
    CVL_NewSize(nullptr, 12, 10, 16, 0);
    EngineState& e = engine();
    EXPECT_EQ(CVL_CanUndo(), 0);
    EXPECT_EQ(CVL_CanRedo(), 0);
    for (int i = 1; i < kUndoRecords; ++i) ASSERT_EQ(e.history.undoRecords[i].pixels, nullptr);
    EXPECT_EQ(px(2, 1, 1)[3], 500);
    EXPECT_EQ(slot(2).width, 8);
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(e.layers.currentLayer, &slot(2));
    EXPECT_EQ(e.layers.traceLayer, &slot(5));
    EXPECT_EQ(e.layers.tracingMode, 0);
    EXPECT_EQ(e.core.viewOffsetX, 0);
    EXPECT_EQ(e.core.viewScale, 1);
    // Strides count 16-bit values: 12 x 4 = 48 for the canvas and 16 x 4 = 64 for the brush.
    EXPECT_EQ(e.core.rowStride, 48);
    EXPECT_EQ(e.core.brushRowStride, 64);
    EXPECT_EQ(e.core.randomTableA.bytes, tableA);
    EXPECT_EQ(e.core.randomTableB.bytes, tableB);
    for (int i = 0; i < 12 * 10; ++i) ASSERT_EQ(e.mask.maskPlane[i], 65535);
}

TEST_F(Canvas, AuditNewSizeReleasesTheImageProcessingBuffers) {
    makeCanvas(4, 4);
    ImagingState& im = engine().imaging;
    // The engine takes over these malloc blocks: the resize releases them and the test does not.
    // Pointer and size have to be cleared together.
    im.srcBuffer32 = {static_cast<uint8_t*>(std::malloc(64)), 64};
    im.dstBuffer24 = {static_cast<uint8_t*>(std::malloc(48)), 48};
    CVL_NewSize(nullptr, 5, 5, 64, 0);
    EXPECT_EQ(im.srcBuffer32.bytes, nullptr);
    EXPECT_EQ(im.srcBuffer32.size, 0);
    EXPECT_EQ(im.dstBuffer24.bytes, nullptr);
    EXPECT_EQ(im.dstBuffer24.size, 0);
}

// Deleting frees the pixel, dab and undo memory but keeps the selection. The current layer still
// points at its slot, whose pixels are now null, so a non-null current layer doesn't mean there is
// anything to draw on.
TEST_F(Canvas, AuditDeleteKeepsGeometryViewAndSelection) {
    makeCanvas(7, 5, 32);
    addLayer(4);
    CVL_SetLayer(4);
    engine().core.viewScale = 4;
    CVL_DeleteImage();
    EngineState& e = engine();
    EXPECT_EQ(e.core.canvasWidth, 7);
    EXPECT_EQ(e.core.canvasHeight, 5);
    EXPECT_EQ(e.core.maxBrushSize, 32);
    EXPECT_EQ(e.core.viewScale, 4);
    EXPECT_EQ(CVL_GetLayerNum(), 4);
    EXPECT_EQ(e.layers.currentLayer, &slot(4));
    EXPECT_EQ(slot(4).pixels, nullptr);
    EXPECT_EQ(slot(4).width, 7);
    EXPECT_EQ(e.history.undoMemoryKB, 0);
    for (auto* d : e.brush.dabBuffers) EXPECT_EQ(d, nullptr);
    EXPECT_EQ(e.history.undoRecords[0].mask, nullptr);
}

// The new seed makes the resize rebuild table A, which the earlier resize test shows being kept.
// The failed build leaves a null table and a message; once allocation works again, the same call
// recovers.
TEST_F(Canvas, AuditRandomTableThatCannotBeBuiltIsReported) {
    makeCanvas(4, 4);
    CVL_SetRandomSeed(99);
    cvltest::failAllocations(1000000);
    CVL_NewSize(nullptr, 4, 4, 64, 0);
    EXPECT_STREQ(CVL_GetLastError(), "MakeRandArrayByte Excpt");
    EXPECT_EQ(engine().core.randomTableA.bytes, nullptr);
    cvltest::restoreAllocations();
    CVL_NewSize(nullptr, 4, 4, 64, 0);
    ASSERT_NE(engine().core.randomTableA.bytes, nullptr);
    EXPECT_EQ(engine().core.randomTableA.seed, 99);
    // Reseeding replays the sequence the table was built from: its first byte is the first number
    // modulo 255, so the value 255 does not occur.
    randSeed(99);
    EXPECT_EQ(engine().core.randomTableA.bytes[0], randNext() % 255);
}

// Negative input is cut towards zero and lowered by one, so -0.5 gives -1 and the whole number -1
// gives -2, unlike std::floor.
TEST(AuditHost, FloorGivesWholeNumbers) {
    struct {
        float in, out;
    } cases[] = {{-0.5f, -1.0f}, {-0.0f, 0.0f}, {0.999f, 0.0f}, {-1.0f, -2.0f}, {3.0f, 3.0f}};
    for (auto c : cases) {
        const float got = CVL_Floor(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        // The sign bit is compared as well because -0.0 == 0.0 would pass the check above.
        EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
    }
}

// The top slot never falls below 1, even with no pixels there. It is read after an options call
// each time. Slot 9 has no pixels, so it takes its opacity but does not affect the top slot.
TEST_F(Canvas, AuditTopSlotIsOneWhenNoSlotAboveZeroHasPixels) {
    makeCanvas(4, 4);
    CVL_DeleteLayer(1);
    CVL_SetLayerOptions(0, 1, 0, 100, "Normal");  // slot 0 alone does not count
    EXPECT_EQ(engine().layers.topLayerSlot, 1);
    CVL_CreateLayer(271, 4, 4);
    CVL_SetLayerOptions(9, 1, 0, 100, "Normal");  // an empty slot takes options too
    EXPECT_EQ(engine().layers.topLayerSlot, 271);
    EXPECT_EQ(slot(9).opacity, 256);
}

TEST_F(Canvas, AuditNormalizeSkipsEveryAlphaMode) {
    makeCanvas(2, 2);
    addLayer(2, "Normal", 50);
    CVL_SetLayerAlpha(2, 1000);
    for (int code : {32, 40, 75}) {
        CVL_SetLayerOptions(2, 1, 0, 50, blendModeName(code));
        ASSERT_EQ(slot(2).blendMode, code);
        CVL_NormalizeLayerAlpha(2);
        EXPECT_EQ(px(2, 1, 1)[3], 1000) << code;
        EXPECT_EQ(slot(2).opacity, 128) << code;
    }
    // Mode 31 is not an alpha mode, so the opacity moves into the pixels: 1000 x 128 / 256 = 500,
    // and the slot goes to 256, which keeps the product the same.
    CVL_SetLayerOptions(2, 1, 0, 50, blendModeName(31));
    CVL_NormalizeLayerAlpha(2);
    EXPECT_EQ(px(2, 1, 1)[3], 500);
    EXPECT_EQ(slot(2).opacity, 256);
}

// With no rows to scan, each query returns its starting answer: not transparent, a single colour,
// and extents with left at the width and right at 0. Callers can recognise the empty result by
// left > right. The -1 values show that all four outputs are written.
TEST_F(Canvas, AuditQueriesOnACanvasOfHeightZero) {
    makeCanvas(5, 0);
    addLayer(2);
    EXPECT_EQ(CVL_IsLayerTransparent(2), 0);
    EXPECT_EQ(CVL_IsSingleColor(2), 1);
    int32_t l = -1, t = -1, r = -1, b = -1;
    CVL_FindDataExtentsLayer(2, &l, &t, &r, &b);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
}

// A name too long to store is dropped, but the other options are still applied: 33 % becomes 84 of
// 256 and the second opacity, 50 %, becomes 127 of 255.
TEST_F(Canvas, AuditPaintLayerOptionsKeepTheOldNameForALongOne) {
    makeCanvas(3, 3);
    CVL_CreatePaintLayer(100, 100, "Screen");
    const std::string longName(50, 'n');
    EXPECT_EQ(CVL_CreatePaintLayer(33, 50, longName.c_str()), 0);
    PaintLayer& p = engine().layers.paintLayer;
    EXPECT_STREQ(p.blendModeName, "Screen");
    EXPECT_EQ(p.opacity, 84);
    EXPECT_EQ(p.opacity2, 127);
    EXPECT_EQ(p.visible, 1);
    EXPECT_EQ(p.alphaLocked, 0);
}

// The texture is read at canvas size, so a smaller layer is refused. A refused call also drops the
// previous texture: the map is null afterwards instead of keeping the 4 x 4 one. Index 15 is the
// last pixel of that map.
TEST_F(Canvas, AuditTextureComesFromALayerAtLeastCanvasSized) {
    makeCanvas(6, 6);
    addLayer(3);
    CVL_NewSize(nullptr, 4, 4, 64, 0);  // slot 1 (white) and slot 3 stay 6 x 6
    EXPECT_EQ(CVL_CreateTexture(1), 4);
    ASSERT_NE(engine().brush.textureMap, nullptr);
    EXPECT_EQ(engine().brush.textureMap[15], 250);
    CVL_NewSize(nullptr, 8, 8, 64, 0);  // now every slot is smaller than the canvas
    EXPECT_EQ(CVL_CreateTexture(1), 0);
    EXPECT_EQ(engine().brush.textureMap, nullptr);
    EXPECT_EQ(CVL_CreateTexture(200), 0);
}

}  // namespace
