// Image brushes: loading, strips, fill and colour, sizing, turning and the
// PNG file, each into the selected blend buffer.
#include <cstdio>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/codecs.h"
#include "core/parallel.h"
#include <cmath>
#include <limits>
#include "brush/image_brush.h"
#include "toolkit/effect_script.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// Exercises the image brush calls against one shared engine whose canvas allows a brush of up to 8
// pixels. A test loads or fills a picture, may size or turn it, copies it into the current blend
// buffer, and compares the 16-bit values with numbers worked out beside the call. Data runs from
// the picture to a sized copy, then to turned bytes, and each stage depends on the one before. The
// first fixture uses a brush of 4, the second a brush of 6 with exact whole-picture comparisons.
class ImageBrush : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
        makeCanvas(16, 16, 8);
        CVL_SetSize(4);
    }
    BrushPicture& ib() { return engine().brush.imageBrush; }
    // Rows of the buffer are brushRowStride values apart, whereas a picture's rows are packed at
    // width x 4, so the two need different index sums.
    uint16_t* buf(int r, int c) {
        return engine().brush.currentBlendBuffer->pixels + r * engine().core.brushRowStride + c * 4;
    }
    // w x h RGBA32 with pixel (x, y) = (x * 10, y * 10, 7, 200 + x).
    std::vector<uint8_t> picture(int w, int h) {
        std::vector<uint8_t> p(static_cast<size_t>(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = &p[(y * w + x) * 4];
                q[0] = static_cast<uint8_t>(x * 10), q[1] = static_cast<uint8_t>(y * 10), q[2] = 7;
                q[3] = static_cast<uint8_t>(200 + x);
            }
        return p;
    }
};

// The canvas was made with a limit of 8, so width 9 is refused and width 8 accepted. A refusal
// must leave what was there: no pixels at first, later the 8-wide picture.
TEST_F(ImageBrush, LoadsWithinTheLargestBrushOnly) {
    const auto big = picture(9, 2);
    EXPECT_EQ(CVL_LoadImageBrushFromRGBA32(big.data(), 9, 2), 0);
    EXPECT_EQ(ib().pixels, nullptr);
    EXPECT_EQ(CVL_LoadImageBrushFromRGBA32(nullptr, 2, 2), 0);
    const auto ok = picture(8, 3);
    ASSERT_EQ(CVL_LoadImageBrushFromRGBA32(ok.data(), 8, 3), 1);
    EXPECT_EQ(ib().width, 8);
    // Row 2, column 5: red is the byte 50 and alpha 205. Loading scales a byte by 256, so the low
    // byte of each stored value is 0.
    EXPECT_EQ(ib().pixels[(2 * 8 + 5) * 4 + 0], 50 * 256);
    EXPECT_EQ(ib().pixels[(2 * 8 + 5) * 4 + 3], 205 * 256);
    // A file one pixel wider than allowed leaves the picture as it was.
    tk::Dest d = tk::openFileDest("/tmp/cvl_ib_wide.png");
    tk::writePNG(d.get(), big.data(), 9, 2, 36, 4, nullptr);
    tk::closeDest(d);
    EXPECT_EQ(CVL_LoadImageBrush("/tmp/cvl_ib_wide.png"), 0);
    EXPECT_EQ(ib().width, 8);
    EXPECT_EQ(CVL_LoadImageBrush("/no/such/picture.png"), 0);
    EXPECT_EQ(ib().width, 8);
}

// Loaded values are whole multiples of 256, so reducing them to bytes for the file and scaling
// them up again loses nothing.
TEST_F(ImageBrush, SaveWritesEightBitPNGThatLoadsBackTheSameBytes) {
    const auto p = picture(5, 3);
    CVL_LoadImageBrushFromRGBA32(p.data(), 5, 3);
    ASSERT_EQ(CVL_SaveImageBrush("/tmp/cvl_ib_save.png"), 1);
    // Copied out before the reload, because loading replaces the picture that ib().pixels refers
    // to.
    std::vector<uint16_t> before(ib().pixels, ib().pixels + 5 * 3 * 4);
    ASSERT_EQ(CVL_LoadImageBrush("/tmp/cvl_ib_save.png"), 1);
    EXPECT_EQ(std::vector<uint16_t>(ib().pixels, ib().pixels + 5 * 3 * 4), before);
    tk::Source src;
    ASSERT_TRUE(tk::openFileSource("/tmp/cvl_ib_save.png", src));
    int32_t w = 0, h = 0;
    tk::Resolution res;
    ASSERT_TRUE(tk::readDims(src, tk::kFilePNG, &w, &h, &res));
    EXPECT_EQ(res.x, 2834);
    EXPECT_EQ(res.unit, 1);
}

// Filling and colouring scale a byte by 257, so 255 becomes 65535, while loading scales by 256.
// Both scales therefore meet in one picture here.
TEST_F(ImageBrush, FillColourAndCopyFromTheBuffer) {
    CVL_FillImageBrush(255, 0, 0);
    EXPECT_EQ(ib().width, 4);
    EXPECT_EQ(ib().pixels[3 * 4 * 4 + 0], 65535);
    EXPECT_EQ(ib().pixels[3 * 4 * 4 + 3], 65535);
    const auto p = picture(3, 3);
    CVL_LoadImageBrushFromRGBA32(p.data(), 3, 3);
    CVL_ColorImageBrush(0, 128, 255);
    // Index 4 is the middle pixel (1, 1) of the 3 x 3 picture. Green is 128 x 257 = 32896, and
    // alpha is still the loaded 201 x 256.
    EXPECT_EQ(ib().pixels[4 * 4 + 1], 128 * 257);
    EXPECT_EQ(ib().pixels[4 * 4 + 3], 201 * 256);  // alpha kept
    buf(1, 2)[0] = 4321;
    // The copy takes the brush's size and not the old picture's, so the width goes from 3 to 4 and
    // the row index below uses 4.
    CVL_CopyToImageBrush();
    EXPECT_EQ(ib().width, 4);
    EXPECT_EQ(ib().pixels[(1 * 4 + 2) * 4], 4321);
}

TEST_F(ImageBrush, CopyFromImageBrushBlendsBySizedPicture) {
    CVL_FillImageBrush(0, 0, 255);
    buf(0, 0)[0] = 1000, buf(0, 0)[2] = 1000;
    // Red comes out as (255 x 1000) >> 8 = 996, so even at k = 255 the buffer loses a little on
    // each copy.
    CVL_CopyFromImageBrush(100);  // k = 255: the picture contributes nothing
    EXPECT_EQ(buf(0, 0)[0], (255 * 1000) >> 8);
    EXPECT_EQ(buf(0, 0)[2], (255 * 1000 + 65535 * 0) >> 8);
    // A plain replacement: the weighted sum with k = 0 would give (255 x 65535) >> 8 = 65279, not
    // the 65535 expected below.
    CVL_CopyFromImageBrush(0);  // replaces
    EXPECT_EQ(buf(3, 3)[2], 65535);
    EXPECT_EQ(buf(3, 3)[0], 0);
    // The sized picture exists by now although this test has not called CVL_SizeImageBrush.
    EXPECT_EQ(engine().brush.sizedBrush.width, 4);
    // A picture of another size is resampled to the brush.
    const auto p = picture(8, 8);
    CVL_LoadImageBrushFromRGBA32(p.data(), 8, 8);
    CVL_SizeImageBrush();
    EXPECT_EQ(engine().brush.sizedBrush.width, 4);
    // Sizing alone does not prepare the turned picture; prepared becomes 1 on a successful
    // CVL_RotateImageBrush.
    EXPECT_EQ(engine().brush.rotatedBrush.prepared, 0);
}

// Frames are squares side by side, so the count is width over height, 8 / 2 = 4, and the picture
// becomes one frame of width 2.
TEST_F(ImageBrush, StripFramesAreChosenByPosition) {
    // 4 frames of 2 x 2, frame f filled with red f * 60.
    std::vector<uint8_t> strip(8 * 2 * 4, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) strip[(y * 8 + x) * 4] = static_cast<uint8_t>((x / 2) * 60);
    tk::Dest d = tk::openFileDest("/tmp/cvl_ib_strip.png");
    tk::writePNG(d.get(), strip.data(), 8, 2, 32, 4, nullptr);
    tk::closeDest(d);
    ASSERT_EQ(CVL_LoadImageBrushArray("/tmp/cvl_ib_strip.png"), 1);
    EXPECT_EQ(engine().brush.brushStrip.frameCount, 4);
    EXPECT_EQ(ib().width, 2);
    // The expected frames fit t x 4 cut to a whole number and held to 0..3: 0.99 gives 3.96, so 3,
    // and 1.0 gives 4, held at 3.
    struct Case {
        float t;
        int frame;
    } cases[] = {{0.0f, 0}, {0.5f, 2}, {0.99f, 3}, {1.0f, 3}, {7.0f, 3}, {-2.0f, 0}};
    for (const Case& c : cases) {
        CVL_CopyFromImageBrushArray(c.t);
        // The last pixel of the 2 x 2 picture is read, so a frame copied with the wrong row step
        // or column offset would show up.
        EXPECT_EQ(ib().pixels[(1 * 2 + 1) * 4], c.frame * 60 * 256) << c.t;
    }
}

// A turn made on top of an earlier turn would add angles and resampling blur. The 45 between the
// two turns by 90 would then change the second result.
TEST_F(ImageBrush, TurningStartsFromTheUnturnedPictureEachTime) {
    CVL_SetSize(8);
    // Opaque left column, transparent elsewhere.
    std::vector<uint8_t> p(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y) {
        uint8_t* q = &p[(y * 8) * 4];
        q[0] = q[1] = q[2] = 255, q[3] = 255;
    }
    CVL_LoadImageBrushFromRGBA32(p.data(), 8, 8);
    CVL_SizeImageBrush();
    const RotatedBrush& rb = engine().brush.rotatedBrush;
    CVL_RotateImageBrush(0);  // value 360: no turn
    ASSERT_EQ(rb.prepared, 1);
    EXPECT_EQ(rb.turned[(3 * 8 + 0) * 4 + 3], 255);
    EXPECT_EQ(rb.turned[(3 * 8 + 4) * 4 + 3], 0);
    CVL_RotateImageBrush(90);
    // A copy is needed because the later turns write their results to rb.turned too.
    std::vector<uint8_t> once(rb.turned, rb.turned + 8 * 8 * 4);
    CVL_RotateImageBrush(45);
    CVL_RotateImageBrush(90);
    EXPECT_EQ(std::vector<uint8_t>(rb.turned, rb.turned + 8 * 8 * 4), once);
    // A quarter turn moves the column to a row: the alpha turned with it.
    int rowAlpha = 0;
    // Either the top or the bottom row may hold the column, so the direction of the turn is left
    // open. Columns 0 and 7 are skipped, which leaves 6 to count.
    for (int x = 1; x < 7; ++x) rowAlpha += rb.turned[(0 * 8 + x) * 4 + 3] > 128 || rb.turned[(7 * 8 + x) * 4 + 3] > 128;
    EXPECT_EQ(rowAlpha, 6);
    CVL_CopyFromImageBrushRotate(0);
    EXPECT_EQ(buf(3, 3)[3], rb.turned[(3 * 8 + 3) * 4 + 3] * 256);
}

// With no picture yet, each of the first five calls reports 0.
TEST_F(ImageBrush, NothingWithoutPicturesOrBuffers) {
    EXPECT_EQ(CVL_SizeImageBrush(), 0);
    EXPECT_EQ(CVL_RotateImageBrush(10), 0);
    EXPECT_EQ(CVL_CopyFromImageBrushRotate(0), 0);
    EXPECT_EQ(CVL_SaveImageBrush("/tmp/cvl_ib_none.png"), 0);
    EXPECT_EQ(CVL_CopyFromImageBrushArray(0.5f), 0);
    // A picture exists from here on, so the last refusal can only come from having no blend
    // buffers.
    CVL_FillImageBrush(1, 2, 3);
    CVL_SetBlendBufferCount(0);
    EXPECT_EQ(CVL_CopyFromImageBrush(0), 0);
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;
using V = std::vector<uint16_t>;
// Brush size 6 differs from the limit of 8, so a mix-up between packed picture rows and the wider
// buffer rows gives wrong values.
class AuditImageBrush : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
        makeCanvas(16, 16, 8);
        CVL_SetSize(6);
    }
    BrushPicture& ib() { return engine().brush.imageBrush; }
    uint16_t* buf(int r, int c) {
        return engine().brush.currentBlendBuffer->pixels + r * engine().core.brushRowStride + c * 4;
    }
    // A 6 x 6 picture with every byte different enough to show a turn.
    void loadPicture() {
        std::vector<uint8_t> p(6 * 6 * 4);
        // Red and green vary by pixel, blue by column and alpha by row. The products stay within a
        // byte: at i = 35 they are 245, 80, 200 and 250.
        for (int i = 0; i < 6 * 6; ++i) {
            p[i * 4 + 0] = static_cast<uint8_t>(i * 7);
            p[i * 4 + 1] = static_cast<uint8_t>(255 - i * 5);
            p[i * 4 + 2] = static_cast<uint8_t>((i % 6) * 40);
            p[i * 4 + 3] = static_cast<uint8_t>((i / 6) * 50);
        }
        CVL_LoadImageBrushFromRGBA32(p.data(), 6, 6);
        CVL_SizeImageBrush();
    }
    // The unturned source turned by `degrees`, its alpha turned on its own.
    std::vector<uint8_t> expectedTurn(double degrees) {
        const RotatedBrush& rb = engine().brush.rotatedBrush;
        const size_t n = 6 * 6;
        // Copies are turned because tk::rotateImage works in place and the source has to stay
        // unturned for the next angle.
        std::vector<uint8_t> colour(rb.source, rb.source + n * 4), alpha(n * 4, 0);
        for (size_t i = 0; i < n; ++i) alpha[i * 4] = rb.source[i * 4 + 3];
        tk::rotateImage(colour.data(), 6, 6, degrees);
        tk::rotateImage(alpha.data(), 6, 6, degrees);
        for (size_t i = 0; i < n; ++i) colour[i * 4 + 3] = alpha[i * 4];
        return colour;
    }
};

// Fill (255, 0, 0), and colouring when there is no picture yet (a white,
// opaque square first): the colour everywhere.
TEST_F(AuditImageBrush, FillAndColourWithoutAPictureAreTheColourEverywhere) {
    // Repeats one pixel 36 times, so a single comparison covers the whole 6 x 6 picture, alpha
    // included.
    auto every = [](V px) {
        V v;
        for (int i = 0; i < 36; ++i) v.insert(v.end(), px.begin(), px.end());
        return v;
    };
    CVL_FillImageBrush(255, 0, 0);
    ASSERT_EQ(ib().width, 6);
    ASSERT_EQ(ib().height, 6);
    EXPECT_EQ(V(ib().pixels, ib().pixels + 6 * 6 * 4), every({65535, 0, 0, 65535}));
    // Drops the filled picture, so the colouring below has to start from none. Its alpha of 65535
    // then comes from the opaque square.
    releaseImageBrushBlocks();
    CVL_ColorImageBrush(0, 128, 255);
    ASSERT_EQ(ib().width, 6);
    EXPECT_EQ(V(ib().pixels, ib().pixels + 6 * 6 * 4), every({0, 32896, 65535, 65535}));
}

// The effect is given 360 - angle: 0 and 360 leave the picture unturned, -45
// turns it by 405 (that is 45).
TEST_F(AuditImageBrush, TurnValueIsThreeSixtyLessTheAngle) {
    loadPicture();
    const RotatedBrush& rb = engine().brush.rotatedBrush;
    // The values handed on are 360, 0, 330, 270 and 405, so both ends of the range and a value
    // above a full circle are covered.
    for (int angle : {0, 360, 30, 90, -45}) {
        ASSERT_EQ(CVL_RotateImageBrush(angle), 1) << angle;
        EXPECT_EQ(std::vector<uint8_t>(rb.turned, rb.turned + 6 * 6 * 4), expectedTurn(360.0 - angle)) << angle;
    }
    std::vector<uint8_t> unturned(rb.source, rb.source + 6 * 6 * 4);
    CVL_RotateImageBrush(0);
    EXPECT_EQ(std::vector<uint8_t>(rb.turned, rb.turned + 6 * 6 * 4), unturned);
    // 90 and then 45 is a 45-degree turn of the unturned picture.
    CVL_RotateImageBrush(90);
    CVL_RotateImageBrush(45);
    // Turns that added up would give 270 + 315 = 585, which is 225 degrees, instead of 315.
    EXPECT_EQ(std::vector<uint8_t>(rb.turned, rb.turned + 6 * 6 * 4), expectedTurn(315.0));
}

TEST_F(AuditImageBrush, BlendsIntoTheBufferAtAPartOpacity) {
    CVL_FillImageBrush(0, 128, 255);  // (0, 32896, 65535, 65535)
    buf(2, 3)[0] = 1000, buf(2, 3)[1] = 2000, buf(2, 3)[2] = 3000, buf(2, 3)[3] = 4000;
    CVL_CopyFromImageBrush(50);  // k = 127: (127 B + S x 128) >> 8
    // Red has no paint in it and gives 127000 >> 8 = 496; green gives (254000 + 4210688) >> 8 =
    // 17440.
    EXPECT_EQ(V(buf(2, 3), buf(2, 3) + 4),
              (V{(127 * 1000) >> 8, (127 * 2000 + 32896 * 128) >> 8, (127 * 3000 + 65535 * 128) >> 8,
                 (127 * 4000 + 65535 * 128) >> 8}));
    CVL_RotateImageBrush(0);
    const RotatedBrush& rb = engine().brush.rotatedBrush;
    const uint8_t* T = rb.turned + (2 * 6 + 3) * 4;
    // Taken after the first blend, since the second one mixes over that result.
    V before(buf(2, 3), buf(2, 3) + 4), want;
    // Only the buffer's part is shifted here. T is a byte, so 128 x T is already on the 16-bit
    // scale: T = 255 adds 32640.
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<uint16_t>(((127 * before[i]) >> 8) + 128 * T[i]));
    CVL_CopyFromImageBrushRotate(50);  // ((k B) >> 8) + (255 - k) T
    EXPECT_EQ(V(buf(2, 3), buf(2, 3) + 4), want);
}

TEST_F(AuditImageBrush, FramePositionsFarOutsideTakeTheEnds) {
    // 3 frames of 2 x 2, frame f with red f * 80.
    std::vector<uint8_t> strip(6 * 2 * 4, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) strip[(y * 6 + x) * 4] = static_cast<uint8_t>((x / 2) * 80);
    BrushStrip& s = engine().brush.brushStrip;
    // The strip is set up by hand, with bytes shifted by 8 as a load would store them, so no file
    // is involved.
    s.pixels = newShortUndoReduce(6 * 2 * 4);
    for (int i = 0; i < 6 * 2 * 4; ++i) s.pixels[i] = static_cast<uint16_t>(strip[i] << 8);
    s.width = 6, s.height = 2, s.frameCount = 3;
    CVL_SetSize(2);
    CVL_FillImageBrush(0, 0, 0);  // a frame-sized picture
    // With three frames 0.66 gives 1.98, so 1, and 0.67 gives 2.01, so 2. Converting NaN or a
    // float beyond int's range to int is undefined in C++, so these have to be settled before any
    // conversion.
    struct Case {
        float t;
        int frame;
    } cases[] = {{0.34f, 1}, {0.66f, 1}, {0.67f, 2}, {1e10f, 2}, {-1e10f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 2}};
    for (const Case& c : cases) {
        CVL_CopyFromImageBrushArray(c.t);
        EXPECT_EQ(ib().pixels[(1 * 2 + 1) * 4], c.frame * 80 * 256) << c.t;
    }
}

TEST_F(AuditImageBrush, FailedSizingLeavesNoPictureAndClearsThePreparedFlag) {
    loadPicture();
    CVL_RotateImageBrush(10);
    ASSERT_EQ(engine().brush.rotatedBrush.prepared, 1);
    CVL_SetSize(7);  // the sized picture is now of the wrong size
    // 392 bytes is a 7 x 7 picture at 8 bytes a pixel, the block that sizing now needs.
    cvltest::failAllocations(7 * 7 * 8);
    EXPECT_EQ(CVL_SizeImageBrush(), 0);
    // Restored before the last call, so its refusal comes from the absent sized picture and not
    // from a failing allocation.
    cvltest::restoreAllocations();
    EXPECT_EQ(engine().brush.sizedBrush.pixels, nullptr);
    EXPECT_EQ(engine().brush.rotatedBrush.prepared, 0);
    EXPECT_EQ(CVL_RotateImageBrush(10), 0);
}

}  // namespace
