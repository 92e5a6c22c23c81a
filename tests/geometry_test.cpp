// Whole-canvas geometry over the layer slots and the toolkit operations under it.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/geometry.h"
#include "support.h"
#include "toolkit/geometry.h"
#include <functional>
#include "imaging/own_filters.h"

namespace {

using cvl::engine;
using Rgba = std::array<int, 4>;

// Tests run canvas operations on a fresh 6 x 4 canvas whose slot 2 has a different colour at each
// pixel, and compare the layers with positions worked out by hand. The operations resize layers
// but leave the canvas size to the caller, so a test that chains them has to rebuild the canvas or
// tell it the new size. The toolkit tests further down need no canvas and work on small byte
// arrays.
class Geometry : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
        makeCanvas(6, 4);
        addLayer(2);
        // Slot 2: pixel (x, y) = (10x, 10y, 7, 100 + x + 10y).
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) set(2, x, y, {10 * x, 10 * y, 7, 100 + x + 10 * y});
    }
    // A test colour goes into the high byte of each 16-bit channel, so 255 is stored as 0xFF00;
    // get drops the low byte again and cannot tell it from 0xFFFF.
    void set(int layer, int x, int y, Rgba c) {
        uint16_t* p = px(layer, x, y);
        for (int i = 0; i < 4; ++i) p[i] = uint16_t(c[i] << 8);
    }
    Rgba get(int layer, int x, int y) {
        const uint16_t* p = px(layer, x, y);
        return {p[0] >> 8, p[1] >> 8, p[2] >> 8, p[3] >> 8};
    }
    Rgba pattern(int x, int y) { return {10 * x, 10 * y, 7, 100 + x + 10 * y}; }
    void expectSize(int layer, int w, int h) {
        EXPECT_EQ(slot(layer).width, w);
        EXPECT_EQ(slot(layer).height, h);
    }
    // The copy stays valid when an operation replaces the layer's block. It reads the pixels in
    // one run and so relies on rows without padding between them.
    std::vector<uint16_t> pixelsOf(int layer) {
        const cvl::LayerSlot& s = slot(layer);
        return {s.pixels, s.pixels + size_t(s.width) * s.height * 4};
    }
};

TEST_F(Geometry, ResizeCreatesEveryLayerAtTheNewSizeWithEachFilterName) {
    const char* names[] = {"Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box",      "Triangle",
                           "Hamming",      "Gaussian",         "Bell",     "B-Spline", "Cubic 1",  "Cubic 2",
                           "Lanczos3",     "Sinc",             "Hermite",  "Hanning",  "Catrom",   "Adaptive",
                           "Mitchell",     "no such filter"};
    // The canvas is rebuilt for each name because the resize before left the layers at 5 x 9. From
    // 8 x 6 this narrows and heightens at once.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        makeCanvas(8, 6);
        addLayer(3);
        CVL_ClearLayer(3, 40, 80, 120, 255);
        CVL_IPLResize(5, 9, name);
        expectSize(1, 5, 9);
        expectSize(3, 5, 9);
        // A flat image stays flat whatever the kernel.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(get(1, x, y), (Rgba{255, 255, 255, 255}));
                EXPECT_EQ(get(3, x, y), (Rgba{40, 80, 120, 255}));
            }
        EXPECT_EQ(engine().core.canvasWidth, 8);  // the canvas is the host's to resize
    }
}

TEST_F(Geometry, BilinearIsNearestNeighbourAndUnknownNamesAreLanczos3) {
    auto resized = [&](const char* name) {
        SetUp();
        CVL_IPLResize(9, 7, name);
        return pixelsOf(2);
    };
    EXPECT_EQ(resized("Bilinear"), resized("Nearest Neighbor"));
    EXPECT_EQ(resized("Lanczos3"), resized("lanczos3"));
    EXPECT_EQ(resized("Lanczos3"), resized(nullptr));
    // Without this inequality the checks above would also pass if the name were ignored and one
    // filter did all the work.
    EXPECT_NE(resized("Lanczos3"), resized("Nearest Neighbor"));
}

TEST_F(Geometry, NearestNeighbourDoublingRepeatsEachPixel) {
    CVL_IPLResize(12, 8, "Nearest Neighbor");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(get(2, x, y), pattern(x / 2, y / 2)) << x << "," << y;
}

TEST_F(Geometry, ResizeRejectsSizesOutsideOneToTenThousand) {
    const auto before = pixelsOf(2);
    for (auto [w, h] : {std::pair{0, 4}, {6, 0}, {10001, 4}, {6, 10001}, {-3, 4}}) {
        CVL_IPLResize(w, h, "Box");
        CVL_IPLSeamCarvingRGBA(w, h, 0);
        CVL_IPLResizePage(w, h, "TL", 0, 0, 0);
        expectSize(2, 6, 4);
    }
    EXPECT_EQ(pixelsOf(2), before);
}

TEST_F(Geometry, MitchellGoesThroughMagickWand) {
    CVL_IPLResize(3, 2, "Mitchell");
    expectSize(2, 3, 2);
    // A reduction by two averages neighbouring columns: red lies between the
    // outer columns' values and increases to the right.
    EXPECT_GT(get(2, 1, 0)[0], get(2, 0, 0)[0]);
    EXPECT_GT(get(2, 2, 0)[0], get(2, 1, 0)[0]);
}

TEST_F(Geometry, PageAnchorsFollowTheTable) {
    struct Case {
        const char* anchor;
        int x, y;
    };
    // dx = 11, dy = -5: halves round toward zero.
    const Case cases[] = {{"TL", 0, 0},  {"TC", 5, 0},  {"TR", 11, 0}, {"ML", 0, -2}, {"MC", 5, -2},
                          {"MR", 11, -2}, {"BL", 0, -5}, {"BC", 5, -5}, {"BR", 11, -5}, {"XX", 0, 0},
                          {"mc", 0, 0},  {"MCX", 0, 0}, {"", 0, 0},    {nullptr, 0, 0}};
    for (const Case& c : cases) {
        // Starting from -99 shows that both outputs are written even for an anchor outside the
        // table. The match is exact: lower case, a longer string, an empty one and null all give
        // 0, 0.
        int x = -99, y = -99;
        cvl::pageAnchorOffset(c.anchor, 11, -5, x, y);
        EXPECT_EQ(x, c.x) << (c.anchor ? c.anchor : "null");
        EXPECT_EQ(y, c.y) << (c.anchor ? c.anchor : "null");
    }
}

TEST_F(Geometry, PageShrinkCentredOnAnOddWidthStartsAtMinusTwentyFive) {
    makeCanvas(101, 2);
    addLayer(2);
    for (int x = 0; x < 101; ++x) set(2, x, 0, {x, 0, 0, 255});
    // The offset is (50 - 101) / 2 = -25.5, cut toward zero to -25, so new column 0 shows old
    // column 25. Rounding down would shift the picture by one more column.
    CVL_IPLResizePage(50, 2, "MC", 0, 0, 0);
    expectSize(2, 50, 2);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(get(2, x, 0)[0], x + 25);
}

TEST_F(Geometry, PageEnlargementFillsBySlot) {
    addLayer(254);
    set(1, 0, 0, {1, 2, 3, 255});
    // Anchoring at the bottom right puts the two new columns and two new rows on the left and top.
    // The slot decides what fills them: the given colour in slot 1, transparent black in slot 2,
    // opaque white in slot 254.
    CVL_IPLResizePage(8, 6, "BR", 9, 8, 7);
    for (int layer : {1, 2, 254}) expectSize(layer, 8, 6);
    // The old image sits at (2, 2).
    EXPECT_EQ(get(1, 0, 0), (Rgba{9, 8, 7, 255}));
    EXPECT_EQ(get(1, 2, 2), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(get(1, 7, 5), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(get(2, 1, 7 - 6), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(get(2, 2 + 3, 2 + 1), pattern(3, 1));
    EXPECT_EQ(get(254, 0, 0), (Rgba{255, 255, 255, 255}));
}

TEST_F(Geometry, CropKeepsTheHalfOpenRectangle) {
    makeCanvas(120, 80);
    addLayer(2);
    set(2, 10, 20, {1, 2, 3, 4});
    set(2, 109, 69, {5, 6, 7, 8});
    CVL_IPLCrop(10, 20, 110, 70);
    expectSize(2, 100, 50);
    expectSize(1, 100, 50);
    EXPECT_EQ(get(2, 0, 0), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(get(2, 99, 49), (Rgba{5, 6, 7, 8}));
}

TEST_F(Geometry, UnusableCropsDoNothing) {
    const auto before = pixelsOf(2);
    const int rects[][4] = {{3, 0, 3, 4}, {4, 0, 2, 4}, {0, 2, 6, 2}, {-1, 0, 6, 4}, {0, 0, 7, 4}, {0, 0, 6, 5}};
    for (const auto& r : rects) {
        // Reset on each pass, or the mark left by the previous rectangle would satisfy the check
        // below.
        engine().history.strokeRight = 0;
        // No layer is cropped, but the crop still ends by marking the whole canvas.
        EXPECT_EQ(CVL_IPLCrop(r[0], r[1], r[2], r[3]), 1);
        EXPECT_EQ(engine().history.strokeRight, W - 1);
        expectSize(2, 6, 4);
    }
    EXPECT_EQ(pixelsOf(2), before);
}

TEST_F(Geometry, QuarterTurnsSwapWidthAndHeight) {
    // After this turn the corner (0, 0) holds old pixel (0, 3), the bottom left one; after the
    // turn the other way it holds old (5, 0), the top right one.
    CVL_IPLRotateRight();
    expectSize(2, 4, 6);
    // Clockwise: new (x, y) is old (y, H - 1 - x).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(get(2, x, y), pattern(y, 3 - x));
    SetUp();
    CVL_IPLRotateLeft();
    expectSize(2, 4, 6);
    // Counter-clockwise: new (x, y) is old (W - 1 - y, x).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(get(2, x, y), pattern(5 - y, x));
}

TEST_F(Geometry, FlipsMirrorInPlace) {
    CVL_IPLFlipHorizontal();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(get(2, x, y), pattern(W - 1 - x, y));
    CVL_IPLFlipHorizontal();
    CVL_IPLFlipVertical();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(get(2, x, y), pattern(x, H - 1 - y));
}

TEST_F(Geometry, FlipOnALockedLayerMirrorsColoursAndKeepsAlpha) {
    CVL_SetLayerOptions(2, 1, 1, 100, "Normal");
    CVL_IPLFlipHorizontal();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // At (0, 0) red comes from old column 5 and becomes 50, while alpha stays at its own
            // 100 and does not take the 105 of the pixel that moved in.
            const Rgba want = pattern(W - 1 - x, y);
            const Rgba got = get(2, x, y);
            EXPECT_EQ(got[0], want[0]);
            EXPECT_EQ(got[3], pattern(x, y)[3]);
        }
    EXPECT_EQ(slot(2).alphaLocked, 1);
}

TEST_F(Geometry, ResamplingOpsGiveALockedLayerItsNewAlphaAndKeepTheLock) {
    CVL_SetLayerOptions(2, 1, 1, 100, "Normal");
    CVL_IPLRotateRight();
    EXPECT_EQ(slot(2).alphaLocked, 1);
    EXPECT_EQ(get(2, 0, 0), pattern(0, 3));
    // The turn made the layers 4 x 6 but not the canvas, and operations pass over layers that
    // differ from the canvas size. Without this call the crop would leave slot 2 alone.
    CVL_NewSize(nullptr, 4, 6, 64, 0);
    CVL_IPLCrop(1, 1, 3, 5);
    EXPECT_EQ(slot(2).alphaLocked, 1);
    EXPECT_EQ(get(2, 0, 0), pattern(1, 2));
    CVL_NewSize(nullptr, 2, 4, 64, 0);
    for (auto op : {+[] { CVL_IPLResize(4, 8, "Box"); }, +[] { CVL_IPLResizePage(4, 8, "TL", 0, 0, 0); },
                    +[] { CVL_IPLSeamCarvingRGBA(3, 4, 0); }}) {
        op();
        EXPECT_EQ(slot(2).alphaLocked, 1);
        // Each operation leaves slot 2 larger than the 2 x 4 canvas, so it is made again at canvas
        // size for the next one. The next pass expects the lock, so this relies on the new layer
        // keeping it.
        CVL_CreateLayer(2, 2, 4);
    }
}

TEST_F(Geometry, ALayerThatCannotBeRecreatedKeepsItsOldSizeAndPixels) {
    // The 60 x 40 blocks of the operation can be had, the 60 x 40 layers not.
    cvltest::failAllocations(60 * 40 * 8);
    // A layer takes 8 bytes a pixel, here 19200 bytes, and refusal starts there; a block at 4
    // bytes a pixel asks for 9600 and is still granted. The operation therefore gets as far as
    // needing the new layer.
    CVL_IPLResize(60, 40, "Box");
    cvltest::restoreAllocations();
    expectSize(2, 6, 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(get(2, x, y), pattern(x, y));
}

TEST_F(Geometry, NoBlocksNoChange) {
    // The limit is 96 bytes, one 6 x 4 image at 4 bytes a pixel, so working blocks are refused
    // too. Both the turn and the flip have to leave the layer as it was.
    cvltest::failAllocations(6 * 4 * 4);
    CVL_IPLRotateLeft();
    CVL_IPLFlipHorizontal();
    cvltest::restoreAllocations();
    expectSize(2, 6, 4);
    EXPECT_EQ(get(2, 1, 0), pattern(1, 0));
}

TEST_F(Geometry, SlotZeroIsNeverTouched) {
    slot(0).pixels[0] = 1234;
    CVL_IPLRotateLeft();
    expectSize(0, 6, 4);
    EXPECT_EQ(slot(0).pixels[0], 1234);
}

TEST_F(Geometry, LayersOtherThanCanvasSizeAreSkipped) {
    CVL_CreateLayer(3, 2, 2);
    CVL_SetLayerOptions(3, 1, 0, 100, "Normal");
    CVL_IPLFlipVertical();
    CVL_IPLResize(3, 3, "Box");
    expectSize(3, 2, 2);
    expectSize(2, 3, 3);
}

TEST_F(Geometry, SeamCarvingNarrowsAcrossTheQuietColumn) {
    makeCanvas(5, 3);
    addLayer(2);
    // Columns 0, 1 dark, 3, 4 bright; column 2 repeats column 1, so the seam
    // of least energy runs through column 1 or 2 and the edge survives.
    const int v[5] = {0, 0, 0, 250, 250};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) set(2, x, y, {v[x], v[x], v[x], 255});
    CVL_IPLSeamCarvingRGBA(4, 3, 0);
    expectSize(2, 4, 3);
    // A seam through the dark columns leaves 0, 0, 250, 250. Had it cut a bright one, the row
    // would read 0, 0, 0, 250 and fail at column 2.
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(get(2, 1, y)[0], 0);
        EXPECT_EQ(get(2, 2, y)[0], 250);
    }
}

TEST_F(Geometry, SeamCarvingKeepsWhatTheMaskProtects) {
    makeCanvas(6, 4);
    addLayer(2);
    // A flat image: without protection any seam will do; protect all but column 4.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) set(2, x, y, {x * 40, 0, 0, 255});
    engine().mask.maskEnabled = 1;
    // In the mask plane 0 protects a pixel and 65535 leaves it free, so the seam has to run down
    // column 4. Red climbs by 40 a column, so the missing 160 tells which one went.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) engine().mask.maskPlane[y * 6 + x] = x == 4 ? 65535 : 0;
    CVL_IPLSeamCarvingRGBA(5, 4, 0);
    expectSize(2, 5, 4);
    const int want[5] = {0, 40, 80, 120, 200};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(get(2, x, y)[0], want[x]) << x << "," << y;
}

TEST_F(Geometry, SeamCarvingWidensAndGivesATallerLayerClearRows) {
    // Only the width is carved. An old row keeps its end pixels, so old (5, 3) moves to (8, 3),
    // whereas the rows beyond the old height of 4 get no stretched picture.
    CVL_IPLSeamCarvingRGBA(9, 6, 0);
    expectSize(2, 9, 6);
    // The old rows are widened; the two new rows below are transparent.
    EXPECT_EQ(get(2, 0, 0), pattern(0, 0));
    EXPECT_EQ(get(2, 8, 3), pattern(5, 3));
    EXPECT_EQ(get(2, 4, 5), (Rgba{0, 0, 0, 0}));
}

// ---- Toolkit operations ----

TEST(ToolkitResample, BoxHalvingAveragesEachBlockOfFour) {
    // 4 x 2 grey image to 2 x 1.
    const uint8_t src[8] = {10, 20, 30, 50, 30, 40, 70, 90};
    uint8_t dst[2] = {};
    // The blocks are 10, 20, 30, 40 with mean 100 / 4 = 25 and 30, 50, 70, 90 with mean 240 / 4 =
    // 60. At an exact halving, area averaging has to agree with the box.
    ASSERT_TRUE(cvl::tk::resizeImage(src, 4, 2, 4, dst, 2, 1, 2, 1, cvl::tk::kResampleBox, 0));
    EXPECT_EQ(dst[0], 25);
    EXPECT_EQ(dst[1], 60);
    ASSERT_TRUE(cvl::tk::resizeImage(src, 4, 2, 4, dst, 2, 1, 2, 1, cvl::tk::kResampleAreaAverage, 0));
    EXPECT_EQ(dst[0], 25);
    EXPECT_EQ(dst[1], 60);
}

TEST(ToolkitResample, TriangleInterpolatesWhenEnlarging) {
    const uint8_t src[2] = {0, 200};
    uint8_t dst[4] = {};
    ASSERT_TRUE(cvl::tk::resizeImage(src, 2, 1, 2, dst, 4, 1, 4, 1, cvl::tk::kResampleTriangle, 0));
    // Output centres at source positions -0.25, 0.25, 0.75, 1.25 (edges held).
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 50);
    EXPECT_EQ(dst[2], 150);
    EXPECT_EQ(dst[3], 200);
}

TEST(ToolkitResample, LanczosOvershootIsClampedAndBadArgumentsFail) {
    const uint8_t src[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    uint8_t dst[16] = {};
    ASSERT_TRUE(cvl::tk::resizeImage(src, 8, 1, 8, dst, 16, 1, 16, 1, cvl::tk::kResampleLanczos3, 0));
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[15], 255);
    // The three refusals are for an unknown filter number, a source stride of 4 for 8 one-byte
    // pixels, and a null source.
    EXPECT_EQ(cvl::tk::resizeImage(src, 8, 1, 8, dst, 16, 1, 16, 1, 19, 0), 0);
    EXPECT_EQ(cvl::tk::resizeImage(src, 8, 1, 4, dst, 16, 1, 16, 1, 0, 0), 0);
    EXPECT_EQ(cvl::tk::resizeImage(nullptr, 8, 1, 8, dst, 16, 1, 16, 1, 0, 0), 0);
}

TEST(ToolkitResample, TransparentNeighboursLendNoColour) {
    // Red beside transparent black: the mixed pixels stay red, only alpha falls.
    const uint8_t src[8] = {255, 0, 0, 255, 0, 0, 0, 0};
    uint8_t dst[16] = {};
    ASSERT_TRUE(cvl::tk::resizeImage(src, 2, 1, 8, dst, 4, 1, 16, 4, cvl::tk::kResampleTriangle, 0));
    // Alpha mixes to 0.75 * 255 = 191 here and 0.25 * 255 = 64 in the next pixel, after rounding.
    // Colour is weighted by alpha, so black at alpha 0 adds nothing and red stays at 255.
    EXPECT_EQ((Rgba{dst[4], dst[5], dst[6], dst[7]}), (Rgba{255, 0, 0, 191}));
    EXPECT_EQ((Rgba{dst[8], dst[9], dst[10], dst[11]}), (Rgba{255, 0, 0, 64}));
    EXPECT_EQ((Rgba{dst[12], dst[13], dst[14], dst[15]}), (Rgba{0, 0, 0, 0}));
    // A flat half-transparent image stays flat.
    std::vector<uint8_t> flat(6 * 5 * 4), out(4 * 7 * 4);
    for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 40, flat[i + 1] = 90, flat[i + 2] = 200, flat[i + 3] = 128;
    ASSERT_TRUE(cvl::tk::resizeImage(flat.data(), 6, 5, 24, out.data(), 4, 7, 16, 4, cvl::tk::kResampleLanczos3, 0));
    for (size_t i = 0; i < out.size(); i += 4)
        EXPECT_EQ((Rgba{out[i], out[i + 1], out[i + 2], out[i + 3]}), (Rgba{40, 90, 200, 128}));
}

TEST(ToolkitGeometry, CropTurnAndFlipOnThreeBytePixels) {
    // 3 x 2 image, pixel value = 10 * index.
    uint8_t img[18];
    for (int i = 0; i < 6; ++i) img[i * 3] = img[i * 3 + 1] = img[i * 3 + 2] = uint8_t(10 * i);
    uint8_t out[18] = {};
    const int32_t rect[4] = {1, 0, 3, 2};
    ASSERT_TRUE(cvl::tk::cropImage(img, 3, 2, 9, out, 6, rect, 3));
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[3], 20);
    EXPECT_EQ(out[6], 40);
    const int32_t outside[4] = {1, 0, 4, 2};
    EXPECT_EQ(cvl::tk::cropImage(img, 3, 2, 9, out, 9, outside, 3), 0);
    ASSERT_TRUE(cvl::tk::quickRotateImage(img, 3, 2, 9, out, 9, 1, 3));  // half turn
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[15], 0);
    ASSERT_TRUE(cvl::tk::horizontalFlipImage(img, 3, 2, 3, 9));
    EXPECT_EQ(img[0], 20);
    EXPECT_EQ(img[9], 50);
    // This works on the image already mirrored above, with rows 20, 10, 0 and 50, 40, 30, so the
    // top left becomes 50. On the image as first filled it would be 30.
    ASSERT_TRUE(cvl::tk::verticalFlipImage(img, 9, 2));
    EXPECT_EQ(img[0], 50);
}

TEST(ToolkitSeamCarve, ManySeamsAtOnceStillAvoidProtectedColumns) {
    const int w = 40, h = 3;
    std::vector<uint8_t> src(w * h);
    std::vector<uint16_t> prot(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            src[y * w + x] = uint8_t(x < 10 ? 10 * x : (x * 37 + y * 11) % 256);
            prot[y * w + x] = x < 10 ? 0 : 65535;
        }
    // Removing 25 of the 30 free columns leaves a width of 15, adding 30 gives 70. In both cases
    // the protected columns 0 to 9 must come through unmoved.
    for (int delta : {-25, 30}) {
        SCOPED_TRACE(delta);
        // The fill value 0xAB is 171, which none of the expected values 0 to 90 equals, so an
        // unwritten byte is noticed.
        std::vector<uint8_t> dst((w + delta) * h, 0xAB);
        ASSERT_TRUE(cvl::tk::seamCarveImage(src.data(), w, h, 1, w, prot.data(), w, dst.data(), w + delta, delta,
                                            1000, 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 10; ++x) EXPECT_EQ(dst[y * (w + delta) + x], 10 * x) << x << "," << y;
    }
    std::vector<uint8_t> tiny(1);
    EXPECT_EQ(cvl::tk::seamCarveImage(src.data(), w, h, 1, w, nullptr, 0, tiny.data(), 1, -40, 1000, 1), 0);
}

}  // namespace

namespace {


using cvl::engine;
using Rgba = std::array<int, 4>;

// Runs one table of operations through two checks. SetUp makes no canvas; lockedCanvas has to run
// before each operation, because the one before may have changed the layer's size and pixels.
class AuditGeometry : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
    }
    // A 6 x 4 canvas with slot 2 alpha-locked, its alpha rising along x.
    void lockedCanvas() {
        makeCanvas(6, 4);
        addLayer(2);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                p[0] = uint16_t((10 * x) << 8), p[1] = uint16_t((10 * y) << 8), p[2] = 0, p[3] = uint16_t((100 + x) << 8);
            }
        CVL_SetLayerOptions(2, 1, 1, 100, "Normal");
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on with its
        // next line.
        ASSERT_EQ(slot(2).alphaLocked, 1);
    }
    struct Op {
        const char* name;
        std::function<void()> run;
        int width, height;  // of the layers afterwards
        bool marksCanvas;   // ends with the whole-canvas invalidation
        int alphaAt00;      // high byte of the alpha of pixel (0, 0) afterwards
    };
    std::vector<Op> ops() {
        // The corner alphas follow from 100 + x: the left turn brings old (5, 0) and so 105, the
        // crop starts at column 2 and gives 102. The page anchored at the top right adds its two
        // clear columns on the left, hence 0. A horizontal flip without the lock would bring 105.
        return {
            {"RotateLeft", [] { CVL_IPLRotateLeft(); }, 4, 6, true, 105},
            {"RotateRight", [] { CVL_IPLRotateRight(); }, 4, 6, true, 100},
            {"FlipHorizontal", [] { CVL_IPLFlipHorizontal(); }, 6, 4, true, 100},  // alpha stays
            {"FlipVertical", [] { CVL_IPLFlipVertical(); }, 6, 4, true, 100},
            {"Crop", [] { CVL_IPLCrop(2, 1, 5, 3); }, 3, 2, true, 102},
            {"Resize", [] { CVL_IPLResize(12, 8, "Nearest Neighbor"); }, 12, 8, false, 100},
            {"ResizePage", [] { CVL_IPLResizePage(8, 4, "TR", 0, 0, 0); }, 8, 4, false, 0},
            {"SeamCarving", [] { CVL_IPLSeamCarvingRGBA(6, 4, 12345); }, 6, 4, false, 100},
        };
    }
};

TEST_F(AuditGeometry, EveryExportKeepsTheAlphaLockAndGivesTheNewAlpha) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        lockedCanvas();
        op.run();
        EXPECT_EQ(slot(2).width, op.width);
        EXPECT_EQ(slot(2).height, op.height);
        EXPECT_EQ(slot(2).alphaLocked, 1);
        EXPECT_EQ(px(2, 0, 0)[3] >> 8, op.alphaAt00);
    }
}

TEST_F(AuditGeometry, OnlyCropTurnsAndFlipsMarkTheWholeCanvasChanged) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        lockedCanvas();
        cvl::HistoryState& h = engine().history;
        // Set after lockedCanvas, so that building the canvas cannot alter them. The small
        // rectangle differs from the whole canvas on all four sides, so either outcome shows.
        h.strokeLeft = 2, h.strokeTop = 1, h.strokeRight = 3, h.strokeBottom = 2;
        op.run();
        const std::array<int, 4> whole{0, 0, W - 1, H - 1}, small{2, 1, 3, 2};
        EXPECT_EQ((std::array<int, 4>{h.strokeLeft, h.strokeTop, h.strokeRight, h.strokeBottom}),
                  op.marksCanvas ? whole : small);
    }
}

// ---- Own filters on blocks ----

}  // namespace
