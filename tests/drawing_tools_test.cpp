// The drawing tools: bucket fills, rectangles and ellipses, gradients, mask
// shapes, the magic wand and panning, and the toolkit operations behind them.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "imaging/tools.h"
#include "support.h"
#include "toolkit/drawing.h"
#include "toolkit/toolkit.h"

namespace {

using cvl::engine;

// ---- Toolkit ----

// A fixture image drawn in characters: '.' grey 100, ',' within a small
// distance of it, 'o' further away, '#' black.
std::vector<uint8_t> fromArt(const std::vector<std::string>& art, int& w, int& h) {
    // The first row sets the width for the whole image: the art must not be empty, and no row may
    // be shorter than the first.
    h = static_cast<int>(art.size());
    w = static_cast<int>(art[0].size());
    std::vector<uint8_t> img(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img[(size_t(y) * w + x) * 4];
            const char c = art[y][x];
            // Only red varies among the greys, so distances are easy to work out: 104 is 4 away,
            // squared 16, and 120 is 20 away, squared 400. Black is 100 away in three channels,
            // squared 30000.
            const uint8_t r = c == '#' ? 0 : c == ',' ? 104 : c == 'o' ? 120 : 100;
            const uint8_t g = c == '#' ? 0 : 100;
            p[0] = r, p[1] = g, p[2] = g, p[3] = 255;
        }
    return img;
}

TEST(FloodFillToolkit, ReachesExactlyTheFourConnectedRegionWithinTolerance) {
    // Pockets touching the region only at corners must stay unfilled; ','
    // lies within the tolerance (distance 16), 'o' does not (400).
    const std::vector<std::string> art = {
        ".,..#...",
        ".o,.#.#.",
        "####..#.",
        "...#.#..",
        "#..##...",
        "..#.#,##",
    };
    const std::vector<std::string> expected = {
        "FFFF#...",
        "F.FF#.#.",
        "####..#.",
        "...#.#..",
        "#..##...",
        "..#.#,##",
    };
    int w = 0, h = 0;
    std::vector<uint8_t> img = fromArt(art, w, h);
    const int32_t seed[2] = {0, 0};
    // The 1 after the colour asks for four-connectivity, and the 100 is the tolerance, between the
    // 16 of ',' and the 400 of 'o'. The low byte of the colour goes to the first byte of the
    // pixel, so 0x0000FF fills with red.
    ASSERT_TRUE(cvl::tk::floodFillImage(img.data(), w, h, 4, w * 4, seed, 0x0000FF, 1, 100, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &img[(size_t(y) * w + x) * 4];
            const bool filled = p[0] == 0xFF && p[1] == 0 && p[2] == 0;
            EXPECT_EQ(filled, expected[y][x] == 'F') << x << "," << y;
        }
}

TEST(FloodFillToolkit, EightConnectivityLeaksThroughCorners) {
    const std::vector<std::string> art = {"..#", "##.", "..."};
    int w = 0, h = 0;
    std::vector<uint8_t> img = fromArt(art, w, h);
    const int32_t seed[2] = {0, 0};
    // Copied before the first fill changes img, so both kinds of connectivity start from the same
    // picture.
    std::vector<uint8_t> four = img;
    ASSERT_TRUE(cvl::tk::floodFillImage(img.data(), w, h, 4, w * 4, seed, 0x0000FF, 0, 0, 0));
    EXPECT_EQ(img[(1 * w + 2) * 4], 0xFF);  // (2, 1) through the corner of (1, 0)
    // (0, 2) takes a second diagonal step, from (2, 1) to (1, 2), and then one to the left.
    EXPECT_EQ(img[(2 * w + 0) * 4], 0xFF);
    ASSERT_TRUE(cvl::tk::floodFillImage(four.data(), w, h, 4, w * 4, seed, 0x0000FF, 1, 0, 0));
    EXPECT_EQ(four[(1 * w + 2) * 4], 100);
}

TEST(FloodFillToolkit, BadArgumentsWriteNothing) {
    std::vector<uint8_t> img(4 * 4 * 4, 7);
    const std::vector<uint8_t> before = img;
    // One step outside each edge, then the two extremes, where computing an offset from the seed
    // before checking it would overflow.
    const int32_t outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {INT_MIN, INT_MAX}};
    for (const auto& s : outside) EXPECT_EQ(cvl::tk::floodFillImage(img.data(), 4, 4, 4, 16, s, 0, 1, 0, 0), 0);
    const int32_t seed[2] = {0, 0};
    EXPECT_EQ(cvl::tk::floodFillImage(nullptr, 4, 4, 4, 16, seed, 0, 1, 0, 0), 0);
    // A row of four 4-byte pixels needs 16 bytes, so a stride of 15 is refused. The map stride of
    // 3 below falls short of its 4 in the same way.
    EXPECT_EQ(cvl::tk::floodFillImage(img.data(), 4, 4, 4, 15, seed, 0, 1, 0, 0), 0);
    uint8_t map[16];
    EXPECT_EQ(cvl::tk::colorMatchMask(img.data(), 4, 4, 4, 16, map, 3, seed, 0xFF, 1, 0, 0), 0);
    EXPECT_EQ(img, before);
}

TEST(DrawingToolkit, SameBytesAtAnyThreadCount) {
    const int w = 512, h = 300;  // several chunks of rows
    std::vector<uint8_t> base(size_t(w) * h * 4);
    // Noise worked out from the index alone, so each run starts from identical bytes.
    for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t((i * 2654435761u) >> 27);
    // A band of even colour across the noise gives the fill, seeded at (5, 150), a wide region
    // that spans many rows. The fourth byte of each pixel keeps its noise.
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < w; ++x) std::memset(&base[(size_t(y) * w + x) * 4], 40, 3);
    auto run = [&](int threads) {
        cvl::set_parallel_threads(threads);
        std::vector<uint8_t> img = base, out(base.size());
        const int32_t seed[2] = {5, 150}, centre[2] = {250, 140};
        cvl::tk::floodFillImage(img.data(), w, h, 4, w * 4, seed, 0x123456, 1, 3000, 0);
        // Replaces the very colour the fill has just written, so a difference in the filled region
        // would carry on into this step, the ellipse and the shifted copy.
        cvl::tk::colorReplaceImage(img.data(), w, h, 4, w * 4, 0x123456, 0xFF654321, 0, 2);
        cvl::tk::drawEllipseOnImage(img.data(), w, h, 4, w * 4, int32_t(0xFF10A0F0), centre, 200, 120, 0, 1.0, 0, 0, 4);
        const cvl::tk::GradientColour c[3] = {{1, 2, 3, 4}, {200, 100, 50, 255}, {9, 9, 9, 9}};
        const double pos[3] = {0, 40, 100};
        cvl::tk::gradientFillRadial(out.data(), w, h, 4, w * 4, 180, 200, 100, c, pos, 3, 0, 0.5, 0);
        cvl::tk::offsetTransform(img.data(), w, h, 4, w * 4, out.data(), w * 4, 17, -9, 2, 0, 0, 0);
        cvl::set_parallel_threads(0);
        // Joins both images, so one comparison covers the fill, replacement and ellipse in img and
        // the shifted picture in out.
        img.insert(img.end(), out.begin(), out.end());
        return img;
    };
    const std::vector<uint8_t> one = run(1);
    EXPECT_EQ(run(2), one);
    EXPECT_EQ(run(5), one);
}

TEST(DrawingToolkit, RadialGradientFastPathMatchesTheGeneralOne) {
    // The opaque four-byte image takes a one-pass path (eight pixels at a time
    // where the processor allows); the same gradient written at five bytes a
    // pixel takes the general one. Rows of 77 pixels leave a tail of 5.
    const int w = 77, h = 9;
    // The stops differ in alpha as well as colour, and the last lies at 99 and not 100, so the
    // stretch beyond the last stop is compared too.
    const cvl::tk::GradientColour c[4] = {{250, 3, 40, 255}, {0, 200, 90, 128}, {30, 30, 255, 0}, {255, 255, 0, 7}};
    const double pos[4] = {0, 33, 66, 99};
    // Centre x, centre y and radius: inside the image, left of it, above it with a small radius,
    // very far off, and a radius so small that nearly the whole image lies past the end.
    const double centres[][3] = {{38, 4, 40}, {-10.25, 2.5, 90}, {70.7, -3.1, 13.3}, {1e7, 1e7, 5e6}, {0, 0, 0.001}};
    for (const auto& k : centres) {
        SCOPED_TRACE(::testing::Message() << k[0] << "," << k[1] << " r " << k[2]);
        std::vector<uint8_t> four(size_t(w) * h * 4, 0), five(size_t(w) * h * 5, 0);
        ASSERT_TRUE(cvl::tk::gradientFillRadial(four.data(), w, h, 4, w * 4, k[2], k[0], k[1], c, pos, 4, 0, 1.0, 0));
        ASSERT_TRUE(cvl::tk::gradientFillRadial(five.data(), w, h, 5, w * 5, k[2], k[0], k[1], c, pos, 4, 0, 1.0, 0));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(std::memcmp(&four[size_t(i) * 4], &five[size_t(i) * 5], 4), 0) << "pixel " << i;
    }
}

TEST(DrawingToolkit, SmoothEllipseCoversItsAreaWithSoftEdges) {
    const int w = 64, h = 48;
    std::vector<uint8_t> img(size_t(w) * h * 4, 0);
    const int32_t centre[2] = {30, 20};
    // The 1 after the radii asks for a filled ellipse; the ring below passes 0 and gets the
    // outline alone.
    ASSERT_TRUE(cvl::tk::drawEllipseOnImage(img.data(), w, h, 4, w * 4, int32_t(0xFF102030), centre, 20, 12, 1, 100.0,
                                            0, 0, 4));
    double area = 0;
    int partial = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t a = img[(size_t(y) * w + x) * 4 + 3];
            // Each alpha counts as the covered share of its pixel, so the sum is the area. The
            // exact value is pi x 20 x 12, about 754, and 1 % allows an error of about 7.5 pixels.
            area += a / 255.0;
            partial += a > 0 && a < 255;
            // Mirror symmetry about the centre (30.5, 20.5).
            const int mx = 60 - x, my = 40 - y;
            // Pixel x has its middle at x + 0.5, which mirrors about 30.5 to 60.5 - x, the middle
            // of pixel 60 - x. Columns 61 to 63 and rows from 41 on have no partner inside the
            // image and are skipped.
            if (mx >= 0 && mx < w && my >= 0 && my < h) EXPECT_EQ(a, img[(size_t(my) * w + mx) * 4 + 3]);
        }
    EXPECT_NEAR(area, M_PI * 20 * 12, M_PI * 20 * 12 * 0.01);
    EXPECT_GT(partial, 40);
    const uint8_t* mid = &img[(size_t(20) * w + 30) * 4];
    EXPECT_EQ(mid[0], 0x10);  // 0xAARRGGBB: red first in the pixel
    EXPECT_EQ(mid[1], 0x20);
    EXPECT_EQ(mid[2], 0x30);
    EXPECT_EQ(mid[3], 255);
    EXPECT_EQ(img[3], 0);  // the bounding box's corner stays empty

    std::vector<uint8_t> ring(size_t(w) * h * 4, 0);
    ASSERT_TRUE(cvl::tk::drawEllipseOnImage(ring.data(), w, h, 4, w * 4, -1, centre, 20, 12, 0, 1.0, 0, 0, 4));
    EXPECT_EQ(ring[(size_t(20) * w + 30) * 4 + 3], 0);   // hollow
    EXPECT_GT(ring[(size_t(20) * w + 10) * 4 + 3], 100);  // the left edge at x = 10.5
}

TEST(DrawingToolkit, OffsetTransformShiftsWrapsAndFills) {
    const int w = 5, h = 2;
    std::vector<uint8_t> src(w * h * 4), dst(w * h * 4);
    // The first bytes number the pixels 1 to 5 in the upper row and 6 to 10 in the lower, so each
    // expected list shows directly where a pixel came from. 9 doubles as the background value.
    for (int i = 0; i < w * h; ++i) src[i * 4] = uint8_t(i + 1);
    // Mode 1 fills what is uncovered and mode 2 wraps. Wrapping by (-7, 3) on 5 x 2 pixels equals
    // a shift by (3, 1), so the first pixel comes from column 2 of the lower row, number 8. The
    // shift of 1e12 is beyond the 32-bit range and must leave background alone.
    struct Case {
        double dx, dy;
        int mode;
        std::vector<uint8_t> red;  // first byte of each pixel, row by row
    } cases[] = {
        {2, 0, 1, {9, 9, 1, 2, 3, 9, 9, 6, 7, 8}},
        {-1, 1, 1, {9, 9, 9, 9, 9, 2, 3, 4, 5, 9}},
        {2, 0, 2, {4, 5, 1, 2, 3, 9, 10, 6, 7, 8}},
        {-7, 3, 2, {8, 9, 10, 6, 7, 3, 4, 5, 1, 2}},
        {1e12, 0, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        // The background's low byte 9 is the first byte of the pixel and its top byte 10 the
        // alpha.
        ASSERT_TRUE(cvl::tk::offsetTransform(src.data(), w, h, 4, w * 4, dst.data(), w * 4, c.dx, c.dy, c.mode, 0,
                                             0x0A000009, 0));
        for (int i = 0; i < w * h; ++i) EXPECT_EQ(dst[i * 4], c.red[i]) << c.dx << "," << c.dy << " pixel " << i;
    }
    EXPECT_EQ(dst[3], 10);  // the background's alpha
}

// ---- The tools on a canvas ----

class DrawingTools : public cvltest::Canvas {
protected:
    // The tests rely on this state: a canvas of 16 x 8 with layer 2 added and current. Layer 1 is
    // the background, which the erase modes treat differently.
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(16, 8);
        addLayer(2);
        CVL_SetLayer(2);
    }
    // Paints layer 2 from characters: 'a' colour A, 'n' near A (squared
    // distance 36), 'f' further from it (2500), 'b' colour B, 'h' half
    // transparent black, '.' clear.
    void paint(const std::vector<std::string>& art) {
        // Reads H rows of W characters without checking, so art for the default canvas must be 8
        // strings of 16.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                const char c = art[y][x];
                const int red = c == 'a' ? 200 : c == 'n' ? 206 : c == 'f' ? 250 : c == 'b' ? 10 : 0;
                const bool likeA = c == 'a' || c == 'n' || c == 'f';
                // Layers hold 16 bits a channel with the 8-bit value in the upper byte: 200 is
                // stored as 51200 and opaque as 65280. Blue is 0 for each character, so a blue
                // fill can't be mistaken for the artwork.
                const uint16_t v[4] = {uint16_t(red << 8), uint16_t(likeA ? 50 << 8 : c == 'b' ? 10 << 8 : 0), 0,
                                       uint16_t(c == '.' ? 0 : c == 'h' ? 128 << 8 : 255 << 8)};
                std::memcpy(p, v, sizeof v);
            }
    }
    // Compares the upper bytes, so differences below one 8-bit step pass. A pixel with alpha 0
    // never counts as painted, which keeps a cleared pixel from passing for black.
    bool painted(int layer, int x, int y, int r, int g, int b) {
        const uint16_t* p = px(layer, x, y);
        return p[0] >> 8 == r && p[1] >> 8 == g && p[2] >> 8 == b && p[3] != 0;
    }
    uint8_t alpha(int x, int y) { return uint8_t(px(2, x, y)[3] >> 8); }
    // The mask has one 16-bit value per pixel, row by row. After CVL_ClearMask(0, 0, 0) it reads
    // 0xFFFF, and a shape or wand at full strength brings it to 0.
    uint16_t mask(int x, int y) { return engine().mask.maskPlane[y * W + x]; }
    // Column 7 is a barrier of colour B between two areas of colour A, columns 0 to 6 and 8 to 15.
    // Connected tools have to stop at it; the others reach both sides.
    const std::vector<std::string> kTwoHalves = {
        "aaaaaaabaaaaaaaa", "aaaaaaabaaaaaaaa", "aaaaaaabaaaaaaaa", "aaaaaaabaaaaaaaa",
        "aaaaaaabaaaaaaaa", "aaaaaaabaaaaaaaa", "aaaaaaabaaaaaaaa", "aaaaaaabaaaaaaaa",
    };
};

TEST_F(DrawingTools, ToleranceAndStrengthConversions) {
    EXPECT_EQ(cvl::toolkitTolerance(0), 0);
    // The largest squared distance, 3 x 255 x 255 = 195075, is spread over 50000 steps, so one
    // step is 3.9, cut to 3. Extreme inputs must come out as the integer limits and not wrap.
    EXPECT_EQ(cvl::toolkitTolerance(1), 3);
    EXPECT_EQ(cvl::toolkitTolerance(50000), 195074);  // the float factor falls just short of 1
    EXPECT_EQ(cvl::toolkitTolerance(INT_MAX), INT_MAX);
    EXPECT_EQ(cvl::toolkitTolerance(INT_MIN), INT_MIN);
    // 12999 / 500 = 25.998 is cut to 25, not rounded.
    EXPECT_EQ(cvl::rangeTolerance(12999), 25);
    EXPECT_DOUBLE_EQ(cvl::hslTolerance(25000), 0.5);
    EXPECT_EQ(cvl::strengthLevel(100), 255);
    // Half of 255 is 127.5 and is cut to 127; strengths beyond 0 to 100 are held to the ends.
    EXPECT_EQ(cvl::strengthLevel(50), 127);
    EXPECT_EQ(cvl::strengthLevel(101), 255);
    EXPECT_EQ(cvl::strengthLevel(-1), 0);
    // The two packings differ in which end red takes: the lowest byte here, the one just below
    // alpha in the next line.
    EXPECT_EQ(cvl::packRLow(1, 2, 3, 4), 0x04030201u);
    EXPECT_EQ(cvl::packRHigh(1, 2, 3, 4), 0x04010203u);
}

TEST_F(DrawingTools, FillModes) {
    struct Case {
        const char* mode;
        int layer;
        bool left, right;  // which halves change
        bool erase;
    } cases[] = {
        {"Paint Non-connected", 2, true, true, false},
        {"Erase Non-connected", 2, true, true, true},
        {"Erase Non-connected", 1, true, true, false},  // the background paints instead
        {"Paint Connected", 2, true, false, false},
        {"Erase Connected", 2, true, false, true},
        {"Erase Connected", 1, true, false, false},
        {"Paint Alpha Connected", 2, true, true, false},      // the alpha is even across the barrier
        {"Paint Alpha Non-Connected", 2, true, true, false},  // every alpha within range
        {"Paint Alpha Non-connected", 2, false, false, false},  // the wand's spelling is not a fill mode
        {"paint connected", 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + std::to_string(c.layer));
        paint(kTwoHalves);
        // paint() writes layer 2 only, so the background gets its picture by copying the 8 bytes
        // of each pixel.
        if (c.layer == 1) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) std::memcpy(px(1, x, y), px(2, x, y), 8);
        }
        CVL_SetLayer(c.layer);
        CVL_IPLFloodFill(0, 0, 255, 2, 3, 0, c.mode);
        // Both ends of each half are sampled, so a fill that stops early or leaks past the barrier
        // is seen. Row 5 is away from the clicked row 3.
        for (int x : {0, 6, 8, 15}) {
            const bool changes = x < 7 ? c.left : c.right;
            // Erasing is judged by alpha: 0 where the fill reached, the full 65280 where it did
            // not.
            if (c.erase)
                EXPECT_EQ(px(c.layer, x, 5)[3], changes ? 0 : 65280) << x;
            else
                EXPECT_EQ(painted(c.layer, x, 5, 0, 0, 255), changes) << x;
        }
        // The barrier keeps its colour except in the two alpha modes, which see the same alpha
        // there as everywhere else and paint over it.
        EXPECT_TRUE(painted(c.layer, 7, 5, 10, 10, 0) || c.mode == std::string("Paint Alpha Connected") ||
                    c.mode == std::string("Paint Alpha Non-Connected"));
        // The fill's working copy must be gone after each call, including the calls whose mode
        // name is unknown.
        EXPECT_EQ(engine().imaging.toolSrcBuffer32.bytes, nullptr);
    }
}

TEST_F(DrawingTools, AlphaFillsFollowTheAlphaAlone) {
    // The half transparent stripe in columns 4 to 7 cuts the opaque area in two, so the connected
    // fill from (0, 0) may take columns 0 to 3 and nothing beyond.
    paint({"aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa",
           "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa"});
    CVL_IPLFloodFill(0, 255, 0, 0, 0, 0, "Paint Alpha Connected");
    EXPECT_TRUE(painted(2, 3, 4, 0, 255, 0));
    EXPECT_EQ(alpha(3, 4), 255);
    EXPECT_FALSE(painted(2, 4, 4, 0, 255, 0));  // alpha 128: outside the range
    EXPECT_FALSE(painted(2, 9, 4, 0, 255, 0));  // not connected
    paint({"aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa",
           "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa", "aaaahhhhaaaaaaaa"});
    CVL_IPLFloodFill(0, 255, 0, 0, 0, 0, "Paint Alpha Non-Connected");
    EXPECT_TRUE(painted(2, 9, 4, 0, 255, 0));
    EXPECT_FALSE(painted(2, 5, 4, 0, 255, 0));
    // Clicks inside the stripe this time. Its alpha of 128 differs from the 255 on both sides, so
    // the match follows the clicked pixel and is not tied to opaque ones.
    CVL_IPLFloodFill(0, 255, 0, 5, 0, 0, "Paint Alpha Non-Connected");
    EXPECT_TRUE(painted(2, 5, 4, 0, 255, 0));
}

TEST_F(DrawingTools, FillToleranceFromNoneToFarPastTheLargest) {
    paint(kTwoHalves);
    CVL_IPLFloodFill(0, 0, 255, 0, 0, 0, "Paint Connected");
    EXPECT_FALSE(painted(2, 9, 0, 0, 0, 255));
    paint(kTwoHalves);
    // The largest tolerance must be held at its limit when scaled up. If it wrapped to a small or
    // negative number, the barrier would stop the fill.
    CVL_IPLFloodFill(0, 0, 255, 0, 0, INT_MAX, "Paint Connected");
    for (int x = 0; x < W; ++x) EXPECT_TRUE(painted(2, x, 7, 0, 0, 255)) << x;
    paint(kTwoHalves);
    CVL_IPLFloodFill(0, 0, 255, 0, 0, INT_MIN, "Paint Non-connected");
    EXPECT_TRUE(painted(2, 9, 0, 0, 0, 255));  // a negative tolerance still takes the exact colour
}

TEST_F(DrawingTools, ConnectedToolsStopAtDiagonalWalls) {
    // A one-pixel diagonal wall splits the canvas, and a diamond of wall
    // pixels encloses a pixel within the tolerance: a 4-connected fill crosses
    // neither, as an 8-connected one would through their corners. 'n' lies
    // within the tolerance of the clicked 'a', 'f' beyond it.
    const std::vector<std::string> art = {
        "aaaaaabaaaaaaaaa",
        "aaaaaaabaaaaaaaa",
        "aabaaaaabaaaaana",
        "abnbaaaaabaaaaaa",
        "aabaafaaaabaaaaa",
        "aaanaaaaaaabaaaa",
        "aaaaaaaaaaaabaaa",
        "aaaaaaaaaaaaabaa",
    };
    // 'R' marks what a connected tool reaches from (0, 0). The dots are the wall, the 'f' beyond
    // the tolerance at (5, 4), the 'n' shut in at (2, 3), and the area right of the diagonal.
    const std::vector<std::string> reached = {
        "RRRRRR..........",
        "RRRRRRR.........",
        "RR.RRRRR........",
        "R...RRRRR.......",
        "RR.RR.RRRR......",
        "RRRRRRRRRRR.....",
        "RRRRRRRRRRRR....",
        "RRRRRRRRRRRRR...",
    };
    // 500 steps of 3.9015 give 1950.75, cut to 1950. 'n' at 36 lies within it; 'f' at 2500 and the
    // wall, at 190 x 190 + 40 x 40 = 37700, do not.
    const int32_t tolerance = 500;  // 1 %: a squared distance of 1950
    struct Case {
        const char* tool;
        bool connected;
    } cases[] = {{"Paint Connected", true}, {"Paint Non-connected", false},
                 {"wand Connected", true},  {"wand Non-connected", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        paint(art);
        CVL_ClearMask(0, 0, 0);
        // The prefix picks the tool, and the text after its five characters is the mode name
        // passed to the wand. The fill modes are passed whole.
        const bool wand = std::strncmp(c.tool, "wand ", 5) == 0;
        if (wand)
            CVL_IPLMaskWand(0, 0, tolerance, 100, c.tool + 5);
        else
            CVL_IPLFloodFill(0, 0, 255, 0, 0, tolerance, c.tool);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const char a = art[y][x];
                // Without connectivity each pixel is judged by its colour alone, so the enclosed
                // 'n' and the far side of the wall belong to the result too.
                const bool expected = c.connected ? reached[y][x] == 'R' : a == 'a' || a == 'n';
                const bool got = wand ? mask(x, y) == 0 : painted(2, x, y, 0, 0, 255);
                EXPECT_EQ(got, expected) << x << "," << y;
                if (!wand && !got) EXPECT_EQ(px(2, x, y)[3], 65280) << x << "," << y;  // untouched
                if (wand && !got) EXPECT_EQ(mask(x, y), 0xFFFF) << x << "," << y;
            }
    }
}

TEST_F(DrawingTools, ClicksOutsideTheCanvasDoNothing) {
    paint(kTwoHalves);
    CVL_SaveUndoBuffer(1, 1);
    // The stroke bounds are noted before the clicks. A refused click must not widen them, even
    // though it leaves the pixels alone.
    const int32_t left = engine().history.strokeLeft, right = engine().history.strokeRight;
    const int32_t points[][2] = {{-1, 0}, {0, -1}, {16, 0}, {0, 8}, {INT_MIN, INT_MAX}};
    for (const char* mode : {"Paint Connected", "Paint Non-connected"})
        for (const auto& xy : points) {
            CVL_IPLFloodFill(0, 0, 255, xy[0], xy[1], 100, mode);
            CVL_IPLMaskWand(xy[0], xy[1], 100, 100, "Connected");
        }
    EXPECT_EQ(engine().history.strokeLeft, left);
    EXPECT_EQ(engine().history.strokeRight, right);
    EXPECT_TRUE(painted(2, 0, 0, 200, 50, 0));
    EXPECT_EQ(mask(0, 0), 0xFFFF);
}

TEST_F(DrawingTools, RectanglesAndTheirDrags) {
    // Horizontally a drag covers one column less than its span: 2 to 6 paints columns 2, 3, 4, and
    // 6 back to 2 paints 3, 4, 5. Vertically the span is covered in full, so 1 to 4 paints rows 1,
    // 2, 3 in both directions. The last case has a width that does not fit in 32 bits.
    struct Case {
        int x1, y1, x2, y2;
        int left, top, right, bottom;  // the alpha-covered box, right and bottom exclusive; empty when left == right
    } cases[] = {
        {2, 1, 6, 4, 2, 1, 5, 4},     // right edge x2 - 1 exclusive
        {6, 4, 2, 1, 3, 1, 6, 4},     // dragged backwards
        {5, 1, 5, 6, 0, 0, 0, 0},     // no width
        {2, 3, 9, 3, 0, 0, 0, 0},     // no height
        {-10, -10, 3, 3, 0, 0, 2, 3},
        {100, 100, 120, 120, 0, 0, 0, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        CVL_ClearLayer(2, 0, 0, 0, 0);
        // The result is 1 even where the box is empty or off the canvas; painting nothing is not
        // reported as a failure.
        EXPECT_EQ(CVL_IPLRectangle(255, 0, 0, c.x1, c.y1, c.x2, c.y2, 100), 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_EQ(painted(2, x, y, 255, 0, 0), inside) << x << "," << y;
            }
    }
    CVL_ClearLayer(2, 0, 0, 0, 0);
    CVL_IPLRectangle(0, 255, 0, 0, 0, 4, 4, 50);  // opacity 50 % -> level 127
    EXPECT_EQ(alpha(1, 1), 127);
}

TEST_F(DrawingTools, EllipsesKeepRadiiOfAtLeastTwo) {
    EXPECT_EQ(CVL_IPLEllipse(0, 0, 255, 3, 2, 4, 2, 100), 1);  // a one-pixel drag
    int rows = 0, inked = 0;
    for (int y = 0; y < H; ++y) {
        bool any = false;
        // One pass does two jobs: it notes whether the row has any ink and counts the inked
        // pixels.
        for (int x = 0; x < W; ++x) any |= alpha(x, y) > 0, inked += alpha(x, y) > 0;
        rows += any;
    }
    // A radius of 2 spans about 4 rows, and soft edges may touch a fifth. A radius taken straight
    // from the drag, which has no height, would ink fewer than 3.
    EXPECT_GE(rows, 3);
    EXPECT_LE(rows, 5);
    EXPECT_GT(inked, 6);
    EXPECT_EQ(px(2, 5, 4)[2], 255 << 8);  // centre (3 + 2, 2 + 2), blue
    CVL_ClearLayer(2, 0, 0, 0, 0);
    // A very large ellipse and one wholly off the canvas are only required to return 1; the pixels
    // are not looked at here.
    EXPECT_EQ(CVL_IPLEllipse(0, 0, 255, -50, -50, INT_MAX, INT_MAX, 100), 1);
    EXPECT_EQ(CVL_IPLEllipse(0, 0, 255, 500, 500, 600, 600, 100), 1);
}

TEST_F(DrawingTools, ShapesAtTheEdgesOfTheCoordinateRange) {
    // A drag that ends where it starts is empty even at the largest
    // coordinate, and a shape far off the canvas paints nothing.
    const int32_t drags[][4] = {{INT_MAX, 0, INT_MAX, 5}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                                {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
                                {-300, -300, -100, -100}, {17, 0, 400, 8}};
    for (const auto& d : drags) {
        SCOPED_TRACE(::testing::Message() << d[0] << "," << d[1] << " " << d[2] << "," << d[3]);
        CVL_ClearLayer(2, 0, 0, 0, 0);
        CVL_ClearMask(0, 0, 0);
        EXPECT_EQ(CVL_IPLRectangle(255, 0, 0, d[0], d[1], d[2], d[3], 100), 1);
        EXPECT_EQ(CVL_IPLEllipse(255, 0, 0, d[0], d[1], d[2], d[3], 100), 1);
        CVL_IPLMaskEllipse(d[0], d[1], d[2], d[3], 100, 0, "Replace");
        CVL_IPLMaskRectangle(d[0], d[1], d[2], d[3], 100, 0, "Replace");
        // Only the drag from (INT_MAX, INT_MIN) to (INT_MIN, INT_MAX) encloses the canvas; the
        // others must leave both layer and mask as cleared.
        const bool everything = d[0] == INT_MAX && d[1] == INT_MIN;  // the whole canvas inside
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                EXPECT_EQ(alpha(x, y), everything ? 255 : 0) << x << "," << y;
                EXPECT_EQ(mask(x, y), everything ? 0 : 0xFFFF) << x << "," << y;
            }
    }
}

TEST_F(DrawingTools, EllipseDraggedBackwardsLiesOnePixelFurtherRight) {
    // Dragged right the box runs from x1 to x2 - 1, dragged left from x2 + 1
    // to x1: the same ellipse one pixel to the right.
    EXPECT_EQ(CVL_IPLEllipse(0, 0, 255, 2, 1, 12, 7, 100), 1);
    // Keeps the alphas of the ellipse dragged rightwards, box 2 to 11, before the layer is cleared
    // for the second one, box 3 to 12.
    std::vector<uint8_t> forward;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) forward.push_back(alpha(x, y));
    CVL_ClearLayer(2, 0, 0, 0, 0);
    EXPECT_EQ(CVL_IPLEllipse(0, 0, 255, 12, 7, 2, 1, 100), 1);
    for (int y = 0; y < H; ++y) {
        // Column 0 has no column to its left to compare with, so it is checked on its own: the
        // shifted ellipse must not reach it.
        EXPECT_EQ(alpha(0, y), 0);
        for (int x = 1; x < W; ++x) EXPECT_EQ(alpha(x, y), forward[y * W + x - 1]) << x << "," << y;
    }
}

TEST_F(DrawingTools, StrengthsOutsideThePercentRangeAreHeldToIt) {
    // Above 100 % acts as 100 %, below 0 % as 0 %, for the mask shapes (also
    // inverted) and the wand.
    auto maskAfter = [&](const std::function<void(int32_t)>& tool, int32_t strength) {
        CVL_ClearMask(0, 0, 0);
        // The strip covers columns 0 to 2 and the shapes below start at column 2, so they overlap
        // and the combining modes meet a mask value that is neither clear nor full.
        CVL_IPLMaskRectangle(0, 0, 4, 8, 40, 0, "Replace");  // a partly protected strip to start from
        tool(strength);
        std::vector<uint16_t> m(size_t(W) * H);
        CVL_GetMaskData16(m.data());
        return m;
    };
    paint(kTwoHalves);
    // Each entry fixes all arguments but the strength, so one loop can run them with the same list
    // of strengths.
    const std::function<void(int32_t)> tools[] = {
        [](int32_t s) { CVL_IPLMaskRectangle(2, 2, 10, 6, s, 0, "Replace"); },
        [](int32_t s) { CVL_IPLMaskRectangle(2, 2, 10, 6, s, 1, "Replace"); },
        [](int32_t s) { CVL_IPLMaskRectangle(2, 2, 10, 6, s, 1, "Add"); },
        [](int32_t s) { CVL_IPLMaskEllipse(2, 1, 12, 7, s, 1, "Subtract"); },
        [](int32_t s) { CVL_IPLMaskWand(2, 3, 0, s, "Connected"); },
        [](int32_t s) { CVL_IPLMaskWand(2, 3, 0, s, "Color Range"); },
    };
    int i = 0;
    for (const auto& tool : tools) {
        SCOPED_TRACE(i++);
        // The masks at exactly 100 and 0 are the yardstick: a strength out of range must give the
        // identical mask, pixel by pixel.
        const std::vector<uint16_t> full = maskAfter(tool, 100), none = maskAfter(tool, 0);
        EXPECT_EQ(maskAfter(tool, 101), full);
        EXPECT_EQ(maskAfter(tool, 1000), full);
        EXPECT_EQ(maskAfter(tool, INT_MAX), full);
        EXPECT_EQ(maskAfter(tool, -1), none);
        EXPECT_EQ(maskAfter(tool, INT_MIN), none);
    }
}

TEST_F(DrawingTools, WandAtEveryToleranceFromNoneToFarPastTheLargest) {
    const char* modes[] = {"Non-connected", "Color Range", "Luminance Range", "Hue Range",
                           "HSL Range",     "Connected",   "Alpha Connected", "Alpha Non-connected"};
    for (const char* mode : modes)
        for (int32_t tolerance : {INT_MIN, -1, 0, 50000, 50001, INT_MAX}) {
            SCOPED_TRACE(::testing::Message() << mode << " " << tolerance);
            paint(kTwoHalves);
            CVL_ClearMask(0, 0, 0);
            CVL_IPLMaskWand(2, 3, tolerance, 100, mode);
            // The clicked colour matches at every tolerance from 0 up; below 0
            // the colour tests still take it, a range of negative width takes
            // nothing.
            const bool range = std::strstr(mode, "Range") || std::strcmp(mode, "Alpha Non-connected") == 0;
            // Ranges in whole levels move one level per 500, cut towards zero, so -1 still means
            // width 0 and matches. The HSL tolerance is a fraction, so -1 is already below zero
            // and matches nothing.
            const bool negativeRange = range && (std::strcmp(mode, "HSL Range") == 0 ? tolerance < 0 : tolerance <= -500);
            // (0, 3) has the colour of the clicked (2, 3) and is connected to it, so each mode
            // that accepts the clicked pixel must take it as well.
            EXPECT_EQ(mask(0, 3), negativeRange ? 0xFFFF : 0);
            if (tolerance >= 50001) {
                for (int x = 0; x < W; ++x) EXPECT_EQ(mask(x, 3), 0) << x;  // every colour within reach
            }
        }
}

TEST_F(DrawingTools, MissingOrEmptyNamesDoNothingHarmful) {
    paint(kTwoHalves);
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        CVL_IPLFloodFill(0, 0, 255, 0, 0, 100, name);
        CVL_IPLMaskWand(0, 0, 100, 100, name);
    }
    EXPECT_TRUE(painted(2, 0, 0, 200, 50, 0));
    EXPECT_EQ(mask(0, 0), 0xFFFF);
    // The mask shapes combine any other name as "Add".
    auto maskAfter = [&](const char* mode) {
        CVL_ClearMask(0, 0, 0);
        CVL_IPLMaskRectangle(0, 0, 4, 4, 60, 0, mode);
        CVL_IPLMaskEllipse(2, 1, 12, 7, 30, 1, mode);
        std::vector<uint16_t> m(size_t(W) * H);
        CVL_GetMaskData16(m.data());
        return m;
    };
    const std::vector<uint16_t> added = maskAfter("Add");
    // Makes sure the "Add" shapes changed the mask at all; otherwise the two comparisons below
    // would pass with tools that do nothing.
    EXPECT_NE(added[1 * W + 1], 0xFFFF);
    EXPECT_EQ(maskAfter(nullptr), added);
    EXPECT_EQ(maskAfter(""), added);
}

TEST_F(DrawingTools, GradientsWithFarAwayEnds) {
    // Full-range diagonals and lines, a line without length, and a long level one. The difference
    // between the first ends does not fit in 32 bits.
    const int32_t ends[][4] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MIN, 0},
                               {0, INT_MIN, 0, INT_MAX}, {5, 5, 5, 5}, {-100000, 3, 100000, 3}};
    for (const auto& e : ends)
        for (const char* type : {"Linear", "Radial"}) {
            SCOPED_TRACE(::testing::Message() << type << " " << e[0] << "," << e[1] << " " << e[2] << "," << e[3]);
            CVL_ClearLayer(2, 0, 0, 0, 0);
            // The count of 3 follows the four colours, so the fourth one, (1, 2, 3), is passed but
            // not used as a stop.
            EXPECT_EQ(CVL_IPLGradient(255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 3, e[0], e[1], e[2], e[3], type), 1);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) EXPECT_EQ(alpha(x, y), 255) << x << "," << y;  // stops are opaque
        }
    // Far from a long line's middle the colour is the middle stop's.
    CVL_ClearLayer(2, 0, 0, 0, 0);
    // The middle of -100000 to 100008 is x = 4, the pixel checked below. One pixel is about
    // 1/200000 of the line, so the distance must be worked out precisely to land on the green
    // stop.
    CVL_IPLGradient(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 3, -100000, 3, 100008, 3, "Linear");
    EXPECT_TRUE(painted(2, 4, 0, 0, 255, 0));
}

TEST_F(DrawingTools, MaskShapes) {
    CVL_IPLMaskRectangle(4, 2, 8, 6, 100, 0, "Replace");
    EXPECT_EQ(mask(5, 3), 0);  // 0xFF00 - 256 x 255
    // Column 8 is the far end of the drag and column 3 lies just before its start; neither belongs
    // to the shape, which covers columns 4 to 6.
    EXPECT_EQ(mask(8, 3), 0xFFFF);
    EXPECT_EQ(mask(3, 3), 0xFFFF);
    CVL_ClearMask(0, 0, 0);
    // Dragged backwards the box covers columns 5 to 7, so (5, 3) lies inside for both directions
    // of the drag.
    CVL_IPLMaskRectangle(8, 6, 4, 2, 100, 1, "Replace");  // inverted: the outside takes the level
    EXPECT_EQ(mask(5, 3), 0xFFFF);
    EXPECT_EQ(mask(0, 0), 0);
    CVL_ClearMask(0, 0, 0);
    CVL_IPLMaskEllipse(2, 1, 12, 7, 100, 0, "Replace");
    EXPECT_EQ(mask(7, 4), 0);
    EXPECT_EQ(mask(0, 0), 0xFFFF);
    EXPECT_EQ(mask(15, 7), 0xFFFF);
    CVL_ClearMask(0, 0, 0);
    CVL_IPLMaskEllipse(5, 5, 5, 5, 100, 0, "Add");  // no span: radii 2 around (7, 7)
    EXPECT_LT(mask(7, 7), 0xFFFF);
}

TEST_F(DrawingTools, GradientStopsAndCounts) {
    // Replaces the canvas made in SetUp. With 101 columns a line from 0 to 100 makes the column
    // number equal to the percentage along the gradient.
    CVL_DeleteImage();
    makeCanvas(101, 2);
    addLayer(2);
    CVL_SetLayer(2);
    const int c[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    // Clears first, so each gradient is judged on an empty layer, then passes the same four
    // colours with the count under test.
    auto grad = [&](int count, const char* type, int x1, int x2) {
        CVL_ClearLayer(2, 0, 0, 0, 0);
        return CVL_IPLGradient(c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2],
                               c[3][0], c[3][1], c[3][2], count, x1, 0, x2, 0, type);
    };
    ASSERT_EQ(grad(4, "Linear", 0, 100), 1);
    EXPECT_TRUE(painted(2, 0, 0, 255, 0, 0));
    // Four colours stand at 0, 33, 66 and 99, so each stop's exact colour can be read at its
    // column.
    EXPECT_TRUE(painted(2, 33, 0, 0, 255, 0));
    EXPECT_TRUE(painted(2, 66, 1, 0, 0, 255));
    EXPECT_TRUE(painted(2, 99, 0, 255, 255, 0));  // four colours end at 99
    EXPECT_TRUE(painted(2, 100, 0, 255, 255, 0));
    EXPECT_EQ(alpha(50, 0), 255);
    grad(9, "Linear", 0, 100);  // more than four counts as four
    EXPECT_TRUE(painted(2, 33, 0, 0, 255, 0));
    EXPECT_TRUE(painted(2, 99, 0, 255, 255, 0));
    // Two colours run the full way to 100, unlike four.
    grad(2, "Linear", 0, 100);
    EXPECT_TRUE(painted(2, 100, 0, 0, 255, 0));
    // Count 0: colour 1 from transparent at the start to opaque at the end;
    // count 1 the reverse (and below 0 as 0).
    for (int count : {0, 1, -5}) {
        grad(count, "Linear", 0, 100);
        const int start = alpha(0, 0), end = alpha(100, 0);
        EXPECT_EQ(start, count == 1 ? 255 : 0) << count;
        EXPECT_EQ(end, count == 1 ? 0 : 255) << count;
        // Halfway the alpha is near 127 in both directions; the margin of 2 leaves room for
        // rounding.
        EXPECT_NEAR(alpha(50, 0), 127, 2) << count;
    }
    // The start is the centre and the distance to the end the radius, here 50. The middle of three
    // stops is then at 10 + 25 = 35, and column 70 lies past the end and keeps the last colour.
    grad(3, "Radial", 10, 60);  // any name other than "Linear"
    EXPECT_TRUE(painted(2, 10, 0, 255, 0, 0));
    EXPECT_TRUE(painted(2, 35, 0, 0, 255, 0));
    EXPECT_TRUE(painted(2, 70, 1, 0, 0, 255));
    grad(4, "Linear", 40, 40);  // no length: every pixel lies past the end
    EXPECT_TRUE(painted(2, 0, 0, 255, 255, 0));
    grad(4, nullptr, 40, 40);   // no radius
    // Even the centre pixel takes the last colour when the radius is 0.
    EXPECT_TRUE(painted(2, 40, 0, 255, 255, 0));
}

TEST_F(DrawingTools, WandModes) {
    // Left, barrier and right tell whether columns 0, 7 and 12 are matched. The hue case clicks
    // the barrier itself at x = 7, so the expected pattern is reversed there. The alpha modes take
    // all three, since the alpha is the same across the picture.
    struct Case {
        const char* mode;
        int x;
        bool left, barrier, right;
    } cases[] = {
        {"Connected", 2, true, false, false},
        {"Non-connected", 2, true, false, true},
        {"Color Range", 2, true, false, true},
        {"Luminance Range", 2, true, false, true},
        {"Hue Range", 7, false, true, false},
        {"HSL Range", 2, true, false, true},
        {"Alpha Connected", 2, true, true, true},
        {"Alpha Non-connected", 2, true, true, true},
        {"Alpha Non-Connected", 2, false, false, false},  // the fill's spelling is not a wand mode
        {"connected", 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        paint(kTwoHalves);
        CVL_ClearMask(0, 0, 0);
        CVL_IPLMaskWand(c.x, 3, 0, 100, c.mode);  // strength 100: matched pixels become 0
        EXPECT_EQ(mask(0, 3) == 0, c.left);
        EXPECT_EQ(mask(7, 3) == 0, c.barrier);
        EXPECT_EQ(mask(12, 3) == 0, c.right);
        // As with the fills, the working copy must be released after every mode, also after names
        // the wand does not know.
        EXPECT_EQ(engine().imaging.toolSrcBuffer32.bytes, nullptr);
    }
}

TEST_F(DrawingTools, PanShiftsTheSourceIntoTheLayer) {
    paint(kTwoHalves);
    // The source buffer must be allocated after painting: it keeps the picture, which is why the
    // pans below still find it once the layer has been cleared.
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    CVL_ClearLayer(2, 0, 0, 0, 0);
    // With a shift of 10, columns 10 to 15 show source columns 0 to 5, and nothing lands on 0 to
    // 9.
    CVL_IPLPan(10, 0, 0, 0, 0, 0, 0, 0);  // mode 0: a transparent strip at the left
    for (int x = 0; x < 10; ++x) EXPECT_EQ(alpha(x, 2), 0) << x;
    EXPECT_TRUE(painted(2, 10, 2, 200, 50, 0));
    EXPECT_TRUE(painted(2, 15, 2, 200, 50, 0));
    CVL_ClearLayer(2, 0, 0, 0, 0);
    // Columns 0 to 7 receive source columns 8 to 15, the area right of the barrier; columns 8 to
    // 15 get the background colour.
    CVL_IPLPan(-8, 0, 1, 1, 2, 3, 255, 0);  // background colour where nothing lands
    EXPECT_TRUE(painted(2, 0, 0, 200, 50, 0));
    EXPECT_TRUE(painted(2, 15, 0, 1, 2, 3));
    CVL_ClearLayer(2, 0, 0, 0, 0);
    // 7 + 9 = 16, which wraps to column 0 on a canvas 16 wide.
    CVL_IPLPan(9, 0, 2, 0, 0, 0, 0, 0);  // wrapped: the barrier column moves from 7 to 0
    EXPECT_TRUE(painted(2, 0, 0, 10, 10, 0));
    CVL_ClearLayer(2, 0, 0, 0, 0);
    CVL_IPLMaskRectangle(0, 0, 8, 8, 100, 0, "Replace");  // protect the left half
    // The final 1 makes the pan heed the mask: the protected left side stays clear, while the
    // right side receives the picture unshifted.
    CVL_IPLPan(0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(alpha(3, 3), 0);
    EXPECT_EQ(alpha(12, 3), 255);
    CVL_ClearLayer(2, 0, 0, 0, 0);
    CVL_IPLFreeDstBuffer32();
    CVL_IPLPan(0, 0, 0, 0, 0, 0, 0, 0);  // nothing without both buffers
    EXPECT_EQ(alpha(12, 3), 0);
    CVL_IPLFreeSrcBuffer32();
}

TEST_F(DrawingTools, PanByFarMoreThanTheCanvas) {
    paint(kTwoHalves);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    // The last pair is 100000 whole turns of 16 plus 9 across and seven whole turns of 8 down, so
    // wrapping must give the same picture as a shift by (9, 0).
    const int32_t offsets[][2] = {{INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MIN}, {16 * 100000 + 9, 8 * 7}};
    for (const auto& o : offsets)
        for (int32_t mode : {0, 1, 2, -7}) {
            SCOPED_TRACE(::testing::Message() << o[0] << "," << o[1] << " mode " << mode);
            CVL_ClearLayer(2, 0, 0, 0, 0);
            CVL_IPLPan(o[0], o[1], mode, 1, 2, 3, 255, 0);
            if (mode == 0) {
                EXPECT_EQ(alpha(0, 0), 0);  // nothing lands: all transparent
                EXPECT_EQ(alpha(15, 7), 0);
            } else if (mode == 2 && o[0] == 16 * 100000 + 9) {
                EXPECT_TRUE(painted(2, 0, 0, 10, 10, 0));  // whole turns, then 9: the barrier at 0
                EXPECT_TRUE(painted(2, 1, 0, 200, 50, 0));
            } else if (mode != 2) {
                EXPECT_TRUE(painted(2, 0, 0, 1, 2, 3));  // the fill colour everywhere
                EXPECT_TRUE(painted(2, 15, 7, 1, 2, 3));
            }
        }
    CVL_IPLFreeDstBuffer32();
    CVL_IPLFreeSrcBuffer32();
}

TEST_F(DrawingTools, ColourFromFloodMap) {
    std::vector<uint8_t> image(size_t(W) * H * 4, 0), map(size_t(W) * H, 0);
    // Only the map value 1 marks a pixel to colour. Pixel 3 begins at byte 12 of the image and
    // gets the colour; pixel 4, marked 2, begins at byte 16 and must stay 0.
    map[3] = 1;
    map[4] = 2;
    EXPECT_EQ(CVL_ColorRGBA32FromFloodMask(image.data(), map.data(), 1, 2, 3, 4), 1);
    EXPECT_EQ(image[12], 1);
    EXPECT_EQ(image[15], 4);
    EXPECT_EQ(image[16], 0);
    // A missing image or map still returns 1, so the result can't be used to tell whether anything
    // was written.
    EXPECT_EQ(CVL_ColorRGBA32FromFloodMask(nullptr, map.data(), 1, 2, 3, 4), 1);
    EXPECT_EQ(CVL_ColorRGBA32FromFloodMask(image.data(), nullptr, 9, 9, 9, 9), 1);
    EXPECT_EQ(image[16], 0);
}

TEST_F(DrawingTools, ToolsWithoutMemoryDoNothing) {
    paint(kTwoHalves);
    // The size passed is the pixel count, 16 x 8 = 128.
    cvltest::failAllocations(size_t(W) * H);
    CVL_IPLFloodFill(0, 0, 255, 0, 0, 0, "Paint Connected");
    CVL_IPLRectangle(0, 0, 255, 0, 0, 8, 8, 100);
    CVL_IPLGradient(0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 8, 0, "Linear");
    CVL_IPLMaskWand(0, 0, 0, 100, "Connected");
    CVL_IPLMaskRectangle(0, 0, 8, 8, 100, 0, "Replace");
    // Allocation is restored before the checks, so the failures apply to the five tool calls and
    // not to the test framework's own needs.
    cvltest::restoreAllocations();
    EXPECT_TRUE(painted(2, 0, 0, 200, 50, 0));
    EXPECT_EQ(mask(0, 0), 0xFFFF);
}

}  // namespace
