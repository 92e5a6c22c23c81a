// Colour conversions: values worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <vector>

#include "core/colour.h"
#include "support.h"

using namespace cvl;

// Each row is one branch of the hue choice. A grey has no hue, so the function must report -1 with
// saturation 0, black included, where dividing by the maximum would be 0 / 0. For (255, 0, 128)
// red is the maximum, (g - b) / delta is -128 / 255, times 60 is about -30.1, and adding 360 gives
// about 329.9.
TEST(Colour, RgbToHsvCases) {
    struct Case { int r, g, b; double h, s, v; } cases[] = {
        {128, 128, 128, -1.0, 0.0, 128 / 255.0},
        {255, 0, 0, 0.0, 1.0, 1.0},
        {0, 0, 255, 240.0, 1.0, 1.0},
        {255, 0, 255, 300.0, 1.0, 1.0},
        {0, 255, 0, 120.0, 1.0, 1.0},
        {255, 255, 0, 60.0, 1.0, 1.0},   // red wins the tie for maximum
        {0, 255, 255, 180.0, 1.0, 1.0},  // green wins over blue
        {255, 0, 128, 360.0 - 60.0 * 128.0 / 255.0, 1.0, 1.0},  // negative hue + 360
        {0, 0, 0, -1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        double h, s, v;
        rgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

// The channels are compared exactly because scaling to 0..255 cuts the fraction off; rounding
// would turn the 127 rows into 128. The row with hue -1 feeds back the marker rgbToHsv gives for
// greys: with saturation 0 the hue must not pick a sextant.
TEST(Colour, HsvToRgbTruncatesAndCoversEverySextant) {
    struct Case { double h, s, v; int r, g, b; } cases[] = {
        {17.0, 0.0, 0.5, 127, 127, 127},  // 127.5 truncated
        {-1.0, 0.0, 1.0, 255, 255, 255},
        {0.0, 1.0, 1.0, 255, 0, 0},
        {360.0, 1.0, 1.0, 255, 0, 0},  // 360 counts as 0
        {30.0, 1.0, 1.0, 255, 127, 0},  // t = 0.5 -> 127.5 -> 127
        {90.0, 1.0, 1.0, 127, 255, 0},
        {150.0, 1.0, 1.0, 0, 255, 127},
        {210.0, 1.0, 1.0, 0, 127, 255},
        {270.0, 1.0, 1.0, 127, 0, 255},
        {330.0, 1.0, 1.0, 255, 0, 127},
        {0.0, 0.5, 0.8, 204, 102, 102},  // p = 0.4 -> 102, v -> 204
        // A quarter into each sextant with s = 0.5, v = 0.8: p = 0.4 -> 102,
        // q = 0.7 -> 178, t = 0.5 -> 127, v -> 204; t and q differ, so each
        // sextant's choice between them shows.
        {15.0, 0.5, 0.8, 204, 127, 102},
        {75.0, 0.5, 0.8, 178, 204, 102},
        {135.0, 0.5, 0.8, 102, 204, 127},
        {195.0, 0.5, 0.8, 102, 178, 204},
        {255.0, 0.5, 0.8, 127, 102, 204},
        {315.0, 0.5, 0.8, 204, 102, 178},
    };
    for (const Case& c : cases) {
        int r, g, b;
        hsvToRgb(c.h, c.s, c.v, r, g, b);
        EXPECT_EQ(r, c.r) << c.h;
        EXPECT_EQ(g, c.g) << c.h;
        EXPECT_EQ(b, c.b) << c.h;
    }
}

TEST(Colour, HslDoubleCases) {
    double h, s, l;
    // White has 2 - max - min = 0, so the upper saturation formula would divide by zero; greys
    // must be caught first. Unlike the HSV pair, the hue of a grey is 0 here, not -1.
    rgbToHsl(255, 255, 255, h, s, l);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(l, 1.0);
    int r, g, b;
    hslToRgb(h, s, l, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);

    rgbToHsl(0, 0, 255, h, s, l);
    EXPECT_NEAR(h, 240.0, 1e-9);
    EXPECT_NEAR(s, 1.0, 1e-12);
    EXPECT_NEAR(l, 0.5, 1e-12);
    // l >= 0.5 branch of the saturation: (255, 128, 128)
    rgbToHsl(255, 128, 128, h, s, l);
    // Here l is about 0.75 and the upper formula gives 0.498 / 0.498 = 1. The formula for dark
    // colours, (max - min) / (max + min), would give about 0.33, so a wrong branch shows.
    const double mx = 1.0, mn = 128 / 255.0;
    EXPECT_NEAR(l, (mx + mn) / 2, 1e-12);
    EXPECT_NEAR(s, (mx - mn) / (2 - mx - mn), 1e-12);
    EXPECT_NEAR(h, 0.0, 1e-9);
    // Magenta-side red gives a negative hue that wraps: (255, 0, 64)
    rgbToHsl(255, 0, 64, h, s, l);
    EXPECT_NEAR(h, 360.0 - 60.0 * 64 / 255.0, 1e-9);

    struct Back { double h, s, l; int r, g, b; } backs[] = {
        {0.0, 1.0, 0.5, 255, 0, 0},
        {120.0, 1.0, 0.5, 0, 255, 0},
        {240.0, 1.0, 0.5, 0, 0, 255},
        {30.0, 1.0, 0.5, 255, 127, 0},  // m1 + (m2-m1)*30/60 = 0.5
        {0.0, 0.5, 0.25, 95, 31, 31},   // m2 = 0.375, m1 = 0.125
        {0.0, 0.0, 0.5, 127, 127, 127},
    };
    for (const Back& c : backs) {
        hslToRgb(c.h, c.s, c.l, r, g, b);
        EXPECT_EQ(r, c.r) << c.h;
        EXPECT_EQ(g, c.g) << c.h;
        EXPECT_EQ(b, c.b) << c.h;
    }
}

// The float pair takes and returns channels in 0..1, so nothing is truncated and small tolerances
// replace the exact integer checks.
TEST(Colour, HslFloatPairMatchesDoubleClosely) {
    float h, s, l;
    rgbToHslF(1.0f, 0.0f, 0.0f, h, s, l);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(l, 0.5f);
    rgbToHslF(0.0f, 1.0f, 0.0f, h, s, l);
    EXPECT_NEAR(h, 120.0f, 1e-4);
    float r, g, b;
    hslToRgbF(240.0f, 1.0f, 0.5f, r, g, b);
    EXPECT_FLOAT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    hslToRgbF(10.0f, 0.0f, 0.3f, r, g, b);
    // With saturation 0 the lightness must come back unchanged, hence the exact comparison.
    EXPECT_EQ(r, 0.3f);
    EXPECT_EQ(b, 0.3f);
    // Round trip of an arbitrary colour stays within float error.
    rgbToHslF(0.2f, 0.6f, 0.9f, h, s, l);
    hslToRgbF(h, s, l, r, g, b);
    EXPECT_NEAR(r, 0.2f, 1e-5);
    EXPECT_NEAR(g, 0.6f, 1e-5);
    EXPECT_NEAR(b, 0.9f, 1e-5);
}

TEST(Colour, XyzAndLab) {
    double x, y, z;
    rgbToXyz(255, 255, 255, x, y, z);
    // XYZ is scaled so that white has y = 100; x is the sum of the red row, (0.4124 + 0.3576 +
    // 0.1805) * 100.
    EXPECT_NEAR(x, 95.05, 1e-9);
    EXPECT_NEAR(y, 100.0, 1e-9);
    EXPECT_NEAR(z, 108.9, 1e-9);
    rgbToXyz(10, 0, 0, x, y, z);  // below the sRGB knee: c / 12.92
    EXPECT_NEAR(x, 0.4124 * (10 / 255.0 / 12.92) * 100, 1e-12);

    double L, a, bb;
    rgbToLab(255, 255, 255, L, a, bb);
    EXPECT_NEAR(L, 100.0, 1e-6);
    EXPECT_NEAR(a, 0.0, 0.02);
    EXPECT_NEAR(bb, 0.0, 0.02);
    rgbToLab(0, 0, 0, L, a, bb);
    EXPECT_NEAR(L, 0.0, 1e-9);

    int r, g, b;
    labToRgb(100.0, 0.0, 0.0, r, g, b);
    // One step of slack: a channel that lands just below 1.0 may truncate to 254.
    EXPECT_GE(r, 254);
    EXPECT_GE(g, 254);
    EXPECT_GE(b, 254);
    labToRgb(0.0, 0.0, 0.0, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // Out-of-gamut values clamp instead of wrapping.
    xyzToRgb(-10.0, 200.0, -10.0, r, g, b);
    // Linear green comes to about 3.84 while red and blue are negative, so one call tests both
    // ends of the clamp.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 0);
    xyzToRgb(200.0, 200.0, 200.0, r, g, b);
    EXPECT_EQ(r, 255);
}

TEST(Colour, Cmyk) {
    double c, m, y, k;
    // Black leaves 1 - k = 0, the divisor for the other inks, so they must be set to 0 separately.
    rgbToCmyk(0, 0, 0, c, m, y, k);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(k, 1.0);
    rgbToCmyk(255, 0, 0, c, m, y, k);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(m, 1.0);
    EXPECT_EQ(y, 1.0);
    int r, g, b;
    cmykToRgb(0.0, 0.5, 1.0, 0.0, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 0);
    cmykToRgb(0.0, 0.0, 0.0, 1.0, r, g, b);
    EXPECT_EQ(r, 0);
}

// The result packs red in the low byte and green in the next, so 0x100 means red 0, green 1. A
// null image gives 0.
TEST(Colour, FreeColour) {
    std::vector<uint8_t> img(6 * 4 * 4, 0);
    EXPECT_EQ(freeColour(img.data(), 6, 4), 1);
    for (int i = 0; i < 24; ++i) img[i * 4 + 3] = 255;  // alpha is ignored
    EXPECT_EQ(freeColour(img.data(), 6, 4), 1);
    // Red 1 in use at (g, b) = (0, 0); red 2 is then free.
    img[4] = 1;
    EXPECT_EQ(freeColour(img.data(), 6, 4), 2);
    EXPECT_EQ(freeColour(nullptr, 6, 4), 0);

    // Every red of the pair (0, 0) used: the search moves to green 1.
    std::vector<uint8_t> full(256 * 4, 0);
    for (int r = 0; r < 256; ++r) full[r * 4] = static_cast<uint8_t>(r);
    EXPECT_EQ(freeColour(full.data(), 256, 1), 0x100);
}

TEST(Colour, FreeColourWithoutScratchTableScansPerPair) {
    std::vector<uint8_t> img(6 * 4 * 4, 0);
    img[4] = 1;
    std::vector<uint8_t> full(256 * 4, 0);
    for (int r = 0; r < 256; ++r) full[r * 4] = static_cast<uint8_t>(r);
    // The images are built before allocations start to fail, so only the search itself is refused
    // memory. It must still give the same answers as with the table.
    cvltest::failAllocations(1 << 20);
    EXPECT_EQ(freeColour(img.data(), 6, 4), 2);
    EXPECT_EQ(freeColour(full.data(), 256, 1), 0x100);
    // Proves that an allocation was really refused; otherwise the test could pass on the normal
    // path.
    EXPECT_GT(cvltest::refusedAllocations(), 0);
    cvltest::restoreAllocations();
}

TEST(Colour, FreeColourAllColoursGives256) {
    std::vector<uint8_t> img(size_t{4096} * 4096 * 4);
    // 4096 * 4096 is 2^24, so spreading the bits of i over red, green and blue uses every colour
    // exactly once.
    for (uint32_t i = 0; i < 4096u * 4096u; ++i) {
        img[i * 4] = i & 255;
        img[i * 4 + 1] = (i >> 8) & 255;
        img[i * 4 + 2] = (i >> 16) & 255;
    }
    // With nothing free the result is 256, the same number that stands for a free (0, 1, 0), so
    // callers cannot tell the two apart by value.
    EXPECT_EQ(freeColour(img.data(), 4096, 4096), 256);
}
