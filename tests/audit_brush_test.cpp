// Brush settings, tips, blend buffers and mix modes: the corner cases a host
// relies on (grit thresholds, rotation modes, tip strength and softness, the
// tip cache, blend-buffer filters and caps, and the mode functions' borders).
#include <wand/MagickWand.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brush/mix_modes.h"
#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

BrushSettings& bs() { return engine().brush.settings; }

// Writes an opaque w x h picture under /tmp and returns its path; the caller removes the file.
// With halves set, grey is ignored and the columns below w / 2 are black, the rest white: at width
// 8, columns 0..3 are 0 and 4..7 are 255. The uneven halves make any turn of the tip visible.
std::string writePicture(const char* name, int w, int h, bool halves, uint8_t grey = 0) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(y * w + x) * 4];
            p[0] = p[1] = p[2] = halves ? (x < w / 2 ? 0 : 255) : grey;
            p[3] = 255;
        }
    const std::string path = std::string("/tmp/cvl_audit_brush_") + name;
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, w, h, "RGBA", CharPixel, px.data());
    MagickWriteImage(wand, path.c_str());
    DestroyMagickWand(wand);
    return path;
}

// Brush tests on a 32 x 24 canvas with a largest brush of 20. That 20 is also the row length of
// the tip buffer, which is why tip() multiplies by a literal 20; change both together.
class AuditBrush : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
        makeCanvas(32, 24, 20);
        addLayer(2);
        CVL_SetLayer(2);
        CVL_SetAlpha(100);
        CVL_SetDensity(256);
        // A full mask plane keeps the mask from thinning any dab, so the expected alphas depend on
        // tip and grit alone.
        for (int i = 0; i < W * H; ++i) engine().mask.maskPlane[i] = 65535;
    }
    // Sets only the arguments these tests vary and passes fixed values for the others. Each call
    // also rebuilds the grit patterns and the tip from the current size and random seed, so set
    // those first.
    void tool(int cell, int cellThr, int pixThr, const char* grit = "", const char* shape = "", int param = 0,
              float strength = 1.0f, int soft = 0) {
        CVL_SetTool(strength, cell, cellThr, pixThr, soft, 0, 5, 0, 0, 0, 0, 0, 0, grit, shape, param);
    }
    // Eight bytes a pixel: four 16-bit channels.
    void clearLayer() { std::memset(slot(2).pixels, 0, static_cast<size_t>(W) * H * 8); }
    std::vector<uint16_t> layerPixels() { return {slot(2).pixels, slot(2).pixels + W * H * 4}; }
    uint16_t tip(int r, int c) { return engine().brush.brushBuffer[r * 20 + c]; }
    std::vector<uint16_t> tipSquare(int n) {
        std::vector<uint16_t> out;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) out.push_back(tip(r, c));
        return out;
    }
    // Joins the 45 x 45 bytes of every dab buffer into one vector, so that a single comparison
    // covers all patterns.
    std::vector<uint8_t> patterns() {
        std::vector<uint8_t> out;
        for (auto* p : engine().brush.dabBuffers) out.insert(out.end(), p, p + 45 * 45);
        return out;
    }
};

// The same dab is drawn twice, with density as the only difference. The second draw proves that
// the empty layer after the first came from the density and not from a dab that could never paint.
TEST_F(AuditBrush, DensityZeroWithGritPaintsNothing) {
    CVL_SetSize(4);
    tool(2, 255, 255);  // every cell and pixel takes a grit value 0..253
    ASSERT_LE(engine().brush.dabBuffers[0][21], 253);
    CVL_SetDensity(0);  // -1: every grit value lies above it
    EXPECT_EQ(bs().density, -1);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(layerPixels(), std::vector<uint16_t>(W * H * 4, 0));
    CVL_SetDensity(256);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    // The size 4 dab at (10, 10) covers 8..11, so (9, 9) is row 1, column 1 of the tip, inside the
    // corners. Full weight writes (65535 x 65535) >> 16 = 65534.
    EXPECT_EQ(px(2, 9, 9)[3], 65534);
}

// Loading a grit picture and using it are separate steps: the picture reaches the dab buffers even
// at cell size 0, but drawing then ignores them. Density 0 makes the difference visible, since
// applied grit would leave the layer empty.
TEST_F(AuditBrush, GritSourceIsCutWithCellSizeZeroButNotApplied) {
    CVL_SetSize(4);
    const std::string path = writePicture("black.png", 60, 60, false, 0);
    tool(0, 0, 0, path.c_str());
    EXPECT_EQ(engine().brush.dabBuffers[4][3 * 20 + 2], 0);  // the black picture was cut in
    CVL_SetDensity(0);  // would withhold every grit value 0
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(px(2, 9, 9)[3], 65534);  // grit is off while the cell size is 0
    std::remove(path.c_str());
}

// Draws the same half black, half white tip unturned, in mode 2 and in mode 1, and compares whole
// layers. The layer is cleared before each dab because paint left from the previous one would mix
// into the result.
TEST_F(AuditBrush, OnlyRotationModeOneTurnsTheTip) {
    const std::string path = writePicture("halves.png", 8, 8, true);
    CVL_SetSize(8);
    tool(0, 0, 0, "", path.c_str());
    std::vector<uint16_t> out[3];
    const int modes[3] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        clearLayer();
        CVL_SetRotateBrushMode(modes[i], i == 0 ? 0 : 45);
        CVL_DrawDabGrit(12, 12, 0xFF00, 0, 0);
        out[i] = layerPixels();
    }
    // The expected value uses the short constant 3.14159, giving about 0.7853975 for 45 degrees; a
    // more exact pi would shift the stored angle slightly.
    EXPECT_FLOAT_EQ(bs().rotateAngle, static_cast<float>(45 * (1.0 / 180) * 3.14159));
    EXPECT_EQ(out[1], out[0]);  // mode 2 stores the angle and paints unturned
    EXPECT_NE(out[2], out[0]);  // mode 1 turns
    CVL_SetRotateBrushMode(0, 0);
    std::remove(path.c_str());
}

// The patterns depend on nothing but the seed and the tool values. The run with seed 78 in between
// matters: it shows that the seed is really read, so the final match is not just a buffer left
// unchanged.
TEST_F(AuditBrush, SameSeedSameToolSameGrit) {
    CVL_SetSize(12);
    engine().core.randomSeed = 77;
    tool(3, 150, 200);
    const std::vector<uint8_t> first = patterns();
    engine().core.randomSeed = 78;
    tool(3, 150, 200);
    EXPECT_NE(patterns(), first);
    engine().core.randomSeed = 77;
    tool(3, 150, 200);
    EXPECT_EQ(patterns(), first);
}

// Softness 120 gives the tip graded values, so the scaling is tested on more than 0 and 65535.
// Half strength truncates: 65535 becomes 32767. The full tip must be copied out first because the
// next tool call overwrites the buffer.
TEST_F(AuditBrush, TipStrengthScalesEveryValue) {
    CVL_SetSize(9);
    tool(0, 0, 0, "", "", 0, 1.0f, 120);
    const std::vector<uint16_t> full = tipSquare(9);
    tool(0, 0, 0, "", "", 0, 0.5f, 120);
    const std::vector<uint16_t> half = tipSquare(9);
    for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(half[i], full[i] / 2) << i;
    tool(0, 0, 0, "", "", 0, 0.0f, 120);
    EXPECT_EQ(tipSquare(9), std::vector<uint16_t>(81, 0));
}

// Distances run from pixel centres: index 2 lies at 2.5 - 2.5 = 0 and index 0 at distance 2. The
// fall is linear over the radius, (2.5 - 2) / 2.5 x 65535 = 13107, and anything beyond 2.5 is 0.
TEST_F(AuditBrush, FullySoftTipFallsFromTheCentre) {
    CVL_SetSize(5);  // half 2.5, the whole radius soft
    tool(0, 0, 0, "", "", 0, 1.0f, 255);
    EXPECT_EQ(tip(2, 2), 65535);  // d = 0
    EXPECT_EQ(tip(2, 0), 13107);  // d = 2: 0.5 / 2.5 of full
    EXPECT_EQ(tip(0, 0), 0);      // d = 2.83 lies outside
    EXPECT_GT(tip(2, 1), tip(2, 0));
    EXPECT_LT(tip(2, 1), tip(2, 2));
    EXPECT_EQ(tip(2, 1), tip(1, 2));
}

// The cache holds the tip image after its turn, keyed by the path. Asking for the same path with
// 180 again must not turn it back, while size and blur are still applied on each call to a copy,
// leaving the cached pointer as it was.
TEST_F(AuditBrush, CachedTipIsNotTurnedAgainButResampledAndBlurred) {
    const std::string path = writePicture("cached.png", 8, 8, true);
    CVL_SetSize(8);
    tool(0, 0, 0, "", path.c_str(), 180);  // turned half-way: white on the left
    EXPECT_EQ(tip(3, 0), 65280);
    EXPECT_EQ(tip(3, 7), 0);
    const uint8_t* cached = engine().brush.brushShapeBuffer;
    std::remove(path.c_str());  // a reload would fail and give the round tip
    CVL_SetBrushShape(path.c_str(), 180);
    EXPECT_EQ(engine().brush.brushShapeBuffer, cached);
    EXPECT_EQ(tip(3, 0), 65280);  // not turned a second time
    EXPECT_EQ(tip(3, 7), 0);
    CVL_SetShapeBlur(50);
    CVL_SetBrushShape(path.c_str(), 180);  // the blur applies to the cached image
    EXPECT_EQ(engine().brush.brushShapeBuffer, cached);
    EXPECT_LT(tip(3, 3), 65280);      // lighter neighbours of the dark half darken
    EXPECT_GT(tip(3, 0), tip(3, 7));  // still the image, white on the left
    CVL_SetShapeBlur(0);
}

// Blend-buffer tests on a 16 x 12 canvas with brush size 6 and a largest brush of 8. The tool is
// set with a blend value of 128, and layer 2 is the source the buffer picks up from.
class AuditBlendBuffer : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(16, 12, 8);
        CVL_SetSize(6);
        CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 1, 128, 0, 0, 0, 0, 0, "", "", 0);
        CVL_SetColor(0, 0, 255);
        addLayer(2);
        CVL_SetLayer(2);
    }
    // The stride counts 16-bit values, not bytes: 8 pixels x 4 channels = 32 a row. The current
    // buffer is looked up at each call, so no pointer is kept across engine calls.
    uint16_t* buf(int r, int c) {
        return engine().brush.currentBlendBuffer->pixels + r * engine().core.brushRowStride + c * 4;
    }
    void setBuf(int r, int c, uint16_t R, uint16_t G, uint16_t B, uint16_t A) {
        uint16_t* p = buf(r, c);
        p[0] = R, p[1] = G, p[2] = B, p[3] = A;
    }
    // One colour over the whole layer makes the result independent of which canvas pixel a buffer
    // cell picks up.
    void fillLayer(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
};

// Each case writes one grey pixel and filters it. Alpha 77 must survive, as the filter works on
// colour only. Level -10 gives a threshold of -6553, so the comparison has to be signed for 0 to
// count as above it.
TEST_F(AuditBlendBuffer, FilterThresholdsAtTheirBorders) {
    struct Case {
        int kind, level;
        uint16_t in, out;
    } cases[] = {
        {291, 50, 32766, 0},      // t = trunc(50 x 655.35) = 32767: below goes to 0
        {291, 50, 32767, 32767},  // not below
        {292, 50, 32767, 32767},  // not above
        {292, 50, 32768, 65280},  // above goes to 65280
        {291, -10, 0, 0},         // a negative threshold zeroes nothing
        {291, -10, 5, 5},
        {292, -10, 0, 65280},     // and lifts everything
        {292, 100, 65535, 65535}, // t = 65535
        {291, 100, 65534, 0},
        {7, 100, 1234, 1234},     // an unknown kind changes nothing
    };
    for (const Case& c : cases) {
        setBuf(1, 1, c.in, c.in, c.in, 77);
        CVL_FilterBlendBuffer(c.kind, c.level);
        EXPECT_EQ(buf(1, 1)[0], c.out) << c.kind << " " << c.level << " " << c.in;
        EXPECT_EQ(buf(1, 1)[3], 77);
    }
}

TEST_F(AuditBlendBuffer, CopyAtZeroStrengthCapsTheColour) {
    fillLayer(65535, 65280, 65279, 12345);
    CVL_CopyBlendBufferSurface(8, 6, 0, 0);
    EXPECT_EQ(buf(2, 2)[0], 65280);  // 65535 + 1 capped
    EXPECT_EQ(buf(2, 2)[1], 65280);
    EXPECT_EQ(buf(2, 2)[2], 65280);  // 65279 + 1
    EXPECT_EQ(buf(2, 2)[3], 12345);
}

// Multiplying by white loses one step, (1000 x 65535) >> 16 = 999, and the final + 1 restores it:
// 999 x 255 + 1000 = 255745, >> 8 = 999, + 1 = 1000. Black ends at 1 and white is capped at 65280.
TEST_F(AuditBlendBuffer, MultiplyOfWhitePaintGivesTheCanvasLessOne) {
    fillLayer(1000, 0, 65535, 65535);
    CVL_SetMixMode(33, 0);
    setBuf(0, 0, 65535, 65535, 65535, 65535);
    CVL_MixBlendBufferSurface(8, 6, 1);  // w = 256
    const uint32_t w = 256, iw = 65536 - w;
    const uint32_t prod[3] = {999, 0, 65534};  // D - 1, and 0 stays 0
    const uint32_t src[3] = {1000, 0, 65535};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buf(0, 0)[i], std::min<uint32_t>(65280, ((((prod[i] * iw) >> 8) + ((src[i] * w) >> 8)) >> 8) + 1))
            << i;
}

// Colour levels are multiplied by 256 and cut to 16 bits: 0x7FFFFFFF and -1 both leave 0xFF00, and
// 0x10001 leaves 0x0100 = 256. The fill result 0xFF05 carries the last argument, 5, in its low
// byte.
TEST_F(AuditBlendBuffer, OverflowingArgumentsKeepSixteenBits) {
    CVL_FillBlendBuffer(0, 0, 0x7FFFFFFF, 5);
    EXPECT_EQ(buf(0, 0)[0], 0xFF05);
    CVL_SetColor(0x7FFFFFFF, -1, 0x10001);
    EXPECT_EQ(bs().brushColor.r, 65280);
    EXPECT_EQ(bs().brushColor.g, 65280);
    EXPECT_EQ(bs().brushColor.b, 256);
}

Px px3(uint32_t r, uint32_t g, uint32_t b) { return Px{{r, g, b, 65535}}; }

// Mode 387 keeps the darker colour and 388 the lighter, and on a tie both give the paint. Red
// counts 3/8 and green 1/2 here, so 8000 red and 6000 green both weigh 3000. O starts at 1, 1, 1
// so that an output never written would show.
TEST(AuditMixModes, LightnessTiesReturnThePaint) {
    BrushSettings s{};
    const Px D = px3(8000, 0, 0), C = px3(0, 6000, 0);  // both weigh 3000
    for (int code : {387, 388}) {
        Px O = px3(1, 1, 1);
        applyMixMode(code, D, C, O, s);
        EXPECT_EQ(O.c[0], 0u) << code;
        EXPECT_EQ(O.c[1], 6000u) << code;
    }
    Px O{};
    applyMixMode(387, px3(8000, 0, 0), px3(0, 6008, 0), O, s);  // lum 3000 < 3004: the backdrop
    EXPECT_EQ(O.c[0], 8000u);
    applyMixMode(388, px3(8008, 0, 0), px3(0, 6000, 0), O, s);  // lum 3003 > 3000: the backdrop
    EXPECT_EQ(O.c[0], 8008u);
}

// The shifts agree with (amount - 127) / 8 rounded to the nearest: 200 gives 73 / 8, so 9, and
// clearing nine low bits of 0xABCD leaves 0xAA00. The amount is read from the engine settings, so
// bs() is passed instead of a local struct.
TEST(AuditMixModes, BitPosterizeFromTheMixAmount) {
    cvltest::freshEngine();
    struct Case {
        int amount;
        uint32_t want;
    } cases[] = {{127, 0xABCD}, {0, 0}, {254, 0}, {256, 0}, {135, 0xABCC}, {200, 0xAA00}};  // shifts 0, -16, 16, 16, 1, 9
    for (const Case& c : cases) {
        CVL_SetMixMode(295, c.amount);
        Px O{};
        EXPECT_EQ(applyMixMode(295, px3(1, 1, 1), px3(0xABCD, 0, 0), O, bs()), MixClass::Special);
        EXPECT_EQ(O.c[0], c.want) << c.amount;
    }
    cvltest::freshEngine();
}

// Mode 254 must draw exactly one random number a pixel. After reseeding, the next number has to be
// the second of the sequence; drawing none or two would shift every later random value.
TEST(AuditMixModes, LightsToToneAdvancesTheGenerator) {
    BrushSettings s{};
    randSeed(11);
    randNext();
    const int32_t second = randNext();
    randSeed(11);
    Px O{};
    applyMixMode(254, px3(0, 0, 0), px3(65535, 65535, 65535), O, s);
    EXPECT_EQ(randNext(), second);
}

// Soft light holds its levels and result as 32-bit floats and computes in
// double between them.
TEST(AuditMixModes, SoftLightRoundsOnlyItsLevelsAndResult) {
    BrushSettings s{};
    for (uint32_t d = 0; d <= 65535; d += 4093)
        for (uint32_t c = 0; c <= 65535; c += 2047) {
            // Both levels are rounded to float and widened again before the formula; keeping them
            // in double could change the truncated result by one.
            const double cf = static_cast<float>(c * (1 / 65535.0)), df = static_cast<float>(d * (1 / 65535.0));
            const float f = static_cast<float>(cf < 0.5 ? df * ((1 - 2 * cf) * df + 2 * cf)
                                                        : (2 * cf - 1) * std::sqrt(df) + 2 * df * (1 - cf));
            Px O{};
            applyMixMode(42, px3(d, d, d), px3(c, c, c), O, s);
            ASSERT_EQ(O.c[0], static_cast<uint32_t>(f * 65535.0)) << d << " " << c;
        }
    // The loop steps stop short of 65535 (16 x 4093 = 65488), so the ends of the backdrop range
    // are checked here: 0 stays 0 and full stays full.
    Px O{};
    applyMixMode(42, px3(16384, 0, 65535), px3(49152, 49152, 49152), O, s);
    EXPECT_EQ(O.c[1], 0u);
    EXPECT_EQ(O.c[2], 65535u);
}

}  // namespace
