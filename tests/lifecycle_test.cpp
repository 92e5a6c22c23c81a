// Canvas lifecycle, errors, the random generator and tables.
#include <cstring>
#include <thread>
#include <string>

#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

struct ClampCase {
    int w, h, wantW, wantH;
};

// The engine state is shared by the tests, so it is reset on both sides of each case and no canvas
// size carries over.
class CreateClamp : public ::testing::TestWithParam<ClampCase> {
protected:
    void SetUp() override { cvltest::freshEngine(); }
    void TearDown() override { cvltest::freshEngine(); }
};

TEST_P(CreateClamp, ClampsSizesAsDocumented) {
    const ClampCase c = GetParam();
    CVL_CreateImage(nullptr, c.w, c.h, 8, 0);
    EXPECT_EQ(engine().core.canvasWidth, c.wantW);
    EXPECT_EQ(engine().core.canvasHeight, c.wantH);
    EXPECT_EQ(engine().core.rowStride, c.wantW * 4);
}

// A side below 0 or above 10000 becomes 100, not the nearest limit, and each side is judged alone:
// 10001 x 3 gives 100 x 3. Both 0 and 10000 are accepted.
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
    // A step of 997 samples about a thousand elements and, being 3 short of a row, moves to
    // another column each time.
    for (int i = 0; i < 1000 * 1000; i += 997) ASSERT_EQ(e.mask.maskPlane[i], 65535);
    EXPECT_EQ(e.mask.maskEnabled, 1);
    // Ten bytes per pixel, 8 for the four 16-bit channels and 2 for the mask: 10000000 / 1024 =
    // 9765.6, truncated.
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
    EXPECT_EQ(e.layers.traceLayer, &e.layers.layers[0]);
    EXPECT_EQ(e.core.randomTableA.length, 1000000);
    EXPECT_EQ(e.core.randomTableB.modulus, 254);
    EXPECT_EQ(CVL_GetLayerCount(), 0);
}

TEST_F(Canvas, CreateDropsLayersAndCurrentLayerButKeepsIndex) {
    makeCanvas(16, 16);
    addLayer(4);
    CVL_SetLayer(4);
    CVL_CreateImage(nullptr, 16, 16, 64, 0);
    EXPECT_EQ(CVL_GetLayerCount(), 0);
    EXPECT_EQ(engine().layers.currentLayer, nullptr);
    // The index still says 4 although the pointer is null, so the layer number alone does not
    // prove that a current layer exists.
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
    // Layers are not resized with the canvas, so code that walks a layer must use the layer's own
    // width and height.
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
    makeCanvas(8, 8, 100);
    for (auto* d : engine().brush.dabBuffers) d[15625 - 1] = 1;
    engine().brush.brushBuffer[10000 - 1] = 1;
    engine().brush.blendBuffers[0].pixels[100 * 100 * 4 - 1] = 1;
    // There is nothing to compare: the test passes when the three writes above stay inside their
    // blocks.
    SUCCEED();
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
    EXPECT_EQ(e.core.canvasWidth, 12);
    EXPECT_EQ(e.core.randomTableA.length, 1000000);
    // A second delete finds nothing to release.
    CVL_DeleteImage();
}

TEST(Errors, LastErrorKeepsAtMost511Characters) {
    std::string longText(600, 'x');
    CVL_SetLastError(longText.c_str());
    EXPECT_EQ(std::strlen(CVL_GetLastError()), 511u);
    // The short message must follow the long one: the first call filled these positions with x, so
    // the zeros below show that the tail was wiped.
    CVL_SetLastError("short");
    EXPECT_STREQ(CVL_GetLastError(), "short");
    // The rest of the buffer is NUL after a shorter message.
    EXPECT_EQ(CVL_GetLastError()[6], '\0');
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
        state = state * 214013u + 2531011u;
        ASSERT_EQ(randNext(), static_cast<int32_t>((state >> 16) & 0x7FFF));
    }
}

TEST(Random, StateBelongsToTheCallingThread) {
    randSeed(12345);
    int32_t other = -1;
    // The new thread does not inherit the seed 12345, so work that needs repeatable numbers must
    // seed on the thread that draws them. The join makes reading the result safe from a data race.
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
        // Entry i of both tables comes from output i. Table A takes it modulo 255 and table B
        // modulo 254, so their largest values are 254 and 253.
        int32_t v = randNext();
        ASSERT_EQ(a[i], v % 255);
    }
    randSeed(0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(e.core.randomTableB.bytes[i], randNext() % 254);
    // The new seed differs from the one the tables were built with, so this time CVL_NewSize
    // cannot keep the old contents. The first output for 77 is 290, and 290 % 255 = 35, where seed
    // 0 gave 38.
    CVL_SetRandomSeed(77);
    CVL_NewSize(nullptr, 4, 4, 64, 0);
    EXPECT_EQ(e.core.randomTableA.seed, 77);
    randSeed(77);
    EXPECT_EQ(e.core.randomTableA.bytes[0], randNext() % 255);
}

}  // namespace
