// The per-pixel blend: colour-stage rows, the pipeline of CVL_MergePixel, the
// alpha stage of the alpha modes and their parameters.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engine.h"
#include "corvlib.h"
#include "layers/alpha_modes.h"
#include "layers/blend.h"
#include "layers/blend_names.h"
#include "support.h"

namespace {

// The channels are uint32_t because CVL_MergePixel writes its result back through four uint32_t
// pointers. The same struct also carries the source, which merge casts to int32_t.
struct Px {
    uint32_t r, g, b, a;
};

// The destination comes first and is taken by value: CVL_MergePixel changes the copy in place and
// the copy is returned, so kSentinel and the table rows stay as they were. The defaults mean full
// opacity (256) and no alpha lock (0).
Px merge(Px d, Px s, int mode, int opacity = 256, int lock = 0) {
    CVL_MergePixel(&d.r, &d.g, &d.b, &d.a, static_cast<int32_t>(s.r), static_cast<int32_t>(s.g),
                   static_cast<int32_t>(s.b), static_cast<int32_t>(s.a), mode, opacity, lock);
    return d;
}

// EXPECT_NEAR compares as double, so a channel that comes out below its wanted value does not wrap
// around as an unsigned difference would. The checks are non-fatal: a failing row still reports
// its other channels, and the loop goes on to the next row.
void expectPx(Px got, Px want, uint32_t tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
    EXPECT_NEAR(got.a, want.a, tol) << what;
}

// The setters called in these tests write to the shared cvl::engine(), so the engine is renewed on
// both sides of a test. Lum4PresetsAndOpacitySetter depends on this, because it first checks the
// state before the presets are built.
class Blend : public ::testing::Test {
protected:
    void SetUp() override { cvltest::freshEngine(); }
    void TearDown() override { cvltest::freshEngine(); }
};

// Colour and alpha have different full values: colour white is 65280 (255 x 256), full alpha is
// 65535.
constexpr Px kWhite{65280, 65280, 65280, 65535};
// Four different values, so a swapped or partly written channel shows up. Alpha 44 is not 0, which
// keeps the pixel clear of the rule for transparent destinations.
constexpr Px kSentinel{11, 22, 33, 44};

}  // namespace

// Rows of the colour stage, worked out from S, D, sa, da by hand (the results
// that fall on a unit boundary may differ by one with the order of evaluation).
TEST_F(Blend, ColourStageRows) {
    // Rows list the source before the destination, the reverse of merge. Worked example, Multiply
    // half over half: both alphas are about 0.5, so the result alpha is 0.5 + 0.5 - 0.25 = 0.75,
    // or 49151. Red is covered by the destination alone over 0.25 of the pixel, and 0.25 / 0.75 =
    // 1/3 of 65280, cut to 21759. Add sums the alphas instead, so two halves reach the limit of
    // 65535.
    struct Case {
        const char* name;
        int mode;
        Px src, dst, want;
    } cases[] = {
        {"Normal half green over red", 0, {0, 65280, 0, 32768}, {65280, 0, 0, 65535}, {32639, 32640, 0, 65535}},
        {"Normal 65279 goes through the colour stage", 0, {0, 0, 0, 65279}, kWhite, {255, 255, 255, 65535}},
        {"Multiply opaque", 1, {32640, 65280, 65280, 65535}, {65280, 32640, 0, 65535}, {32640, 32640, 0, 65535}},
        {"Multiply half over half", 1, {0, 65280, 0, 32768}, {65280, 0, 0, 32768}, {21759, 21759, 0, 49151}},
        {"Screen", 2, {32640, 0, 65280, 32768}, {32640, 32640, 0, 65535}, {40800, 32640, 32640, 65535}},
        {"Darken", 3, {20000, 50000, 30000, 40000}, {40000, 10000, 30000, 50000}, {26550, 16376, 30000, 59481}},
        {"Lighten", 4, {20000, 50000, 30000, 40000}, {40000, 10000, 30000, 50000}, {36811, 36898, 30000, 59481}},
        {"Difference", 5, {20000, 50000, 30000, 40000}, {40000, 10000, 30000, 50000}, {26550, 31768, 14608, 59481}},
        {"Negation", 6, {20000, 50000, 30000, 40000}, {40000, 10000, 30000, 50000}, {34498, 34170, 31244, 59481}},
        {"Exclusion", 7, {20000, 50000, 30000, 40000}, {40000, 10000, 30000, 50000}, {34498, 34170, 31244, 59481}},
        {"AND", 8, {65280, 65280, 0, 65535}, {65280, 32640, 65280, 65535}, {65280, 32639, 0, 65535}},
        {"OR", 9, {32640, 0, 0, 65535}, {16320, 0, 0, 65535}, {32639, 0, 0, 65535}},
        {"XOR", 10, {65280, 0, 0, 65535}, {65280, 0, 0, 65535}, {0, 0, 0, 65535}},
        // R: 2D >= da (screen branch), G: 2D < da? no; B below: both branches covered by 10000 / 50000.
        {"Overlay", 11, {20000, 50000, 30000, 40000}, {10000, 50000, 30000, 50000}, {9607, 54169, 28755, 59481}},
        {"Hard Light", 12, {20000, 50000, 30000, 40000}, {10000, 50000, 30000, 50000}, {9607, 54169, 28755, 59481}},
        // Overlay decides each channel by the destination (2D < da), Hard
        // Light by the source (2S < sa): red and green lie on opposite sides
        // of the two tests, blue below both.
        {"Overlay decides by the destination", 11, {50000, 10000, 20000, 52428}, {10000, 50000, 20000, 52428},
         {20212, 36267, 14836, 62913}},
        {"Hard Light decides by the source", 12, {50000, 10000, 20000, 52428}, {10000, 50000, 20000, 52428},
         {36267, 20212, 14836, 62913}},
        // Red sits exactly on 8D = da (the middle branch; the square-root
        // branch would give 23079), green just above it, blue just below.
        {"Soft Light at 8D = da", 13, {65280, 65280, 65280, 65535}, {8160, 8161, 8159, 65535},
         {22440, 23081, 22438, 65535}},
        {"Soft Light three branches", 13, {10000, 50000, 50000, 40000}, {30000, 2000, 50000, 50000},
         {21041, 11109, 51946, 59481}},
        {"Dodge both branches", 14, {10000, 50000, 30000, 40000}, {30000, 50000, 3000, 50000},
         {29596, 57839, 8612, 59481}},
        {"Burn, 0 over 65535 is limited to 1", 15, {10000, 50000, 0, 40000}, {30000, 50000, 65535, 50000},
         {11419, 47604, 65280, 59481}},
        {"Add half over half is opaque", 18, {20000, 10000, 0, 32768}, {10000, 40000, 0, 32768},
         {15000, 25000, 0, 65535}},
        {"Subtract", 19, {50000, 10000, 0, 32768}, {50000, 40000, 0, 32768}, {33680, 8679, 0, 65535}},
        {"Color keeps the destination alpha", 20, {20000, 40000, 60000, 30000}, {10000, 30000, 50000, 50000},
         {11571, 34416, 57260, 50000}},
        {"Hard Color", 21, {20000, 40000, 60000, 30000}, {10000, 30000, 50000, 50000}, {7183, 30027, 52872, 50000}},
        {"Colorize", 22, {65280, 0, 0, 65535}, {0, 65280, 0, 65535}, {65280, 0, 0, 65535}},
        {"HSL Hue", 23, {65280, 0, 0, 65535}, {0, 65280, 0, 65535}, {65280, 0, 0, 65535}},
        {"HSL Sat", 24, {10000, 10000, 10000, 65535}, {65280, 32640, 32640, 65535}, {48960, 48960, 48960, 65535}},
        {"HSL Lum", 25, {65280, 0, 0, 65535}, {32640, 32640, 32640, 65535}, {32640, 32640, 32640, 65535}},
        {"HSL Color", 26, {65280, 0, 0, 65535}, {32640, 32640, 32640, 65535}, {65280, 0, 0, 65535}},
        {"Texturize", 27, {20000, 40000, 60000, 30000}, {10000, 30000, 50000, 50000}, {13872, 40086, 65280, 50000}},
        {"Texturize2", 28, {20000, 40000, 60000, 30000}, {10000, 30000, 50000, 50000}, {20835, 47049, 65280, 50000}},
        {"Texturize3 keeps the destination", 29, {20000, 40000, 60000, 30000}, {10000, 30000, 50000, 50000},
         {10000, 30000, 50000, 50000}},
        {"Reflect blends as Normal", 16, {0, 65280, 0, 32768}, {65280, 0, 0, 65535}, {32639, 32640, 0, 65535}},
        {"Glow blends as Normal", 17, {0, 65280, 0, 32768}, {65280, 0, 0, 65535}, {32639, 32640, 0, 65535}},
        {"Silhoulette blends as Normal", 30, {0, 65280, 0, 32768}, {65280, 0, 0, 65535}, {32639, 32640, 0, 65535}},
        {"Alpha Normal blends as Normal", 32, {0, 65280, 0, 32768}, {65280, 0, 0, 65535}, {32639, 32640, 0, 65535}},
    };
    // Destination and source change places here to suit merge. The tolerance of 1 covers results
    // such as 32639.5, which can land on either neighbour.
    for (const Case& c : cases) expectPx(merge(c.dst, c.src, c.mode), c.want, 1, c.name);
    // The exact edge values of the red-under-green case.
    expectPx(merge({65280, 0, 0, 65535}, {0, 65280, 0, 32768}, 0), {32639, 32640, 0, 65535}, 0, "exact");
}

// Checks the ways past the colour stage, and then opacity and lock. Rows that expect no write use
// kSentinel as destination; rows on a transparent destination start from colour 5, 6, 7, so
// leftover colour can be told from cleared or copied colour.
TEST_F(Blend, PipelineShortcuts) {
    // Source alpha 0 below code 32: nothing is written, alpha included.
    expectPx(merge(kSentinel, {100, 200, 300, 0}, 0), kSentinel, 0, "transparent source");
    // Code 20 would clear a transparent destination, but the destination alpha here is 44, so an
    // untouched pixel can come only from the source alpha of 0.
    expectPx(merge(kSentinel, {100, 200, 300, 0}, 20), kSentinel, 0, "transparent Color source");
    // Opaque Normal replaces outright.
    expectPx(merge(kSentinel, {1000, 2000, 3000, 65280}, 0), {1000, 2000, 3000, 65280}, 0, "opaque normal");
    // Destination alpha 0: zero modes give transparent black, others copy.
    expectPx(merge({5, 6, 7, 0}, {1000, 2000, 3000, 40000}, 20), {0, 0, 0, 0}, 0, "Color onto alpha 0");
    expectPx(merge({5, 6, 7, 0}, {1000, 2000, 3000, 40000}, 1), {1000, 2000, 3000, 40000}, 0, "Multiply onto 0");
    // With code 20 above, these are the modes that keep the destination alpha in ColourStageRows.
    // On alpha 0 their result therefore stays transparent, and the leftover colour 5, 6, 7 is
    // cleared as well.
    for (int zero : {21, 27, 28, 29})
        expectPx(merge({5, 6, 7, 0}, {1000, 2000, 3000, 40000}, zero), {0, 0, 0, 0}, 0, "zero mode");
    // Opacity: 255 and 256 leave A, 128 makes 65535 into 33023, 0 makes 1 into 0.
    expectPx(merge({5, 6, 7, 0}, {1, 2, 3, 65535}, 1, 255), {1, 2, 3, 65535}, 0, "opacity 255");
    // 256 needs its own check: the factor 129 / 256 that fits opacity 128 would become 257 / 256
    // here and push 65535 up to 65790, beyond the alpha range.
    expectPx(merge({5, 6, 7, 0}, {1, 2, 3, 65535}, 1, 256), {1, 2, 3, 65535}, 0, "opacity 256");
    // 65535 x 129 / 256 = 33023.5, cut to 33023. The same pattern, (opacity + 1) / 256, gives
    // exactly 1 at 255.
    expectPx(merge({5, 6, 7, 0}, {1, 2, 3, 65535}, 1, 128), {1, 2, 3, 33023}, 0, "opacity 128");
    expectPx(merge(kSentinel, {1, 2, 3, 255}, 0, 0), kSentinel, 0, "opacity 0 leaves the destination");
    // The source alpha 255 scales to 255 x 1 / 256, cut to 0. Unlike the row before, the
    // destination has alpha 0, so its old colour is not kept but replaced by transparent black.
    expectPx(merge({5, 6, 7, 0}, {1, 2, 3, 255}, 0, 0), {0, 0, 0, 0}, 0, "opacity 0 on alpha 0");
    // Alpha lock keeps the alpha, even on a transparent pixel.
    expectPx(merge({65280, 0, 0, 30000}, {0, 0, 65280, 65535}, 0, 256, 1), {0, 0, 65280, 30000}, 0, "lock");
    // The lock is read from the low byte: 0x101 has 1 there and locks, while 0x100 in the next row
    // has 0 and lets alpha rise to 65535. A locked transparent pixel still receives the source
    // colour.
    expectPx(merge({1, 1, 1, 0}, {9, 8, 7, 65535}, 0, 256, 0x101), {9, 8, 7, 0}, 0, "lock on alpha 0");
    expectPx(merge({1, 1, 1, 0}, {9, 8, 7, 65535}, 0, 256, 0x100), {9, 8, 7, 65535}, 0, "low byte only");
}

// Only the red pointer is null. The call has to return normally and leave its message behind, and
// EXPECT_STREQ holds that message to the exact text.
TEST_F(Blend, MergePixelNullDestinationIsReported) {
    uint32_t v = 0;
    CVL_MergePixel(nullptr, &v, &v, &v, 1, 2, 3, 4, 0, 256, 0);
    EXPECT_STREQ(CVL_GetLastError(), "CVL_MergePixel Excpt");
}

TEST_F(Blend, NamesSelectCodes) {
    EXPECT_EQ(cvl::blendModeCode("Multiply"), 1);
    EXPECT_EQ(cvl::blendModeCode("normal"), 0);
    // The trailing space stops the match with Screen, which is code 2. Names are thus not trimmed,
    // and an unmatched name falls back to 0, Normal.
    EXPECT_EQ(cvl::blendModeCode("Screen "), 0);
    EXPECT_EQ(cvl::blendModeCode("Luminance Alpha Invert"), 75);
}

// The alpha stage: (code, source in) -> (source out, colour-stage code).
TEST_F(Blend, AlphaStageTable) {
    // A local state keeps this table independent of the engine's settings. The opacity of 60000
    // differs from full alpha, so a 60000 in the output marks a branch that takes the layer
    // opacity, and 65535 one that does not.
    cvl::AlphaModeState p;
    p.alphaLayerOpacity = 60000;
    // The stage equals the code except for 41 and 42, which hand over to 28. Some rows worked out:
    // Shader Color shifts the channels by 2 x (A - 32767), so A = 16383 gives -32768 and turns
    // 50000 into 17232, with results held to 0..65535. Tint low is 65535 - 12286 = 53249.
    // Highlight Texture2 low is 30000 - 2 x 2767 = 24466, and Smooth low takes off 4 x 2767 to
    // give 18932.
    struct Case {
        const char* name;
        int code;
        cvl::SourcePixel in, out;
        int stage;
    } cases[] = {
        {"Alpha Normal", 32, {1, 2, 3, 4}, {1, 2, 3, 4}, 32},
        {"Alpha Filter", 33, {1, 2, 3, 0}, {65535, 65535, 65535, 65535}, 33},
        {"Black Outline inside", 34, {1, 2, 3, 65279}, {0, 0, 0, 60000}, 34},
        {"Black Outline opaque", 34, {1, 2, 3, 65280}, {1, 2, 3, 65280}, 34},
        {"Overlay Outline", 71, {1, 2, 3, 1}, {0, 0, 0, 60000}, 71},
        {"Tint low", 35, {1, 2, 3, 12286}, {1, 2, 3, 53249}, 35},
        {"Tint high", 36, {1, 2, 3, 12287}, {1, 2, 3, 60000}, 36},
        {"Tint zero", 35, {1, 2, 3, 0}, {1, 2, 3, 0}, 35},
        {"Invert", 37, {1, 2, 3, 100}, {1, 2, 3, 65435}, 37},
        {"Invert zero", 37, {1, 2, 3, 0}, {1, 2, 3, 0}, 37},
        {"Shader", 38, {1, 2, 3, 40000}, {40000, 40000, 40000, 60000}, 38},
        {"Shader Color dark", 39, {50000, 10000, 32768, 16383}, {17232, 0, 0, 60000}, 39},
        {"Shader Color light", 39, {50000, 10000, 0, 49151}, {65535, 42768, 32768, 60000}, 39},
        {"Shader Texture2", 41, {50000, 10000, 0, 49151}, {65535, 42768, 32768, 60000}, 28},
        {"Highlight Texture2 low", 42, {5, 6, 7, 30000}, {5, 6, 7, 24466}, 28},
        {"Highlight Texture2 floor", 42, {5, 6, 7, 20000}, {5, 6, 7, 0}, 28},
        {"Highlight Texture2 high", 42, {50000, 10000, 0, 49151}, {65535, 42768, 32768, 60000}, 28},
        {"Smooth low", 43, {5, 6, 7, 30000}, {5, 6, 7, 18932}, 43},
        {"Smooth high", 43, {5, 6, 7, 32767}, {5, 6, 7, 60000}, 43},
        {"Smooth2 8190", 44, {5, 6, 7, 8190}, {5, 6, 7, 0}, 44},
        {"Smooth2 8191", 44, {5, 6, 7, 8191}, {5, 6, 7, 0}, 44},
        {"Smooth2 9214", 44, {5, 6, 7, 9214}, {5, 6, 7, 65471}, 44},
        {"Smooth2 9215", 44, {5, 6, 7, 9215}, {5, 6, 7, 60000}, 44},
        {"Smooth Lum full", 45, {0, 30000, 65535, 65535}, {65535, 65535, 65535, 60000}, 45},
        {"Smooth Lum mid", 45, {123, 456, 789, 32767}, {123, 456, 789, 60000}, 45},
        {"Smooth Lum dark", 45, {40000, 456, 789, 8190}, {9997, 113, 197, 0}, 45},
        {"Smooth Lum2 dark", 46, {40000, 456, 789, 0}, {20000, 228, 394, 0}, 46},
        {"Smooth Lum3 light", 47, {0, 40000, 0, 51534}, {33535, 53066, 33535, 60000}, 47},
        {"Lum4 below 8191", 48, {5, 6, 7, 8190}, {5, 6, 7, 0}, 48},
        {"Lum5 full", 70, {0, 30000, 65535, 65535}, {65535, 65535, 65535, 60000}, 70},
        {"Highlight above 32512", 72, {5, 6, 7, 32513}, {5, 6, 7, 0}, 72},
        {"Highlight at 32512", 72, {5, 6, 7, 32512}, {5, 6, 7, 32512}, 72},
        {"Layer Mask", 73, {5, 6, 7, 65535}, {5, 6, 7, 0}, 73},
        {"Luminance Alpha", 74, {30000, 30000, 30003, 0}, {65535, 65535, 65535, 30001}, 74},
        {"Luminance Alpha Invert", 75, {30000, 30000, 30003, 9}, {0, 0, 0, 35534}, 75},
        {"Ordinary codes pass", 5, {1, 2, 3, 4}, {1, 2, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        // alphaStage rewrites the pixel through its argument, so it gets a copy of the constant
        // row.
        cvl::SourcePixel s = c.in;
        // The second argument picks a Lum4 preset, as the calls with code 48 further down show.
        // The returned code is the one the colour stage then blends with.
        const int stage = cvl::alphaStage(c.code, 0, s, p);
        EXPECT_EQ(stage, c.stage) << c.name;
        EXPECT_EQ(s.r, c.out.r) << c.name;
        EXPECT_EQ(s.g, c.out.g) << c.name;
        EXPECT_EQ(s.b, c.out.b) << c.name;
        EXPECT_EQ(s.a, c.out.a) << c.name;
    }
}

// Covers code 40, whose strength moves colour toward white and whose transparency factor scales
// alpha.
TEST_F(Blend, LumHighlightParameters) {
    cvl::AlphaModeState p;
    cvl::SourcePixel s{40000, 40000, 40000, 65535};
    cvl::alphaStage(40, 0, s, p);  // f = 32768 / 32767 slightly above 1: limited
    EXPECT_EQ(s.r, 65535u);
    EXPECT_EQ(s.a, 65535u);
    CVL_SetAlphaLumHighlightStrength(0.5f);
    CVL_SetAlphaLumHighlightTransparent(0.5f);
    // p is a copy, so the setters' changes reach it only through this assignment. It has to be
    // repeated after a later setter call.
    p = cvl::engine().layers.alphaModes;
    s = {40000, 40000, 40000, 65535};
    // The factor is strength x (A - 32767) / 32767, here 0.5 x 32768 / 32767 = 0.50001526. Alpha
    // is scaled apart from it: 65535 x 0.5, cut to 32767.
    cvl::alphaStage(40, 0, s, p);
    EXPECT_EQ(s.g, 52767u);  // 40000 + 25535 x 0.50001526
    EXPECT_EQ(s.a, 32767u);
    s = {8000, 8000, 8003, 40000};  // grey level 8001 > 8000, A >= 32767
    cvl::alphaStage(40, 0, s, p);
    EXPECT_GT(s.r, 8000u);
    // The channel sum 24002 / 3 is cut to 8000, which does not exceed the limit, while 24003 in
    // the case before gives 8001. Alpha is halved to 20000 even though the colour stays.
    s = {8000, 8000, 8002, 40000};  // grey level 8000: colour unchanged
    cvl::alphaStage(40, 0, s, p);
    EXPECT_EQ(s.r, 8000u);
    EXPECT_EQ(s.a, 20000u);
    CVL_SetAlphaLumHighlightTransparent(3.0f);  // above 65535 becomes 65535
    p = cvl::engine().layers.alphaModes;
    s = {1, 1, 1, 30000};
    cvl::alphaStage(40, 0, s, p);
    EXPECT_EQ(s.a, 65535u);
}

// The steps share one engine and depend on their order: Gold must run before the presets are
// built, and the checks that expect alpha 65535 must run before the layer opacity is lowered.
TEST_F(Blend, Lum4PresetsAndOpacitySetter) {
    // Before the presets are built every covered colour turns black.
    expectPx(merge({1000, 2000, 3000, 65535}, {50000, 50000, 50000, 40000}, 66), {0, 0, 0, 65535}, 0,
             "Gold before presets");
    CVL_CalculateAlphaSmoothLum4Values();
    // A reference this time, not a copy, so p follows later changes to the engine.
    const cvl::AlphaModeState& p = cvl::engine().layers.alphaModes;
    EXPECT_EQ(p.lum4Presets[9].threshold, 65535);
    // The slope spans the distance from 8191 to the threshold: 65535 - 8191 = 57344. At A = 65535
    // the ramp therefore reaches exactly full scale.
    EXPECT_FLOAT_EQ(p.lum4Presets[9].slope1, static_cast<float>(65535.0 / 57344.0));
    EXPECT_EQ(p.lum4Presets[4].threshold, 51198);
    EXPECT_FLOAT_EQ(p.lum4Presets[4].slope2, 0.19998606f);
    EXPECT_EQ(p.lum4Presets[21].threshold, 58367);
    EXPECT_FLOAT_EQ(p.lum4Presets[21].slope2, 2.8f);
    EXPECT_EQ(p.lum4Presets[3].lo, 10000);
    // Full Range at A = 65535: t = 1, white at alphaLayerOpacity.
    cvl::SourcePixel s{0, 30000, 65535, 65535};
    // Index 9 selects the preset checked above. Even the channel at 0 becomes white, because t = 1
    // moves a colour the whole way to 65535.
    cvl::alphaStage(48, 9, s, p);
    EXPECT_EQ(s.r, 65535u);
    EXPECT_EQ(s.g, 65535u);
    EXPECT_EQ(s.a, 65535u);
    // Code 57 is 48 + 9, the same preset reached through the whole pipeline. Over this opaque
    // destination white ends at 65280; on a transparent one the stage's 65535 is copied as it is,
    // as the Alpha Filter case below shows.
    expectPx(merge({1000, 2000, 3000, 65535}, {0, 0, 0, 65535}, 57), {65280, 65280, 65280, 65535}, 0,
             "Full Range");
    // Skin (index 4) above its threshold: t = 0.70741 lightens 30000 to 44740.
    s = {30000, 30000, 30000, 60000};
    // Above one half the colour moves toward white by 2t - 1 of the remaining distance: 2 x
    // 0.70741 - 1 = 0.41482, and 35535 x 0.41482 = 14740 added to 30000 gives 44740.
    cvl::alphaStage(48, 4, s, p);
    EXPECT_EQ(s.r, 44740u);
    // Flat (index 8): t = 0.5 keeps the colour.
    s = {30000, 20000, 10000, 50000};
    cvl::alphaStage(48, 8, s, p);
    // At t = 0.5 the step 2t - 1 is 0. The tolerance allows for t being rounded a little to one
    // side of one half.
    EXPECT_NEAR(s.r, 30000u, 1u);

    // Percent to 16 bits: 65535 x 50 / 100 = 32767.5, cut to 32767. The Shader case then shows the
    // new value reaching the pixel's alpha, while its grey comes from the source alpha of 40000.
    CVL_SetAlphaLayerOpacity(50);
    EXPECT_EQ(cvl::engine().layers.alphaModes.alphaLayerOpacity, 32767);
    expectPx(merge({0, 0, 0, 0}, {0, 0, 0, 40000}, 38), {40000, 40000, 40000, 32767}, 0, "Shader at 50 %");
    CVL_SetAlphaLayerOpacity(100);
    EXPECT_EQ(cvl::engine().layers.alphaModes.alphaLayerOpacity, 65535);
    CVL_SetAlphaSmoothLum4Values(1, 2, 3, 4);
    // The preset keeps the 10000 it was built with, although the setter was given 1, 2, 3 and 4.
    EXPECT_EQ(cvl::engine().layers.alphaModes.lum4Presets[3].lo, 10000);
}

// Checks that the alpha stage runs before the rule for transparent destinations: what gets copied
// onto alpha 0 is the stage's output, not the source as passed in.
TEST_F(Blend, AlphaModesThroughMergePixel) {
    // The early exit only covers codes below 32.
    expectPx(merge({0, 0, 0, 0}, {1, 2, 3, 0}, 33), {65535, 65535, 65535, 65535}, 0, "Alpha Filter at 0");
    // The new alpha is the mean of the channels, 90003 / 3 = 30001, so a source alpha of 0 still
    // paints.
    expectPx(merge({0, 0, 0, 0}, {30000, 30000, 30003, 0}, 74), {65535, 65535, 65535, 30001}, 0,
             "Luminance Alpha at 0");
    // Texture2 modes blend with code 28: transparent black on alpha 0.
    expectPx(merge({5, 6, 7, 0}, {1, 2, 3, 40000}, 41), {0, 0, 0, 0}, 0, "Shader Texture2 on 0");
    expectPx(merge({5, 6, 7, 0}, {1, 2, 3, 40000}, 42), {0, 0, 0, 0}, 0, "Highlight Texture2 on 0");
    // Layer Mask never paints.
    expectPx(merge(kSentinel, {1, 2, 3, 65535}, 73), kSentinel, 0, "Layer Mask");
}

// Needs no engine fixture, since mode, source and destination are all passed in. The source keeps
// the integer scales (65280 for colour, 65535 for alpha), while the destination runs from 0 to 1.
TEST(BlendFloat, FloatDestinationMatchesIntegerRule) {
    // Half green over opaque red, as in the integer case, on a float composite.
    cvl::FloatPixel d{1.0f, 0.0f, 0.0f, 1.0f};
    // The source alpha is 32768 / 65535, slightly over one half, so red keeps 32639.5 and green
    // gains 32640.5 on the 65280 scale. The float path keeps these halves, where the integer path
    // cuts them to 32639 and 32640.
    cvl::blendOntoFloat(0, {0, 65280, 0, 32768}, d);
    EXPECT_NEAR(d.r * 65280.0, 32639.5, 0.01);
    EXPECT_NEAR(d.g * 65280.0, 32640.5, 0.01);
    EXPECT_FLOAT_EQ(d.a, 1.0f);
    // Add limits the alpha to 1 and the colour to 0..1.
    d = {1.0f, 1.0f, 0.0f, 0.75f};
    // Unlimited, alpha would be 1 + 0.75 = 1.75, and red as well. The checks use exact equality
    // because a limited value has to be 1.0f itself, not merely close to it.
    cvl::blendOntoFloat(18, {65280, 65280, 0, 65535}, d);
    EXPECT_EQ(d.a, 1.0f);
    EXPECT_EQ(d.r, 1.0f);
    // Multiply half over half: (0, 1/3, 0) ... the rule is shared with the integer path.
    d = {1.0f, 0.0f, 0.0f, 0.5f};
    // The union alpha is 0.5 + 0.5 - 0.25 = 0.75, and red and green each hold 0.25 of it, hence
    // 1/3. This is the integer row that expects 21759 of 65280; the tolerance absorbs 32768 /
    // 65535 not being exactly one half.
    cvl::blendOntoFloat(1, {0, 65280, 0, 32768}, d);
    EXPECT_NEAR(d.r, 1.0 / 3.0, 1e-4);
    EXPECT_NEAR(d.g, 1.0 / 3.0, 1e-4);
    EXPECT_NEAR(d.a, 0.75, 1e-4);
}
