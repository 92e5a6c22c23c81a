// The filter scripts shipped in scripts/: each runs without an error and
// does what it says on a small picture.
#include <functional>
#include <map>

#include "scripting_support.h"

namespace {

using cvl::engine;

// Paints one small picture with known values, runs a filter script on it and compares the layer
// with a copy kept from before the run. SetUp builds the picture and the copy, runFile starts a
// script and watches for message boxes, and at and was read the same pixel after and before. The
// test walks the scripts folder and looks up each script's check by file name, restoring picture
// and selection before each one.
class FilterScripts : public cvltest::ScriptCanvas {
protected:
    void SetUp() override {
        ScriptCanvas::SetUp();
        CVL_DeleteImage();
        makeCanvas(32, 24);
        // Left half a colour ramp, right half white with a dark line at y = 10.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Channels are 16 bits wide with the 8-bit value in the high byte, so 20 is stored
                // as 5120 and at() gets 20 back by shifting. The ramp peaks at 16 * 15 = 240 in
                // red and 10 * 23 = 230 in green, so neither leaves the 8-bit range.
                uint16_t* p = px(1, x, y);
                const bool ramp = x < 16;
                const int r = ramp ? 16 * x : 255, g = ramp ? 10 * y : 255, b = ramp ? 120 : 255;
                const bool line = !ramp && y == 10;
                p[0] = uint16_t((line ? 20 : r) << 8), p[1] = uint16_t((line ? 20 : g) << 8);
                p[2] = uint16_t((line ? 20 : b) << 8), p[3] = 255 << 8;
            }
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
        // Taken after painting; was() and the restore before each script both rely on it staying
        // unmodified.
        original = layer();
    }
    int at(int x, int y, int c) { return px(1, x, y)[c] >> 8; }
    int was(int x, int y, int c) { return original[(y * W + x) * 4 + c] >> 8; }
    // A script error is noticed as a new message box, whose text becomes the failure message. The
    // assertion leaves only this helper, so the calling check still goes on to its own
    // comparisons. The stroke_recorder check expects the 7 passed here after RandomSeed, so the
    // two change together.
    void runFile(const std::string& name, int s1 = 0, int s2 = 0, int style1 = 0, int flag1 = 0) {
        const std::string path = std::string(CORVLIB_SOURCE_DIR) + "/scripts/" + name;
        const int shown = boxes();
        CVL_LuaFilterRun(path.c_str(), 7, s1, s2, 0, 0, 0, 0, style1, 0, flag1, 0, 0, 0, 0, 0);
        ASSERT_EQ(boxes(), shown) << cvl::platform::messageBoxRecord().lastText;
    }
    // An ASSERT inside f ends only that one call, so a failing pixel does not stop the walk.
    template <class F>
    void everyPixel(F f) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) f(x, y);
    }
    std::vector<uint16_t> original;
};

TEST_F(FilterScripts, EachScriptDoesWhatItSays) {
    const std::map<std::string, std::function<void()>> checks = {
        {"invert.lua", [&] {
             runFile("invert.lua");
             everyPixel([&](int x, int y) {
                 for (int c = 0; c < 3; ++c) ASSERT_EQ(at(x, y, c), 255 - was(x, y, c));
             });
         }},
        {"vignette.lua", [&] {
             runFile("vignette.lua", 1000);
             // Blue is the channel to watch: at (0, 0) the ramp has red and green at 0 already,
             // but blue at 120.
             EXPECT_EQ(at(0, 0, 2), 0);
             EXPECT_GE(at(16, 12, 2), was(16, 12, 2) - 2);
         }},
        {"posterise.lua", [&] {
             runFile("posterise.lua");
             everyPixel([&](int x, int y) {
                 for (int c = 0; c < 3; ++c) ASSERT_TRUE(at(x, y, c) == 0 || at(x, y, c) == 255);
             });
         }},
        {"mask_from_brightness.lua", [&] {
             runFile("mask_from_brightness.lua");
             // The unchanged copy passes through the load with the new selection,
             // whose blend of partly selected pixels may move a channel by one step.
             everyPixel([&](int x, int y) {
                 for (int c = 0; c < 4; ++c) ASSERT_NEAR(at(x, y, c), was(x, y, c), 1);
             });
             const uint16_t* m = engine().mask.maskPlane;
             EXPECT_EQ(m[5 * W + 20], 65535);
             // 65535 * 20 / 255 = 5140, from the dark line's value of 20.
             EXPECT_EQ(m[10 * W + 20], 5140);  // 20 / 255 of the way
         }},
        {"channel_mixer.lua", [&] {
             runFile("channel_mixer.lua");
             // Pixel (5, 5) is (80, 50, 120), so the sum is 24 + 29.5 + 13.2 = 66.7, cut to 66;
             // the tolerance of 1 absorbs rounding.
             const int mix = static_cast<int>(was(5, 5, 0) / 255.0 * 0.3 * 255 + was(5, 5, 1) * 0.59 + was(5, 5, 2) * 0.11);
             EXPECT_NEAR(at(5, 5, 0), mix, 1);
             EXPECT_EQ(at(5, 5, 1), was(5, 5, 1));
         }},
        {"halftone.lua", [&] {
             runFile("halftone.lua");
             int black = 0;
             everyPixel([&](int x, int y) {
                 ASSERT_TRUE(at(x, y, 0) == 0 || at(x, y, 0) == 255);
                 // Counts the right half only, where 16 of the 384 pixels belong to the line.
                 black += x >= 16 && at(x, y, 0) == 0;
             });
             EXPECT_GT(black, 0);    // the dark line shows as dots
             EXPECT_LT(black, 64);
         }},
        {"stroke_recorder.lua", [&] {
             runFile("stroke_recorder.lua", 250);
             EXPECT_EQ(layer(), original);
             const std::string s = paintScript();
             // rfind with position 0 can match only at the start, so this tests a prefix.
             EXPECT_EQ(s.rfind("1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n7\r\nSetBrushSize\r\n12\r\n", 0), 0u);
             EXPECT_NE(s.find("DrawStart\r\n0\r\n"), std::string::npos);   // the ramp's dark corner
             // (31, 10) is the right end of the dark line.
             EXPECT_NE(s.find("SmoothPlot2\r\n31\r\n10\r\n1\r\n0\r\n0\r\n"), std::string::npos);
             EXPECT_NE(s.find("DrawStop\r\n1\r\nScriptEnd\r\n"), std::string::npos);
         }},
        {"sepia.lua", [&] {
             runFile("sepia.lua");
             everyPixel([&](int x, int y) {
                 ASSERT_GE(at(x, y, 0), at(x, y, 1));
                 ASSERT_GE(at(x, y, 1), at(x, y, 2));
             });
         }},
        {"hue_shift.lua", [&] {
             runFile("hue_shift.lua", 500);
             // (15, 0) is (240, 0, 120): hue 330 turns to 150.
             EXPECT_LT(at(15, 0, 0), 5);
             // The result is near (0, 240, 120), the same colour half a turn round.
             EXPECT_GT(at(15, 0, 1), 200);
             EXPECT_EQ(at(20, 5, 0), 255);  // white stays white
         }},
        {"lab_threshold.lua", [&] {
             runFile("lab_threshold.lua");
             everyPixel([&](int x, int y) {
                 for (int c = 0; c < 3; ++c) ASSERT_TRUE(at(x, y, c) <= 1 || at(x, y, c) >= 254) << x << "," << y;
             });
             EXPECT_LE(at(20, 10, 0), 1);
         }},
        {"edges.lua", [&] {
             runFile("edges.lua");
             EXPECT_EQ(at(24, 4, 0), 0);     // flat white
             // Row 9 is white itself; its edge comes from row 10 below.
             EXPECT_GT(at(24, 9, 0), 100);   // beside the line
             EXPECT_GT(at(0, 5, 0), 0);      // the border reads black outside
         }},
        {"alpha_fade.lua", [&] {
             runFile("alpha_fade.lua", 0, 0, 0);
             EXPECT_EQ(at(0, 3, 3), 255);
             EXPECT_EQ(at(31, 3, 3), 0);
             // Runs on the result of the first call, with nothing restored between. The left edge
             // was opaque after that call, so a 0 there comes from this one.
             runFile("alpha_fade.lua", 0, 0, 3);  // top transparent now (style 4 in the script)
             EXPECT_EQ(at(0, 0, 3), 0);
         }},
        {"grid_overlay.lua", [&] {
             CVL_SetColor(0, 0, 0);
             runFile("grid_overlay.lua");
             // Both grid pixels are read in a channel that was not black before: green 30 at (8,
             // 3), red 48 at (3, 8).
             EXPECT_EQ(at(8, 3, 1), 0);
             EXPECT_EQ(at(3, 8, 0), 0);
             EXPECT_EQ(at(20, 5, 1), 255);
             EXPECT_EQ(at(3, 5, 0), was(3, 5, 0));
         }},
    };
    // Directory order is unspecified, so no check may depend on another having run. The colour set
    // for grid_overlay.lua is not reset here.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVLIB_SOURCE_DIR) + "/scripts")) {
        if (entry.path().extension() != ".lua") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        auto check = checks.find(name);
        ASSERT_NE(check, checks.end()) << "a shipped script without a test";
        // Every script starts from the same picture, selection and buffers.
        cvl::LayerSlot& s = slot(1);
        std::copy(original.begin(), original.end(), s.pixels);
        // Needed because mask_from_brightness.lua leaves its selection behind.
        CVL_ClearMask(0, 0, 0);
        CVL_IPLAllocSrcBuffer32();
        check->second();
    }
}

}  // namespace
