// The artistic, distortion and generator families through the dispatcher:
// bad input on tiny canvases, thread counts, seeds, and the behaviours each
// family promises.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "effects_support.h"
#include "imaging/effects/table.h"

// A minimal PE file with one plug-in property list (effects_art_toolkit_test.cpp).
std::vector<uint8_t> plugin(const char* category, const char* name);

namespace {

using cvl::fx::EffectFamily;
using cvltest::FxArgs;
namespace fs = std::filesystem;

// Selects the three families this suite covers; the sweep below walks the whole effect table and
// skips entries of other families.
bool ours(EffectFamily f) {
    return f == EffectFamily::Artistic || f == EffectFamily::Distortion || f == EffectFamily::Generator;
}

// The process id in the name keeps two test processes running at once apart, and the initial
// remove clears what an earlier run with the same id may have left. A second call with the same
// name in one process would wipe the first folder, so each test passes its own name and deletes
// the folder itself at the end.
fs::path scratchDir(const char* name) {
    fs::path p = fs::temp_directory_path() / (std::string("cvl_fx_") + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Binary mode keeps the line ends as given on every platform. The stream is a temporary, so it is
// flushed and closed at the end of the statement and the file is complete before an effect opens
// it.
void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The valid script of the suite, a tile of 8 by 6. Tests that need a texture which does run write
// this one to disk.
const std::string kTexture = "effect-script 1\nsize 8 6\ngradient 0 0 0 0 255 255 255\n";

class Families : public cvltest::EffectCanvas {
protected:
    // The thread setting outlives a test: the thread-count test ends with it at 5, which would
    // carry over into the next one. GoogleTest calls this even after a fatal assertion, so the
    // setting goes back to 0 either way.
    void TearDown() override {
        cvl::set_parallel_threads(0);
        cvltest::EffectCanvas::TearDown();
    }
};

TEST_F(Families, EveryNameSurvivesTinyCanvasesExtremeArgumentsAndHostilePaths) {
    const fs::path dir = scratchDir("bad");
    writeFile(dir / "empty.effect", "");
    writeFile(dir / "text.effect", "hello\nworld\n");
    // The tile asked for has 100 million pixels, so this script is well formed but far out of
    // proportion to canvases of at most 3 by 2.
    writeFile(dir / "huge.effect", "effect-script 1\nsize 10000 10000\nfill 1 2 3 4\n");
    writeFile(dir / "cut.effect", "effect-script 1\nsize 4 4\nfill 1 2\n");
    writeFile(dir / "badstep.effect", "effect-script 1\nsize 4 4\neffect 999 3=1\n");
    writeFile(dir / "good.effect", kTexture);
    // One path for each way to fail, then a script that runs, and last the folder itself, which
    // exists but is not a regular file. The strings live in this array for the whole sweep, so the
    // pointers taken from them below stay valid.
    const std::string paths[] = {"", (dir / "missing.effect").string(), (dir / "empty.effect").string(),
                                 (dir / "text.effect").string(), (dir / "huge.effect").string(),
                                 (dir / "cut.effect").string(), (dir / "badstep.effect").string(),
                                 (dir / "good.effect").string(), dir.string()};
    struct Size { int w, h; };
    struct Args { int slider, style, flag; };
    // The canvas is made once per size and not reset between effects, so each run works on
    // whatever the previous one left. That is enough here because only the return value and the
    // pixel pointer are checked, not the picture.
    for (const Size s : {Size{1, 1}, Size{2, 2}, Size{3, 2}}) {
        makeEffectCanvas(s.w, s.h);
        for (int i = 0; i < cvl::fx::effectCount(); ++i) {
            const auto& e = cvl::fx::effectAt(i);
            if (!ours(e.family)) continue;
            // Sliders count in tenths, so 1000 is 100.0. The first two sets are ordinary values,
            // while the last two go far outside on both sides, with styles -1 and 99 that check
            // how an unknown choice is handled.
            for (const Args a : {Args{0, 0, 0}, Args{1000, 1, 1}, Args{-100000, -1, 255}, Args{100000, 99, 1}}) {
                for (const std::string& path : paths) {
                    // Names that read a file are matched by text, so a new effect that takes a
                    // path must be added here or it will only be run with the empty one. The empty
                    // path goes with every size and argument set, 3 x 4 = 12 runs per name; names
                    // listed here get 8 more, one for each other path.
                    const bool usesPath = std::strstr(e.name, "Backgrounds") || std::strstr(e.name, "Texturize") ||
                                          std::strstr(e.name, "Displacement") || !std::strcmp(e.name, "Pattern Explorer") ||
                                          !std::strcmp(e.name, "Lua Filter") || !std::strcmp(e.name, "Adobe Compatible Plug-ins");
                    // Hostile paths once per name, on the 3 x 2 canvas.
                    if (!path.empty() && (!usesPath || a.slider != 1000 || s.w != 3)) continue;
                    FxArgs f;
                    f.slider.fill(a.slider);
                    f.style1 = f.style2 = a.style;
                    f.flag.fill(a.flag);
                    // Both values lie outside 0 to 255, one above and one below, so a colour
                    // channel that is not clamped would wrap.
                    f.red = a.slider > 0 ? 300 : -5;
                    f.path = path.c_str();
                    // The return value must be 1 even when the script cannot be used: a bad path
                    // is not reported as a failed call. The assertions are fatal, so the sweep
                    // stops at the first effect that breaks, and the next one never runs on a
                    // missing pixel buffer.
                    ASSERT_EQ(run(e.name, f), 1) << e.name;
                    ASSERT_NE(slot(1).pixels, nullptr) << e.name;
                }
            }
        }
    }
    fs::remove_all(dir);
}

TEST_F(Families, TexturesThatCannotRunLeaveTheLayerUnchanged) {
    const fs::path dir = scratchDir("tex");
    writeFile(dir / "text.effect", "not a script\n");
    writeFile(dir / "huge.effect", "effect-script 1\nsize 10000 10000\nfill 1 2 3 4\n");
    writeFile(dir / "cut.effect", "effect-script 1\nsize 4 4\nchecker 2 0 0\n");
    makeEffectCanvas(12, 9);
    // Taken once for all twenty combinations. No run may change the layer, so it needs no reset in
    // between; after a failure, though, later combinations would fail as well, and only the first
    // message tells which effect was at fault.
    const auto before = layer();
    for (const char* name : {"Backgrounds Nature", "Texturize Emboss Other", "Texturize Bump Surface",
                             "Displacement Bump Utility", "Pattern Explorer"})
        for (const fs::path& p : {dir / "missing.effect", dir / "text.effect", dir / "huge.effect", dir / "cut.effect"}) {
            FxArgs f;
            f.slider = {500, 1000, 500, 500, 500, 500};
            // The path needs a named string, because the text behind c_str() must live until run()
            // has returned.
            const std::string s = p.string();
            f.path = s.c_str();
            run(name, f);
            EXPECT_EQ(layer(), before) << name << " " << s;
        }
    fs::remove_all(dir);
}

TEST_F(Families, ResultsDoNotDependOnTheThreadCount) {
    // Wide enough that every loop splits into several chunks of rows.
    makeEffectCanvas(200, 120);
    const auto start = layer();
    for (const char* name : {"Oil Paint", "Twirl", "Halftone", "Crackle", "Glow Outer", "Plasma", "Worms", "Perspective"}) {
        std::vector<std::vector<uint16_t>> got;
        // One thread gives the serial result, against which the runs with 2 and 5 threads are
        // compared for exact equality. Five does not divide the 120 rows into a power of two, so
        // chunk borders fall on different rows than with two.
        for (int threads : {1, 2, 5}) {
            cvl::set_parallel_threads(threads);
            // Effects write into the layer in place, so each run must start from the saved pixels;
            // otherwise the second run would process the output of the first. The canvas keeps its
            // size, so the copy fits the existing buffer.
            std::copy(start.begin(), start.end(), slot(1).pixels);
            FxArgs f;
            f.slider = {620, 300, 700, 450, 800, 500};
            f.style1 = 1;
            f.red = 200;
            // The seed is fixed, so in effects such as Plasma and Worms the thread count is the
            // only thing that varies between runs.
            f.variant = 77;
            run(name, f);
            got.push_back(layer());
        }
        EXPECT_EQ(got[0], got[1]) << name;
        EXPECT_EQ(got[0], got[2]) << name;
    }
}

TEST_F(Families, SeededEffectsRepeatForOneVariantAndDifferForAnother) {
    makeEffectCanvas(40, 30, true);
    const auto start = layer();
    for (const char* name : {"Lines", "Points", "Circles", "Rectangles", "Splines", "Worms", "Fibers", "Trees",
                             "Generate Noise", "Blobs", "Plasma", "Fractal Plasma", "Generate Perlin Noise",
                             "Color Noise", "Hugo Noise", "Perlin Noise", "Marble", "Frosted Glass", "Stipple",
                             "Glass", "Scratch", "Crackle"}) {
        // Restores the starting picture, runs the current effect with the given seed and returns
        // the result, so that two calls differ in nothing but the variant.
        auto once = [&](int variant) {
            std::copy(start.begin(), start.end(), slot(1).pixels);
            FxArgs f;
            f.slider = {50, 10, 10, 100, 100, 300};
            f.style1 = 1;
            f.red = 250;
            f.green = 20;
            f.blue = 120;
            f.variant = variant;
            // Glass takes 600 instead of the shared 10 in its second slider; the check for a
            // different picture only works with settings at which the seed shows.
            if (!std::strcmp(name, "Glass")) f.slider[1] = 600;
            run(name, f);
            return layer();
        };
        // The three run in this order. Equal a and b show that no random state carries over from
        // one run to the next, and a different c shows that the seed is used at all: an effect
        // that ignored it would pass the first check.
        const auto a = once(1234), b = once(1234), c = once(4321);
        EXPECT_EQ(a, b) << name;
        EXPECT_TRUE(a != c) << "the same picture for two seeds: " << name;
    }
}

TEST_F(Families, NeutralWarpsAndTurnsLeaveAnOpaqueLayerAsItWas) {
    makeEffectCanvas(20, 14, true);
    const auto before = layer();
    FxArgs at50;
    // The middle of the slider range, 50.0, is the neutral position of these warps: no shift, no
    // bend, no turn.
    at50.slider = {500, 500, 500, 500, 500, 500};
    for (const char* name : {"Perspective", "Warp", "Stretch", "Stretch Edge", "Skew", "Twirl", "Rotate"}) {
        FxArgs f = at50;
        // Rotate reads its second slider as a scale with 100 for full size, so the shared 500
        // would enlarge the picture. The angle stays at 500, no turn; the half-turn test below
        // uses 750 for 180 degrees.
        if (!std::strcmp(name, "Rotate")) f.slider[1] = 100;  // scale 100 %
        run(name, f);
        EXPECT_EQ(layer(), before) << name;
    }
    FxArgs edge = at50;
    // These sliders are off the middle on purpose, so the layer can only stay the same because of
    // the style chosen next.
    edge.slider = {100, 900, 300, 700, 500, 500};
    edge.style1 = 4;  // moves no edge
    run("Warp Edge", edge);
    EXPECT_EQ(layer(), before);
    run("Distort by Scratch Layer", at50);  // slot 255 is empty
    EXPECT_EQ(layer(), before);
    FxArgs small;
    // A cell of one pixel can only give back that pixel, so the mosaic must equal its input.
    small.slider[0] = 19;  // cells of 1
    run("Mosaic", small);
    EXPECT_EQ(layer(), before);
}

TEST_F(Families, AHalfTurnCarriesAlphaWithTheColour) {
    makeCanvas(10, 6);
    std::vector<uint8_t> img(10 * 6 * 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = &img[(y * 10 + x) * 4];
            // Red grows with x up to 180 and green with y up to 150, both within a byte, so a
            // pixel's red tells which column it came from.
            p[0] = uint8_t(20 * x);
            p[1] = uint8_t(30 * y);
            p[2] = 77;
            p[3] = x < 5 ? 0 : 255;  // the left half transparent
        }
    // The 40 is the length of a row in bytes, 10 pixels of 4. The two working buffers are
    // allocated after loading, as the setup is done by hand here instead of through
    // makeEffectCanvas.
    CVL_LoadRGBA32(img.data(), 40, 0);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    FxArgs f;
    f.slider = {750, 100, 0, 0, 0, 0};  // 180 degrees, scale 100 %
    run("Rotate", f);
    const auto out = layer32();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* p = &out[(y * 10 + x) * 4];
            // After the half turn column x holds what was in column 9 - x. Column 0, for example,
            // comes from column 9: alpha 255 and red 180. Alpha is checked everywhere, but colour
            // only where the result is opaque.
            EXPECT_EQ(p[3], x < 5 ? 255 : 0) << x << "," << y;
            if (x < 5) EXPECT_EQ(p[0], 20 * (9 - x)) << x << "," << y;
        }
}

TEST_F(Families, ReduceShrinksOntoTransparencyAtTheChosenPlace) {
    makeEffectCanvas(101, 101, true);
    FxArgs f;
    // Half size: 50.5 of 101 pixels comes to 50, and (101 - 50) / 2 leaves a margin of 25. The
    // picture therefore covers columns and rows 25 to 74, and the checks below sit on both sides
    // of those borders.
    f.slider[0] = 500;
    f.style1 = f.style2 = 1;
    run("Reduce", f);
    const auto out = layer32();
    auto alpha = [&](int x, int y) { return out[(size_t(y) * 101 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(24, 50), 0);
    EXPECT_EQ(alpha(25, 50), 255);
    EXPECT_EQ(alpha(74, 74), 255);
    EXPECT_EQ(alpha(75, 50), 0);
    EXPECT_EQ(alpha(50, 75), 0);
}

TEST_F(Families, WarpPointToPointPushesContentAndNeedsTheBuffers) {
    makeCanvas(60, 20);
    // All bytes start at 255, an opaque white picture. The loop clears three bytes per pixel and
    // leaves alpha alone, which gives a black 4 by 4 square around the point (10, 10), where the
    // push starts.
    std::vector<uint8_t> img(60 * 20 * 4, 255);
    for (int y = 8; y < 12; ++y)
        for (int x = 8; x < 12; ++x) std::memset(&img[(y * 60 + x) * 4], 0, 3);
    CVL_LoadRGBA32(img.data(), 240, 0);
    CVL_WarpPointToPoint(10, 10, 20, 10, 1);  // no working buffers: nothing
    EXPECT_EQ(layer32(), img);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    CVL_WarpPointToPoint(10, 10, 20, 10, 1);
    const auto out = layer32();
    // The limit is 60 and not 0 because the warp may blend the square with the white around it.
    EXPECT_LT(out[(10 * 60 + 20) * 4], 60);   // the dark square arrived
    EXPECT_EQ(out[(10 * 60 + 45) * 4], 255);  // beyond the push nothing moved
}

TEST_F(Families, TextureGroupsKeepTransparencyAsPromised) {
    const fs::path dir = scratchDir("keep");
    writeFile(dir / "t.effect", kTexture);
    const std::string path = (dir / "t.effect").string();
    makeEffectCanvas(16, 12);
    // Collects every fourth byte starting at index 3, the alpha channel alone, so transparency can
    // be compared while the colours change.
    const auto alphaOf = [&] {
        std::vector<uint8_t> a;
        const auto px = layer32();
        for (size_t i = 3; i < px.size(); i += 4) a.push_back(px[i]);
        return a;
    };
    const auto alpha = alphaOf();
    FxArgs f;
    f.slider = {400, 500, 600, 800, 700, 0};
    f.path = path.c_str();
    run("Texturize Bump Nature", f);
    EXPECT_EQ(alphaOf(), alpha);
    // With the layer's lock off, alpha can only stay the same because flag[0] asks for it. The
    // last check then makes sure the effect has not left the lock switched on.
    slot(1).alphaLocked = 0;
    f.flag[0] = 1;
    // Taken after the first effect, so the inequality below proves that Backgrounds Other really
    // painted. Without it, an effect that did nothing would pass the alpha check.
    const auto before = layer32();
    f.slider = {100, 1000, 0, 0, 0, 0};
    run("Backgrounds Other", f);
    EXPECT_EQ(alphaOf(), alpha);
    EXPECT_NE(layer32(), before);
    EXPECT_EQ(slot(1).alphaLocked, 0);
    fs::remove_all(dir);
}

TEST_F(Families, PatternExplorerKeepsItsTileByPath) {
    const fs::path dir = scratchDir("cache");
    const fs::path a = dir / "a.effect", b = dir / "b.effect";
    writeFile(a, kTexture);
    writeFile(b, "broken");
    const std::string pa = a.string(), pb = b.string();
    FxArgs f;
    f.slider = {0, 0, 0, 500, 500, 1000};
    f.path = pa.c_str();
    makeEffectCanvas(20, 10);
    run("Pattern Explorer", f);
    const auto first = layer();
    // The script changes on disk; the same path still uses the kept tile.
    writeFile(a, "effect-script 1\nsize 8 6\nfill 9 9 9 255\n");
    // A fresh canvas gives every run the same starting pixels, so any difference from the first
    // result must come from the tile. Had the script been read again, the flat colour would have
    // replaced the gradient.
    makeEffectCanvas(20, 10);
    run("Pattern Explorer", f);
    EXPECT_EQ(layer(), first);
    // A path whose script fails keeps the previous tile too.
    f.path = pb.c_str();
    makeEffectCanvas(20, 10);
    run("Pattern Explorer", f);
    EXPECT_EQ(layer(), first);
    fs::remove_all(dir);
}

TEST_F(Families, PluginScanReportsNewestFirstAndSkipsDamagedFiles) {
    makeEffectCanvas(4, 4);
    // The list of found plug-ins is shared by all calls, so it must be empty before this test adds
    // to it. The end of the list is an empty string, not a null pointer.
    EXPECT_STREQ(CVL_PhotoshopPluginNextName(), "");
    const fs::path one = scratchDir("plug1"), two = scratchDir("plug2");
    const auto good = plugin("Artistic", "Sparkle");
    auto put = [](const fs::path& p, const std::vector<uint8_t>& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    // The upper-case extension must be accepted as well as the lower-case one. The next file has
    // the same valid bytes, so only its extension can keep it out.
    put(one / "Sparkle.8BF", good);
    put(one / "notes.txt", good);                                              // not a plug-in file
    put(one / "cut.8bf", std::vector<uint8_t>(good.begin(), good.begin() + 0x250));  // truncated
    auto forged = good;
    for (int k = 0; k < 4; ++k) forged[0x248 + k] = 0xEE;                       // data outside the file
    put(one / "forged.8bf", forged);
    fs::create_directories(one / "sub");
    // Lies one folder down, so it is found only if the scan goes into subfolders.
    put(one / "sub" / "deep.8bf", plugin("Noise", "Grain"));
    // A plug-in whose line is longer than the buffer: long names deep down.
    const fs::path deep = two / std::string(200, 'd') / std::string(200, 'e');
    fs::create_directories(deep);
    put(deep / (std::string(200, 'f') + ".8bf"), plugin(std::string(250, 'B').c_str(), std::string(250, 'x').c_str()));
    // Two are counted, Sparkle and the one in the subfolder; the text file, the truncated file and
    // the forged one are not.
    EXPECT_EQ(CVL_PhotoshopPluginScan(one.string().c_str()), 2);
    EXPECT_EQ(CVL_PhotoshopPluginScan(two.string().c_str()), 1);
    // A folder that does not exist counts as nothing found, and the entries of the earlier scans
    // must survive it, since they are read back below.
    EXPECT_EQ(CVL_PhotoshopPluginScan((one / "missing").string().c_str()), 0);
    // The newest scan's plug-in comes first, cut to fit the buffer.
    const std::string longLine = CVL_PhotoshopPluginNextName();
    // 1023 characters and the closing zero fill a buffer of 1024. The comparison that follows
    // checks that the line is cut at the end and keeps its beginning.
    EXPECT_EQ(longLine.size(), 1023u);
    EXPECT_EQ(longLine, (std::string(250, 'B') + " :: " + std::string(250, 'x') + " :: " +
                         (deep / (std::string(200, 'f') + ".8bf")).string()).substr(0, 1023));
    std::vector<std::string> rest;
    for (int k = 0; k < 2; ++k) rest.push_back(CVL_PhotoshopPluginNextName());
    // The order in which a folder's entries are listed is not specified, so the two lines are
    // sorted before they are compared; "Artistic" then comes before "Noise".
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest[0], "Artistic :: Sparkle :: " + (one / "Sparkle.8BF").string());
    EXPECT_EQ(rest[1], "Noise :: Grain :: " + (one / "sub" / "deep.8bf").string());
    // Each call takes one entry off the list, so after three reads it is empty again, as at the
    // start.
    EXPECT_STREQ(CVL_PhotoshopPluginNextName(), "");
    fs::remove_all(one);
    fs::remove_all(two);
}

TEST_F(Families, OutsideCodeLeavesTheLayerAndSaysWhy) {
    makeEffectCanvas(8, 8);
    const auto before = layer();
    for (const char* name : {"Adobe Compatible Plug-ins", "Lua Filter"}) {
        // Clears the message of any earlier call, so the text found below must come from this run.
        CVL_SetLastError("");
        FxArgs f;
        f.path = "/nonexistent/filter.8bf";
        run(name, f);
        EXPECT_EQ(layer(), before) << name;
        // Only the plug-in effect is held to a particular message; for Lua Filter the unchanged
        // layer is the whole check.
        if (!std::strcmp(name, "Adobe Compatible Plug-ins"))
            EXPECT_NE(std::string(CVL_GetLastError()).find("cannot run"), std::string::npos);
    }
}

// "Lua Filter" hands its path, sliders (in tenths) and seed to the Lua host,
// whose script writes the result back into the layer.
TEST_F(Families, LuaFilterRunsTheScriptWithTheSliders) {
    makeEffectCanvas(6, 4);
    const fs::path dir = scratchDir("lua");
    // Every pixel's red becomes sliderVal1 and its green sliderVal2; blue says
    // whether the seed came through.
    writeFile(dir / "set.lua",
              "for y = 0, height - 1 do for x = 0, width - 1 do\n"
              "  set_rgb(x, y, sliderVal1, sliderVal2, variantVal == 7 and 1 or 0)\n"
              "end end\n");
    FxArgs f;
    // The sliders reach the script as fractions: 1000 gives 1.0 and thus 255, 500 gives 0.5 and
    // thus 127.5. That value may round either way, hence the tolerance of 1 for green.
    f.slider = {1000, 500, 0, 0, 0, 0};
    f.variant = 7;
    const std::string s = (dir / "set.lua").string();
    f.path = s.c_str();
    CVL_SetLastError("");
    run("Lua Filter", f);
    const std::vector<uint8_t> px = layer32();
    for (size_t i = 0; i < px.size(); i += 4) {
        // Fully transparent pixels are passed over, as their colour is not part of what is
        // checked.
        if (px[i + 3] == 0) continue;
        EXPECT_EQ(px[i], 255) << i;
        EXPECT_NEAR(px[i + 1], 128, 1) << i;
        EXPECT_EQ(px[i + 2], 255) << i;
    }
    fs::remove_all(dir);
}

// "Clip Fill" tiles the clipboard's picture over the layer at its own size
// (s1 at 100 percent) and leaves no incoming image behind.
TEST_F(Families, ClipFillTilesTheClipboardPicture) {
    makeEffectCanvas(5, 3, true);
    // Two rows of two pixels: red and green above, blue and grey below. The colours all differ, so
    // a swapped row or column would show.
    std::vector<uint8_t> clip = {200, 10, 10, 255, 10, 200, 10, 255, 10, 10, 200, 255, 90, 90, 90, 255};
    CVL_RGBA32ToClipboardRect(clip.data(), 0, 0, 2, 2, 0);
    // The same four pixels without alpha, three bytes each, which is why the index below
    // multiplies by 3 while the layer's multiplies by 4.
    const std::vector<uint8_t> want = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90};
    FxArgs f;
    f.slider = {1000, 1000, 0, 0, 0, 0};
    run("Clip Fill", f);
    const std::vector<uint8_t> px = layer32();
    // Pixel (x, y) must show clip pixel (x % 2, y % 2): (3, 1) gives index (2 + 1) * 3 = 9, the
    // grey one, and (4, 2) gives 0, the red one. The 5 by 3 canvas is no multiple of the tile, so
    // tiles cut off at the right and bottom are covered too.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[(size_t(y) * 5 + x) * 4 + ch], want[size_t((y % 2) * 2 + x % 2) * 3 + ch], 1)
                    << x << "," << y;
}

}  // namespace
