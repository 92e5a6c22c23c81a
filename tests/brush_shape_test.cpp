// Brush tips: the round tip, its first variant, image tips and their cache,
// and the effect-script runner behind script sources.
#include <wand/MagickWand.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/effect_script.h"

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
