// Brush tips: the round tip, its first variant, image tips and their cache,
// and the effect-script runner behind script sources.
#include <wand/MagickWand.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/effect_script.h"
#include <cmath>
#include <cstring>
#include "brush/mix_modes.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

BrushSettings& bs() { return engine().brush.settings; }

class Tips : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
        makeCanvas(16, 16, 12);
    }
    uint16_t tip(int r, int c) { return engine().brush.brushBuffer[r * 12 + c]; }
    void tool(float strength, int soft, int invert, const char* shape = "", int param = 0) {
        CVL_SetTool(strength, 0, 0, 0, soft, 0, 3, 0, 0, 0, 0, invert, 0, "", shape, param);
    }
};

// Picture: left half black, right half white, opaque.
std::string writeHalves(const char* name, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(y * w + x) * 4];
            p[0] = p[1] = p[2] = x < w / 2 ? 0 : 255;
            p[3] = 255;
        }
    const std::string path = std::string("/tmp/cvl_tip_") + name;
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, w, h, "RGBA", CharPixel, px.data());
    MagickWriteImage(wand, path.c_str());
    DestroyMagickWand(wand);
    return path;
}

TEST_F(Tips, RoundTipHandWorkedValues) {
    CVL_SetSize(1);
    tool(0.5f, 0, 0);
    EXPECT_EQ(tip(0, 0), 32767);
    CVL_SetSize(4);  // hard: the four corners lie outside the radius
    tool(1.0f, 0, 0);
    EXPECT_EQ(tip(0, 0), 0);
    EXPECT_EQ(tip(0, 1), 65535);
    EXPECT_EQ(tip(3, 2), 65535);
    EXPECT_EQ(tip(0, 4), 0);  // outside the tip square
    CVL_SetSize(10);  // fully soft: falls linearly from the centre
    tool(1.0f, 255, 0);
    EXPECT_EQ(tip(4, 0), 6190);  // d = sqrt(20.5): (5 - d) / 5 * 65535
    EXPECT_EQ(tip(0, 4), 6190);
    EXPECT_EQ(tip(0, 0), 0);
    tool(1.0f, 0, 1);  // inverted hard tip paints nothing
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) ASSERT_EQ(tip(r, c), 0);
    tool(0.0f, 0, 0);
    EXPECT_EQ(tip(5, 5), 0);
    tool(2.0f, 0, 0);  // above 1 saturates
    EXPECT_EQ(tip(5, 5), 65535);
}

TEST_F(Tips, OriginalRoundTipMeasuresFromTheIntegerCentre) {
    CVL_SetSize(4);
    tool(1.0f, 0, 0);
    CVL_SetBrushShape_ORIGINAL("", 0);
    EXPECT_EQ(tip(0, 2), 65535);  // d = 2 from (2, 2)
    EXPECT_EQ(tip(0, 0), 0);
    EXPECT_EQ(tip(3, 3), 65535);  // d = 1.41
    EXPECT_EQ(tip(1, 0), 0);      // d = 2.24
    CVL_SetBrushShape("", 0);
    EXPECT_EQ(tip(1, 0), 65535);
    EXPECT_EQ(tip(3, 3), 0);
}

TEST_F(Tips, ImageTipIsGreyTimesStrengthAndTurnedByTheParameter) {
    const std::string path = writeHalves("halves.png", 8, 8);
    CVL_SetSize(8);
    tool(1.0f, 0, 0, path.c_str(), 0);
    EXPECT_EQ(tip(3, 0), 0);
    EXPECT_EQ(tip(3, 7), 65280);
    EXPECT_EQ(engine().brush.shapeImageWidth, 8);
    EXPECT_STREQ(engine().brush.shapeImageName, path.c_str());
    tool(0.5f, 0, 0, path.c_str(), 180);  // turned half-way round: white on the left
    EXPECT_EQ(tip(3, 0), 32640);
    EXPECT_EQ(tip(3, 7), 0);
    EXPECT_EQ(engine().brush.shapeImageParameter, 180);
}

TEST_F(Tips, TheCacheKeepsTheImageUntilSourceOrParameterChange) {
    const std::string path = writeHalves("cache.png", 8, 8);
    CVL_SetSize(6);
    tool(1.0f, 0, 0, path.c_str(), 0);
    std::remove(path.c_str());
    CVL_SetSize(4);
    CVL_SetBrushShape(path.c_str(), 0);  // from the cache, resampled for the new size
    EXPECT_EQ(tip(0, 0), 0);
    EXPECT_EQ(tip(0, 3), 65280);
    CVL_SetBrushShape(path.c_str(), 90);  // another parameter: reload fails, round tip
    EXPECT_EQ(engine().brush.brushShapeBuffer, nullptr);
    EXPECT_EQ(tip(0, 0), 0);
    EXPECT_EQ(tip(0, 1), 65535);
}

TEST_F(Tips, UnloadKeepsTheTipAndTheName) {
    const std::string path = writeHalves("unload.png", 8, 8);
    CVL_SetSize(8);
    tool(1.0f, 0, 0, path.c_str(), 0);
    CVL_UnloadBrushShape();
    EXPECT_EQ(engine().brush.brushShapeBuffer, nullptr);
    EXPECT_EQ(engine().brush.shapeImageWidth, 0);
    EXPECT_STREQ(engine().brush.shapeImageName, path.c_str());
    EXPECT_EQ(tip(3, 7), 65280);
    CVL_SetBrushShape(path.c_str(), 0);  // loads again
    EXPECT_NE(engine().brush.brushShapeBuffer, nullptr);
}

TEST_F(Tips, ScriptSourcesAndBadSources) {
    const std::string script = "/tmp/cvl_tip_grey.cvls";
    std::ofstream(script) << "# a grey tip\neffect-script 1\nsize 5 3\nfill 128 128 128 255\neffect 51 3=90\n";
    CVL_SetSize(5);
    tool(1.0f, 0, 0, script.c_str(), 0);
    EXPECT_EQ(engine().brush.shapeImageWidth, 5);
    EXPECT_EQ(engine().brush.shapeImageHeight, 3);
    EXPECT_EQ(tip(1, 2), 128 * 256);
    const std::string text = "/tmp/cvl_tip_text.txt";
    std::ofstream(text) << "effect-script 2\nsize 5 5\n";  // not our format: not a picture either
    for (const std::string& bad : {std::string("/no/such/tip.png"), text, std::string("x")}) {
        tool(1.0f, 0, 0, bad.c_str(), 0);
        EXPECT_EQ(tip(0, 0), 0) << bad;
        EXPECT_EQ(tip(2, 2), 65535) << bad;
    }
    // A blurred image tip still comes from the image.
    const std::string path = writeHalves("blur.png", 8, 8);
    CVL_SetShapeBlur(40);
    tool(1.0f, 0, 0, path.c_str(), 0);
    EXPECT_LT(tip(2, 1), 32768);
    EXPECT_GT(tip(2, 4), 32768);
}

TEST(BrushEffectScript, RotateKeepsTheSizeAndTurnsAboutTheCentre) {
    // 4 x 2 image: a single marked pixel at (0, 0).
    std::vector<uint8_t> img(4 * 2 * 4, 0);
    img[0] = img[1] = img[2] = img[3] = 255;
    tk::EffectScript chain;
    ASSERT_TRUE(chain.addEffect(51, 1));
    chain.setEffectValue(0, 3, 180);
    chain.setEffectValue(0, 4, 100);
    ASSERT_EQ(chain.executeOnImage(img.data(), 4, 2), 1);
    EXPECT_EQ(img[(1 * 4 + 3) * 4 + 3], 255);  // now at (3, 1)
    EXPECT_EQ(img[3], 0);
    EXPECT_FALSE(chain.addEffect(9999, 1));
    tk::EffectScript none;
    EXPECT_EQ(none.executeOnImage(img.data(), 4, 2), 0);  // an empty chain does nothing
    int32_t w = 0, h = 0;
    EXPECT_FALSE(tk::readScriptHeader("/no/such/file", &w, &h));
}

}  // namespace

namespace {

// Runs one effect on a copy of `img` (w x h, 4 bytes per pixel).
std::vector<uint8_t> runEffect(std::vector<uint8_t> img, int w, int h, int number,
                               std::initializer_list<std::pair<int, int>> values) {
    tk::EffectScript chain;
    EXPECT_TRUE(chain.addEffect(number, 1)) << number;
    for (auto [i, v] : values) chain.setEffectValue(0, i, v);
    EXPECT_EQ(chain.executeOnImage(img.data(), w, h), 1) << number;
    return img;
}

TEST(BrushEffectScript, EveryEffectNumberBehaves) {
    const int w = 6, h = 4;
    std::vector<uint8_t> flat(w * h * 4, 90), dot(w * h * 4, 0);
    for (int i = 3; i < w * h * 4; i += 4) flat[i] = dot[i] = 255;
    uint8_t* d = &dot[(1 * w + 2) * 4];
    d[0] = d[1] = d[2] = 240;
    // Neutral settings leave the image alone.
    EXPECT_EQ(runEffect(dot, w, h, 6, {{4, 1}, {5, 1}}), dot);
    EXPECT_EQ(runEffect(dot, w, h, 16, {{3, 0}}), dot);
    EXPECT_EQ(runEffect(dot, w, h, 54, {}), dot);
    EXPECT_EQ(runEffect(dot, w, h, 49, {{5, 1}}), dot);
    EXPECT_EQ(runEffect(flat, w, h, 27, {{3, 50}, {4, 45}}), flat);
    // Flat images: no edges, mid-grey relief.
    EXPECT_EQ(runEffect(flat, w, h, 19, {{3, 64}})[0], 0);
    EXPECT_EQ(runEffect(flat, w, h, 23, {{3, 10}, {4, 45}, {5, 45}})[0], 128);
    // Offset with wrap and mirror.
    auto moved = runEffect(dot, w, h, 49, {{3, 4}, {4, 0}, {5, 1}});
    EXPECT_EQ(moved[(1 * w + 0) * 4], 240);  // 2 + 4 wraps to 0
    auto mirrored = runEffect(dot, w, h, 49, {{3, 4}, {4, 0}, {5, 2}});
    EXPECT_EQ(mirrored[(1 * w + 1) * 4], 240);  // column 1 shows -3, the reflection of column 2
    EXPECT_EQ(mirrored[(1 * w + 0) * 4], 0);
    // Blur spreads the dot and keeps its total.
    auto blurred = runEffect(dot, w, h, 13, {{3, 1}, {4, 1}, {5, 1}, {9, 1}});
    int total = 0;
    for (int i = 0; i < w * h; ++i) total += blurred[i * 4];
    EXPECT_GT(blurred[(1 * w + 3) * 4], 0);
    EXPECT_NEAR(total, 240, 9);
    // Colorize without saturation gives grey of the pixel's own lightness.
    auto grey = runEffect(dot, w, h, 28, {{3, 100}, {4, 0}, {5, 128}});
    EXPECT_EQ(grey[(1 * w + 2) * 4 + 0], grey[(1 * w + 2) * 4 + 2]);
    // Maximum and minimum.
    EXPECT_EQ(runEffect(dot, w, h, 25, {{3, 1}})[(0 * w + 1) * 4], 240);
    EXPECT_EQ(runEffect(dot, w, h, 26, {{3, 1}})[(1 * w + 2) * 4], 0);
}

TEST(BrushEffectScript, ScriptFilesRunTheirChain) {
    const std::string path = "/tmp/cvl_chain.cvls";
    std::ofstream(path) << "effect-script 1\nsize 4 2\ncheckser 1 0 0 0 255 255 255\n";
    tk::EffectScript s;
    EXPECT_FALSE(s.loadFromFile(path.c_str()));  // an unknown step fails the file
    std::ofstream(path) << "effect-script 1\nsize 4 2\ncheckers\n";
    EXPECT_FALSE(s.loadFromFile(path.c_str()));
    std::ofstream(path) << "effect-script 1\nsize 4 2 # cells\ncheckers 1 0 0 0 255 255 255\n";
    EXPECT_FALSE(s.loadFromFile(path.c_str()));
    std::ofstream(path) << "effect-script 1\nsize 4 2 # cells\nchecker 1 0 0 0 255 255 255\neffect 49 3=1 5=1\n";
    ASSERT_TRUE(s.loadFromFile(path.c_str()));
    std::vector<uint8_t> out(4 * 2 * 4);
    ASSERT_EQ(s.execute(out.data()), 1);
    EXPECT_EQ(out[0], 255);      // the checker moved one column
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[3], 255);
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;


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
        for (int i = 0; i < W * H; ++i) engine().mask.maskPlane[i] = 65535;
    }
    void tool(int cell, int cellThr, int pixThr, const char* grit = "", const char* shape = "", int param = 0,
              float strength = 1.0f, int soft = 0) {
        CVL_SetTool(strength, cell, cellThr, pixThr, soft, 0, 5, 0, 0, 0, 0, 0, 0, grit, shape, param);
    }
    void clearLayer() { std::memset(slot(2).pixels, 0, static_cast<size_t>(W) * H * 8); }
    std::vector<uint16_t> layerPixels() { return {slot(2).pixels, slot(2).pixels + W * H * 4}; }
    uint16_t tip(int r, int c) { return engine().brush.brushBuffer[r * 20 + c]; }
    std::vector<uint16_t> tipSquare(int n) {
        std::vector<uint16_t> out;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) out.push_back(tip(r, c));
        return out;
    }
    std::vector<uint8_t> patterns() {
        std::vector<uint8_t> out;
        for (auto* p : engine().brush.dabBuffers) out.insert(out.end(), p, p + 45 * 45);
        return out;
    }
};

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
    EXPECT_EQ(px(2, 9, 9)[3], 65534);
}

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
    EXPECT_FLOAT_EQ(bs().rotateAngle, static_cast<float>(45 * (1.0 / 180) * 3.14159));
    EXPECT_EQ(out[1], out[0]);  // mode 2 stores the angle and paints unturned
    EXPECT_NE(out[2], out[0]);  // mode 1 turns
    CVL_SetRotateBrushMode(0, 0);
    std::remove(path.c_str());
}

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

}  // namespace
