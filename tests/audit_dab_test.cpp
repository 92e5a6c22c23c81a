// Dab drawing and image brushes: the pick-up beyond the canvas edge, the
// weight of the tip, solid mode under the mask, erasing without a buffer, the
// mask maker's one-shot flags, the largest drawn size, and the image brush's
// fill, blends, turn values, frame choice and failed sizing.
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brush/image_brush.h"
#include "support.h"
#include "toolkit/effect_script.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

BrushSettings& bs() { return engine().brush.settings; }
using V = std::vector<uint16_t>;

class AuditDab : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(32, 24, 20);
        addLayer(2);
        CVL_SetLayer(2);
        CVL_SetSize(4);  // hard round tip: 65535 except the four corners
        CVL_SetAlpha(100);
        CVL_SetDensity(256);
        tool();
    }
    void tool(int blend = 0, int remix = 0) {
        CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 5, blend, 0, remix, 0, 0, 0, "", "", 0);
    }
    void fill(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
    V at(int x, int y) {
        const uint16_t* p = px(2, x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    uint16_t* blend(int r, int c) {
        return engine().brush.currentBlendBuffer->pixels + r * engine().core.brushRowStride + c * 4;
    }
};

// The dab at (0, 10) covers columns -2..1: the two outside columns pick up as
// over a transparent canvas, the inside ones mix with the opaque white.
TEST_F(AuditDab, PickUpBeyondTheEdgeSeesATransparentCanvas) {
    tool(128, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            uint16_t* q = blend(r, c);
            q[0] = 10000, q[1] = 20000, q[2] = 30000, q[3] = 65535;
        }
    fill(65535, 65535, 65535, 65535);
    CVL_DrawDabGrit(0, 10, 0xFF00, 0, 0);
    // Outside: (C.R, C.G, C.B, (C.A x 128) >> 8).
    EXPECT_EQ(V(blend(1, 0), blend(1, 0) + 4), (V{10000, 20000, 30000, 32767}));
    EXPECT_EQ(V(blend(1, 1), blend(1, 1) + 4), (V{10000, 20000, 30000, 32767}));
    // Inside: ((D x 128 + 128 x C) >> 8) + 1, alpha (C.A x 128 + D.A x 128) >> 8.
    EXPECT_EQ(V(blend(1, 2), blend(1, 2) + 4), (V{37768, 42768, 47768, 65535}));
    // Nothing is written outside: the end of the row above stays white.
    EXPECT_EQ(at(W - 1, 8), (V{65535, 65535, 65535, 65535}));
    EXPECT_EQ(at(0, 9)[0], 10000);
}

// A tip value of 40000 at (1, 1), painted over a transparent pixel: the
// written alpha is (A x 65535) >> 16 with A from the percentage.
TEST_F(AuditDab, TipWeightByAlphaPercent) {
    struct Case {
        int percent;
        uint16_t alpha;
    } cases[] = {
        {50, 19999},   // scale 64: A = (40000 x 64) >> 7 = 20000
        {99, 39374},   // scale 126: A = 39375
        {100, 39999},  // the tip value itself
        {150, 39999},  // still the tip value
    };
    for (const Case& c : cases) {
        fill(0, 0, 0, 0);
        engine().brush.brushBuffer[1 * 20 + 1] = 40000;
        CVL_SetAlpha(c.percent);
        CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
        EXPECT_EQ(at(9, 9)[3], c.alpha) << c.percent;
    }
}

TEST_F(AuditDab, SolidModeOverridesTheMaskThinningButNotAZeroWeight) {
    engine().mask.maskEnabled = 1;
    for (int i = 0; i < W * H; ++i) engine().mask.maskPlane[i] = 65535;
    engine().mask.maskPlane[9 * W + 9] = 30000;
    engine().mask.maskPlane[9 * W + 10] = 0;
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(9, 9)[3], 29998);  // A = (30000 x 65535) >> 16, then the paint step
    fill(0, 0, 0, 0);
    CVL_SetSolidBrushMode(1);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(9, 9)[3], 65534);  // full weight
    EXPECT_EQ(at(10, 9)[3], 0);     // the mask took all of it: skipped
    CVL_SetSolidBrushMode(0);
}

// Erase at 50 % (A = 32767): alpha 0 over a transparent pixel, ((65535 - A) x
// D.A) >> 16 elsewhere; colour, locks and alpha level play no part.
TEST_F(AuditDab, EraseWithoutABlendBufferWritesOnlyAlpha) {
    struct Case {
        const char* what;
        uint16_t alpha;
        bool locked;
        int level;
        uint16_t want;
    } cases[] = {
        {"transparent", 0, false, 0, 0},
        {"partly opaque", 40000, false, 0, 20000},
        {"tool alpha lock", 40000, true, 0, 20000},
        {"alpha level", 40000, false, 1234, 20000},
    };
    for (const Case& c : cases) {
        fill(100, 200, 300, c.alpha);
        CVL_SetAlpha(50);
        CVL_SetAlphaLocked(c.locked);
        CVL_SetAlphaLevel(c.level);
        CVL_SetEraseModeOn();
        CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
        EXPECT_EQ(at(9, 9), (V{100, 200, 300, c.want})) << c.what;
        EXPECT_EQ(bs().eraseOnce, 0) << c.what;
    }
    CVL_SetAlphaLocked(0);
    CVL_SetAlphaLevel(0);
}

TEST_F(AuditDab, MaskMakerKeepsEraseAndClearsOnlyTheBlendPause) {
    engine().mask.maskMaker = 1;
    uint16_t* m = engine().mask.maskPlane;
    m[9 * W + 9] = 0;
    CVL_SetEraseModeOn();
    CVL_TempDisableBlend();
    CVL_DrawDabGrit(10, 10, 0xFF00, 0xFF00, 0xFF00);  // white, but erasing selects fully
    EXPECT_EQ(m[9 * W + 9], ((65535u * 65535) >> 8) >> 8);
    EXPECT_EQ(bs().eraseOnce, 1);
    EXPECT_EQ(bs().blendDisabledOnce, 0);
    EXPECT_EQ(engine().mask.maskMaker, 1);
    EXPECT_EQ(at(9, 9)[3], 0);
}

// A size beyond the sample table draws at most its 999 positions.
TEST(AuditDabLarge, DrawnSizeStaysWithinTheSampleTable) {
    cvltest::freshEngine();
    CVL_CreateImage(nullptr, 16, 16, 1000, 0);
    CVL_CreateLayer(1, 16, 16);
    CVL_CreateLayer(2, 16, 16);
    CVL_SetLayer(2);
    CVL_SetSize(1000);
    CVL_SetAlpha(100);
    CVL_SetDensity(256);
    CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    for (int i = 0; i < 1000 * 1000; ++i) engine().brush.brushBuffer[i] = 65535;
    CVL_DrawDabGrit(8, 8, 0xFF00, 0, 0);
    const uint16_t* p = engine().layers.layers[2].pixels;
    EXPECT_EQ(p[(8 * 16 + 8) * 4 + 3], 65534);
    EXPECT_EQ(engine().history.strokeRight - engine().history.strokeLeft, 999);
    cvltest::freshEngine();
}

// A 40-row dab in a mode that draws a random number per pixel, with both
// per-pixel variations: the same bytes on one thread and on four.
std::vector<uint16_t> randomModeDab(int threads) {
    omp_set_num_threads(threads);
    cvltest::freshEngine();
    CVL_CreateImage(nullptr, 48, 48, 44, 0);
    CVL_CreateLayer(1, 48, 48);
    CVL_CreateLayer(2, 48, 48);
    CVL_SetLayer(2);
    engine().core.randomSeed = 99;
    CVL_SetSize(40);
    CVL_SetAlpha(100);
    CVL_SetDensity(256);
    CVL_SetTool(0.7f, 0, 0, 0, 100, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    CVL_SetPixColorVary(30);
    CVL_SetPixLumVary(40);
    CVL_SetColorBanks(10, 20, 30, 200, 100, 50, 90, 90, 90, 250, 250, 0);
    CVL_SetMixMode(253, 128);
    CVL_DrawDabGrit(24, 24, 0x2000, 0x3000, 0x1000);
    const uint16_t* p = engine().layers.layers[2].pixels;
    std::vector<uint16_t> out(p, p + 48 * 48 * 4);
    omp_set_num_threads(omp_get_num_procs());
    cvltest::freshEngine();
    return out;
}

TEST(AuditDabThreads, RandomModeDabIsIndependentOfThreads) {
    const std::vector<uint16_t> one = randomModeDab(1);
    EXPECT_EQ(randomModeDab(4), one);
    EXPECT_NE(one[(24 * 48 + 24) * 4 + 3], 0);
}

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
    auto every = [](V px) {
        V v;
        for (int i = 0; i < 36; ++i) v.insert(v.end(), px.begin(), px.end());
        return v;
    };
    CVL_FillImageBrush(255, 0, 0);
    ASSERT_EQ(ib().width, 6);
    ASSERT_EQ(ib().height, 6);
    EXPECT_EQ(V(ib().pixels, ib().pixels + 6 * 6 * 4), every({65535, 0, 0, 65535}));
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
    EXPECT_EQ(std::vector<uint8_t>(rb.turned, rb.turned + 6 * 6 * 4), expectedTurn(315.0));
}

TEST_F(AuditImageBrush, BlendsIntoTheBufferAtAPartOpacity) {
    CVL_FillImageBrush(0, 128, 255);  // (0, 32896, 65535, 65535)
    buf(2, 3)[0] = 1000, buf(2, 3)[1] = 2000, buf(2, 3)[2] = 3000, buf(2, 3)[3] = 4000;
    CVL_CopyFromImageBrush(50);  // k = 127: (127 B + S x 128) >> 8
    EXPECT_EQ(V(buf(2, 3), buf(2, 3) + 4),
              (V{(127 * 1000) >> 8, (127 * 2000 + 32896 * 128) >> 8, (127 * 3000 + 65535 * 128) >> 8,
                 (127 * 4000 + 65535 * 128) >> 8}));
    CVL_RotateImageBrush(0);
    const RotatedBrush& rb = engine().brush.rotatedBrush;
    const uint8_t* T = rb.turned + (2 * 6 + 3) * 4;
    V before(buf(2, 3), buf(2, 3) + 4), want;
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
    s.pixels = newShortUndoReduce(6 * 2 * 4);
    for (int i = 0; i < 6 * 2 * 4; ++i) s.pixels[i] = static_cast<uint16_t>(strip[i] << 8);
    s.width = 6, s.height = 2, s.frameCount = 3;
    CVL_SetSize(2);
    CVL_FillImageBrush(0, 0, 0);  // a frame-sized picture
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
    cvltest::failAllocations(7 * 7 * 8);
    EXPECT_EQ(CVL_SizeImageBrush(), 0);
    cvltest::restoreAllocations();
    EXPECT_EQ(engine().brush.sizedBrush.pixels, nullptr);
    EXPECT_EQ(engine().brush.rotatedBrush.prepared, 0);
    EXPECT_EQ(CVL_RotateImageBrush(10), 0);
}

}  // namespace
