// The brush's mix modes and the blend buffers.
#include <vector>

#include "brush/mix_modes.h"
#include "support.h"
#include <wand/MagickWand.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace cvl;
using cvltest::Canvas;

namespace {

// Checks mix mode arithmetic on single pixels first, then the blend buffer calls that build on it.
// The pixel tests hand applyMixMode a backdrop, a paint pixel and settings, and compare the output
// pixel and the returned MixClass. The buffer tests paint layer 2, run a copy, mix, tint or filter
// call centred on a canvas point, and read the current buffer back. The engine and the random
// generator are shared, so tests set the mode, colour or seed they depend on before the call.
// Expected values are written as integer formulas because the truncation in each shift matters.
BrushSettings& bs() { return engine().brush.settings; }

// Three equal channels, so checking c[0] is enough for modes that treat the channels alike.
Px grey(uint32_t v, uint32_t a = 65535) { return Px{{v, v, v, a}}; }

TEST(BrushMixModes, HandWorkedChannels) {
    BrushSettings s{};
    s.posterizeShift = 0;
    // The first index is the channel and the second the tone. A red result of 3000 therefore names
    // tone 2, and green or blue taken by mistake would be off by 1 or 2.
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) s.colorBanks[c][k] = static_cast<uint16_t>(1000 * (k + 1) + c);
    // Here d is the backdrop and c the paint. Many rows come in pairs on both sides of a border:
    // mode 256 keeps the backdrop for paint 20478 and returns the paint from 20479 on.
    struct Case {
        int code;
        uint32_t d, c, want;
        MixClass cls;
    } cases[] = {
        {34, 1000, 0, 1001, MixClass::Result},      // screen of black: D + 1
        {34, 65535, 0, 65535, MixClass::Result},
        {35, 500, 400, 400, MixClass::Result},
        {36, 500, 400, 500, MixClass::Result},
        {37, 100, 400, 300, MixClass::Result},
        {38, 40000, 40000, 51070, MixClass::Result},  // 65535 - |65535 - 80000|
        {39, 32768, 32768, 32768, MixClass::Result},
        {40, 16384, 32768, 16384, MixClass::Result},
        {41, 32768, 16384, 16384, MixClass::Result},
        {42, 65535, 32768, 65535, MixClass::Result},  // soft light over white
        {42, 0, 50000, 0, MixClass::Result},
        {43, 123, 65535, 65535, MixClass::Result},    // dodge with white paint
        {43, 16384, 32768, 32769, MixClass::Result},  // 16384 * 65536 / 32767
        {44, 50000, 0, 0, MixClass::Result},          // burn with black paint
        {44, 49152, 32768, 32769, MixClass::Result},  // 65535 - 16383 * 2
        {45, 32768, 32768, 32769, MixClass::Result},  // 32768^2 / 32767
        {45, 65535, 1000, 65535, MixClass::Result},   // capped
        {46, 65535, 3, 65535, MixClass::Result},
        {47, 40000, 40000, 65535, MixClass::Result},
        {48, 40000, 30000, 4465, MixClass::Result},
        {261, 0, 10921, 0, MixClass::Result},
        {261, 0, 10922, 21845, MixClass::Result},
        {261, 0, 54613, 65535, MixClass::Result},
        {262, 0, 21844, 0, MixClass::Result},
        {262, 0, 21845, 32767, MixClass::Result},
        {262, 0, 43690, 65535, MixClass::Result},
        {249, 0, 32766, 1000, MixClass::Result},  // two tones: tone 0's red
        {249, 0, 32767, 2000, MixClass::Result},
        {250, 0, 43690, 3000, MixClass::Result},
        {251, 0, 49151, 4000, MixClass::Result},
        {255, 0, 30000, 30000, MixClass::Result},  // middle band keeps the paint
        {256, 7, 20478, 7, MixClass::Keep},
        {256, 7, 20479, 20479, MixClass::Result},
        {257, 7, 49152, 7, MixClass::Keep},
        {258, 7, 49152, 7, MixClass::Keep},
        {259, 7, 12287, 1000, MixClass::Result},
        {259, 7, 12288, 7, MixClass::Keep},
        {260, 7, 57343, 1000, MixClass::Result},
        {295, 0, 12345, 12345, MixClass::Special},  // shift 0 keeps the paint
        {340, 0, 9000, 32767, MixClass::Special},
        {387, 100, 100, 100, MixClass::Result},
    };
    for (const Case& c : cases) {
        Px O = grey(0);
        const MixClass cls = applyMixMode(c.code, grey(c.d), grey(c.c), O, s);
        EXPECT_EQ(cls, c.cls) << c.code << " d " << c.d << " c " << c.c;
        // For Keep the result lies in the class alone and the output pixel is not looked at, so
        // the want column plays no part in those rows.
        if (cls != MixClass::Keep) {
            EXPECT_EQ(O.c[0], c.want) << c.code << " d " << c.d << " c " << c.c;
        }
    }
}

// The tones' reds are 0, 10000, 20000 and 30000, so a blend between neighbours can be read
// straight from the result.
TEST(BrushMixModes, ToneGradientBordersAndPosterizeRange) {
    BrushSettings s{};
    for (int k = 0; k < 4; ++k) s.colorBanks[0][k] = static_cast<uint16_t>(10000 * k);
    Px O = grey(0);
    applyMixMode(252, grey(0), grey(32766), O, s);  // t = 255 between tones 0 and 1
    // The weights are 256 - t and t. At t = 255 the result is 9960, just short of tone 1, which
    // the next paint level reaches exactly.
    EXPECT_EQ(O.c[0], (0 * 1 + 10000 * 255) >> 8);
    applyMixMode(252, grey(0), grey(32767), O, s);  // t = 0: tone 1
    EXPECT_EQ(O.c[0], 10000u);
    // Moving a 16-bit value by 16 leaves no bits, so the result is 0. A negative shift count is
    // undefined in C++, so -16 cannot simply be used as a count.
    for (int shift : {-16, 16}) {
        s.posterizeShift = shift;
        applyMixMode(295, grey(0), grey(65535), O, s);
        EXPECT_EQ(O.c[0], 0u);
    }
    applyMixMode(340, grey(0), Px{{300, 600, 900, 65535}}, O, s);
    EXPECT_EQ(O.c[3], 600u);  // alpha is the paint's mean level
    // An unknown code and multiply both return a class of their own, apart from Result.
    EXPECT_EQ(applyMixMode(99, grey(0), grey(0), O, s), MixClass::Unlisted);
    EXPECT_EQ(applyMixMode(33, grey(0), grey(0), O, s), MixClass::Multiply);
    EXPECT_STREQ(mixModeName(44), "colour burn");
}

// Paint in the dark half runs from black to the brush colour: t = 128 gives 40000 x 128 >> 8 =
// 20000.
TEST(BrushMixModes, ColourizeUsesTheBrushColour) {
    BrushSettings s{};
    s.brushColor = {40000, 20000, 0, 65535};
    Px O = grey(0);
    applyMixMode(425, grey(0), grey(16384), O, s);  // t = 128
    EXPECT_EQ(O.c[0], 20000u);
    EXPECT_EQ(O.c[2], 0u);
    applyMixMode(425, grey(0), grey(32767), O, s);  // t = -1 (arithmetic shift)
    // Paint in the light half runs from the brush colour towards white with weights 256 - t and t.
    // At t = -1 these are 257 and -1, so red is 39900, slightly below the colour itself.
    EXPECT_EQ(O.c[0], static_cast<uint32_t>((40000 * 257 - 65535) >> 8));
}

// After reseeding, the number following the mode's own draw must be the second of the sequence.
// With no draw it would be the first, with two draws the third.
TEST(BrushMixModes, DarksToToneDrawsOneNumberPerPixel) {
    BrushSettings s{};
    randSeed(5);
    randNext();
    const int32_t second = randNext();
    randSeed(5);
    Px O = grey(0);
    applyMixMode(253, grey(0), grey(0), O, s);
    EXPECT_EQ(randNext(), second);
}

// A brush of 6 centred at (8, 6) starts 3 pixels up and left, so buf(r, c) stands for canvas pixel
// (5 + c, 3 + r). Layer 2 is the selected layer, and the one paintLayer writes.
class BlendBuffers : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(16, 12, 8);
        CVL_SetSize(6);
        CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 1, 128, 0, 0, 0, 0, 0, "", "", 0);
        CVL_SetColor(255, 0, 0);
        addLayer(2);
        CVL_SetLayer(2);
    }
    uint16_t* buf(int r, int c) {
        return engine().brush.currentBlendBuffer->pixels + r * engine().core.brushRowStride + c * 4;
    }
    void paintLayer(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
};

// The count is held to 20 and the selected index to the existing buffers.
TEST_F(BlendBuffers, CountAndSelectionClamp) {
    CVL_SetBlendBufferCount(25);
    EXPECT_EQ(engine().brush.blendBufferCount, 20);
    engine().brush.blendBuffers[5].pixels[0] = 77;
    // Asking for the count already in place must keep the contents; the 77 would be lost if the
    // buffers were made anew.
    CVL_SetBlendBufferCount(20);
    EXPECT_EQ(engine().brush.blendBuffers[5].pixels[0], 77);
    EXPECT_EQ(engine().brush.currentBlendBuffer, &engine().brush.blendBuffers[0]);
    CVL_SetBlendBufferCount(4);
    EXPECT_EQ(CVL_SelectBlendBuffer(-3), &engine().brush.blendBuffers[0]);
    EXPECT_EQ(CVL_SelectBlendBuffer(99), &engine().brush.blendBuffers[3]);
}

TEST_F(BlendBuffers, CopyPullsTheCanvasTowardsTheBrushColour) {
    paintLayer(1000, 2000, 3000, 40000);
    CVL_CopyBlendBufferSurface(8, 6, 0, 0);  // k = 0: canvas colour + 1, canvas alpha
    EXPECT_EQ(buf(0, 0)[0], 1001);
    EXPECT_EQ(buf(5, 5)[2], 3001);
    EXPECT_EQ(buf(2, 3)[3], 40000);
    CVL_CopyBlendBufferSurface(8, 6, 64, 0);  // P = 64 x brush colour, i = 192
    // Red is (192000 + 4177920) >> 8 = 17070, plus 1. Colour uses 65280, that is 255 x 256, as its
    // full level and cap, while alpha uses 65535 and gets no extra 1.
    EXPECT_EQ(buf(1, 1)[0], std::min(65280, ((1000 * 192 + 64 * 65280) >> 8) + 1));
    EXPECT_EQ(buf(1, 1)[3], (40000 * 192 + 64 * 65535) >> 8);
    // A transparent canvas gives the brush colour with the flag's alpha.
    paintLayer(5, 5, 5, 0);
    // Flag 1 takes alpha from the canvas share, 192 x 256 = 49152, and flag 0 from the brush
    // share, 64 x 256 = 16384.
    CVL_CopyBlendBufferSurface(8, 6, 64, 1);
    EXPECT_EQ(buf(0, 0)[0], 65280);
    EXPECT_EQ(buf(0, 0)[3], 192 * 256);
    CVL_CopyBlendBufferSurface(8, 6, 64, 0);
    EXPECT_EQ(buf(0, 0)[3], 64 * 256);
}

TEST_F(BlendBuffers, CopyOffTheEdgeFillsOnlyWhatMeetsTheCanvas) {
    paintLayer(1000, 1000, 1000, 65535);
    // Puts a 9 in the first 64 values as a marker. A row holds 8 pixels of 4 values, so that
    // covers two rows.
    CVL_FillBlendBuffer(0, 0, 0, 9);
    CVL_CopyBlendBufferSurface(0, 0, 0, 0);  // region starts at (-3, -3)
    EXPECT_EQ(buf(0, 0)[0], 9);
    EXPECT_EQ(buf(1, 7)[0], 9);  // the fill reaches the first two rows only
    // Row 3, column 3 is canvas pixel (0, 0), the first one of the region that lies on the canvas.
    EXPECT_EQ(buf(3, 3)[0], 1001);
    EXPECT_EQ(buf(5, 5)[0], 1001);
}

// The copy would have stored 1001 and the tint a colour of its own, so a 0 shows that all three
// calls returned without writing.
TEST_F(BlendBuffers, NothingHappensWithoutBlendStrength) {
    paintLayer(1000, 1000, 1000, 65535);
    CVL_SetBlendStrength(0);
    CVL_CopyBlendBufferSurface(8, 6, 0, 0);
    CVL_MixBlendBufferSurface(8, 6, 100);
    CVL_DoColorBlendBuffer(8, 6, 1, 2, 3, 0, 100);
    EXPECT_EQ(buf(2, 2)[0], 0);
}

TEST_F(BlendBuffers, MixMovesThePaintTowardsTheCanvas) {
    paintLayer(1000, 2000, 3000, 65535);
    // At strength 256 the canvas share is 0, so the buffer starts as pure brush colour with red at
    // 65280.
    CVL_CopyBlendBufferSurface(8, 6, 256, 0);  // brush colour red, full alpha
    const uint16_t before = buf(2, 2)[0];
    CVL_MixBlendBufferSurface(8, 6, 0);
    EXPECT_EQ(buf(2, 2)[0], before);
    paintLayer(50000, 50000, 50000, 65535);
    CVL_MixBlendBufferSurface(8, 6, 300);  // w = 65535
    // The weight 300 x 256 is capped at 65535, which leaves the paint a share of 1. The result is
    // 50001. The unsigned suffix matters because 50000 x 65535 exceeds the range of int.
    EXPECT_EQ(buf(2, 2)[0], ((((before * 1) >> 8) + ((50000u * 65535) >> 8)) >> 8) + 1);
    // Over a transparent canvas the paint only fades.
    paintLayer(1, 1, 1, 0);
    const uint16_t alpha = buf(2, 2)[3], red = buf(2, 2)[0];
    CVL_MixBlendBufferSurface(8, 6, 128);  // w = 32768
    // Only alpha is scaled, here by one half. The colour has to stay, because a transparent canvas
    // pixel has none worth mixing in.
    EXPECT_EQ(buf(2, 2)[3], (alpha * 32768) >> 16);
    EXPECT_EQ(buf(2, 2)[0], red);
}

TEST_F(BlendBuffers, MixShapedByMultiplyAndKeep) {
    paintLayer(32768, 32768, 32768, 65535);
    CVL_CopyBlendBufferSurface(8, 6, 256, 0);  // (65280, 0, 0, 65535)
    // The mode first replaces the paint by its product with the canvas, and that product is then
    // mixed with the canvas by weight.
    CVL_SetMixMode(33, 0);
    CVL_MixBlendBufferSurface(8, 6, 64);  // w = 16384
    const uint32_t prod = (65280u * 32768) >> 16;
    // The product is 32640. Three quarters of it and one quarter of 32768 give 32672, plus 1.
    EXPECT_EQ(buf(0, 0)[0], ((((prod * 49152) >> 8) + ((32768u * 16384) >> 8)) >> 8) + 1);
    CVL_SetMixMode(256, 0);  // keep darks: dark paint keeps the canvas
    // Level 100 lies below the border of 20479, so the canvas takes the paint's place. Both shares
    // are then 32768, and the result is 32769.
    buf(0, 0)[0] = buf(0, 0)[1] = buf(0, 0)[2] = 100;
    CVL_MixBlendBufferSurface(8, 6, 64);
    EXPECT_EQ(buf(0, 0)[0], ((((32768u * 49152) >> 8) + ((32768u * 16384) >> 8)) >> 8) + 1);
}

TEST_F(BlendBuffers, TintFillFilterAndClear) {
    CVL_FillBlendBuffer(0, 0, 255, 0);
    const int mb = 8;
    uint16_t* p = engine().brush.currentBlendBuffer->pixels;
    // The fill counts single 16-bit values, 64 of them, and not pixels. Each is the third argument
    // shifted up by 8 with the fourth in its low byte.
    EXPECT_EQ(p[mb * mb - 1], 65280);
    EXPECT_EQ(p[mb * mb], 0);  // the rest of an RGBA64 buffer keeps its values
    CVL_FillBlendBuffer(0, 0, 0x1FF, 1);
    EXPECT_EQ(p[0], 0xFF01);
    CVL_ClearBlendBuffer();
    EXPECT_EQ(p[0], 0);
    // Tint: transparent pixels take the colour, others move towards it.
    buf(1, 1)[0] = 10000, buf(1, 1)[3] = 65535;
    CVL_DoColorBlendBuffer(8, 6, 255, 0, 0, 0, 64);  // f = 16384
    EXPECT_EQ(buf(0, 0)[0], 65280);
    // The paint's share is 1920000 and the colour's 255 x 16384 = 4177920. The byte 255 stands in
    // for 65280 >> 8, so that side needs no shift. The result is 23821.
    EXPECT_EQ(buf(1, 1)[0], ((((10000 * 49152) >> 8) + 255 * 16384) >> 8) + 1);
    // Filters over the tip square.
    buf(2, 2)[0] = 30000, buf(2, 2)[1] = 40000, buf(2, 2)[2] = 50000;
    CVL_FilterBlendBuffer(291, 50);  // below 32767 -> 0
    EXPECT_EQ(buf(2, 2)[0], 0);
    EXPECT_EQ(buf(2, 2)[1], 40000);
    CVL_FilterBlendBuffer(519, 0);
    EXPECT_EQ(buf(2, 2)[3], (0 + 40000 + 50000) / 3);
    CVL_FilterBlendBuffer(290, 0);
    EXPECT_EQ(buf(2, 2)[1], 25535);
    CVL_FilterBlendBuffer(289, 0);
    EXPECT_EQ(buf(2, 2)[0], buf(2, 2)[2]);
}

// The mask buffer holds one value a pixel, so columns are not multiplied by 4. The centre (8, 6)
// lands at row 3, column 3.
TEST_F(BlendBuffers, MaskMakerCopyReadsTheSelection) {
    engine().mask.maskPlane[6 * W + 8] = 1000;
    CVL_SetColor(0, 0, 0);  // black selects fully: v = 65535
    CVL_DoCopyBlendBufferMask(8, 6, 64);
    const uint16_t* p = engine().brush.currentBlendBuffer->pixels;
    const int stride = engine().core.brushRowStride;
    // (192000 + 4194240) >> 8 is 17133, plus 1. A fully selected pixel would reach 65536 the same
    // way and is capped at 65280.
    EXPECT_EQ(p[3 * stride + 3], std::min(65280, ((1000 * 192 + 65535 * 64) >> 8) + 1));
    EXPECT_EQ(p[0], 65280);  // a fully selected pixel
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;
// Works on the same region as BlendBuffers, with a blue brush. setBuf writes a pixel straight into
// the buffer, so a test can choose the paint without going through a copy first.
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
    uint16_t* buf(int r, int c) {
        return engine().brush.currentBlendBuffer->pixels + r * engine().core.brushRowStride + c * 4;
    }
    void setBuf(int r, int c, uint16_t R, uint16_t G, uint16_t B, uint16_t A) {
        uint16_t* p = buf(r, c);
        p[0] = R, p[1] = G, p[2] = B, p[3] = A;
    }
    void fillLayer(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
};

TEST_F(AuditBlendBuffer, FilterThresholdsAtTheirBorders) {
    // Level -10 gives a threshold of about -6553, which must be compared as a signed number. Read
    // as unsigned it would exceed every 16-bit value and reverse those rows.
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
        // The pixel is set again for each case, as the filter overwrites it. The 77 in alpha shows
        // that these kinds touch colour only.
        setBuf(1, 1, c.in, c.in, c.in, 77);
        CVL_FilterBlendBuffer(c.kind, c.level);
        EXPECT_EQ(buf(1, 1)[0], c.out) << c.kind << " " << c.level << " " << c.in;
        EXPECT_EQ(buf(1, 1)[3], 77);
    }
}

// Even at strength 0 the copy is not exact for colour: 1 is added before the cap at 65280. Alpha
// passes through unchanged.
TEST_F(AuditBlendBuffer, CopyAtZeroStrengthCapsTheColour) {
    fillLayer(65535, 65280, 65279, 12345);
    CVL_CopyBlendBufferSurface(8, 6, 0, 0);
    EXPECT_EQ(buf(2, 2)[0], 65280);  // 65535 + 1 capped
    EXPECT_EQ(buf(2, 2)[1], 65280);
    EXPECT_EQ(buf(2, 2)[2], 65280);  // 65279 + 1
    EXPECT_EQ(buf(2, 2)[3], 12345);
}

TEST_F(AuditBlendBuffer, MultiplyOfWhitePaintGivesTheCanvasLessOne) {
    fillLayer(1000, 0, 65535, 65535);
    CVL_SetMixMode(33, 0);
    setBuf(0, 0, 65535, 65535, 65535, 65535);
    CVL_MixBlendBufferSurface(8, 6, 1);  // w = 256
    const uint32_t w = 256, iw = 65536 - w;
    // White is 65535 and the product is shifted by 16, so 1000 x 65535 >> 16 gives 999. After
    // mixing and the added 1, the three channels end at 1000, 1 and 65280.
    const uint32_t prod[3] = {999, 0, 65534};  // D - 1, and 0 stays 0
    const uint32_t src[3] = {1000, 0, 65535};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buf(0, 0)[i], std::min<uint32_t>(65280, ((((prod[i] * iw) >> 8) + ((src[i] * w) >> 8)) >> 8) + 1))
            << i;
}

TEST_F(AuditBlendBuffer, OverflowingArgumentsKeepSixteenBits) {
    CVL_FillBlendBuffer(0, 0, 0x7FFFFFFF, 5);
    EXPECT_EQ(buf(0, 0)[0], 0xFF05);
    // Only the low 16 bits of each value shifted by 8 remain: 0x7FFFFFFF and -1 both give 0xFF00,
    // and 0x10001 gives 0x0100.
    CVL_SetColor(0x7FFFFFFF, -1, 0x10001);
    EXPECT_EQ(bs().brushColor.r, 65280);
    EXPECT_EQ(bs().brushColor.g, 65280);
    EXPECT_EQ(bs().brushColor.b, 256);
}

Px px3(uint32_t r, uint32_t g, uint32_t b) { return Px{{r, g, b, 65535}}; }

// Red counts for 3/8 and green for 1/2 of the lightness, so 8000 red equals 6000 green.
TEST(AuditMixModes, LightnessTiesReturnThePaint) {
    BrushSettings s{};
    const Px D = px3(8000, 0, 0), C = px3(0, 6000, 0);  // both weigh 3000
    for (int code : {387, 388}) {
        // Starts at 1 so that the expected red of 0 has to be written by the mode.
        Px O = px3(1, 1, 1);
        applyMixMode(code, D, C, O, s);
        EXPECT_EQ(O.c[0], 0u) << code;
        EXPECT_EQ(O.c[1], 6000u) << code;
    }
    Px O{};
    // The pixel is chosen as a whole. Taking the darker value channel by channel would give red 0
    // instead of 8000.
    applyMixMode(387, px3(8000, 0, 0), px3(0, 6008, 0), O, s);  // lum 3000 < 3004: the backdrop
    EXPECT_EQ(O.c[0], 8000u);
    applyMixMode(388, px3(8008, 0, 0), px3(0, 6000, 0), O, s);  // lum 3003 > 3000: the backdrop
    EXPECT_EQ(O.c[0], 8008u);
}

// CVL_SetMixMode turns the amount into the posterize shift, which applyMixMode then reads from the
// engine's settings. Shift 9 clears the low nine bits, so 0xABCD becomes 0xAA00.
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
    // Without a fixture the test resets the shared engine itself, before and after, so mode 295
    // does not carry over into later tests.
    cvltest::freshEngine();
}

// White paint through mode 254 must use up exactly one number, as black paint does through mode
// 253.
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
    // The steps give 17 backdrop and 33 paint levels on both sides of the 0.5 branch. They stop at
    // 65488 and 65504, so a white backdrop is checked separately below.
    for (uint32_t d = 0; d <= 65535; d += 4093)
        for (uint32_t c = 0; c <= 65535; c += 2047) {
            // The levels are rounded to float and widened again, because computing them in double
            // throughout could change the truncated result by 1.
            const double cf = static_cast<float>(c * (1 / 65535.0)), df = static_cast<float>(d * (1 / 65535.0));
            const float f = static_cast<float>(cf < 0.5 ? df * ((1 - 2 * cf) * df + 2 * cf)
                                                        : (2 * cf - 1) * std::sqrt(df) + 2 * df * (1 - cf));
            Px O{};
            applyMixMode(42, px3(d, d, d), px3(c, c, c), O, s);
            ASSERT_EQ(O.c[0], static_cast<uint32_t>(f * 65535.0)) << d << " " << c;
        }
    Px O{};
    // Paint of about 0.75 takes the square root branch, where a backdrop of 0 stays 0 and a
    // backdrop of 1 gives 0.5 + 0.5 = 1.
    applyMixMode(42, px3(16384, 0, 65535), px3(49152, 49152, 49152), O, s);
    EXPECT_EQ(O.c[1], 0u);
    EXPECT_EQ(O.c[2], 65535u);
}

}  // namespace
