// The engine's own filter library: entries, name table and every filter's
// branches on small hand-worked images.
#include <array>
#include <cstring>
#include <vector>

#include "imaging/own_filters.h"
#include "support.h"
#include <functional>

namespace {

using cvl::engine;
using Rgba = std::array<int, 4>;

// Two packed blocks for the block entry.
struct Block {
    int w, h;
    std::vector<uint8_t> src, dst;
    Block(int w_, int h_, Rgba fill = {0, 0, 0, 255}) : w(w_), h(h_), src(w_ * h_ * 4), dst(w_ * h_ * 4, 0xEE) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, fill);
    }
    void set(int x, int y, Rgba c) {
        for (int i = 0; i < 4; ++i) src[(y * w + x) * 4 + i] = uint8_t(c[i]);
    }
    Rgba out(int x, int y) const {
        const uint8_t* p = &dst[(y * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Rgba in(int x, int y) const {
        const uint8_t* p = &src[(y * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Parameters in thousandths, switches 0/1.
    void run(const char* name, std::array<int, 6> p = {}, std::array<int, 6> f = {}, int style1 = 0,
             int continueFlag = 0) {
        cvl::RunOwnFilterOnBlock(src.data(), dst.data(), w, h, name, continueFlag, 0, p[0], p[1], p[2], p[3], p[4],
                                 p[5], style1, 0, f[0], f[1], f[2], f[3], f[4], f[5], 0, 0, 0);
    }
    // Every destination pixel except those listed equals the source.
    void expectRestUnchanged(std::initializer_list<std::pair<int, int>> changed) const {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool listed = false;
                for (auto [cx, cy] : changed) listed |= cx == x && cy == y;
                if (!listed) EXPECT_EQ(out(x, y), in(x, y)) << "at " << x << "," << y;
            }
    }
};

Rgba grey(int v, int a = 255) { return {v, v, v, a}; }

// A 3 x 3 block of `outer` with `centre` in the middle.
Block centred(Rgba outer, Rgba centre) {
    Block b(3, 3, outer);
    b.set(1, 1, centre);
    return b;
}

// ---- Entries and the name table ----

TEST(OwnFilterEntries, UnknownNamesCopyOnlyForAFreshRun) {
    Block b(2, 2, {1, 2, 3, 4});
    b.run("No Such Filter");
    EXPECT_EQ(b.dst, b.src);
    Block c(2, 2, {1, 2, 3, 4});
    c.run("Invert", {}, {}, 0, 1);  // continue: reads and writes the destination only
    EXPECT_EQ(c.out(0, 0), (Rgba{0x11, 0x11, 0x11, 0xEE}));
    Block d(2, 2, {1, 2, 3, 4});
    d.run("invert", {}, {}, 0, 1);  // names are case-sensitive
    EXPECT_EQ(d.out(0, 0), (Rgba{0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(OwnFilterEntries, TableOrder) {
    const char* names[] = {"Anti Alias", "Adaptive Blur", "Line Art Cleaner", "Basic Threshold", "Alpha Edge Color",
                           "Adjust Lab", "Detail Blur", "Value Blur", "Noise Reduction", "Noise Reduction RGB",
                           "Hyper Contrast", "Bas Relief", "Grayscale", "Invert", "Vignette", "Channel",
                           "Reflection", "Mirror", "Gallery Wrap Mirror Auto", "Auto Tile", "Auto Mirror", "Fader",
                           "Adjust RGBA", "Borderize", "Clamp", "Mask Detail", "Mask High Low", "Box Blur"};
    for (int i = 0; i < 28; ++i) EXPECT_EQ(cvl::ownFilterIndex(names[i]), i + 1) << names[i];
    EXPECT_EQ(cvl::ownFilterIndex("Box blur"), 0);
    EXPECT_EQ(cvl::ownFilterIndex(nullptr), 0);
}

TEST(OwnFilterEntries, ParametersArriveAsFractionsOfThousandths) {
    Block b(1, 1);
    cvl::RunOwnFilterOnBlock(b.src.data(), b.dst.data(), 1, 1, "Grayscale", 0, 9, 1000, 500, 0, -250, 2000, 1, 3,
                             4, 1, 0, 257, 1, 1, 1, 10, 20, 30);
    const cvl::OwnFilterContext& c = engine().imaging.ownFilter;
    EXPECT_DOUBLE_EQ(c.p[0], 1.0);
    EXPECT_DOUBLE_EQ(c.p[1], 0.5);
    EXPECT_DOUBLE_EQ(c.p[3], -0.25);
    EXPECT_DOUBLE_EQ(c.p[4], 2.0);
    EXPECT_EQ(c.style1, 3);
    EXPECT_EQ(c.style2, 4);
    EXPECT_EQ(c.f[2], 1);  // 257: the low byte
    EXPECT_EQ(c.red, 10);
    EXPECT_EQ(c.blue, 30);
    EXPECT_EQ(c.stride, 4);
}

TEST(OwnFilterEntries, BlockEntryRunsNoCanvasOnlyFilter) {
    for (const char* name : {"Line Art Cleaner", "Mirror", "Gallery Wrap Mirror Auto", "Auto Tile", "Auto Mirror",
                             "Mask Detail", "Mask High Low"}) {
        Block b = centred(grey(200), grey(0));
        b.run(name, {500, 500, 500, 500, 0, 0}, {1, 1, 0, 0, 0, 0});
        EXPECT_EQ(b.dst, b.src) << name;
    }
    Block f(2, 2, grey(100, 200));
    f.run("Fader", {500, 500, 500, 500}, {1, 0, 0, 1});  // f1 reads the current layer
    EXPECT_EQ(f.dst, f.src);
}

TEST(OwnFilterEntries, NullBlocksAndEmptySizesDoNothing) {
    Block b(2, 2, grey(9));
    cvl::RunOwnFilterOnBlock(nullptr, b.dst.data(), 2, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    cvl::RunOwnFilterOnBlock(b.src.data(), nullptr, 2, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    cvl::RunOwnFilterOnBlock(b.src.data(), b.dst.data(), 0, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(b.out(0, 0), (Rgba{0xEE, 0xEE, 0xEE, 0xEE}));
}

// ---- Directional passes ----

TEST(OwnFilterPasses, TwoByTwoImagesAreLeftAlone) {
    for (const char* name : {"Anti Alias", "Value Blur", "Noise Reduction", "Noise Reduction RGB", "Adaptive Blur",
                             "Detail Blur", "Bas Relief"}) {
        Block b(2, 2);
        b.set(0, 0, grey(200));
        b.set(1, 1, grey(40, 90));
        b.run(name, {1000, 1000, 1000, 1000, 1000, 1000});
        EXPECT_EQ(b.dst, b.src) << name;
        Block one(1, 1, grey(77));
        one.run(name, {1000, 1000, 1000, 1000, 1000, 1000});
        EXPECT_EQ(one.dst, one.src) << name;
    }
}

TEST(OwnFilterPasses, ValueBlurMixesBrighterNeighboursByP2) {
    // On 3 x 3 only pass 3 has the centre as its neighbour Q (P = (2, 1)).
    Block b = centred(grey(0), grey(90));
    b.run("Value Blur", {0, 500});
    // w = 32767: ((32767 * 90 >> 8) + 0) >> 8 = 44; alpha (32639 + 32640) >> 8 = 254.
    EXPECT_EQ(b.out(1, 1), (Rgba{44, 44, 44, 254}));
    b.expectRestUnchanged({{1, 1}});
}

TEST(OwnFilterPasses, ValueBlurFullWeightLosesOneStep) {
    Block b = centred(grey(0), grey(90));
    b.run("Value Blur", {1000, 1000});
    EXPECT_EQ(b.out(1, 1), (Rgba{89, 89, 89, 254}));
}

TEST(OwnFilterPasses, ValueBlurWithP1ZeroNeverTouchesDarkerNeighbours) {
    Block b = centred(grey(90), grey(0));
    b.run("Value Blur", {0, 500});
    EXPECT_EQ(b.dst, b.src);
}

TEST(OwnFilterPasses, AntiAliasBranches) {
    // Step up from P to Q with the diagonal no brighter than P: weight p2.
    Block up = centred(grey(0), grey(90));
    up.run("Anti Alias", {500, 250, 1000, 1000});
    EXPECT_EQ(up.out(1, 1), (Rgba{22, 22, 22, 255}));  // int(0.75 * 0 + 0.25 * 90)
    up.expectRestUnchanged({{1, 1}});
    // Step down with the diagonal at least as bright as P: weight p1.
    Block down = centred(grey(90), grey(0));
    down.run("Anti Alias", {500, 250, 1000, 1000});
    EXPECT_EQ(down.out(1, 1), (Rgba{45, 45, 45, 255}));
    down.expectRestUnchanged({{1, 1}});
    // Thresholds of 255 (p3 = p4 = 0) let no step through.
    Block none = centred(grey(0), grey(90));
    none.run("Anti Alias", {500, 250, 0, 0});
    EXPECT_EQ(none.dst, none.src);
}

TEST(OwnFilterPasses, NoiseReductionMixesSmallDifferences) {
    // p1 = 1 becomes 0.5 (w = 32767), T = 127: every visited neighbour mixes,
    // which wears alpha down to 254; corners are never a neighbour.
    Block b = centred(grey(0), grey(90));
    b.run("Noise Reduction", {1000, 500});
    EXPECT_EQ(b.out(1, 1), (Rgba{44, 44, 44, 254}));
    for (auto [x, y] : {std::pair{1, 0}, {1, 2}, {0, 1}, {2, 1}}) EXPECT_EQ(b.out(x, y), grey(0, 254));
    b.expectRestUnchanged({{1, 1}, {1, 0}, {1, 2}, {0, 1}, {2, 1}});
    // T = 0: no difference is below it.
    Block c = centred(grey(0), grey(90));
    c.run("Noise Reduction", {1000, 0});
    EXPECT_EQ(c.dst, c.src);
    // The record's p1 is changed for the run.
    EXPECT_DOUBLE_EQ(engine().imaging.ownFilter.p[0], 0.5);
}

TEST(OwnFilterPasses, NoiseReductionRGBDecidesPerChannelAndKeepsAlpha) {
    Block b = centred(grey(0), {90, 200, 10, 255});
    b.run("Noise Reduction RGB", {1000, 500, 1000, 500, 1000, 500});
    // Red and blue differ by less than 127 and mix; green (200) is kept.
    EXPECT_EQ(b.out(1, 1), (Rgba{44, 200, 4, 255}));
    b.expectRestUnchanged({{1, 1}});
}

// ---- Window filters ----

TEST(OwnFilterWindows, AdaptiveBlurWeighsTheFirstDecidingNeighbour) {
    Block b = centred(grey(0), grey(90));
    b.set(2, 1, grey(30));
    b.set(1, 0, grey(60));
    b.set(1, 2, grey(120));
    b.run("Adaptive Blur", {1000, 500, 250});  // h = 0; the left neighbour (0) decides: w = p2
    EXPECT_EQ(b.out(1, 1), (Rgba{71, 71, 71, 254}));
    b.expectRestUnchanged({{1, 1}});
    Block c = centred(grey(0), grey(90));
    c.set(0, 1, grey(90));  // left equal: the right one (200) decides, brighter: w = p3
    c.set(2, 1, grey(200));
    c.set(1, 0, grey(60));
    c.set(1, 2, grey(120));
    c.run("Adaptive Blur", {1000, 500, 250});
    EXPECT_EQ(c.out(1, 1), (Rgba{96, 96, 96, 254}));
    Block none = centred(grey(0), grey(90));
    none.run("Adaptive Blur", {0, 500, 250});  // h = 255: no edge
    EXPECT_EQ(none.dst, none.src);
}

TEST(OwnFilterWindows, DetailBlurReplacesOutliersByTheBlockMean) {
    Block b = centred(grey(255), grey(0));
    b.run("Detail Blur", {0});
    // Eight 255s: int(2040 / 9) = 226; nine alphas of 255 give 254.
    EXPECT_EQ(b.out(1, 1), (Rgba{226, 226, 226, 254}));
    b.expectRestUnchanged({{1, 1}});
    Block c = centred(grey(255), grey(0));
    c.run("Detail Blur", {1000});  // T = 255
    EXPECT_EQ(c.dst, c.src);
}

// ---- Box Blur ----

std::vector<int> redRow(const Block& b, bool fromSource = false) {
    std::vector<int> v;
    for (int x = 0; x < b.w; ++x) v.push_back((fromSource ? b.in(x, 0) : b.out(x, 0))[0]);
    return v;
}

TEST(OwnFilterBoxBlur, ThreeCutIterations) {
    Block b(5, 1);
    b.set(2, 0, {90, 0, 0, 255});
    b.run("Box Blur", {0});  // radius 1
    EXPECT_EQ(redRow(b), (std::vector<int>{17, 21, 23, 21, 17}));
    EXPECT_EQ(b.out(0, 0)[3], 255);
    // The source holds the last copy back: the second iteration's result.
    EXPECT_EQ(redRow(b, true), (std::vector<int>{15, 20, 30, 20, 15}));
}

TEST(OwnFilterBoxBlur, WrappedWindowReadsFromTheOtherSide) {
    Block b(5, 1);
    b.set(2, 0, {90, 0, 0, 255});
    b.run("Box Blur", {0}, {1});
    EXPECT_EQ(redRow(b), (std::vector<int>{20, 23, 23, 23, 20}));
    // Columns: the row above row 0 is row H - 2.
    Block c(1, 5);
    c.set(0, 3, {90, 0, 0, 255});
    c.run("Box Blur", {0}, {1});
    // Iteration 1 reads rows 3, 0, 1 for row 0: 30; then it spreads.
    std::vector<int> col;
    for (int y = 0; y < 5; ++y) col.push_back(c.out(0, y)[0]);
    EXPECT_EQ(col, (std::vector<int>{23, 20, 23, 23, 23}));
}

TEST(OwnFilterBoxBlur, RadiusGrowsWithTheParameter) {
    Block b(9, 1);
    b.set(0, 0, {255, 0, 0, 255});
    b.run("Box Blur", {10});  // int(0.01 * 100 + 1) = 2
    // After three cut passes of radius 2 the impulse reaches column 6 but not 7.
    EXPECT_GT(b.out(6, 0)[0], 0);
    EXPECT_EQ(b.out(7, 0)[0], 0);
}

TEST(OwnFilterBoxBlur, LargeImagesMatchTheSerialResult) {
    // Above the parallel threshold the strips and rows are shared among
    // threads; the result is the same as a flat image's.
    Block b(64, 40, {10, 20, 30, 40});
    b.run("Box Blur", {500});
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(b.out(x, y), (Rgba{10, 20, 30, 40}));
    Block c(64, 40, {0, 0, 0, 0});
    c.set(32, 20, {255, 255, 255, 255});
    c.run("Box Blur", {0}, {}, 0, 1);  // continue: in place on the destination (all 0xEE)
    EXPECT_EQ(c.out(0, 0), (Rgba{0xEE, 0xEE, 0xEE, 0xEE}));
}

// ---- Tone and colour ----

TEST(OwnFilterTone, BasicThresholdOnTheIntegerGray) {
    Block b(3, 1);
    b.set(0, 0, {101, 101, 101, 7});
    b.set(1, 0, {100, 103, 103, 8});  // g = 102
    b.set(2, 0, {255, 0, 0, 9});      // g = 85
    b.run("Basic Threshold", {400});  // T = 102
    EXPECT_EQ(b.out(0, 0), (Rgba{0, 0, 0, 7}));
    EXPECT_EQ(b.out(1, 0), (Rgba{255, 255, 255, 8}));
    EXPECT_EQ(b.out(2, 0), (Rgba{0, 0, 0, 9}));
    b.run("Basic Threshold", {0});
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.out(x, 0)[0], 255);
}

TEST(OwnFilterTone, GrayscaleAndInvertKeepAlpha) {
    Block b(1, 1, {10, 20, 40, 77});
    b.run("Grayscale");
    EXPECT_EQ(b.out(0, 0), (Rgba{23, 23, 23, 77}));
    b.run("Invert");
    EXPECT_EQ(b.out(0, 0), (Rgba{245, 235, 215, 77}));
}

TEST(OwnFilterTone, AdjustRGBAPullsTowardZeroOrOne) {
    Block b(1, 1, {102, 51, 200, 255});
    b.run("Adjust RGBA", {250, 750, 500, 0});
    // 0.4 - 0.25 * 0.4 * 2 = 0.2; 0.2 + 0.25 * 0.8 * 2 = 0.6; unchanged; 1 - 0.5 * 1 * 2 = 0.
    EXPECT_EQ(b.out(0, 0), (Rgba{51, 153, 200, 0}));
}

TEST(OwnFilterTone, AdjustLabShiftsLightness) {
    Block b(1, 1, {128, 128, 128, 33});
    b.run("Adjust Lab", {0, 500, 500});  // L - 100: black
    EXPECT_EQ(b.out(0, 0), (Rgba{0, 0, 0, 33}));
    b.run("Adjust Lab", {1000, 500, 500});  // L + 100: white
    EXPECT_EQ(b.out(0, 0), (Rgba{255, 255, 255, 33}));
}

TEST(OwnFilterTone, ClampReplacesBelowThenAbove) {
    Block b(1, 1, {50, 100, 210, 51});
    b.run("Clamp", {200, 0, 800, 1000}, {1, 1, 1, 0});  // lo 51, hi 204
    EXPECT_EQ(b.out(0, 0), (Rgba{0, 100, 255, 51}));
    b.run("Clamp", {200, 900, 800, 1000}, {1, 0, 0, 0});  // 50 -> 229, then above 204 -> 255
    EXPECT_EQ(b.out(0, 0), (Rgba{255, 100, 210, 51}));
    b.run("Clamp", {200, 0, 800, 1000}, {});
    EXPECT_EQ(b.dst, b.src);
}

TEST(OwnFilterTone, AlphaEdgeColorBranches) {
    Block b(3, 1);
    b.set(0, 0, {1, 2, 3, 51});   // a <= lo (51)
    b.set(1, 0, {1, 2, 3, 100});  // lo < a < hi (204)
    b.set(2, 0, {1, 2, 3, 204});  // a >= hi
    b.run("Alpha Edge Color", {1000, 500, 0, 200, 800});
    EXPECT_EQ(b.out(0, 0), (Rgba{1, 2, 3, 0}));
    EXPECT_EQ(b.out(1, 0), (Rgba{255, 127, 0, 100}));
    EXPECT_EQ(b.out(2, 0), (Rgba{1, 2, 3, 204}));
    b.run("Alpha Edge Color", {1000, 500, 0, 200, 800}, {1});
    EXPECT_EQ(b.out(1, 0), (Rgba{255, 127, 0, 255}));
    EXPECT_EQ(b.out(2, 0), (Rgba{1, 2, 3, 255}));
}

TEST(OwnFilterTone, ChannelViews) {
    struct Case {
        std::array<int, 6> f;
        Rgba in, out;
    };
    const Case cases[] = {
        {{1, 0, 0}, {10, 20, 30, 40}, {255, 0, 0, 10}}, {{0, 1, 0}, {10, 20, 30, 40}, {0, 255, 0, 20}},
        {{0, 0, 1}, {10, 20, 30, 40}, {0, 0, 255, 30}}, {{1, 1, 0}, {10, 20, 30, 40}, {0, 0, 0, 0}},
        {{0, 1, 1}, {10, 20, 30, 40}, {0, 0, 0, 0}},    {{1, 0, 0}, {0, 20, 30, 40}, {0, 0, 0, 0}},
        {{0, 0, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}}, {{2, 0, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        Block b(1, 1, c.in);
        b.run("Channel", {}, c.f);
        EXPECT_EQ(b.out(0, 0), c.out);
    }
}

TEST(OwnFilterTone, HyperContrast) {
    Block b(1, 1, {100, 200, 50, 9});
    b.run("Hyper Contrast", {500});  // a = 127, L = 250 / 510
    EXPECT_EQ(b.out(0, 0), (Rgba{71, 255, 0, 9}));
    // p1 = 1: a = 1, so light and dark run far past the ends.
    Block c(1, 1, {128, 128, 128, 1});
    c.run("Hyper Contrast", {1000});
    // dark = 16384, light = 255 - 16129, L = 0.50196: clamped to 255.
    EXPECT_EQ(c.out(0, 0), (Rgba{255, 255, 255, 1}));
    // p1 = 0: a = 250 (not 255): v = 100 gives dark 40, light 159.
    Block d(1, 1, {100, 100, 100, 1});
    d.run("Hyper Contrast", {0});
    const int want = int((1 - 200 * 0.00196078431372549) * 159 + 200 * 0.00196078431372549 * 40);
    EXPECT_EQ(d.out(0, 0)[0], want);
}

TEST(OwnFilterTone, BasReliefAgainstItsNeighbour) {
    // Style 0: the left neighbour (black): lighter, so l += (1 - l) / 2.
    Block b = centred(grey(0), grey(128));
    b.run("Bas Relief", {500}, {}, 0);
    EXPECT_EQ(b.out(1, 1), grey(191));
    // Style 1: the upper neighbour (white): darker, so l -= l / 2.
    Block c = centred(grey(0), grey(128));
    c.set(1, 0, grey(255));
    c.run("Bas Relief", {500}, {}, 1);
    EXPECT_EQ(c.out(1, 1), grey(64));
    // Style 3: compared with itself, written back unchanged.
    Block d = centred(grey(0), grey(128));
    d.run("Bas Relief", {500}, {}, 3);
    EXPECT_EQ(d.out(1, 1), grey(128));
    // Fewer than three rows: nothing.
    Block e(3, 2, grey(128));
    e.run("Bas Relief", {500});
    EXPECT_EQ(e.dst, e.src);
}

TEST(OwnFilterTone, FaderScalesAlphaAndLightness) {
    Block b(2, 2, grey(100, 100));
    // vf 0.5 -> 1.0 down, hf 1.0 -> 2.0 across: k = 0.5, 1, 1, 2.
    b.run("Fader", {250, 500, 500, 1000}, {0, 0, 0, 1});
    EXPECT_EQ(b.out(0, 0), grey(100, 50));
    EXPECT_EQ(b.out(1, 0), grey(100, 100));
    EXPECT_EQ(b.out(0, 1), grey(100, 100));
    EXPECT_EQ(b.out(1, 1), grey(100, 200));
    b.run("Fader", {250, 500, 500, 1000}, {0, 0, 1, 0});
    EXPECT_EQ(b.out(0, 0), grey(50, 100));
    EXPECT_EQ(b.out(1, 0), grey(100, 100));
    Block one(1, 1, grey(100, 100));  // one row and column: the factor stays at its start
    one.run("Fader", {500, 0, 500, 0}, {0, 0, 0, 1});
    EXPECT_EQ(one.out(0, 0), grey(100, 100));
}

// ---- Geometry filters ----

TEST(OwnFilterGeometry, BorderizeRings) {
    Block b(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b.set(x, y, {10 * x, 10 * y, 1, 50});
    b.run("Borderize", {0, 1000});  // two rings, colours from (0, 0) and (0, 1)
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool outer = x == 0 || y == 0 || x == 3 || y == 3;
            EXPECT_EQ(b.out(x, y), (outer ? Rgba{0, 0, 1, 50} : Rgba{0, 10, 1, 50})) << x << "," << y;
        }
    b.run("Borderize", {300, 500});  // one ring from (W - 1, int(0.05 * 4 * 4) = 0)
    EXPECT_EQ(b.out(0, 2), (Rgba{30, 0, 1, 50}));
    EXPECT_EQ(b.out(1, 1), b.in(1, 1));
    b.run("Borderize", {0, 0});
    EXPECT_EQ(b.dst, b.src);
}

TEST(OwnFilterGeometry, ReflectionFromAFixedLine) {
    Block b(1, 16);
    for (int y = 0; y < 16; ++y) b.set(0, y, {10 * y, 0, 0, 200});
    // d = int(0.5 * 15) = 7, f2: e = 6; opacity 1 falling by 0.25 a row; one source row per row.
    b.run("Reflection", {500, 1000, 250, 250}, {0, 1});
    const Rgba want[] = {{50, 0, 0, 200}, {40, 0, 0, 150}, {30, 0, 0, 100}, {20, 0, 0, 50}, {10, 0, 0, 0},
                         {0, 0, 0, 0},    {0, 0, 0, 0},    {0, 0, 0, 0},    {0, 0, 0, 0},  {0, 0, 0, 0}};
    for (int y = 6; y < 16; ++y) EXPECT_EQ(b.out(0, y), want[y - 6]) << y;
    for (int y = 0; y < 6; ++y) EXPECT_EQ(b.out(0, y), b.in(0, y));
}

TEST(OwnFilterGeometry, ReflectionStartsBelowTheContent) {
    Block b(1, 16, {0, 0, 0, 0});
    for (int y = 0; y < 10; ++y) b.set(0, y, {10 * y, 0, 0, 200});
    b.run("Reflection", {500, 1000, 250, 250});  // lowest opaque row 9 lies below d = 7
    EXPECT_EQ(b.out(0, 9), (Rgba{80, 0, 0, 200}));
    EXPECT_EQ(b.out(0, 10), (Rgba{70, 0, 0, 150}));
    EXPECT_EQ(b.out(0, 8), b.in(0, 8));
    // A line below all content: the reflection starts at d - 1.
    Block c(1, 16, {0, 0, 0, 0});
    for (int y = 0; y < 4; ++y) c.set(0, y, {10 * y, 0, 0, 200});
    c.run("Reflection", {500, 1000, 250, 250});
    EXPECT_EQ(c.out(0, 8), (Rgba{30, 0, 0, 100}));  // row 6 from row 5, row 8 from row 3
    EXPECT_EQ(c.out(0, 9), (Rgba{20, 0, 0, 50}));
    // f1: one start for all columns, the lowest nearly opaque pixel anywhere.
    Block d(2, 16, {0, 0, 0, 0});
    for (int y = 0; y <= 4; ++y) d.set(0, y, {1, 0, 0, 255});
    for (int y = 0; y <= 8; ++y) d.set(1, y, {2, 0, 0, 255});
    d.run("Reflection", {500, 1000, 250, 250}, {1});
    EXPECT_EQ(d.out(0, 8), (Rgba{0, 0, 0, 0}));  // column 0 reflects its own transparent row 7
    EXPECT_EQ(d.out(1, 8), (Rgba{2, 0, 0, 255}));
    EXPECT_EQ(d.out(1, 9), (Rgba{2, 0, 0, 191}));
}

TEST(OwnFilterGeometry, ReflectionOnFewRowsStaysInside) {
    // H / 16 is 0 here: the opacity falls by its whole step each row.
    Block b(2, 3, {9, 9, 9, 200});
    b.run("Reflection", {0, 1000, 500, 0});  // d = 2 = H - 1: e = 1, the source row stays 0
    EXPECT_EQ(b.out(0, 0), (Rgba{9, 9, 9, 200}));
    EXPECT_EQ(b.out(0, 1), (Rgba{9, 9, 9, 200}));
    EXPECT_EQ(b.out(1, 2), (Rgba{9, 9, 9, 100}));
}

TEST(OwnFilterGeometry, VignetteRectangleAndEllipse) {
    Block b(8, 8, {100, 150, 200, 200});
    // Rectangle margins (8 - 2 * 2) / 2 = 2, shape value 255 on 0, a tiny blur,
    // target alpha 0 outside.
    b.run("Vignette", {0, 0, 0, 0, 250, 1000}, {0, 1, 0, 1});
    EXPECT_EQ(b.out(3, 3), (Rgba{100, 150, 200, 200}));
    EXPECT_EQ(b.out(0, 0), (Rgba{100, 150, 200, 0}));
    EXPECT_EQ(b.out(7, 7), (Rgba{100, 150, 200, 0}));
    // Fill colour outside (f1), opaque target.
    b.run("Vignette", {1000, 0, 0, 0, 250, 1000}, {1, 0, 0, 1});
    EXPECT_EQ(b.out(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(b.out(3, 3), (Rgba{100, 150, 200, 200}));
    // Ellipse (f4 off) around (4, 4): its centre inside, the corners outside.
    b.run("Vignette", {0, 0, 0, 0, 250, 1000}, {0, 1, 0, 0});
    EXPECT_EQ(b.out(4, 4)[3], 200);
    EXPECT_EQ(b.out(0, 0)[3], 0);
    // Inverted (f3): the shape value is p6 x 255 on 0 and the weight turns over.
    b.run("Vignette", {0, 0, 0, 0, 250, 0}, {0, 0, 1, 1});
    EXPECT_EQ(b.out(0, 0)[3], 200);
}

// ---- Canvas-only filters ----

class OwnFilterCanvas : public cvltest::Canvas {
protected:
    void make(int w, int h) {
        makeCanvas(w, h);
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
    }
    uint8_t* src(int x, int y) { return engine().imaging.srcBuffer32.bytes + (y * W + x) * 4; }
    Rgba dst(int x, int y) {
        const uint8_t* p = engine().imaging.dstBuffer32.bytes + (y * W + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    Rgba layer(int x, int y) {
        const uint16_t* p = px(1, x, y);
        return {p[0] >> 8, p[1] >> 8, p[2] >> 8, p[3] >> 8};
    }
    void setSrc(int x, int y, Rgba c) {
        for (int i = 0; i < 4; ++i) src(x, y)[i] = uint8_t(c[i]);
    }
    void setLayer(int x, int y, Rgba c) {
        for (int i = 0; i < 4; ++i) px(1, x, y)[i] = uint16_t(c[i] << 8);
    }
    int run(const char* name, std::array<int, 6> p = {}, std::array<int, 6> f = {}) {
        return cvl::RunOwnFilter(name, 0, 0, p[0], p[1], p[2], p[3], p[4], p[5], 0, 0, f[0], f[1], f[2], f[3], f[4],
                                 f[5], 0, 0, 0);
    }
    uint16_t mask(int x, int y) { return engine().mask.maskPlane[y * W + x]; }
};

TEST_F(OwnFilterCanvas, EveryFilterStaysInsideTinyImages) {
    // Every name, every switch and the largest parameters on images smaller
    // than the filters' windows: nothing is read or written outside.
    for (int side : {1, 2}) {
        for (int i = 1; i <= 28; ++i) {
            const char* names[] = {"Anti Alias", "Adaptive Blur", "Line Art Cleaner", "Basic Threshold",
                                   "Alpha Edge Color", "Adjust Lab", "Detail Blur", "Value Blur", "Noise Reduction",
                                   "Noise Reduction RGB", "Hyper Contrast", "Bas Relief", "Grayscale", "Invert",
                                   "Vignette", "Channel", "Reflection", "Mirror", "Gallery Wrap Mirror Auto",
                                   "Auto Tile", "Auto Mirror", "Fader", "Adjust RGBA", "Borderize", "Clamp",
                                   "Mask Detail", "Mask High Low", "Box Blur"};
            const char* name = names[i - 1];
            for (int value : {0, 1000}) {
                make(side, side);
                EXPECT_EQ(run(name, {value, value, value, value, value, value}, {1, 1, 1, 1, 1, 1}), 1) << name;
                // The block entry on blocks with guard bytes either side:
                // none may change (Box Blur works through its source, so
                // only the guards are compared).
                constexpr size_t kGuard = 64;
                const size_t n = size_t(side) * side * 4;
                std::vector<uint8_t> src(n + 2 * kGuard, 0x5A), dst(n + 2 * kGuard, 0xA5);
                for (size_t k = 0; k < n; ++k) src[kGuard + k] = uint8_t(k % 4 == 3 ? 128 : 100 + k);
                const int v = value;
                cvl::RunOwnFilterOnBlock(src.data() + kGuard, dst.data() + kGuard, side, side, name, 0, 0, v, v, v, v,
                                         v, v, 2, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0);
                for (size_t k = 0; k < kGuard; ++k) {
                    ASSERT_EQ(src[k], 0x5A) << name << " " << side << ": wrote before the source";
                    ASSERT_EQ(src[kGuard + n + k], 0x5A) << name << " " << side << ": wrote past the source";
                    ASSERT_EQ(dst[k], 0xA5) << name << " " << side << ": wrote before the block";
                    ASSERT_EQ(dst[kGuard + n + k], 0xA5) << name << " " << side << ": wrote past the block";
                }
            }
        }
    }
}

TEST_F(OwnFilterCanvas, NeedsBothBuffers) {
    makeCanvas(2, 2);
    EXPECT_EQ(run("Invert"), 0);
    CVL_IPLAllocSrcBuffer32();
    EXPECT_EQ(run("Invert"), 0);
    CVL_IPLAllocDstBuffer32();
    EXPECT_EQ(run("Invert"), 1);
    EXPECT_EQ(dst(0, 0), (Rgba{0, 0, 0, 255}));
}

TEST_F(OwnFilterCanvas, LineArtCleanerWhitensIsolatedDarkPixels) {
    for (auto [p2, white] : {std::pair{886, true}, {887, false}}) {
        make(3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) setSrc(x, y, grey(x == 1 && y == 1 ? 10 : 200));
        run("Line Art Cleaner", {500, p2});  // T1 = 127; T2 = 225 or 226 against a mean of 226
        EXPECT_EQ(dst(1, 1), grey(white ? 255 : 0)) << p2;
        EXPECT_EQ(dst(0, 0), grey(255));
        EXPECT_EQ(layer(1, 1), grey(0));  // the flushed threshold
        EXPECT_EQ(Rgba({src(1, 1)[0], src(1, 1)[1], src(1, 1)[2], src(1, 1)[3]}), grey(0));
    }
}

TEST_F(OwnFilterCanvas, MirrorStages) {
    make(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) setSrc(x, y, {10 * x, 10 * y, 0, 255});
    run("Mirror");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst(x, y), (Rgba{10 * x, 10 * y, 0, 255}));
    // Bottom: d = 2, row 3 receives row 1 (flushed); left: n = 1, column 0 receives column 2.
    run("Mirror", {1000, 0, 0, 500});
    EXPECT_EQ(dst(1, 3), (Rgba{10, 10, 0, 255}));
    EXPECT_EQ(dst(0, 3), (Rgba{20, 10, 0, 255}));
    EXPECT_EQ(dst(0, 0), (Rgba{20, 0, 0, 255}));
    EXPECT_EQ(layer(1, 3), (Rgba{10, 10, 0, 255}));
    EXPECT_EQ(layer(0, 0), (Rgba{0, 0, 0, 255}));  // the last stage is not flushed
    // Top: n = 1, row 0 receives row 2; right: e = 2, column 3 receives column 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) setSrc(x, y, {10 * x, 10 * y, 0, 255});
    run("Mirror", {0, 500, 1000, 0});
    EXPECT_EQ(dst(2, 0), (Rgba{20, 20, 0, 255}));
    EXPECT_EQ(dst(3, 0), (Rgba{10, 20, 0, 255}));
}

// A white background with a 2 x 2 block A B / C D at (2, 2).
class OwnFilterContent : public OwnFilterCanvas {
protected:
    const Rgba A{10, 0, 0, 255}, B{20, 0, 0, 255}, C{30, 0, 0, 255}, D{40, 0, 0, 255}, Wt{255, 255, 255, 255};
    void content(int w, int h, std::vector<std::pair<std::pair<int, int>, Rgba>> cells) {
        make(w, h);
        for (auto& [pos, c] : cells) setLayer(pos.first, pos.second, c);
        CVL_IPLAllocSrcBuffer32();
    }
};

TEST_F(OwnFilterContent, GalleryWrapMirrorsAroundTheContent) {
    content(6, 6, {{{2, 2}, A}, {{3, 2}, B}, {{2, 3}, C}, {{3, 3}, D}});
    run("Gallery Wrap Mirror Auto");
    const Rgba rows[2][5] = {{A, B, A, B, A}, {C, D, C, D, C}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(dst(x, y), rows[y % 2][x]) << x << "," << y;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dst(5, i), Wt);
        EXPECT_EQ(dst(i, 5), Wt);
    }
    EXPECT_EQ(layer(0, 0), Wt);  // the column stage on the left is not flushed
    EXPECT_EQ(layer(4, 0), A);
}

TEST_F(OwnFilterContent, AutoTileRepeatsAndAutoMirrorMirrorsLeftOfTheContent) {
    const Rgba E{50, 0, 0, 255};
    content(7, 3, {{{2, 1}, A}, {{3, 1}, B}, {{4, 1}, E}});
    run("Auto Tile");
    const Rgba tiled[7] = {B, E, A, B, E, A, B};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dst(x, y), tiled[x]) << x << "," << y;
    EXPECT_EQ(layer(0, 0), B);  // flushed
    content(7, 3, {{{2, 1}, A}, {{3, 1}, B}, {{4, 1}, E}});
    run("Auto Mirror");
    const Rgba mirrored[7] = {E, B, A, B, E, A, B};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dst(x, y), mirrored[x]) << x << "," << y;
}

TEST_F(OwnFilterContent, AutoTileOfAFullCanvasReproducesIt) {
    make(3, 2);
    const Rgba cells[6] = {A, B, C, D, A, Wt};
    for (int i = 0; i < 6; ++i) setLayer(i % 3, i / 3, cells[i]);
    CVL_IPLAllocSrcBuffer32();
    run("Auto Tile");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dst(i % 3, i / 3), cells[i]);
}

TEST_F(OwnFilterCanvas, FaderOverTheLayersExtents) {
    make(4, 1);
    for (int x = 0; x < 4; ++x) setLayer(x, 0, {0, 0, 0, 0});
    setLayer(1, 0, {5, 5, 5, 200});
    setLayer(2, 0, {5, 5, 5, 200});
    CVL_IPLAllocSrcBuffer32();
    // Extents 1..2: hf runs 1.0 -> 0.5 there; columns 0 and 3 stay.
    run("Fader", {500, 500, 500, 250}, {1, 0, 0, 1});
    EXPECT_EQ(dst(1, 0), (Rgba{5, 5, 5, 200}));
    EXPECT_EQ(dst(2, 0), (Rgba{5, 5, 5, 100}));
}

TEST_F(OwnFilterCanvas, MaskDetailMarksIsolatedChannels) {
    struct Case {
        Rgba up, side;
        int f2;
        bool marked;
    };
    const Rgba off{0, 0, 0, 255}, same{100, 0, 0, 255};
    const Case cases[] = {
        {off, off, 1, true},     // differs from all eight
        {same, off, 1, false},   // not from the upper one
        {same, off, 0, true},    // from both left and right
        {off, same, 0, true},    // from both up and down
        {same, same, 0, false},
    };
    for (const Case& c : cases) {
        make(3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) setSrc(x, y, off);
        setSrc(1, 1, {100, 0, 0, 255});
        setSrc(1, 0, c.up);
        setSrc(1, 2, c.up);
        setSrc(0, 1, c.side);
        setSrc(2, 1, c.side);
        run("Mask Detail", {100, 250}, {0, c.f2});  // T = 25, value 0.75
        EXPECT_EQ(mask(1, 1), c.marked ? 49151 : 65535);
        EXPECT_EQ(mask(0, 0), 65535);
    }
}

TEST_F(OwnFilterCanvas, MaskHighLowRampsTheEnds) {
    make(4, 1);
    const int g[4] = {230, 20, 100, 0};
    for (int x = 0; x < 4; ++x) setSrc(x, 0, grey(g[x]));
    run("Mask High Low", {800, 200});  // a = 204, c = 51
    EXPECT_EQ(mask(0, 0), 32125);  // 25 x 5 / 255
    EXPECT_EQ(mask(1, 0), 25700);  // 20 x 5 / 255
    EXPECT_EQ(mask(2, 0), 65535);  // mid-tone: untouched
    EXPECT_EQ(mask(3, 0), 0);
}

}  // namespace

namespace {

struct FilterBlock {
    int w, h;
    std::vector<uint8_t> src, dst;
    FilterBlock(int w_, int h_, Rgba fill) : w(w_), h(h_), src(w_ * h_ * 4), dst(w_ * h_ * 4, 0xEE) {
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c) src[i * 4 + c] = uint8_t(fill[c]);
    }
    void set(int x, int y, Rgba v) {
        for (int c = 0; c < 4; ++c) src[(y * w + x) * 4 + c] = uint8_t(v[c]);
    }
    Rgba out(int x, int y) const {
        const uint8_t* p = &dst[(y * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void run(const char* name, int p1, int continueFlag = 0) {
        cvl::RunOwnFilterOnBlock(src.data(), dst.data(), w, h, name, continueFlag, 0, p1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0);
    }
};

TEST(AuditOwnFilters, BlockMeanOfNineWhitesIsTwoHundredFiftyFour) {
    // The mean multiplies by the float64 nearest one ninth, just below it:
    // nine 255s give 254, which differs from the centre by 1 > T = 0.
    FilterBlock b(3, 3, {255, 255, 255, 255});
    b.run("Detail Blur", 0);
    EXPECT_EQ(b.out(1, 1), (Rgba{254, 254, 254, 254}));
    EXPECT_EQ(b.out(0, 1), (Rgba{255, 255, 255, 255}));
}

TEST(AuditOwnFilters, BasicThresholdZeroWhitensEveryPixelAndKeepsAlpha) {
    const Rgba pixels[] = {{0, 0, 0, 0}, {1, 2, 0, 77}, {255, 0, 0, 128}, {200, 200, 200, 255}};
    FilterBlock b(4, 1, {0, 0, 0, 0});
    for (int x = 0; x < 4; ++x) b.set(x, 0, pixels[x]);
    b.run("Basic Threshold", 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.out(x, 0), (Rgba{255, 255, 255, pixels[x][3]})) << x;
}

TEST(AuditOwnFilters, TheContinueFlagIsItsLowByte) {
    struct Case {
        int flag;
        Rgba want;  // unknown name: the copy for a fresh run, else the untouched destination
    };
    const Case cases[] = {{0, {1, 2, 3, 4}}, {256, {1, 2, 3, 4}}, {1, {0xEE, 0xEE, 0xEE, 0xEE}},
                          {257, {0xEE, 0xEE, 0xEE, 0xEE}}};
    for (const Case& c : cases) {
        FilterBlock b(2, 1, {1, 2, 3, 4});
        b.run("No Such Filter", 0, c.flag);
        EXPECT_EQ(b.out(1, 0), c.want) << c.flag;
    }
}

}  // namespace
