// Canvas lifecycle, errors, the random generator and tables.
#include <malloc.h>

#include <cstring>
#include <thread>
#include <string>

#include "support.h"
#include <cmath>
#include "layers/blend_names.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// One row of the size table: the size asked for, then the size the engine should end up with.
// Width and height are judged separately, so one side can be replaced while the other is kept.
struct ClampCase {
    int w, h, wantW, wantH;
};

class CreateClamp : public ::testing::TestWithParam<ClampCase> {
protected:
    // The tests reach the engine through the shared engine() state, so it is reset both before and
    // after each row. Otherwise a canvas left by one row could reach the next one or a later
    // suite.
    void SetUp() override { cvltest::freshEngine(); }
    void TearDown() override { cvltest::freshEngine(); }
};

TEST_P(CreateClamp, ClampsSizesAsDocumented) {
    const ClampCase c = GetParam();
    CVL_CreateImage(nullptr, c.w, c.h, 8, 0);
    EXPECT_EQ(engine().core.canvasWidth, c.wantW);
    EXPECT_EQ(engine().core.canvasHeight, c.wantH);
    // The stride counts four entries per pixel, so a width replaced by 100 must give 400. It has
    // to follow the corrected width, not the requested one.
    EXPECT_EQ(engine().core.rowStride, c.wantW * 4);
}

// A side outside 0 to 10000 becomes 100 rather than the nearest limit: 10001 gives 100, while
// 10000 stays. Zero counts as valid and is kept.
INSTANTIATE_TEST_SUITE_P(Sizes, CreateClamp,
                         ::testing::Values(ClampCase{-5, 20000, 100, 100}, ClampCase{0, 7, 0, 7},
                                           ClampCase{10001, 3, 100, 3}, ClampCase{3, -1, 3, 100},
                                           ClampCase{10000, 1, 10000, 1}));

TEST_F(Canvas, CreateBuildsEveryCanvasBlock) {
    makeCanvas(1000, 1000, 100);
    EngineState& e = engine();
    // The layers made by the fixture are dropped to look at the bare canvas.
    CVL_DeleteLayer(0);
    CVL_DeleteLayer(1);
    // Sampling every 997th entry keeps this to about a thousand checks. As 997 is 3 short of the
    // row length, each sample moves 3 columns to the left, so the samples don't all fall in one
    // column.
    for (int i = 0; i < 1000 * 1000; i += 997) ASSERT_EQ(e.mask.maskPlane[i], 65535);
    EXPECT_EQ(e.mask.maskEnabled, 1);
    // Ten bytes per canvas pixel, in whole kilobytes: 1000 * 1000 * 10 / 1024 is 9765.6, cut to
    // 9765.
    EXPECT_EQ(e.history.undoMemoryKB, 9765);
    EXPECT_EQ(e.core.viewScale, 1);
    EXPECT_FLOAT_EQ(e.core.viewScaleF, 1.0f);
    EXPECT_EQ(e.core.brushRowStride, 400);
    for (auto* d : e.brush.dabBuffers) EXPECT_NE(d, nullptr);
    EXPECT_NE(e.brush.brushBuffer, nullptr);
    EXPECT_EQ(e.brush.blendBufferCount, 1);
    EXPECT_EQ(e.brush.currentBlendBuffer, &e.brush.blendBuffers[0]);
    EXPECT_NE(e.history.undoRecords[0].pixels, nullptr);
    EXPECT_NE(e.history.undoRecords[0].mask, nullptr);
    // A new canvas points the tracing layer at slot 0, even though no layer exists by then.
    EXPECT_EQ(e.layers.traceLayer, &e.layers.layers[0]);
    EXPECT_EQ(e.core.randomTableA.length, 1000000);
    EXPECT_EQ(e.core.randomTableB.modulus, 254);
    EXPECT_EQ(CVL_GetLayerCount(), 0);
}

// After a new canvas the selected number and the layer pointer disagree: CVL_GetLayerNum() still
// says 4 while currentLayer is null. Code that needs a layer must test the pointer, not the
// number.
TEST_F(Canvas, CreateDropsLayersAndCurrentLayerButKeepsIndex) {
    makeCanvas(16, 16);
    addLayer(4);
    CVL_SetLayer(4);
    CVL_CreateImage(nullptr, 16, 16, 64, 0);
    EXPECT_EQ(CVL_GetLayerCount(), 0);
    EXPECT_EQ(engine().layers.currentLayer, nullptr);
    EXPECT_EQ(CVL_GetLayerNum(), 4);
}

TEST_F(Canvas, NewSizeKeepsLayersAndEmptiesTheRest) {
    makeCanvas(20, 10);
    addLayer(2);
    *px(2, 3, 3) = 1234;
    CVL_CreatePaintLayer(100, 100, "Normal");
    uint8_t* tableA = engine().core.randomTableA.bytes;
    CVL_NewSize(nullptr, 40, 30, 32, 0);
    EngineState& e = engine();
    EXPECT_EQ(e.core.canvasWidth, 40);
    EXPECT_EQ(e.core.canvasHeight, 30);
    // A resize leaves layers at their own size, so this one stays 20 wide on a canvas 40 wide.
    // Layer loops can't assume that the two sizes match.
    EXPECT_EQ(slot(2).width, 20);
    EXPECT_EQ(*px(2, 3, 3), 1234);
    EXPECT_EQ(e.layers.paintLayer.pixels, nullptr);
    EXPECT_EQ(CVL_CanUndo(), 0);
    EXPECT_EQ(e.history.undoMemoryKB, 40 * 30 * 10 / 1024);
    // The seed did not change, so the tables are the same blocks.
    EXPECT_EQ(e.core.randomTableA.bytes, tableA);
    EXPECT_EQ(e.core.maxBrushSize, 32);
    EXPECT_EQ(e.brush.blendBufferCount, 1);
}

TEST_F(Canvas, DabAndBrushBlocksAreSizedFromTheLargestBrush) {
    // 20 dab buffers of (100 + 25)^2 bytes, a brush buffer of 100^2 elements:
    // writing their last element must be inside the block (the sanitizer run checks).
    // Each block also holds at least that many bytes by the allocator's own
    // account, and keeps what is written at its end.
    makeCanvas(8, 8, 100);
    for (auto* d : engine().brush.dabBuffers) {
        // The allocator may hand out more than was asked for, so this is a lower bound and not an
        // equality. It is an ASSERT so that a block that is too short ends the test before the
        // write below goes past its end.
        ASSERT_GE(malloc_usable_size(d), 15625u * sizeof *d);
        d[15625 - 1] = 1;
        EXPECT_EQ(d[15625 - 1], 1);
    }
    auto* brush = engine().brush.brushBuffer;
    ASSERT_GE(malloc_usable_size(brush), 10000u * sizeof *brush);
    brush[10000 - 1] = 1;
    EXPECT_EQ(brush[10000 - 1], 1);
    auto* blend = engine().brush.blendBuffers[0].pixels;
    // Blend buffers hold four elements per pixel, so a largest brush of 100 needs 100 * 100 * 4 =
    // 40000 elements, the last at index 39999.
    ASSERT_GE(malloc_usable_size(blend), 100u * 100 * 4 * sizeof *blend);
    blend[100 * 100 * 4 - 1] = 7;
    EXPECT_EQ(blend[100 * 100 * 4 - 1], 7);
}

TEST_F(Canvas, DeleteReleasesEverythingButKeepsGeometry) {
    makeCanvas(12, 9);
    addLayer(3);
    CVL_CreatePaintLayer(50, 50, "Multiply");
    CVL_DeleteImage();
    EngineState& e = engine();
    EXPECT_EQ(CVL_GetLayerCount(), 0);
    EXPECT_EQ(e.mask.maskPlane, nullptr);
    EXPECT_EQ(e.layers.paintLayer.pixels, nullptr);
    EXPECT_EQ(e.brush.brushBuffer, nullptr);
    EXPECT_EQ(e.brush.blendBufferCount, 0);
    EXPECT_EQ(e.history.undoRecords[0].pixels, nullptr);
    // The width and the random tables outlive the delete. A canvas size above zero therefore
    // doesn't prove that a canvas exists; the block pointers do.
    EXPECT_EQ(e.core.canvasWidth, 12);
    EXPECT_EQ(e.core.randomTableA.length, 1000000);
    // A second delete finds nothing to release.
    CVL_DeleteImage();
}

TEST(Errors, LastErrorKeepsAtMost511Characters) {
    // 600 characters are more than the buffer takes; 511 of them and the closing NUL fill 512
    // bytes.
    std::string longText(600, 'x');
    CVL_SetLastError(longText.c_str());
    EXPECT_EQ(std::strlen(CVL_GetLastError()), 511u);
    CVL_SetLastError("short");
    EXPECT_STREQ(CVL_GetLastError(), "short");
    // The rest of the buffer is NUL after a shorter message.
    EXPECT_EQ(CVL_GetLastError()[6], '\0');
    // Index 510 held an 'x' from the long message. Finding NUL there shows that the whole tail is
    // cleared, not just the byte that ends "short".
    EXPECT_EQ(CVL_GetLastError()[510], '\0');
}

TEST(Random, GeneratorFollowsTheLinearCongruentialRule) {
    randSeed(1);
    // The classic sequence from seed 1.
    EXPECT_EQ(randNext(), 41);
    EXPECT_EQ(randNext(), 18467);
    EXPECT_EQ(randNext(), 6334);
    randSeed(0);
    uint32_t state = 0;
    for (int i = 0; i < 100; ++i) {
        // The product is meant to wrap at 32 bits, which is why the state is unsigned. From seed 0
        // the first state is 2531011, and its bits above the lowest 16 give 38 as the first
        // output.
        state = state * 214013u + 2531011u;
        ASSERT_EQ(randNext(), static_cast<int32_t>((state >> 16) & 0x7FFF));
    }
}

TEST(Random, StateBelongsToTheCallingThread) {
    // Seeding this thread must have no effect on the other one. Code that wants a repeatable
    // sequence has to seed on the thread that draws the numbers.
    randSeed(12345);
    int32_t other = -1;
    std::thread t([&] { other = randNext(); });
    t.join();
    EXPECT_EQ(other, 41);  // a thread that never seeds starts from 1
}

TEST_F(Canvas, TablesRepeatForASeedAndRebuildOnlyWhenItChanges) {
    makeCanvas(4, 4);
    EngineState& e = engine();
    std::vector<uint8_t> a(e.core.randomTableA.bytes, e.core.randomTableA.bytes + 1000);
    // Both tables come from the same generator outputs after one reseed.
    randSeed(0);
    for (int i = 0; i < 1000; ++i) {
        int32_t v = randNext();
        // Table A keeps each output modulo 255 and table B modulo 254, both starting again from
        // the seed. Seed 0 gives 38 first, so both tables begin with 38.
        ASSERT_EQ(a[i], v % 255);
    }
    randSeed(0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(e.core.randomTableB.bytes[i], randNext() % 254);
    CVL_SetRandomSeed(77);
    // The resize keeps the 4 by 4 size, so only the changed seed can cause the rebuild. Seed 77
    // gives 290 first, which makes the first byte of table A 290 - 255 = 35.
    CVL_NewSize(nullptr, 4, 4, 64, 0);
    EXPECT_EQ(e.core.randomTableA.seed, 77);
    randSeed(77);
    EXPECT_EQ(e.core.randomTableA.bytes[0], randNext() % 255);
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;

TEST(AuditLifecycle, SidesUpTo10000AreKeptInBothDirections) {
    // This is a plain TEST with no fixture, so it resets the engine itself. The checks in the loop
    // are EXPECTs, which lets the closing reset run even when a size is wrong.
    cvltest::freshEngine();
    struct {
        int w, h, wantW, wantH;
    } cases[] = {{1, 10000, 1, 10000}, {10000, 1, 10000, 1}, {2, 10001, 2, 100}, {0, 0, 0, 0}};
    for (auto c : cases) {
        CVL_CreateImage(nullptr, c.w, c.h, 4, 0);
        EXPECT_EQ(engine().core.canvasWidth, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(engine().core.canvasHeight, c.wantH) << c.w << "x" << c.h;
        // The undo size comes from the corrected sides: 2 by 10001 becomes 2 by 100, and 2000 /
        // 1024 gives 1.
        EXPECT_EQ(engine().history.undoMemoryKB, c.wantW * c.wantH * 10 / 1024);
        CVL_DeleteImage();
    }
    cvltest::freshEngine();
}

TEST(AuditLifecycle, LastErrorIsEmptyBeforeAnyFailure) {
    cvltest::freshEngine();
    ASSERT_NE(CVL_GetLastError(), nullptr);
    EXPECT_STREQ(CVL_GetLastError(), "");
}

TEST_F(Canvas, AuditCreateReleasesPixelsButKeepsEveryOtherSlotField) {
    makeCanvas(6, 4);
    addLayer(3, "Multiply", 50);
    CVL_CreateImage(nullptr, 6, 4, 64, 0);
    // Only the pixel pointer shows that the slot is empty; the width, the opacity and the visible
    // flag still describe the old layer. The opacity of 50 is held as 128, half of 255 rounded up.
    EXPECT_EQ(slot(3).pixels, nullptr);
    EXPECT_EQ(slot(3).width, 6);
    EXPECT_EQ(slot(3).opacity, 128);
    EXPECT_EQ(slot(3).blendMode, 1);
    EXPECT_STREQ(slot(3).blendModeName, "Multiply");
    EXPECT_EQ(slot(3).visible, 1);
    EXPECT_EQ(engine().core.viewOffsetX, 0);
    EXPECT_EQ(engine().layers.tracingMode, 0);
}

TEST_F(Canvas, AuditNewSizeEmptiesAHistoryWithStepsAndKeepsSelectionAndTables) {
    makeCanvas(8, 8);
    addLayer(2);
    CVL_SetLayer(2);
    CVL_SetUndoLevels(5);
    // The pixel change, the invalidate call and the save together record one undo step. The ASSERT
    // after them makes sure that there is a history for the resize to empty.
    px(2, 1, 1)[3] = 500;
    CVL_InvalidateDirtyUndoCanvas();
    CVL_SaveUndoBuffer(1, 1);
    ASSERT_EQ(CVL_CanUndo(), 1);
    CVL_SetTracingMode(1);
    // The view gets values other than the defaults, so that the checks for 0 and 1 further down
    // prove a reset.
    engine().core.viewOffsetX = 9;
    engine().core.viewScale = 3;
    engine().layers.traceLayer = &slot(5);  // resize leaves the tracing layer reference
    uint8_t* tableA = engine().core.randomTableA.bytes;
    uint8_t* tableB = engine().core.randomTableB.bytes;
    CVL_NewSize(nullptr, 12, 10, 16, 0);
    EngineState& e = engine();
    EXPECT_EQ(CVL_CanUndo(), 0);
    EXPECT_EQ(CVL_CanRedo(), 0);
    // Record 0 is left out because a new canvas gives it buffers of its own; the later records
    // must be empty.
    for (int i = 1; i < kUndoRecords; ++i) ASSERT_EQ(e.history.undoRecords[i].pixels, nullptr);
    EXPECT_EQ(px(2, 1, 1)[3], 500);
    EXPECT_EQ(slot(2).width, 8);
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(e.layers.currentLayer, &slot(2));
    EXPECT_EQ(e.layers.traceLayer, &slot(5));
    EXPECT_EQ(e.layers.tracingMode, 0);
    EXPECT_EQ(e.core.viewOffsetX, 0);
    EXPECT_EQ(e.core.viewScale, 1);
    EXPECT_EQ(e.core.rowStride, 48);
    EXPECT_EQ(e.core.brushRowStride, 64);
    EXPECT_EQ(e.core.randomTableA.bytes, tableA);
    EXPECT_EQ(e.core.randomTableB.bytes, tableB);
    for (int i = 0; i < 12 * 10; ++i) ASSERT_EQ(e.mask.maskPlane[i], 65535);
}

TEST_F(Canvas, AuditNewSizeReleasesTheImageProcessingBuffers) {
    makeCanvas(4, 4);
    ImagingState& im = engine().imaging;
    // The blocks come from malloc and pass to the engine, which has to release them during the
    // resize. Pointer and size must be cleared together, or a later size check would accept a
    // buffer that is gone.
    im.srcBuffer32 = {static_cast<uint8_t*>(std::malloc(64)), 64};
    im.dstBuffer24 = {static_cast<uint8_t*>(std::malloc(48)), 48};
    CVL_NewSize(nullptr, 5, 5, 64, 0);
    EXPECT_EQ(im.srcBuffer32.bytes, nullptr);
    EXPECT_EQ(im.srcBuffer32.size, 0);
    EXPECT_EQ(im.dstBuffer24.bytes, nullptr);
    EXPECT_EQ(im.dstBuffer24.size, 0);
}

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
    // Unlike CVL_CreateImage, which nulls currentLayer, a delete leaves it pointing at the slot,
    // whose pixels are null. A non-null currentLayer is therefore no proof that there are pixels
    // to use.
    EXPECT_EQ(e.layers.currentLayer, &slot(4));
    EXPECT_EQ(slot(4).pixels, nullptr);
    EXPECT_EQ(slot(4).width, 7);
    EXPECT_EQ(e.history.undoMemoryKB, 0);
    for (auto* d : e.brush.dabBuffers) EXPECT_EQ(d, nullptr);
    EXPECT_EQ(e.history.undoRecords[0].mask, nullptr);
}

TEST_F(Canvas, AuditRandomTableThatCannotBeBuiltIsReported) {
    makeCanvas(4, 4);
    // The new seed is what forces a rebuild. With the old seed the resize would keep the existing
    // table and never reach the failing allocation.
    CVL_SetRandomSeed(99);
    cvltest::failAllocations(1000000);
    CVL_NewSize(nullptr, 4, 4, 64, 0);
    EXPECT_STREQ(CVL_GetLastError(), "MakeRandArrayByte Excpt");
    EXPECT_EQ(engine().core.randomTableA.bytes, nullptr);
    cvltest::restoreAllocations();
    // The seed is still 99, yet the table is built this time. A failed build must not count as
    // done, or the table would stay null until the next change of seed.
    CVL_NewSize(nullptr, 4, 4, 64, 0);
    ASSERT_NE(engine().core.randomTableA.bytes, nullptr);
    EXPECT_EQ(engine().core.randomTableA.seed, 99);
    randSeed(99);
    EXPECT_EQ(engine().core.randomTableA.bytes[0], randNext() % 255);
}

}  // namespace
