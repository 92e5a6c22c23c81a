// Dab drawing: the plain, multiply and mode blocks, the locks, the pick-up,
// the extents and a whole stroke's bytes.
#include "core/parallel.h"

#include <vector>

#include "support.h"
#include <cmath>
#include <limits>
#include "brush/image_brush.h"
#include "toolkit/effect_script.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

BrushSettings& bs() { return engine().brush.settings; }

uint64_t fnv1a(const uint16_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n * 2; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

class Dabs : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(32, 24, 20);
        addLayer(2);
        CVL_SetLayer(2);
        CVL_SetSize(4);  // hard round tip: full except the four corners
        CVL_SetAlpha(100);
        CVL_SetDensity(256);
        tool();
        resetExtents();
    }
    void tool(int blend = 0, int remix = 0) {
        CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 5, blend, 0, remix, 0, 0, 0, "", "", 0);
    }
    void resetExtents() {
        HistoryState& h = engine().history;
        h.strokeLeft = W - 1, h.strokeTop = H - 1, h.strokeRight = 0, h.strokeBottom = 0;
    }
    void fill(int layer, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(layer, x, y);
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
    std::vector<uint16_t> at(int layer, int x, int y) {
        const uint16_t* p = px(layer, x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    using V = std::vector<uint16_t>;
};

// Each case: the canvas pixel, the settings, the dab, the pixel after.
TEST_F(Dabs, BlocksAgainstHandWorkedPixels) {
    struct Case {
        const char* what;
        uint16_t d[4];
        int alpha, mixMode, mixAmount;
        bool erase, blob;
        V want;
    } cases[] = {
        {"plain on transparent", {0, 0, 0, 0}, 100, 32, 0, false, false, {65280, 0, 0, 65534}},
        {"plain over white", {65535, 65535, 65535, 65535}, 100, 32, 0, false, false, {65278, 0, 0, 65535}},
        {"plain at 50%", {65535, 65535, 65535, 65535}, 50, 32, 0, false, false, {65405, 32767, 32767, 65535}},
        {"multiply over white", {65535, 65535, 65535, 65535}, 100, 33, 0, false, false, {65278, 0, 0, 65535}},
        {"erase", {65535, 65535, 65535, 65535}, 100, 32, 0, true, false, {65535, 65535, 65535, 0}},
        {"erase, blob locked", {65535, 65535, 65535, 65535}, 100, 32, 0, true, true, {65535, 65535, 65535, 9216}},
        {"erase, blob locked, thin", {5, 5, 5, 8191}, 100, 32, 0, true, true, {5, 5, 5, 8191}},
        {"lighten equal at 50%", {65280, 65280, 65280, 65535}, 50, 36, 256, false, false, {65281, 65281, 65281, 65534}},
        {"lighten white at 50%", {65535, 65535, 65535, 65535}, 50, 36, 256, false, false, {65535, 65535, 65535, 65534}},
    };
    for (const Case& c : cases) {
        fill(2, c.d[0], c.d[1], c.d[2], c.d[3]);
        tool();
        CVL_SetAlpha(c.alpha);
        if (c.mixMode != 32) CVL_SetMixMode(c.mixMode, c.mixAmount);
        CVL_SetBlobLocked(c.blob);
        if (c.erase) CVL_SetEraseModeOn();
        const int grey = c.mixMode == 36 ? 255 : 0;
        CVL_DrawDabGrit(10, 10, 0xFF7F, grey << 8, grey << 8);  // only the high bytes count
        EXPECT_EQ(at(2, 9, 8), c.want) << c.what;
        EXPECT_EQ(at(2, 8, 8), V(c.d, c.d + 4)) << c.what << ": tip corner";
        EXPECT_EQ(bs().eraseOnce, 0);
        CVL_SetBlobLocked(0);
        CVL_SetMixMode(32, 0);
    }
}

// Per-pixel colour and lightness variation worked out by hand: every table
// byte is the same, so every pixel takes the same offset. Colour: offset
// ((vary & ~1) - 2 (b mod vary)) x 128. Lightness: q = (128 - vary/2 +
// b mod vary) / 256; above one half the channel moves toward white by
// 2 (q - 1/2), below toward black by 2 (1/2 - q), truncated.
TEST_F(Dabs, ColourAndLightnessVariationHandWorked) {
    struct Case {
        const char* what;
        int colourVary, lumVary;
        uint8_t byte;
        V rgb;
    } const cases[] = {
        {"colour 9, byte 5: -256, blue held at 0", 9, 0, 5, {32512, 16128, 0}},
        {"colour 10, byte 3: +512", 10, 0, 3, {33280, 16896, 768}},
        {"colour 9, byte 13 (4 mod 9): 0", 9, 0, 13, {32768, 16384, 256}},
        {"lightness 20, byte 4: q = 122/256, 3/64 darker", 0, 20, 4, {31232, 15616, 244}},
        {"lightness 20, byte 15: q = 133/256, 5/128 lighter", 0, 20, 15, {34047, 18303, 2805}},
        {"lightness 20, byte 10: q = 1/2, unchanged", 0, 20, 10, {32768, 16384, 256}},
    };
    for (const Case& c : cases) {
        fill(2, 0, 0, 0, 0);
        tool();
        CVL_SetPixColorVary(c.colourVary);
        CVL_SetPixLumVary(c.lumVary);
        for (RandomTable* t : {&bs().pixColorVaryTable, &bs().pixLumVaryTable})
            if (t->bytes) std::fill(t->bytes, t->bytes + t->length, c.byte);
        CVL_DrawDabGrit(10, 10, 0x8000, 0x4000, 0x0100);
        const V got = at(2, 9, 8);
        EXPECT_EQ(V(got.begin(), got.begin() + 3), c.rgb) << c.what;
        EXPECT_GT(got[3], 65000) << c.what;
        CVL_SetPixColorVary(0);
        CVL_SetPixLumVary(0);
    }
}

TEST_F(Dabs, LocksAndAlphaLevel) {
    fill(2, 0, 0, 65535, 30000);
    CVL_SetColorLocked(1);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[0], 0);      // colour kept
    EXPECT_GT(at(2, 9, 9)[3], 30000);  // alpha changed
    CVL_SetColorLocked(0);
    fill(2, 0, 0, 65535, 30000);
    CVL_SetAlphaLocked(1);  // the tool's own lock
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], 30000);
    EXPECT_GT(at(2, 9, 9)[0], 0);
    CVL_SetAlphaLocked(0);
    CVL_SetAlphaLevel(1234);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], 1234);
    CVL_SetAlphaLevel(0);
    // The background never changes alpha.
    CVL_SetLayer(1);
    fill(1, 65535, 65535, 65535, 40000);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(1, 9, 9)[3], 40000);
}

TEST_F(Dabs, PaintLayerIsCappedByTheMaskInsteadOfThinned) {
    CVL_CreatePaintLayer(100, 100, "Normal");
    engine().mask.maskPlane[9 * W + 9] = 30000;
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    const uint16_t* p = engine().layers.paintLayer.pixels + (9 * W + 9) * 4;
    EXPECT_EQ(p[0], 65280);
    EXPECT_EQ(p[3], 30000);
    EXPECT_EQ(at(2, 9, 9)[3], 0);  // the layer itself is untouched
    // Straight into the layer the mask thins the weight instead.
    CVL_DeletePaintLayer();
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], (((65535u * 30000) >> 16) * 65535) >> 16);
}

TEST_F(Dabs, TextureSolidModeAndGrit) {
    for (int i = 0; i < W * H; ++i) engine().mask.maskPlane[i] = 65535;
    CVL_CreateLayer(3, W, H);
    fill(3, 0, 0, 0, 65535);  // black: texture 4
    CVL_CreateTexture(3);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], (((4u * 65535) >> 8) * 65535) >> 16);
    fill(2, 0, 0, 0, 0);
    CVL_SetSolidBrushMode(1);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], 65534);
    EXPECT_EQ(at(2, 8, 8)[3], 0);  // a tip value of 0 stays unpainted
    CVL_SetSolidBrushMode(0);
    CVL_DeleteTexture();
    // Grit on, no cell accepted: every pixel is 255 and density 254 withholds it.
    fill(2, 0, 0, 0, 0);
    CVL_SetTool(1.0f, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    CVL_SetDensity(255);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], 0);
    CVL_SetDensity(256);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], 65534);
}

TEST_F(Dabs, OffTheCanvasPaintsInsideAndWidensExtents) {
    CVL_CreatePaintLayer(100, 100, "Normal");
    PaintLayer& p = engine().layers.paintLayer;
    p.extentLeft = W, p.extentTop = H, p.extentRight = 0, p.extentBottom = 0;
    CVL_DrawDabGrit(0, 1, 0xFF00, 0, 0);  // rectangle (-2, -1) .. (2, 3)
    const HistoryState& h = engine().history;
    EXPECT_EQ(h.strokeLeft, -2);
    EXPECT_EQ(h.strokeTop, -1);
    EXPECT_EQ(h.strokeRight, 2);
    EXPECT_EQ(h.strokeBottom, 3);
    EXPECT_EQ(p.extentLeft, 0);
    EXPECT_EQ(p.extentTop, 0);
    EXPECT_EQ(p.extentRight, 2);
    EXPECT_EQ(p.pixels[(0 * W + 0) * 4 + 3], 65534);
    // Wholly outside: nothing painted, nothing read outside the plane.
    CVL_DrawDabGrit(-50, 500, 0xFF00, 0, 0);
    CVL_DrawDabGrit(W + 1, H + 1, 0xFF00, 0, 0);
    EXPECT_EQ(p.pixels[((H - 1) * W + W - 1) * 4 + 3], 0);
}

TEST_F(Dabs, SizesZeroOneAndTheLargest) {
    CVL_SetSize(0);
    tool();
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 10, 10)[3], 0);
    CVL_SetSize(1);
    tool();
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 10, 10)[3], 65534);
    EXPECT_EQ(at(2, 9, 10)[3], 0);
    CVL_SetSize(20);
    tool();
    CVL_SetScaleSize(7);
    CVL_DrawDabGrit(31, 23, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 31, 23)[3], 65534);
    // A size beyond the largest brush paints nothing instead of reading past the tip.
    CVL_SetSize(25);
    fill(2, 0, 0, 0, 0);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 10, 10)[3], 0);
}

TEST_F(Dabs, BlendBufferColourAndPickUp) {
    tool(128, 1);
    uint16_t* b = engine().brush.currentBlendBuffer->pixels;
    const int stride = engine().core.brushRowStride;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            uint16_t* q = b + r * stride + c * 4;
            q[0] = 10000, q[1] = 20000, q[2] = 30000, q[3] = 65535;
        }
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);  // over a transparent layer
    EXPECT_EQ(at(2, 9, 8), (V{10000, 20000, 30000, 65534}));
    EXPECT_EQ(b[0 * stride + 1 * 4 + 3], (65535 * 128) >> 8);  // picked up with the strength
    // Over opaque white: the blend-active paint step.
    fill(2, 65535, 65535, 65535, 65535);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    const uint32_t A = 65535, Ca = 32767;  // the buffer's alpha after the pick-up
    EXPECT_EQ(at(2, 9, 9)[3], ((((65536 - A) * 65535) >> 8) + ((A * Ca) >> 8)) >> 8);
    // One-shot: the next dab ignores the buffer.
    fill(2, 0, 0, 0, 0);
    CVL_TempDisableBlend();
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[0], 65280);
    EXPECT_EQ(bs().blendDisabledOnce, 0);
    // A blend strength without a buffer does nothing.
    CVL_SetBlendBufferCount(0);
    fill(2, 0, 0, 0, 0);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(at(2, 9, 9)[3], 0);
}

TEST_F(Dabs, RotatedTipSamplesTurnedPositionsAndFallsBack) {
    uint16_t* tip = engine().brush.brushBuffer;
    for (int i = 0; i < 20 * 20; ++i) tip[i] = 0;
    tip[0] = 65535;           // (0, 0): reached only by the fall-back
    tip[1 * 20 + 2] = 65535;  // (1, 2): reached from drawn (3, 1) and (3, 2) at 180 degrees
    auto painted = [&] {
        std::vector<int> out;
        for (int y = 8; y < 12; ++y)
            for (int x = 8; x < 12; ++x)
                if (at(2, x, y)[3] != 0) out.push_back(y * 100 + x);
        return out;
    };
    // sin and cos of the short pi: (3, 1) turns to (1, 2.0000025), truncated to (1, 2).
    CVL_SetRotateBrushMode(1, 180);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(painted(), (std::vector<int>{808, 1109, 1110}));
    // Angle 0 with rotation on equals no rotation.
    fill(2, 0, 0, 0, 0);
    CVL_SetRotateBrushMode(1, 0);
    CVL_DrawDabGrit(10, 10, 0xFF00, 0, 0);
    EXPECT_EQ(painted(), (std::vector<int>{808, 910}));
}

TEST_F(Dabs, MaskMakerPaintsGreyIntoTheSelection) {
    engine().mask.maskMaker = 1;
    uint16_t* m = engine().mask.maskPlane;
    m[9 * W + 9] = 0;
    CVL_DrawDabGrit(10, 10, 0xFF00, 0xFF00, 0xFF00);  // white protects: v = 65280 - 65280 = 0
    EXPECT_EQ(m[9 * W + 9], 0);
    CVL_DrawDabGrit(10, 10, 0, 0, 0);  // black selects: v = 65535, A = 65535
    EXPECT_EQ(m[9 * W + 9], ((((65536u - 65535) * 0) >> 8) + ((65535u * 65535) >> 8)) >> 8);
    EXPECT_EQ(engine().mask.maskMaker, 1);  // stays on until the next tool
    EXPECT_EQ(at(2, 9, 9)[3], 0);
}

// A whole stroke with grit, variations, texture, blend and remix; its bytes
// are fixed, and do not depend on how many threads share the rows.
uint64_t strokeDigest(int threads) {
    cvl::set_parallel_threads(threads);
    cvl::set_parallel_chunk_work(threads > 1 ? 1 : 0);
    cvltest::freshEngine();
    CVL_CreateImage(nullptr, 96, 80, 64, 0);
    CVL_CreateLayer(0, 96, 80);
    CVL_CreateLayer(1, 96, 80);
    CVL_CreateLayer(2, 96, 80);
    CVL_SetLayer(2);
    engine().core.randomSeed = 4321;
    CVL_SetSize(60);
    CVL_SetTool(0.9f, 3, 150, 200, 120, 12, 3, 160, 40, 1, 0, 0, 0, "", "", 0);
    CVL_SetDensity(180);
    CVL_SetAlpha(80);
    CVL_SetPixColorVary(9);
    CVL_SetPixLumVary(20);
    CVL_SetColorBanks(10, 20, 30, 200, 100, 50, 90, 90, 90, 250, 250, 0);
    CVL_CreateTexture(1);
    CVL_CopyBlendBufferSurface(20, 20, 100, 0);
    for (int i = 0; i < 24; ++i) {
        if (i == 8) CVL_SetMixMode(40, 180);
        if (i == 16) CVL_SetMixMode(33, 0);
        if (i == 20) CVL_SetRotateBrushMode(1, 30);
        CVL_SetScaleSize(40 + i);
        CVL_MixBlendBufferSurface(10 + i * 3, 20 + i * 2, 60);
        CVL_DrawDabGrit(10 + i * 3, 20 + i * 2, (i * 10) << 8, 0x8000, 0xFF00 - (i << 8));
        CVL_DecDrawingLength();
    }
    const uint64_t h = fnv1a(engine().layers.layers[2].pixels, 96 * 80 * 4);
    release(bs().pixColorVaryTable.bytes);
    release(bs().pixLumVaryTable.bytes);
    cvl::set_parallel_threads(0);
    cvl::set_parallel_chunk_work(0);
    return h;
}

TEST(BrushStroke, BytesAreFixedAndIndependentOfThreads) {
    const uint64_t one = strokeDigest(1);
    EXPECT_EQ(strokeDigest(4), one);
    EXPECT_EQ(one, 15414087152839661993ull) << std::hex << one;
    cvltest::freshEngine();
}

}  // namespace

namespace {

// The plain dab's own row loop and the general one give the same bytes: a
// turn by 0 degrees takes the general loop.
TEST_F(Dabs, PlainRowsMatchTheGeneralRows) {
    for (int i = 0; i < W * H; ++i) engine().mask.maskPlane[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    for (int paintLayer : {0, 1})
        for (int alpha : {100, 37})
            for (int alphaLevel : {0, 20000}) {
                std::vector<uint16_t> out[2];
                for (int turn : {0, 1}) {
                    CVL_SetSize(12);
                    CVL_SetTool(0.8f, 0, 0, 0, 200, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
                    CVL_SetAlpha(alpha);
                    CVL_SetAlphaLevel(alphaLevel);
                    CVL_SetRotateBrushMode(turn, 0);
                    fill(2, 30000, 40000, 50000, 20000);
                    if (paintLayer) CVL_CreatePaintLayer(100, 100, "Normal");
                    for (int k = 0; k < 30; ++k)
                        CVL_DrawDabGrit(-3 + k * 13 % 38, -4 + k * 7 % 31, (k * 37 % 256) << 8, 0x4000, 0xC000);
                    const uint16_t* p = paintLayer ? engine().layers.paintLayer.pixels : slot(2).pixels;
                    out[turn].assign(p, p + W * H * 4);
                    CVL_DeletePaintLayer();
                }
                EXPECT_EQ(out[0], out[1]) << paintLayer << " " << alpha << " " << alphaLevel;
            }
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;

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
    cvl::set_parallel_threads(threads);
    cvl::set_parallel_chunk_work(threads > 1 ? 1 : 0);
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
    cvl::set_parallel_threads(0);
    cvl::set_parallel_chunk_work(0);
    cvltest::freshEngine();
    return out;
}

TEST(AuditDabThreads, RandomModeDabIsIndependentOfThreads) {
    const std::vector<uint16_t> one = randomModeDab(1);
    EXPECT_EQ(randomModeDab(4), one);
    EXPECT_NE(one[(24 * 48 + 24) * 4 + 3], 0);
}

}  // namespace
