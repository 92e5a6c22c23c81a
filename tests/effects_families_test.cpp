// The tone, colour, blur, sharpen, noise and edge effects through
// CVL_IPLImageProcess: bad input on tiny canvases, the selection and alpha
// lock, thread counts, and the arithmetic each effect does on its sliders.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "effects_support.h"
#include "imaging/effects/table.h"
#include "imaging/effects/tone.h"
#include "toolkit/sharpen.h"
#include "toolkit/noise.h"

namespace {

using cvl::fx::EffectFamily;
using cvltest::FxArgs;

// Every name of the families built here (and the buffer commands and
// pass-throughs, which share the frame).
std::vector<std::string> ourNames() {
    // The names come from the table, so an effect added to one of these four families joins the
    // tests below without an edit here.
    std::vector<std::string> out;
    for (int i = 0; i < cvl::fx::effectCount(); ++i) {
        const auto& e = cvl::fx::effectAt(i);
        if (e.family == EffectFamily::Tone || e.family == EffectFamily::Blur || e.family == EffectFamily::Buffer ||
            e.family == EffectFamily::OwnFilter)
            out.push_back(e.name);
    }
    return out;
}

class Effects : public cvltest::EffectCanvas {
protected:
    // Writes a snapshot from layer() back into slot 1. The canvas must still have the size it had
    // when the snapshot was taken, since the copy length comes from the vector alone. The source
    // buffer, the mask and the work buffers are not touched; a test whose effects read the source
    // buffer calls CVL_IPLUpdateSrcBuffer32 afterwards.
    void restore(const std::vector<uint16_t>& pixels) { std::memcpy(slot(1).pixels, pixels.data(), pixels.size() * 2); }
};

// Four argument sets per name: all zero, all at the top of the range, negative, and above the
// range. The canvases go down to one pixel, where a blur window or an edge kernel has no
// neighbours to read.
TEST_F(Effects, EveryNameSurvivesBadInputOnTinyCanvases) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 2}};
    const std::array<int, 6> sliders[] = {{0, 0, 0, 0, 0, 0},
                                          {1000, 1000, 1000, 1000, 1000, 1000},
                                          {-1000, -1, -500, -7, -300, -2000},
                                          {1500, 1001, 2000, 1200, 1500, 3000}};
    const int styles[] = {0, 2, -1, 9, 1000};
    // 0x100 is nonzero as an int but zero in its low byte, and -1 has every bit set, so flags are
    // tried beyond plain 0 and 1.
    const int flags[] = {0, 1, 0x100, -1};
    const auto names = ourNames();
    // Guards against an empty or shrunken list, with which the loops below would pass without
    // testing much.
    ASSERT_GT(names.size(), 100u);
    for (auto& size : sizes) {
        cvltest::freshEngine();
        makeEffectCanvas(size[0], size[1]);
        for (const std::string& name : names)
            for (size_t k = 0; k < 4; ++k) {
                FxArgs a;
                a.slider = sliders[k];
                // The name's length shifts the starting style, and both index formulas give four
                // different entries over the four rounds. "Blur" (length 4) gets style1 1000, 0,
                // 2, -1 and style2 1000, -1, 0, 9.
                a.style1 = styles[(k + name.size()) % 5];
                a.style2 = styles[(k * 3 + name.size()) % 5];
                a.flag.fill(flags[k]);
                a.red = 300;
                a.green = -4;
                a.blue = 128;
                // Round 0 passes variant 0, which makes the dispatcher draw a seed; the other
                // rounds use the fixed variants 1 to 3.
                a.variant = int(k);
                // The return value is not the only sign checked: the error text is compared too,
                // so it has to be empty before each run.
                CVL_SetLastError("");
                EXPECT_EQ(run(name.c_str(), a), 1) << name;
                EXPECT_STRNE(CVL_GetLastError(), "IPLImageProc Excpt") << name << " " << size[0] << "x" << size[1];
            }
    }
}

// The source buffer alone is freed here; that is enough for every name to return 0 without
// reaching the layer.
TEST_F(Effects, MissingBuffersChangeNothing) {
    makeEffectCanvas(4, 3);
    const auto before = layer();
    CVL_IPLFreeSrcBuffer32();
    for (const std::string& name : ourNames()) EXPECT_EQ(run(name.c_str()), 0) << name;
    EXPECT_EQ(layer(), before);
}

TEST_F(Effects, ProtectedSelectionStaysUnchanged) {
    makeEffectCanvas(12, 10);
    // The mask plane is written directly, W samples to a row, and switched on only once it is
    // filled. A sample of 0 protects its pixel.
    CVL_ClearMask(0, 0, 0);
    // The left half protected.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W / 2; ++x) cvl::engine().mask.maskPlane[y * W + x] = 0;
    CVL_EnableMask(1);
    const auto start = layer();
    FxArgs a;
    a.slider = {600, 700, 400, 350, 500, 500};
    for (const std::string& name : ourNames()) {
        // "Mask Generate HSL" writes the mask itself, so after it the left half would no longer be
        // protected for the names that follow. The other two mask effects are left out with it.
        if (name == "Mask Detail" || name == "Mask High Low" || name == "Mask Generate HSL") continue;
        restore(start);
        run(name.c_str(), a);
        const auto after = layer();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W / 2; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The stride counts 16-bit samples, not bytes, so it indexes the snapshot
                    // directly. The comparison covers the full 16 bits and all four channels, so a
                    // blur that bleeds even slightly across the mask's edge fails.
                    const size_t i = size_t(y) * slot(1).stride + x * 4 + c;
                    ASSERT_EQ(after[i], start[i]) << name << " at " << x << "," << y;
                }
    }
}

// With alpha locked, an effect such as "Feather", whose work is all in alpha, has to leave that
// channel alone as well. No name is skipped here, because the mask does not enter into the check.
TEST_F(Effects, LockedAlphaStaysUnchanged) {
    makeEffectCanvas(9, 8);
    CVL_SetLayerOptions(1, 1, 1, 100, "Normal");
    const auto start = layer();
    FxArgs a;
    a.slider = {600, 700, 400, 350, 500, 500};
    for (const std::string& name : ourNames()) {
        restore(start);
        run(name.c_str(), a);
        const auto after = layer();
        // Alpha is every fourth sample, starting at index 3.
        for (size_t i = 3; i < after.size(); i += 4) ASSERT_EQ(after[i], start[i]) << name;
    }
}

TEST_F(Effects, SameBytesAtAnyThreadCount) {
    const char* names[] = {"Gaussian Blur", "Median", "Motion Blur", "Radial Blur 2", "Add Gaussian Noise",
                           "Unsharp Mask", "Levels", "Adjust HSL", "Edge2", "Histogram Equalize", "Maximum",
                           "Surface Blur", "Tone Mapping", "Auto Levels"};
    FxArgs a;
    a.slider = {500, 600, 400, 300, 500, 500};
    a.flag = {1, 1, 1, 0, 0, 0};
    // Each pass starts with a fresh engine and the same canvas, so state left by the first pass
    // cannot account for a difference in the second.
    auto runAll = [&] {
        cvltest::freshEngine();
        // 71 rows do not divide evenly by four threads, so the chunks cannot all be the same size.
        makeEffectCanvas(67, 71);
        const auto start = layer();
        std::vector<uint16_t> all;
        for (const char* n : names) {
            restore(start);
            run(n, a);
            const auto out = layer();
            // All results go into one vector, so a mismatch does not tell which effect caused it;
            // the next test keeps one result per name for that.
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    cvl::set_parallel_threads(1);
    const auto one = runAll();
    cvl::set_parallel_threads(4);
    const auto four = runAll();
    cvl::set_parallel_threads(0);
    EXPECT_EQ(one, four);
}

// Every name on a canvas tall and narrow enough that rows and column strips
// both split into chunks (the wand ops thread themselves and are left out).
TEST_F(Effects, EveryNameGivesTheSameBytesAtAnyThreadCount) {
    const std::set<std::string> wandOps = {"Normalize", "Sigmoidal Contrast", "Darkness", "Reduce Colors",
                                           "Haze Blur",  "Denoise",            "Adaptive Sharpen"};
    FxArgs a;
    a.slider = {250, 550, 350, 250, 600, 400};
    a.flag = {0, 1, 1, 1, 0, 0};
    a.red = 200;
    a.green = 90;
    a.blue = 30;
    std::vector<std::string> names;
    for (const std::string& n : ourNames())
        if (!wandOps.count(n)) names.push_back(n);
    // The thread count is set before the engine is rebuilt, so the canvas is made under the same
    // setting as the effects.
    auto runAll = [&](int threads) {
        cvl::set_parallel_threads(threads);
        cvltest::freshEngine();
        makeEffectCanvas(17, 2000);
        const auto start = layer();
        std::vector<std::vector<uint16_t>> all;
        for (const std::string& n : names) {
            restore(start);
            run(n.c_str(), a);
            all.push_back(layer());
        }
        return all;
    };
    const auto one = runAll(1);
    const auto two = runAll(2);
    // Set back before ASSERT_EQ, which leaves the test at once on failure and would otherwise hand
    // two threads on to later tests.
    cvl::set_parallel_threads(0);
    ASSERT_EQ(one.size(), names.size());
    // Compared through == inside EXPECT_TRUE, so a failure prints the effect's name and not two
    // dumps of at least 17 x 2000 x 4 = 136000 samples.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(one[i] == two[i]) << names[i];
}

// ---- The arithmetic on sliders, styles and flags ----

TEST_F(Effects, LevelsRampsAndWrappedOutput) {
    makeEffectCanvas(256, 1, true);
    std::vector<uint8_t> ramp(256 * 4);
    // Pixel i holds grey level i, so the output at index i * 4 reads off the effect's transfer
    // curve directly.
    for (int i = 0; i < 256; ++i) ramp[i * 4] = ramp[i * 4 + 1] = ramp[i * 4 + 2] = uint8_t(i), ramp[i * 4 + 3] = 255;
    struct Case {
        int s3, s4;
        int at0, at127, at254, at255;
    };
    // Input 0..100: the ramp 0 -> 127 (at the midpoint) -> 253 (at 254); output
    // 0..100 the identity; output 100..0 wraps (span 1 modulo 256) instead of
    // inverting.
    const Case cases[] = {{0, 1000, 0, 127, 253, 255}, {1000, 0, 255, 255, 255, 255}};
    // In the second case the output ends are 255 and 0. Their difference, 0 - 255 = -255, is 1
    // modulo 256, so the curve starts at 255 and has almost no span to move through; that is why
    // all four expected values are 255.
    for (const Case& k : cases) {
        // Loaded again for each case, because the run before has replaced the ramp with its own
        // output.
        CVL_LoadRGBA32(ramp.data(), 256 * 4, 0);
        FxArgs a;
        a.slider = {0, 1000, k.s3, k.s4, 0, 0};
        // The first three flags choose red, green and blue; the fourth stays 0, so alpha must come
        // through unchanged.
        a.flag = {1, 1, 1, 0, 0, 0};
        run("Levels", a);
        const auto out = layer32();
        EXPECT_EQ(out[0], k.at0);
        EXPECT_EQ(out[127 * 4], k.at127);
        EXPECT_EQ(out[254 * 4], k.at254);
        EXPECT_EQ(out[255 * 4], k.at255);
        EXPECT_EQ(out[128 * 4 + 3], 255);  // alpha not chosen
    }
}

TEST_F(Effects, AutoLevelsOnConstantBrightness) {
    makeEffectCanvas(8, 8, true);
    // All 64 pixels share one brightness, so the stretch has a span of zero, which a plain linear
    // formula would divide by.
    CVL_ClearLayer(1, 100, 100, 100, 255);
    run("Auto Levels");
    // lo and hi land on the same bin: below it 0, from it on 255.
    const auto out = layer32();
    EXPECT_EQ(out[0], 255);
}

TEST_F(Effects, AdjustHslKeepsGreyGreyAndTurnsHues) {
    // A grey pixel and a pure red one, with alphas 9 and 200 that must both survive. Turning red
    // by 120 degrees gives pure green. Grey has saturation 0, and simply adding 100 to it would
    // tint it, so the test fixes that it stays 128.
    std::vector<uint8_t> px = {128, 128, 128, 9, 255, 0, 0, 200};
    CVL_ProcessBuffer_HSLAdjust(px.data(), 2, 1, 120, 100, 0);
    EXPECT_EQ(px[0], 128);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 128);
    EXPECT_EQ(px[3], 9);
    EXPECT_EQ(px[4], 0);
    EXPECT_EQ(px[5], 255);
    EXPECT_EQ(px[6], 0);
    EXPECT_EQ(px[7], 200);
    // No result to compare here: the null pointer and the negative width pass if the calls return
    // without touching memory they should not.
    CVL_ProcessBuffer_HSVAdjust(nullptr, 2, 1, 10, 10, 10);
    CVL_ProcessBuffer_HSVAdjust(px.data(), -2, 1, 10, 10, 10);
}

// The four-lane HSL shift against the per-pixel one over every RGB colour
// (alpha varied along), for shifts that wrap the hue both ways and clamp
// saturation and lightness at either end.
TEST_F(Effects, HslShiftLanesMatchThePerPixelFormForEveryColour) {
    // 4096 x 4096 is 2^24 pixels, one for each RGB colour. At four bytes each that is 64 MiB, and
    // up to three such arrays are alive at once.
    const int32_t side = 4096;
    std::vector<uint8_t> all(size_t{side} * side * 4);
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        all[size_t(c) * 4 + 0] = uint8_t(c);
        all[size_t(c) * 4 + 1] = uint8_t(c >> 8);
        all[size_t(c) * 4 + 2] = uint8_t(c >> 16);
        // Alpha changes from one pixel to the next, so a lane that took its neighbour's alpha
        // would be noticed.
        all[size_t(c) * 4 + 3] = uint8_t(c * 7);
    }
    struct Shift {
        int32_t hue, saturation, lightness;
    };
    for (const Shift& s : {Shift{36, 10, 0}, Shift{-180, 100, -37}, Shift{179, -100, 63}}) {
        std::vector<uint8_t> lanes = all, single = all;
        cvl::fx::hslAdjust(lanes.data(), side, side, s.hue, s.saturation, s.lightness, false);
        cvl::fx::hslAdjustPerPixel(single.data(), side, side, s.hue, s.saturation, s.lightness, false);
        // The whole arrays are compared first; the search for the first difference is entered only
        // when one exists, so it needs no bound.
        if (lanes != single) {
            size_t i = 0;
            while (lanes[i] == single[i]) ++i;
            // The pixel index is the colour itself, with red in the low byte: colour 255 is pure
            // red and 65280 pure green.
            FAIL() << "shift " << s.hue << "/" << s.saturation << "/" << s.lightness << ": colour " << i / 4
                   << " channel " << i % 4 << " gives " << int(lanes[i]) << ", per pixel " << int(single[i]);
        }
    }
}

TEST_F(Effects, SlidersAtFiftyLeaveSaturationAlone) {
    makeEffectCanvas(10, 6, true);
    const auto before = layer32();
    FxArgs a;
    // 500 is the middle of the slider and means no change. The tolerance of 1 below allows for
    // rounding on the way through the effect.
    a.slider[0] = 500;
    run("Hyper Saturation", a);
    const auto after = layer32();
    for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(after[i], before[i], 1);
}

TEST_F(Effects, ReduceColorsOutOfRangeStyleTakesFour) {
    makeEffectCanvas(16, 16, true);
    const auto start = layer();
    // Counts the distinct RGB values left after the effect, ignoring alpha. Each call starts from
    // the same pixels, so the counts for different styles can be compared.
    auto colours = [&](int style) {
        restore(start);
        FxArgs a;
        a.style1 = style;
        run("Reduce Colors", a);
        std::set<uint32_t> seen;
        const auto out = layer32();
        for (size_t i = 0; i < out.size(); i += 4) seen.insert(out[i] | out[i + 1] << 8 | out[i + 2] << 16);
        return seen.size();
    };
    EXPECT_LE(colours(2), 4u);
    // Styles 9 and -1 have to fall back to the four-colour setting and not to the nearest valid
    // style; clamping -1 to 0 would allow at most two colours.
    EXPECT_EQ(colours(9), colours(2));
    EXPECT_EQ(colours(-1), colours(2));
    EXPECT_LE(colours(0), 2u);
}

TEST_F(Effects, SliderFloorsGiveTheSameBytes) {
    // "Dust and Scratches" radius at least 2; "Surface Blur" sigma at least 0.1.
    struct Case {
        // For the chosen slider, low and same must both end up at the floor and give equal bytes.
        // The third value lies above it and must differ, which shows that the effect does read
        // that slider.
        const char* name;
        int slider;
        int low, same, other;
    };
    const Case cases[] = {{"Dust and Scratches", 0, 0, 20, 40}, {"Surface Blur", 1, 0, 4, 400}};
    makeEffectCanvas(20, 16, true);
    const auto start = layer();
    for (const Case& k : cases) {
        auto with = [&](int v) {
            restore(start);
            FxArgs a;
            a.slider = {100, 900, 100, 0, 0, 0};
            // The common sliders are set first and the one under test replaces its entry, so the
            // runs differ in that value alone.
            a.slider[k.slider] = v;
            run(k.name, a);
            return layer();
        };
        EXPECT_EQ(with(k.low), with(k.same)) << k.name;
        EXPECT_NE(with(k.low), with(k.other)) << k.name;
    }
}

// Compares the effect with the toolkit's unsharpMask called by hand. Slider 800 becomes the amount
// 0.8, and slider 300 becomes 30 in the formula 30 x 0.04 + 0.2 = 1.4.
TEST_F(Effects, UnsharpMaskRepeatsFromThePreviousResult) {
    makeEffectCanvas(16, 12, true);
    const auto start = layer();
    auto viaEffect = [&](int s4) {
        restore(start);
        FxArgs a;
        a.slider = {0, 800, 300, s4, 0, 0};
        run("Unsharp Mask", a);
        return layer32();
    };
    auto byHand = [&](int passes) {
        restore(start);
        std::vector<uint8_t> a(size_t(W) * H * 3), b(a.size());
        CVL_GetRGB24(a.data(), W * 3);
        // Each pass reads the result of the one before, through a = b. With zero passes b would
        // still hold its initial zeros, so at least one is needed.
        for (int i = 0; i < passes; ++i) {
            cvl::tk::unsharpMask(cvl::tk::packed(a.data(), W, H, 3), cvl::tk::packed(b.data(), W, H, 3), 0, 0.8,
                                 30 * 0.04 + 0.2, 7);
            a = b;
        }
        CVL_LoadRGB24(b.data(), W * 3, 1);
        return layer32();
    };
    EXPECT_EQ(viaEffect(50), byHand(1));   // s4 = 5: once
    EXPECT_EQ(viaEffect(350), byHand(3));  // s4 = 35: three times
}

TEST_F(Effects, FeatherAtZeroChangesNothingAndOtherwiseOnlyAlpha) {
    makeEffectCanvas(14, 14);
    const auto start = layer();
    FxArgs a;
    // With every slider at its default the layer must match to the full 16 bits, not just after
    // rounding to 8.
    run("Feather", a);
    EXPECT_EQ(layer(), start);
    a.slider[0] = 20;
    run("Feather", a);
    const auto after = layer();
    EXPECT_NE(after, start);
    // Colour is compared by its high byte, so a change confined to the low byte is accepted; alpha
    // is left out because feathering is meant to change it.
    for (size_t i = 0; i < after.size(); ++i)
        if (i % 4 != 3) ASSERT_EQ(after[i] >> 8, start[i] >> 8) << i;
}

TEST_F(Effects, UniformNoiseAtFullOpacityIsTheNoisyCopy) {
    makeEffectCanvas(12, 9, true);
    const auto start = layer();
    std::vector<uint8_t> expect(size_t(W) * H * 4);
    CVL_GetRGBA32(expect.data(), W * 4);
    // Slider 400 reaches the toolkit as 40, which makes the amount 40 x 200 = 8000, and the
    // variant 77 serves as the seed. A nonzero variant is needed for this, as 0 would have the
    // dispatcher draw one.
    cvl::tk::addNoise(cvl::tk::packed(expect.data(), W, H, 4), cvl::tk::Noise::Uniform, 40 * 200, 0,
                      77, 7);
    FxArgs a;
    // The second slider at 1000 merges the noisy copy at full opacity, so the layer should equal
    // that copy to within one step of rounding.
    a.slider = {400, 1000, 0, 0, 0, 0};
    a.variant = 77;
    run("Add Uniform Noise", a);
    const auto got = layer32();
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expect[i], 1) << i;
    // The same variant gives the same bytes, another variant others.
    restore(start);
    run("Add Uniform Noise", a);
    EXPECT_EQ(layer32(), got);
    restore(start);
    a.variant = 78;
    run("Add Uniform Noise", a);
    EXPECT_NE(layer32(), got);
}

TEST_F(Effects, GaussianSigmaFromTheCanvasWithFlagOne) {
    // s1 = 100 on a 100 x 40 canvas gives sigma 5 with flag 1, the same as
    // slider 110 (11 x 0.4 + 0.6 = 5) without.
    makeEffectCanvas(100, 40, true);
    const auto start = layer();
    FxArgs a;
    a.slider[0] = 1000;
    a.flag[0] = 1;
    run("Gaussian Blur", a);
    const auto scaled = layer();
    // The first blur has already replaced the layer, so the pattern must go back before the second
    // run for the two results to be comparable.
    restore(start);
    FxArgs b;
    b.slider[0] = 110;
    run("Gaussian Blur", b);
    EXPECT_EQ(layer(), scaled);
}

TEST_F(Effects, BlurMoreBufferBlursTheHostsPixels) {
    std::vector<uint8_t> px(8 * 6 * 3, 0);
    // A single bright red sample at column 4, row 3. The null pointer and the zero width must
    // leave the buffer as it is; the valid call must lower this sample and spread some of it to
    // column 5.
    px[(3 * 8 + 4) * 3] = 255;
    auto copy = px;
    CVL_BlurMoreBufferRGB24(nullptr, 8, 6, 10, 100);
    CVL_BlurMoreBufferRGB24(px.data(), 0, 6, 10, 100);
    EXPECT_EQ(px, copy);
    CVL_BlurMoreBufferRGB24(px.data(), 8, 6, 10, 100);  // radius 2, full strength
    EXPECT_LT(px[(3 * 8 + 4) * 3], 255);
    EXPECT_GT(px[(3 * 8 + 5) * 3], 0);
}

TEST_F(Effects, PaletteFromRgb) {
    std::vector<uint8_t> px(6 * 4 * 3);
    // Every third pixel has red 200 and the rest red 10, with green and blue at 0, so there are
    // two colours and the function must return 2 although 256 are allowed. A null image or a limit
    // of 0 returns 0.
    for (size_t i = 0; i < px.size(); i += 3) px[i] = (i / 3) % 3 == 0 ? 200 : 10;
    std::vector<uint8_t> pal(1024, 0xEE);
    EXPECT_EQ(CVL_CreatePalFromRGB(px.data(), 6, 4, 256, pal.data()), 2);
    EXPECT_EQ(CVL_CreatePalFromRGB(nullptr, 6, 4, 256, pal.data()), 0);
    EXPECT_EQ(CVL_CreatePalFromRGB(px.data(), 6, 4, 0, pal.data()), 0);
}

// Follows the same rule as the named effects: 1 when both buffers exist, 0 once one of them is
// gone.
TEST_F(Effects, PhotoPopNeedsTheBuffers) {
    makeEffectCanvas(10, 10, true);
    EXPECT_EQ(CVL_IPLPhotoPop(300, 60.0, 1), 1);
    CVL_IPLFreeDstBuffer32();
    EXPECT_EQ(CVL_IPLPhotoPop(300, 60.0, 1), 0);
}

}  // namespace

// ---- Main paths, name by name ----

// On one flat opaque colour the smoothing and sharpening effects have
// nothing to change; the edge finders find no edge.
TEST_F(Effects, FlatColourStaysFlat) {
    const char* keep[] = {"Blur",           "Blur More",         "Gaussian Blur",     "Motion Blur",
                          "Motion Blur 2",  "Radial Blur",       "Radial Blur 2",     "Zoom Blur",
                          "Zoom Blur 2",    "Surface Blur",      "Noise Reduction 2", "Despeckle",
                          "Dust and Scratches", "Sharpen",       "Sharpen More",      "Unsharp Mask",
                          "Adaptive Unsharp Mask", "Arithmetic Mean", "Geometric Mean", "Harmonic Mean",
                          "Maximum2",       "Minimum2",          "Midpoint",          "Median",
                          "Deinterlace",    "Maximum",           "Minimum",           "Haze Blur"};
    makeEffectCanvas(23, 19, true);
    FxArgs a;
    a.slider = {400, 600, 300, 500, 500, 500};
    for (const char* name : keep) {
        CVL_ClearLayer(1, 90, 160, 40, 255);
        // CVL_ClearLayer changes the layer, so the source buffer is refreshed to match before the
        // effect reads it.
        CVL_IPLUpdateSrcBuffer32();
        const auto before = layer32();
        run(name, a);
        const auto after = layer32();
        for (size_t i = 0; i < after.size(); ++i) ASSERT_NEAR(after[i], before[i], 1) << name << " at " << i / 4;
    }
    for (const char* name : {"Edge", "Edge2"}) {
        CVL_ClearLayer(1, 90, 160, 40, 255);
        run(name, a);
        const auto after = layer32();
        for (size_t i = 0; i < after.size(); i += 4) {
            // The channels are unsigned, so a sum of 0 means that each one is 0.
            ASSERT_EQ(after[i] + after[i + 1] + after[i + 2], 0) << name << " at " << i / 4;
            ASSERT_EQ(after[i + 3], 255) << name;
        }
    }
}

// Each effect of the two families, with ordinary sliders, changes a
// patterned opaque layer; "Mask Generate HSL" writes only the mask and
// "Feather" only alpha, which is solid here.
TEST_F(Effects, EveryEffectChangesAPattern) {
    const std::set<std::string> still = {"Mask Generate HSL", "Feather"};
    makeEffectCanvas(24, 20, true);
    const auto start = layer();
    FxArgs a;
    a.slider = {300, 700, 400, 600, 250, 650};
    a.flag = {1, 1, 1, 0, 0, 0};
    a.red = 40;
    a.green = 200;
    a.blue = 90;
    for (int i = 0; i < cvl::fx::effectCount(); ++i) {
        const auto& e = cvl::fx::effectAt(i);
        if (e.family != EffectFamily::Tone && e.family != EffectFamily::Blur) continue;
        restore(start);
        CVL_IPLUpdateSrcBuffer32();  // some effects read src as the host left it
        // A copy per effect, so the special sliders set for some names below do not carry over to
        // the next one.
        FxArgs b = a;
        // Percentages clipped from both ends, and the dark-detail window of "HDRI".
        if (std::strncmp(e.name, "Histogram Stretch", 17) == 0) b.slider = {50, 50, 0, 0, 0, 0};
        if (std::strcmp(e.name, "HDRI") == 0) b.slider = {900, 100, 900, 400, 0, 0};
        run(e.name, b);
        if (still.count(e.name))
            EXPECT_EQ(layer(), start) << e.name;
        else
            EXPECT_NE(layer(), start) << e.name;
    }
}

// Per-pixel results that follow from what the effect is.
TEST_F(Effects, PixelRules) {
    makeEffectCanvas(16, 12, true);
    const auto start = layer();
    const auto base = layer32();
    // Each check sees one RGBA pixel before and after, so the rules are limited to what can be
    // judged without neighbours. It is a plain function pointer, so the lambdas cannot capture
    // anything.
    struct Rule {
        const char* name;
        std::array<int, 6> slider;
        bool (*ok)(const uint8_t* before, const uint8_t* after);
    };
    const Rule rules[] = {
        {"Negative", {}, [](const uint8_t* b, const uint8_t* o) {
             // Inversion leaves alpha alone: a red of 30 becomes 225, while the fourth byte must
             // be equal.
             return o[0] == 255 - b[0] && o[1] == 255 - b[1] && o[2] == 255 - b[2] && o[3] == b[3];
         }},
        {"Solarize", {}, [](const uint8_t* b, const uint8_t* o) {
             // Values from 128 up are inverted and lower ones kept: 200 becomes 55, 100 stays 100,
             // and 128 itself becomes 127.
             for (int c = 0; c < 3; ++c)
                 if (o[c] != (b[c] >= 128 ? 255 - b[c] : b[c])) return false;
             return true;
         }},
        {"Grayscale", {}, [](const uint8_t*, const uint8_t* o) { return o[0] == o[1] && o[1] == o[2]; }},
        {"Threshold", {300, 700}, [](const uint8_t* b, const uint8_t* o) {
             // Sliders 300 and 700 are 30 % and 70 % of 255, 76.5 and 178.5, cut down to 76 and
             // 178. Both ends belong to the band, and each channel is judged on its own.
             for (int c = 0; c < 3; ++c)
                 if (o[c] != ((b[c] >= 76 && b[c] <= 178) ? 255 : 0)) return false;
             return true;
         }},
        {"Posterize", {}, [](const uint8_t*, const uint8_t* o) {
             // Multiples of 85 are 0, 85, 170 and 255, the four evenly spaced levels a channel may
             // take.
             for (int c = 0; c < 3; ++c)
                 if (o[c] % 85 != 0) return false;
             return true;
         }},
        {"Maximum", {400}, [](const uint8_t* b, const uint8_t* o) { return o[0] >= b[0] && o[1] >= b[1] && o[2] >= b[2]; }},
        {"Minimum", {400}, [](const uint8_t* b, const uint8_t* o) { return o[0] <= b[0] && o[1] <= b[1] && o[2] <= b[2]; }},
        {"Maximum2", {400}, [](const uint8_t* b, const uint8_t* o) { return o[0] >= b[0] && o[1] >= b[1] && o[2] >= b[2]; }},
        {"Minimum2", {400}, [](const uint8_t* b, const uint8_t* o) { return o[0] <= b[0] && o[1] <= b[1] && o[2] <= b[2]; }},
        {"Gamma", {500}, [](const uint8_t* b, const uint8_t* o) { return std::memcmp(b, o, 4) == 0; }},
        {"Adjust HSL", {500, 500, 500}, [](const uint8_t* b, const uint8_t* o) {
             // All three sliders at their middle mean no shift; a difference of 1 is allowed for
             // the conversion to HSL and back.
             for (int c = 0; c < 4; ++c)
                 if (std::abs(o[c] - b[c]) > 1) return false;
             return true;
         }},
        {"Tint", {500}, [](const uint8_t* b, const uint8_t* o) {
             for (int c = 0; c < 4; ++c)
                 if (std::abs(o[c] - b[c]) > 1) return false;
             return true;
         }},
    };
    for (const Rule& r : rules) {
        restore(start);
        FxArgs a;
        a.slider = r.slider;
        // The restored layer is copied to the source buffer as well, since an effect that reads
        // that buffer would otherwise start from older pixels.
        CVL_IPLUpdateSrcBuffer32();
        run(r.name, a);
        const auto out = layer32();
        for (size_t i = 0; i < out.size(); i += 4)
            ASSERT_TRUE(r.ok(&base[i], &out[i])) << r.name << " at pixel " << i / 4 << ": " << int(base[i]) << ","
                                                 << int(base[i + 1]) << "," << int(base[i + 2]) << " -> "
                                                 << int(out[i]) << "," << int(out[i + 1]) << "," << int(out[i + 2]);
    }
}

// "High Pass" of a flat colour: the inverted blur merged at half opacity
// over the colour leaves a middle grey.
TEST_F(Effects, HighPassOfAFlatColourIsMiddleGrey) {
    makeEffectCanvas(12, 9, true);
    CVL_ClearLayer(1, 30, 200, 120, 255);
    FxArgs a;
    a.slider[0] = 300;
    run("High Pass", a);
    // For red, the blur of the flat 30 inverts to 225, and half of each gives (30 + 225) / 2 =
    // 127.5. The original value cancels out in every channel, so 200 and 120 give the same grey,
    // and the tolerance accepts 127 or 128.
    const auto out = layer32();
    for (size_t i = 0; i < out.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[i + c], 127, 1) << i / 4;
}

// "Mask Generate HSL" marks the pixels of one colour and leaves the layer alone.
TEST_F(Effects, MaskGenerateHslSelectsByColour) {
    makeEffectCanvas(10, 4, true);
    std::vector<uint8_t> px(size_t(W) * H * 4);
    for (int i = 0; i < W * H; ++i) {
        // The left five columns are pure red and the right five pure blue, so the first and last
        // sample of the mask's top row stand for one colour each.
        const bool red = (i % W) < W / 2;
        px[i * 4] = red ? 255 : 0, px[i * 4 + 1] = 0, px[i * 4 + 2] = red ? 0 : 255, px[i * 4 + 3] = 255;
    }
    CVL_LoadRGBA32(px.data(), W * 4, 0);
    // The pixels were loaded into the layer alone; without this the source buffer would still hold
    // the canvas pattern.
    CVL_IPLUpdateSrcBuffer32();
    const auto before = layer();
    FxArgs a;
    // Hue 0 (red), saturation 1, lightness 0.5, with tolerances of 10 %.
    a.slider = {0, 100, 1000, 100, 500, 100};
    a.flag[0] = 1;
    run("Mask Generate HSL", a);
    EXPECT_EQ(layer(), before);
    // The pointer is fetched once and read again after the second run, so both runs have to write
    // into the same plane.
    const uint16_t* m = cvl::engine().mask.maskPlane;
    ASSERT_NE(m, nullptr);
    // Style 0: the matching red is protected, the blue stays selected.
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[W - 1], 0xFFFF);
    // Style 1 marks the matches with the weakest value instead.
    a.style1 = 1;
    // The first run left 0 at the red pixels, so finding 0xFF00 there shows that the second run
    // writes the mask anew and does not combine it with the earlier protection.
    run("Mask Generate HSL", a);
    EXPECT_EQ(m[0], 0xFF00);
    EXPECT_EQ(m[W - 1], 0xFFFF);
}
