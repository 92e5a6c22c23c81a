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
