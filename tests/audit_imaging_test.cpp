// Whole-canvas geometry and the own filters: what every geometry export
// leaves behind (alpha lock, changed area) and a few exact filter values.
#include <array>
#include <functional>
#include <vector>

#include "imaging/own_filters.h"
#include "support.h"

namespace {

using cvl::engine;
using Rgba = std::array<int, 4>;

class AuditGeometry : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        CVL_IPLInit();
    }
    // A 6 x 4 canvas with slot 2 alpha-locked, its alpha rising along x.
    void lockedCanvas() {
        makeCanvas(6, 4);
        addLayer(2);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                p[0] = uint16_t((10 * x) << 8), p[1] = uint16_t((10 * y) << 8), p[2] = 0, p[3] = uint16_t((100 + x) << 8);
            }
        CVL_SetLayerOptions(2, 1, 1, 100, "Normal");
        ASSERT_EQ(slot(2).alphaLocked, 1);
    }
    struct Op {
        const char* name;
        std::function<void()> run;
        int width, height;  // of the layers afterwards
        bool marksCanvas;   // ends with the whole-canvas invalidation
        int alphaAt00;      // high byte of the alpha of pixel (0, 0) afterwards
    };
    std::vector<Op> ops() {
        return {
            {"RotateLeft", [] { CVL_IPLRotateLeft(); }, 4, 6, true, 105},
            {"RotateRight", [] { CVL_IPLRotateRight(); }, 4, 6, true, 100},
            {"FlipHorizontal", [] { CVL_IPLFlipHorizontal(); }, 6, 4, true, 100},  // alpha stays
            {"FlipVertical", [] { CVL_IPLFlipVertical(); }, 6, 4, true, 100},
            {"Crop", [] { CVL_IPLCrop(2, 1, 5, 3); }, 3, 2, true, 102},
            {"Resize", [] { CVL_IPLResize(12, 8, "Nearest Neighbor"); }, 12, 8, false, 100},
            {"ResizePage", [] { CVL_IPLResizePage(8, 4, "TR", 0, 0, 0); }, 8, 4, false, 0},
            {"SeamCarving", [] { CVL_IPLSeamCarvingRGBA(6, 4, 12345); }, 6, 4, false, 100},
        };
    }
};

TEST_F(AuditGeometry, EveryExportKeepsTheAlphaLockAndGivesTheNewAlpha) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        lockedCanvas();
        op.run();
        EXPECT_EQ(slot(2).width, op.width);
        EXPECT_EQ(slot(2).height, op.height);
        EXPECT_EQ(slot(2).alphaLocked, 1);
        EXPECT_EQ(px(2, 0, 0)[3] >> 8, op.alphaAt00);
    }
}

TEST_F(AuditGeometry, OnlyCropTurnsAndFlipsMarkTheWholeCanvasChanged) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        lockedCanvas();
        cvl::HistoryState& h = engine().history;
        h.strokeLeft = 2, h.strokeTop = 1, h.strokeRight = 3, h.strokeBottom = 2;
        op.run();
        const std::array<int, 4> whole{0, 0, W - 1, H - 1}, small{2, 1, 3, 2};
        EXPECT_EQ((std::array<int, 4>{h.strokeLeft, h.strokeTop, h.strokeRight, h.strokeBottom}),
                  op.marksCanvas ? whole : small);
    }
}

// ---- Own filters on blocks ----

struct Block {
    int w, h;
    std::vector<uint8_t> src, dst;
    Block(int w_, int h_, Rgba fill) : w(w_), h(h_), src(w_ * h_ * 4), dst(w_ * h_ * 4, 0xEE) {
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
    Block b(3, 3, {255, 255, 255, 255});
    b.run("Detail Blur", 0);
    EXPECT_EQ(b.out(1, 1), (Rgba{254, 254, 254, 254}));
    EXPECT_EQ(b.out(0, 1), (Rgba{255, 255, 255, 255}));
}

TEST(AuditOwnFilters, BasicThresholdZeroWhitensEveryPixelAndKeepsAlpha) {
    const Rgba pixels[] = {{0, 0, 0, 0}, {1, 2, 0, 77}, {255, 0, 0, 128}, {200, 200, 200, 255}};
    Block b(4, 1, {0, 0, 0, 0});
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
        Block b(2, 1, {1, 2, 3, 4});
        b.run("No Such Filter", 0, c.flag);
        EXPECT_EQ(b.out(1, 0), c.want) << c.flag;
    }
}

}  // namespace
