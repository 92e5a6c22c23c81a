// Tool and brush settings, the grit patterns and the drawn-size table.
#include <wand/MagickWand.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// Checks that the tool and brush setters store the right derived values, and that a tool call
// fills the 20 grit patterns correctly. The Brush fixture uses a largest brush of 20, so a pattern
// buffer is 45 x 45 bytes, with 255 meaning no grit. Grit is checked against a second build: Lcg
// repeats the engine's random sequence from the same seed, and helpers work out the bytes from the
// engine's tables or from a picture with known pixels. The size must be set before the tool,
// because the tool call builds patterns for the size in force.
BrushSettings& bs() { return engine().brush.settings; }

// A second, independent generator with the engine's arithmetic.
struct Lcg {
    uint32_t s;
    int32_t next() {
        // Unsigned arithmetic wraps at 32 bits, which the sequence depends on. Results run from 0
        // to 32767; from seed 0 the first is 2531011 >> 16 = 38.
        s = s * 214013u + 2531011u;
        return static_cast<int32_t>((s >> 16) & 0x7FFF);
    }
};

std::string tempPath(const char* name) { return std::string("/tmp/cvl_brush_") + name; }

// Plain tool: strength 1, no grit, hard edge, no blend.
void plainTool(int cell = 0, int cellThr = 0, int pixThr = 0, const char* grit = "", const char* shape = "") {
    // With the default cell size of 0 and no source, the pattern buffers stay as they are. Tests
    // expect the 5 back in gritRemaining.
    CVL_SetTool(1.0f, cell, cellThr, pixThr, 0, 0, 5, 0, 0, 0, 0, 0, 0, grit, shape, 0);
}

class Brush : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
        makeCanvas(32, 24, 20);
    }
    void TearDown() override {
        // The variation tables outlive canvases; a fresh engine would drop them.
        release(bs().pixColorVaryTable.bytes);
        release(bs().pixLumVaryTable.bytes);
        Canvas::TearDown();
    }
};

TEST_F(Brush, ColourSettersKeepSixteenBits) {
    // Each value is multiplied by 256 and cut to 16 bits: 300 gives 76800 - 65536 = 11264.
    CVL_SetColor(300, 0, 255);
    EXPECT_EQ(bs().brushColor.r, 11264);
    EXPECT_EQ(bs().brushColor.b, 65280);
    EXPECT_EQ(bs().brushColor.a, 65535);
    CVL_SetColor16(70000, 5, 65535);
    EXPECT_EQ(bs().brushColor.r, 70000 - 65536);
    EXPECT_EQ(bs().brushColor.g, 5);
    // The arguments run tone by tone as red, green, blue, but the table is indexed by channel
    // first, with alpha in its fourth row.
    CVL_SetColorBanks(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(bs().colorBanks[0][0], 256);   // red of tone 0
    EXPECT_EQ(bs().colorBanks[1][0], 512);   // green of tone 0
    EXPECT_EQ(bs().colorBanks[2][3], 3072);  // blue of tone 3
    EXPECT_EQ(bs().colorBanks[3][2], 65535);
}

TEST_F(Brush, MixModeAmountsAndPosterizeShift) {
    struct Case {
        int amount, inverse, shift;
    } cases[] = {{256, 0, 16}, {254, 2, 16}, {127, 129, 0}, {0, 256, -16}, {64, 192, -7}};
    // The inverse is 256 - amount. The shifts agree with (amount - 127) * 16 / 127 cut towards
    // zero: amount 64 gives -7.94 and so -7.
    for (const Case& c : cases) {
        CVL_SetMixMode(40, c.amount);
        EXPECT_EQ(bs().mixMode, 40);
        EXPECT_EQ(bs().mixAmountInverse, c.inverse) << c.amount;
        EXPECT_EQ(bs().posterizeShift, c.shift) << c.amount;
    }
}

TEST_F(Brush, StrengthsRefreshTheirInverseOnlyWhenPositive) {
    CVL_SetBlendStrength(100);
    EXPECT_EQ(bs().blendStrengthInverse, 156);
    CVL_SetBlendStrength(0);
    EXPECT_EQ(bs().blendStrength, 0);
    // A strength of zero is stored but the old inverse stays, so the inverse only matches the
    // strength while that is positive.
    EXPECT_EQ(bs().blendStrengthInverse, 156);
    CVL_SetBlendPrimaryColorStrength(56);
    EXPECT_EQ(bs().primaryColorInverse, 200);
    CVL_SetBlendPrimaryColorStrength(-4);
    EXPECT_EQ(bs().primaryColorInverse, 200);
    CVL_SetBlendRemix(0x101);
    EXPECT_EQ(bs().blendRemix, 1);
}

TEST_F(Brush, SizeDensityAlphaAndOneShots) {
    CVL_SetDensity(256);
    EXPECT_EQ(bs().density, 255);
    CVL_SetDensity(0);
    EXPECT_EQ(bs().density, -1);
    CVL_SetAlpha(50);
    EXPECT_EQ(bs().alphaScale, 64);
    CVL_SetAlpha(99);
    // Percent becomes 128ths, rounded down: 99 * 128 / 100 = 126.72 gives 126.
    EXPECT_EQ(bs().alphaScale, 126);
    CVL_TempDisableBlend();
    CVL_SetEraseModeOn();
    EXPECT_EQ(bs().blendDisabledOnce, 1);
    EXPECT_EQ(bs().eraseOnce, 1);
    engine().brush.gritRemaining = 3;
    CVL_DecDrawingLength();
    EXPECT_EQ(engine().brush.gritRemaining, 2);
    CVL_SetColorLocked(1);
    CVL_SetBlobLocked(2);
    CVL_SetAlphaLevel(3);
    CVL_SetImageBrushMode(4);
    CVL_SetSolidBrushMode(5);
    CVL_SetShapeBlur(6);
    EXPECT_EQ(bs().colorLocked + bs().blobLocked + bs().alphaLevel + bs().imageBrushMode + bs().solidBrushMode +
                  bs().shapeBlur,
              21);
}

TEST_F(Brush, ScaleSizeClampsAndSamplesTheTip) {
    CVL_SetSize(10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bs().sampleTable[i], i);
    CVL_SetScaleSize(4);  // step 2.5: 1.25, 3.75, 6.25, 8.75
    EXPECT_EQ(bs().scaledSize, 4);
    const int want[4] = {1, 3, 6, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bs().sampleTable[i], want[i]);
    CVL_SetScaleSize(0);
    EXPECT_EQ(bs().scaledSize, 1);
    EXPECT_EQ(bs().sampleTable[0], 5);
    CVL_SetScaleSize(50);
    EXPECT_EQ(bs().scaledSize, 10);
    EXPECT_EQ(bs().sampleTable[9], 9);
    CVL_SetSize(0);
    CVL_SetScaleSize(5);
    // With no brush size the upper limit wins over the lower limit of 1.
    EXPECT_EQ(bs().scaledSize, 0);
    // A size beyond the table writes no more than the table holds.
    CVL_SetSize(5000);
    EXPECT_EQ(bs().sampleTable[998], 998);
}

TEST_F(Brush, RotationStoresTheAngleWithTheShortPi) {
    CVL_SetRotateBrushMode(2, 45);
    EXPECT_EQ(bs().rotateMode, 2);
    EXPECT_EQ(bs().rotateAngleDegrees, 45);
    EXPECT_FLOAT_EQ(bs().rotateAngle, static_cast<float>(45 * (1.0 / 180) * 3.14159));
    CVL_SetRotateBrushMode(1, 90);
    EXPECT_FLOAT_EQ(bs().rotateSin, 1.0f);
    EXPECT_NEAR(bs().rotateCos, 1.3e-6f, 1e-6f);  // the short pi leaves a trace
}

TEST_F(Brush, PixelVariationTablesAreBuiltWhenOn) {
    CVL_SetPixColorVary(0);
    // This holds only if no earlier test left a table behind, which TearDown's release sees to.
    EXPECT_EQ(bs().pixColorVaryTable.bytes, nullptr);
    CVL_SetPixColorVary(10);
    ASSERT_NE(bs().pixColorVaryTable.bytes, nullptr);
    EXPECT_EQ(bs().pixColorVaryTable.length, 60);
    EXPECT_EQ(bs().pixColorVaryTable.modulus, 1000);
    CVL_SetPixLumVary(4);
    EXPECT_EQ(bs().pixLumVaryTable.modulus, 256);
}

TEST_F(Brush, SetToolStoresLowBytesResetsModeAndClearsOneShots) {
    CVL_SetMixMode(40, 100);
    CVL_SetEraseModeOn();
    CVL_TempDisableBlend();
    engine().mask.maskMaker = 1;
    CVL_SetSize(8);
    CVL_SetTool(0.5f, 0, 1, 2, 0x1FF, 3, 4, 200, 56, 0x102, 9, 0x103, 9, "", "", 77);
    EXPECT_EQ(bs().edgeSoftness, 255);
    EXPECT_EQ(bs().blendRemix, 2);
    EXPECT_EQ(bs().invertShape, 3);
    EXPECT_EQ(bs().shapeParameter, 77);
    // The mode goes back to 32, but the amount set before the tool call stays.
    EXPECT_EQ(bs().mixMode, 32);
    EXPECT_EQ(bs().mixAmount, 100);
    EXPECT_EQ(bs().blendStrengthInverse, 56);
    EXPECT_EQ(bs().primaryColorInverse, 200);
    EXPECT_EQ(bs().eraseOnce, 0);
    EXPECT_EQ(bs().blendDisabledOnce, 0);
    EXPECT_EQ(engine().mask.maskMaker, 0);
}

// The random grit build, computed again from the random tables alone.
std::vector<std::vector<uint8_t>> expectedGrit(int brushSize, int mb, int c, int cellThr, int pixThr,
                                               uint32_t seed) {
    const RandomTable& ta = engine().core.randomTableA;
    const RandomTable& tb = engine().core.randomTableB;
    const int L = brushSize + 25, N = 1000000;
    Lcg r{seed};
    std::vector<std::vector<uint8_t>> out;
    for (int k = 0; k < 20; ++k) {
        // The buffer is sized for mb + 25 a side, but pixels are written at a row step of mb. When
        // L exceeds mb, the right part of a row runs into the next one and later writes win, so
        // the loop order is part of the result.
        std::vector<uint8_t> P(static_cast<size_t>((mb + 25) * (mb + 25)), 255);
        for (int y = 0; y < L; y += c) {
            // Each row of cells takes two draws, the threshold position before the value position.
            // The whole-number factor, 30 for the cell sizes tested, keeps the start at or below
            // 983010, which leaves room for one row's reads.
            long a = r.next() * ((N - 2 * c) / 32767);
            long v = r.next() * ((N - c) / 32767);
            for (int x = 0; x < L; x += c) {
                // A skipped cell still uses up one threshold byte, but only a kept cell uses up a
                // value byte.
                if (ta.bytes[a++] >= cellThr) continue;
                const uint8_t g = tb.bytes[v++];
                for (int i = 0; i < c; ++i)
                    for (int j = 0; j < c; ++j) {
                        // Pixels past the pattern's edge must be skipped before the read, since
                        // they use up no table byte; reading first would shift the later cells in
                        // the row.
                        if (y + i >= L || x + j >= L) continue;
                        if (ta.bytes[a++] < pixThr) P[(y + i) * mb + x + j] = g;
                    }
            }
        }
        out.push_back(P);
    }
    return out;
}

TEST_F(Brush, RandomGritMatchesAnIndependentBuildAndRepeats) {
    engine().core.randomSeed = 1234;
    CVL_SetSize(14);
    struct Case {
        int cell, cellThr, pixThr;
    } cases[] = {{1, 40, 255}, {3, 128, 200}, {7, 254, 90}};
    for (const Case& c : cases) {
        // The tool call starts the generator again from randomSeed, so each case is compared with
        // a build from 1234.
        plainTool(c.cell, c.cellThr, c.pixThr);
        const auto want = expectedGrit(14, 20, c.cell, c.cellThr, c.pixThr, 1234);
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(0, std::memcmp(engine().brush.dabBuffers[k], want[k].data(), want[k].size()))
                << "pattern " << k << " cell " << c.cell;
        EXPECT_EQ(engine().brush.gritCursor, engine().brush.dabBuffers[19]);
        EXPECT_EQ(engine().brush.gritRemaining, 5);
    }
    // Values lie in 0..253 or mark "no grit" with 255.
    int withGrit = 0;
    for (int i = 0; i < 45 * 20; ++i) {
        const uint8_t v = engine().brush.dabBuffers[0][i];
        EXPECT_TRUE(v <= 253 || v == 255);
        withGrit += v != 255;
    }
    EXPECT_GT(withGrit, 0);
}

TEST_F(Brush, HugeGritCellsStayInsideTheTables) {
    CVL_SetSize(20);
    plainTool(600000, 255, 255);  // a cell row reads far more than a table holds
    EXPECT_NE(engine().brush.dabBuffers[0][0], 0);  // ran, and stayed inside
}

// A grey picture written by MagickWand: value (x * 7 + y * 3) % 256.
std::string writeGreyPicture(const char* name, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) px[(y * w + x) * 3 + c] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
    const std::string path = tempPath(name);
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, w, h, "RGB", CharPixel, px.data());
    MagickWriteImage(wand, path.c_str());
    DestroyMagickWand(wand);
    return path;
}

// Must use the same formula as writeGreyPicture; pixel (11, 5) is 77 + 15 = 92.
uint8_t greyAt(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3) % 256); }

TEST_F(Brush, GritFromAPictureCutsRandomWindows) {
    engine().core.randomSeed = 99;
    CVL_SetSize(10);
    const std::string path = writeGreyPicture("grit.png", 120, 80);
    plainTool(0, 0, 0, path.c_str());
    Lcg r{99};
    const int L = 35, mb = 20;
    for (int k = 0; k < 20; ++k) {
        // The column is drawn before the row. With a 35-pixel window in a 120 x 80 picture the
        // offsets run from 0 to 84 and from 0 to 44.
        const int ox = r.next() % (120 - L), oy = r.next() % (80 - L);
        const uint8_t* P = engine().brush.dabBuffers[k];
        // The window lands in the pattern's top-left mb x mb corner; the rest stays 255.
        for (int y = 0; y < mb + 25; ++y)
            for (int x = 0; x < mb; ++x) {
                const uint8_t want = (y < mb && x < mb) ? greyAt(ox + x, oy + y) : 255;
                ASSERT_EQ(P[y * mb + x], want) << k << " " << x << "," << y;
            }
    }
    EXPECT_EQ(engine().brush.gritRemaining, 5);
}

TEST_F(Brush, GritPictureSmallerThanThePatternCopiesWhatItCovers) {
    CVL_SetSize(10);
    const std::string path = writeGreyPicture("small.png", 12, 6);
    plainTool(0, 0, 0, path.c_str());
    const uint8_t* P = engine().brush.dabBuffers[3];
    EXPECT_EQ(P[5 * 20 + 11], greyAt(11, 5));
    EXPECT_EQ(P[5 * 20 + 12], 255);
    EXPECT_EQ(P[6 * 20 + 0], 255);
}

TEST_F(Brush, GritSourcesThatAreNotPicturesLeaveTheRandomPatterns) {
    CVL_SetSize(10);
    const std::string text = tempPath("notes.txt");
    std::ofstream(text) << "not a picture\n";
    const std::string empty = tempPath("empty.png");
    std::ofstream(empty).close();
    for (const std::string& src : {std::string("/nonexistent/grit.png"), text, empty}) {
        // The random build runs twice from the same seed, first alone and then with the unusable
        // source, so an equal result means the source changed nothing.
        plainTool(2, 100, 200);
        std::vector<uint8_t> before(engine().brush.dabBuffers[0], engine().brush.dabBuffers[0] + 45 * 45);
        plainTool(2, 100, 200, src.c_str());
        EXPECT_EQ(0, std::memcmp(before.data(), engine().brush.dabBuffers[0], before.size())) << src;
    }
}

TEST_F(Brush, GritFromAnEffectScriptIsTiledAndCut) {
    CVL_SetSize(10);
    const std::string path = tempPath("grit.cvls");
    std::ofstream(path) << "effect-script 1\nsize 7 5\nfill 200 200 200 255\n";
    plainTool(0, 0, 0, path.c_str());
    const uint8_t* P = engine().brush.dabBuffers[7];
    // The 7 x 5 effect is far smaller than the pattern, so a full 20 x 20 corner of 200 shows that
    // it was repeated.
    for (int i = 0; i < 20 * 20; ++i) ASSERT_EQ(P[i], 200);
    EXPECT_EQ(P[20 * 20], 255);
}

TEST_F(Brush, SetGridBlursTheCurrentLayer) {
    addLayer(2);
    CVL_SetLayer(2);
    uint16_t* p = px(2, 16, 12);
    p[0] = p[1] = p[2] = p[3] = 65535;
    // One opaque pixel is enough: the blur takes alpha from it and spreads some at least two
    // pixels away.
    CVL_SetGrid(0);
    EXPECT_LT(px(2, 16, 12)[3], 65535);
    EXPECT_GT(px(2, 18, 12)[3], 0);
}

}  // namespace

namespace {

TEST_F(Brush, GritPictureExactlyThePatternWideDrawsOnlyRows) {
    engine().core.randomSeed = 7;
    CVL_SetSize(10);
    const std::string path = writeGreyPicture("exact.png", 35, 90);
    plainTool(0, 0, 0, path.c_str());
    Lcg r{7};
    for (int k = 0; k < 20; ++k) {
        // The picture is as wide as the window, 10 + 25 = 35. A draw spent on the column would
        // move the later row offsets along the sequence.
        const int oy = r.next() % (90 - 35);  // the only draw: column offset 0
        ASSERT_EQ(engine().brush.dabBuffers[k][3 * 20 + 4], greyAt(4, oy + 3)) << k;
    }
}

TEST(BrushGrit, SourceIgnoredWhenThePatternReachesSixHundred) {
    cvltest::freshEngine();
    CVL_IPLInit();
    CVL_CreateImage(nullptr, 8, 8, 580, 0);
    // 575 + 25 = 600 is the size at which the source is ignored, while 574 gives 599 and is still
    // read. The 9s show whether the buffer was written, as a cell size of 0 builds no random grit.
    CVL_SetSize(575);
    const std::string path = writeGreyPicture("big.png", 700, 700);
    uint8_t* P = engine().brush.dabBuffers[0];
    std::memset(P, 9, 100);
    plainTool(0, 0, 0, path.c_str());
    EXPECT_EQ(P[50], 9);
    CVL_SetSize(574);
    plainTool(0, 0, 0, path.c_str());
    EXPECT_NE(P[50], 9);
    cvltest::freshEngine();
}

}  // namespace
