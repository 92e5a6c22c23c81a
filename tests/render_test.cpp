// The view renderer: the three regimes, clamping, the visible list, the paint
// position, the composite against the merge, tracing, checkerboard and overlay.
#include <algorithm>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "layers/blend.h"
#include "layers/blend_batch.h"
#include "layers/blend_names.h"
#include "support.h"
#include "history/history.h"

using namespace cvl;

namespace {

constexpr uint8_t kUntouched = 0xA5;

class Render : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(96, 40);
        CVL_SetViewSize(W, H);
        CVL_SetScale(1, 1.0f);
    }
    using Fill = std::function<void(int x, int y, uint16_t* p)>;
    void fill(int layer, const Fill& f) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) f(x, y, px(layer, x, y));
    }
    // Every column carries its index in red and every row in green.
    void coordinateLayer(int layer) {
        fill(layer, [](int x, int y, uint16_t* p) {
            p[0] = uint16_t(x << 8), p[1] = uint16_t(y << 8), p[2] = 0x8000, p[3] = 0xFFFF;
        });
    }
    // Renders into a fresh buffer of `cols` x `rows` pixels prefilled with kUntouched.
    std::vector<uint8_t> render(int x, int y, int w, int h, int cols, int rows) {
        cols_ = cols;
        std::vector<uint8_t> v(size_t(cols) * rows * 3 + 3, kUntouched);
        CVL_Render(v.data(), cols * 3, x, y, w, h);
        return v;
    }
    const uint8_t* at(const std::vector<uint8_t>& v, int i, int j) { return &v[(size_t(j) * cols_ + i) * 3]; }
    int written(const std::vector<uint8_t>& v) {
        int n = 0;
        for (size_t k = 0; k + 3 < v.size(); k += 3) n += (v[k] != kUntouched || v[k + 1] != kUntouched) ? 1 : 0;
        return n;
    }
    int cols_ = 0;
};

TEST_F(Render, OneToOneWritesBlueGreenRedHighBytes) {
    addLayer(2);
    fill(2, [](int x, int y, uint16_t* p) { p[0] = 0x1234, p[1] = 0x5678, p[2] = 0x9ABC, p[3] = 0xFFFF; });
    const auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 5, 7)[0], 0x9A);
    EXPECT_EQ(at(v, 5, 7)[1], 0x56);
    EXPECT_EQ(at(v, 5, 7)[2], 0x12);
    EXPECT_EQ(written(v), W * H);
    EXPECT_EQ(v.back(), kUntouched);
}

TEST_F(Render, EqualScalesRenderOneToOneWhateverTheirValue) {
    coordinateLayer(1);
    for (auto [n, f] : {std::pair{2, 2.0f}, {0, 0.0f}, {1, 1.0f}}) {
        CVL_SetScale(n, f);
        const auto v = render(3, 2, 20, 10, W, H);
        EXPECT_EQ(at(v, 0, 0)[2], 3) << n;
        EXPECT_EQ(at(v, 19, 9)[2], 22) << n;
        EXPECT_EQ(at(v, 19, 9)[1], 11) << n;
        EXPECT_EQ(written(v), 20 * 10) << n;
    }
}

TEST_F(Render, RectangleIsMovedOntoTheCanvasAndClippedAtItsEnd) {
    coordinateLayer(1);
    // x = -10 with w = 50 renders columns 0..49: the rectangle moves.
    auto v = render(-10, -3, 50, 5, W, H);
    EXPECT_EQ(at(v, 0, 0)[2], 0);
    EXPECT_EQ(at(v, 49, 4)[2], 49);
    EXPECT_EQ(at(v, 49, 4)[1], 4);
    EXPECT_EQ(written(v), 50 * 5);
    // Past the right and bottom edges: shortened to the canvas.
    v = render(90, 38, 50, 50, W, H);
    EXPECT_EQ(written(v), 6 * 2);
    EXPECT_EQ(at(v, 5, 1)[2], 95);
    // Wholly off the canvas, or of no size: nothing.
    for (auto [x, y, w, h] : {std::tuple{W, 0, 10, 10}, {0, H + 5, 10, 10}, {0, 0, 0, 5}, {0, 0, -4, 5}}) {
        v = render(x, y, w, h, W, H);
        EXPECT_EQ(written(v), 0) << x << "," << y << "," << w << "," << h;
    }
}

TEST_F(Render, ViewSizeCapsTheOutputAndZeroWritesNothing) {
    coordinateLayer(1);
    CVL_SetViewSize(7, 3);
    auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(written(v), 7 * 3);
    for (auto [vw, vh] : {std::pair{0, 0}, {0, 10}, {10, 0}, {-5, -5}}) {
        CVL_SetViewSize(vw, vh);
        for (auto [n, f] : {std::pair{1, 1.0f}, {1, 2.0f}, {3, 1.0f}}) {
            CVL_SetScale(n, f);
            v = render(0, 0, W, H, W, H);
            EXPECT_EQ(written(v), 0) << vw << "x" << vh << " scale " << n << "," << f;
        }
    }
}

TEST_F(Render, SteppedRegimeSamplesWithACarriedFraction) {
    coordinateLayer(1);
    CVL_SetScale(1, 1.5f);
    // last = min(trunc(4 + 30 / 1.5 - 1), 4 + 96 - 1) = 23: 20 columns; rows: trunc(1 + 12/1.5 - 1) = 8: 8 rows.
    const auto v = render(4, 1, 30, 12, W, H);
    const int expectCols[] = {4, 5, 7, 8, 10, 11, 13, 14};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(at(v, i, 0)[2], expectCols[i]) << i;
    const int expectRows[] = {1, 2, 4, 5, 7, 8, 10, 11};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(at(v, 0, j)[1], expectRows[j]) << j;
    EXPECT_EQ(written(v), 20 * 8);
    // Below 1 it repeats source pixels: f = 0.5 above n = 0.
    CVL_SetScale(0, 0.5f);
    const auto r = render(10, 0, 4, 2, W, H);
    const int repeated[] = {10, 10, 11, 11, 12, 12, 13, 13};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(at(r, i, 0)[2], repeated[i]) << i;
    EXPECT_EQ(written(r), 8 * 4);
}

TEST_F(Render, MagnifiedRegimeWritesEachSourcePixelNTimes) {
    coordinateLayer(1);
    CVL_SetScale(3, 1.0f);
    CVL_SetViewSize(10, 7);  // 10 = 3 + 3 + 3 + 1: the last source pixel only once
    const auto v = render(5, 2, 8, 8, W, H);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(at(v, i, 0)[2], 5 + i / 3) << i;
    for (int j = 0; j < 7; ++j) EXPECT_EQ(at(v, 0, j)[1], 2 + j / 3) << j;
    EXPECT_EQ(written(v), 10 * 7);
    // A magnification of 0, or a negative step, writes nothing.
    for (auto [n, f] : {std::pair{0, -1.0f}, {-2, -1.0f}}) {
        CVL_SetScale(n, f);
        EXPECT_EQ(written(render(0, 0, W, H, W, H)), 0);
    }
}

TEST_F(Render, NegativeStrideWritesRowsUpwards) {
    coordinateLayer(1);
    std::vector<uint8_t> v(size_t(W) * 4 * 3, kUntouched);
    uint8_t* last = v.data() + size_t(W) * 3 * 3;
    CVL_Render(last, -W * 3, 0, 0, W, 4);
    EXPECT_EQ(last[1], 0);                       // row 0 at the last row
    EXPECT_EQ(v[1], 3);                          // row 3 at the first
    EXPECT_EQ(v[(size_t(W) * 2 + 10) * 3 + 2], 10);
}

TEST_F(Render, NothingWithoutACurrentLayerWithPixels) {
    coordinateLayer(1);
    engine().layers.currentLayer = nullptr;
    EXPECT_EQ(written(render(0, 0, W, H, W, H)), 0);
    engine().layers.currentLayer = &slot(9);  // a slot without pixels
    EXPECT_EQ(written(render(0, 0, W, H, W, H)), 0);
}

TEST_F(Render, CheckerboardBehindTransparencyFixedToCanvasCoordinates) {
    slot(1).visible = 0;  // nothing visible: transparent black
    auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 0, 0)[0], 0xFF);   // even square: colour 2
    EXPECT_EQ(at(v, 31, 31)[1], 0xFF);
    EXPECT_EQ(at(v, 32, 0)[2], 0x9F);  // odd square: colour 1
    EXPECT_EQ(at(v, 0, 32)[0], 0x9F);
    EXPECT_EQ(at(v, 32, 32)[0], 0xFF);
    // Magnified by 2 the squares are 64 output pixels wide, still from canvas (0, 0).
    CVL_SetScale(2, 1.0f);
    v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 63, 0)[0], 0xFF);
    EXPECT_EQ(at(v, 64, 0)[0], 0x9F);
    // Rendering from x = 16 keeps the squares where the canvas has them.
    CVL_SetScale(1, 1.0f);
    v = render(16, 0, 40, 4, W, H);
    EXPECT_EQ(at(v, 15, 0)[0], 0xFF);
    EXPECT_EQ(at(v, 16, 0)[0], 0x9F);
    // Colours are the low 16 bits of the arguments.
    CVL_SetTransCheckerColor(0x12345678, 0x0000C0FF);
    v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 40, 0)[0], 0x56);
    EXPECT_EQ(at(v, 0, 0)[0], 0xC0);
}

TEST_F(Render, VisibleBackgroundHidesTheCheckerUnlessBelowFullOpacity) {
    auto v = render(0, 0, W, H, W, H);
    for (int i : {0, 40}) EXPECT_EQ(at(v, i, 0)[0], 0xFF);
    CVL_SetLayerOptions(1, 1, 0, 50, "Normal");  // 128: alpha 0xFFFF * 129 >> 8
    fill(1, [](int, int, uint16_t* p) { p[0] = p[1] = p[2] = 0, p[3] = 0; });  // black, alpha ignored
    v = render(0, 0, W, H, W, H);
    const uint32_t a = (0xFFFFu * 129) >> 8;
    const uint32_t odd = ((((0u * a) >> 8) + ((0x9FFFu * (0xFFFF - a)) >> 8)) >> 8) >> 8;
    const uint32_t even = ((((0u * a) >> 8) + ((0xFFFFu * (0xFFFF - a)) >> 8)) >> 8) >> 8;
    EXPECT_EQ(at(v, 40, 0)[0], odd);
    EXPECT_EQ(at(v, 0, 0)[0], even);
}

TEST_F(Render, OpaqueNormalPixelHidesEverythingBelow) {
    addLayer(2, "Multiply");
    addLayer(3);
    fill(2, [](int, int, uint16_t* p) { p[0] = 0x2000, p[1] = 0x4000, p[2] = 0x6000, p[3] = 0x8000; });
    fill(3, [](int x, int, uint16_t* p) { p[0] = 0x1100, p[1] = 0x2200, p[2] = 0x3300, p[3] = x < 10 ? 0xFF00 : 0x8000; });
    const auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 3, 3)[0], 0x33);
    EXPECT_EQ(at(v, 3, 3)[1], 0x22);
    EXPECT_EQ(at(v, 3, 3)[2], 0x11);
    EXPECT_NE(at(v, 20, 3)[0], 0x33);  // just below 0xFF00 the layers below show
}

TEST_F(Render, LayerMaskCutsTheListedLayerBelowItAndIsItselfInvisible) {
    addLayer(2);
    addLayer(3);
    addLayer(4, "Layer Mask");
    fill(2, [](int, int, uint16_t* p) { p[0] = 0xFF00, p[1] = 0, p[2] = 0, p[3] = 0xFFFF; });
    fill(3, [](int, int, uint16_t* p) { p[0] = 0, p[1] = 0xFF00, p[2] = 0, p[3] = 0xFFFF; });
    slot(3).visible = 0;  // hidden layers between do not count
    fill(4, [](int x, int, uint16_t* p) {
        p[0] = 0x3000, p[1] = 0x6000, p[2] = 0x9000;  // mean 0x6000
        p[3] = x < 10 ? 0xFFFF : 0;
    });
    const auto v = render(0, 0, W, H, W, H);
    // Red at alpha (0xFFFF * 0x6000) >> 16 over white.
    EXPECT_EQ(at(v, 3, 3)[2], 0xFF);
    EXPECT_NEAR(at(v, 3, 3)[1], 0xFF - (0x5FFF * 0xFF) / 0xFFFF, 1);
    // Where the mask's own alpha is 0 the layer below is untouched and the mask paints nothing.
    EXPECT_EQ(at(v, 20, 3)[0], 0x00);
    EXPECT_EQ(at(v, 20, 3)[1], 0x00);
    EXPECT_EQ(at(v, 20, 3)[2], 0xFF);
}

TEST_F(Render, Texturize3LayerIsNeverShown) {
    addLayer(2, "Texturize3");
    fill(2, [](int, int, uint16_t* p) { p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 0xFFFF; });
    const auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 5, 5)[0], 0xFF);
    EXPECT_EQ(at(v, 5, 5)[2], 0xFF);
}

TEST_F(Render, PendingStrokeShowsAtTheCurrentLayerOrTheNearestVisibleBelow) {
    addLayer(2);
    addLayer(3);
    fill(2, [](int, int, uint16_t* p) { p[0] = p[1] = p[2] = 0x4000, p[3] = 0xFFFF; });
    CVL_SetLayer(3);
    ASSERT_EQ(CVL_CreatePaintLayer(100, 100, "Normal"), 0);  // layer 3 stays transparent
    uint16_t* p = engine().layers.paintLayer.pixels + (5 * W + 5) * 4;
    p[0] = 0xFF00, p[1] = 0, p[2] = 0, p[3] = 0xFFFF;
    auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 5, 5)[2], 0xFF);
    EXPECT_EQ(at(v, 5, 5)[1], 0x00);
    EXPECT_EQ(at(v, 6, 5)[1], 0x40);  // elsewhere the layers as they are
    // The current layer hidden: merged into layer 2, the nearest listed below.
    slot(3).visible = 0;
    v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 5, 5)[2], 0xFF);
    EXPECT_EQ(at(v, 5, 5)[1], 0x00);
    // Nothing listed below: the stroke does not show.
    slot(2).visible = 0;
    slot(1).visible = 0;
    v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 5, 5)[1], 0xFF);  // the checkerboard
    EXPECT_EQ(px(2, 5, 5)[0], 0x4000);  // the renderer changes no layer
}

TEST_F(Render, StrokeOpacityAndAlphaLockOfThePaintMerge) {
    addLayer(2);
    fill(2, [](int, int, uint16_t* p) { p[0] = p[1] = p[2] = 0, p[3] = 0x8000; });
    CVL_SetLayer(2);
    CVL_CreatePaintLayer(100, 50, "Normal");  // opacity2 = trunc(50 * 2.559) = 127
    uint16_t* p = engine().layers.paintLayer.pixels + (5 * W + 5) * 4;
    p[0] = 0xFF00, p[1] = 0xFF00, p[2] = 0xFF00, p[3] = 0xFFFF;
    slot(1).visible = 0;
    const auto open = render(0, 0, W, H, W, H);
    slot(2).alphaLocked = 1;
    const auto locked = render(0, 0, W, H, W, H);
    // With the lock the stroke keeps the layer's half alpha: more checker shows through.
    EXPECT_NE(open[(5 * W + 5) * 3], locked[(5 * W + 5) * 3]);
    slot(2).alphaLocked = 0;
    engine().brush.settings.toolAlphaLocked = 1;
    const auto toolLocked = render(0, 0, W, H, W, H);
    EXPECT_EQ(toolLocked, locked);
}

TEST_F(Render, TracingLayerIsAveragedIn) {
    fill(0, [](int, int, uint16_t* p) { p[0] = 0, p[1] = 0x8000, p[2] = 0xFFFF, p[3] = 0xFFFF; });
    auto v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 1, 1)[2], 0xFF);
    CVL_SetTracingMode(1);
    v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 1, 1)[2], 0xFFFF >> 1 >> 8);          // red (0xFFFF + 0) >> 1
    EXPECT_EQ(at(v, 1, 1)[1], (0xFFFF + 0x8000) >> 1 >> 8);
    EXPECT_EQ(at(v, 1, 1)[0], 0xFF);
}

TEST_F(Render, SelectionOverlayTintsUnselectedPixels) {
    MaskState& m = engine().mask;
    for (int i = 0; i < W * H; ++i) m.maskPlane[i] = i % W < 10 ? 0xFFFF : 0x4000;
    m.maskDisplay = 1;
    m.maskEnabled = 1;
    m.maskOverlayFull = 1;
    for (int c = 0; c < 3; ++c) m.maskOverlayColor1[c] = m.maskOverlayColor2[c] = c == 0 ? 0xFF00u : 0u;
    auto v = render(0, 0, W, H, W, H);
    // Fully selected at 1:1: exact.
    EXPECT_EQ(at(v, 3, 3)[0], 0xFF);
    EXPECT_EQ(at(v, 3, 3)[2], 0xFF);
    const uint32_t white = 0xFFFF, mm = 0x4000, inv = 0xFFFF - mm;
    EXPECT_EQ(at(v, 20, 3)[0], (((white * mm) >> 8) + ((0u * inv) >> 8)) >> 16);
    EXPECT_EQ(at(v, 20, 3)[2], (((white * mm) >> 8) + ((0xFF00u * inv) >> 8)) >> 16);
    // Halved effect.
    m.maskOverlayFull = 0;
    v = render(0, 0, W, H, W, H);
    const uint32_t half = 0x4000 / 2 + 0x7FFF;
    EXPECT_EQ(at(v, 20, 3)[0], (((white * half) >> 8) + ((0u * (0xFFFF - half)) >> 8)) >> 16);
    // Stepped and magnified: fully selected pixels are at most one step darker.
    m.maskOverlayFull = 1;
    for (auto [n, f] : {std::pair{2, 1.0f}, {1, 2.0f}}) {
        CVL_SetScale(n, f);
        v = render(0, 0, 4, 4, W, H);
        EXPECT_GE(at(v, 0, 0)[0], 0xFE);
        EXPECT_EQ(at(v, 0, 0)[2], 0xFF);
    }
    // Off when either flag is clear.
    CVL_SetScale(1, 1.0f);
    m.maskEnabled = 0;
    v = render(0, 0, W, H, W, H);
    EXPECT_EQ(at(v, 20, 3)[0], 0xFF);
}

// "Normal" runs through the batched loop, eight pixels at a time; "Alpha
// Normal" (no alpha stage, the same colour rule) through the per-pixel steps
// and the rule looked up in the table. Below the opaque shortcut and above
// alpha 0 both must give the same view.
TEST_F(Render, NormalFastPathMatchesTheSharedBlend) {
    for (int l = 2; l <= 5; ++l) {
        addLayer(l);
        fill(l, [l](int x, int y, uint16_t* p) {
            const int k = (y * 96 + x) * (l + 3);
            p[0] = uint16_t((k * 37) % 65281), p[1] = uint16_t((k * 91 + 17) % 65281);
            p[2] = uint16_t((k * 53 + 101) % 65281), p[3] = uint16_t(0x0100 + (k * 211) % 0xFDFF);
        });
    }
    fill(1, [](int x, int, uint16_t* p) { p[3] = x < 48 ? 0xFFFF : p[3]; });
    CVL_SetLayerOptions(1, 1, 0, 70, "Normal");  // the background itself below full opacity
    const auto normal = render(0, 0, W, H, W, H);
    for (int l = 2; l <= 5; ++l) CVL_SetLayerOptions(l, 1, 0, 100, "Alpha Normal");
    const auto shared = render(0, 0, W, H, W, H);
    EXPECT_EQ(normal, shared);
}

// The renderer's three regimes, each over a rectangle whose width is no
// multiple of the eight-pixel batch.
struct RegimeCase {
    int n;
    float f;
    int x, y, w, h;
};
const RegimeCase kRegimes[] = {{1, 1.0f, 3, 1, 45, 30}, {1, 1.5f, 5, 2, 83, 37}, {0, 0.5f, 7, 3, 21, 9},
                               {3, 1.0f, 2, 4, 29, 11}};

// The same comparison as above in every regime, with the background opaque.
TEST_F(Render, NormalFastPathMatchesTheSharedBlendInEveryRegime) {
    for (int l = 2; l <= 4; ++l) {
        addLayer(l, "Normal", l == 3 ? 60 : 100);
        fill(l, [l](int x, int y, uint16_t* p) {
            const int k = (y * 96 + x) * (l + 5);
            p[0] = uint16_t((k * 41) % 65281), p[1] = uint16_t((k * 97 + 13) % 65281);
            p[2] = uint16_t((k * 59 + 7) % 65281), p[3] = uint16_t(0x0001 + (k * 389) % 0xFEFF);
        });
    }
    for (const RegimeCase& r : kRegimes) {
        CVL_SetScale(r.n, r.f);
        for (int l = 2; l <= 4; ++l) CVL_SetLayerOptions(l, 1, 0, l == 3 ? 60 : 100, "Normal");
        const auto normal = render(r.x, r.y, r.w, r.h, W * 3, H * 3);
        for (int l = 2; l <= 4; ++l) CVL_SetLayerOptions(l, 1, 0, l == 3 ? 60 : 100, "Alpha Normal");
        const auto shared = render(r.x, r.y, r.w, r.h, W * 3, H * 3);
        EXPECT_GT(written(normal), 0) << r.n << "," << r.f;
        EXPECT_EQ(normal, shared) << r.n << "," << r.f;
    }
}

// A layer of ordinary mode that is transparent except for a few scattered
// opaque pixels: where it is transparent the view is the one without it, and
// its opaque pixels show as they are, in every regime.
TEST_F(Render, TransparentRunsOfALayerLeaveTheViewAsWithoutIt) {
    addLayer(2);
    fill(2, [](int x, int y, uint16_t* p) {
        p[0] = uint16_t(x * 600), p[1] = uint16_t(y * 1500), p[2] = 0x7700, p[3] = uint16_t(0x2000 + x * 500);
    });
    for (const char* mode : {"Normal", "Multiply"}) {
        addLayer(3, mode);
        auto sparse = [](int x, int y) { return (x * 7 + y * 3) % 29 == 0; };
        fill(3, [&](int x, int y, uint16_t* p) {
            p[0] = 0x1100, p[1] = 0xEE00, p[2] = 0x5500;
            p[3] = sparse(x, y) ? 0xFFFF : 0;
        });
        for (const RegimeCase& r : kRegimes) {
            CVL_SetScale(r.n, r.f);
            slot(3).visible = 1;
            const auto with = render(r.x, r.y, r.w, r.h, W * 3, H * 3);
            slot(3).visible = 0;
            const auto without = render(r.x, r.y, r.w, r.h, W * 3, H * 3);
            // Canvas pixel of output pixel (i, j) at 1:1 and magnified; the
            // stepped cases compare only pixels whose layer pixel is known
            // transparent in a whole 3 x 3 neighbourhood.
            int differing = 0, shown = 0;
            for (int j = 0; j < H * 3; ++j)
                for (int i = 0; i < W * 3; ++i) {
                    const uint8_t* a = at(with, i, j);
                    const uint8_t* b = at(without, i, j);
                    if (a[0] == kUntouched && a[1] == kUntouched) continue;
                    const bool same = std::memcmp(a, b, 3) == 0;
                    if (r.f == float(r.n) || r.n > 1) {
                        const int cx = r.x + i / std::max(r.n, 1), cy = r.y + j / std::max(r.n, 1);
                        if (sparse(cx, cy)) {
                            ++shown;
                            if (std::string(mode) == "Normal") {
                                EXPECT_EQ(a[0], 0x55) << i << "," << j;
                                EXPECT_EQ(a[1], 0xEE) << i << "," << j;
                                EXPECT_EQ(a[2], 0x11) << i << "," << j;
                            }
                        } else {
                            differing += same ? 0 : 1;
                        }
                    } else if (!same) {
                        ++shown;
                    }
                }
            EXPECT_EQ(differing, 0) << mode << " " << r.n << "," << r.f;
            EXPECT_GT(shown, 0) << mode << " " << r.n << "," << r.f;
        }
    }
}

// Tracing and the overlay take the per-pixel finish, the plain view the
// batched one: a fully selected overlay at 1:1 leaves every pixel as it is,
// checkerboard included, from a start that is on no square or batch boundary.
TEST_F(Render, PlainFinishMatchesThePerPixelFinish) {
    addLayer(2);
    fill(2, [](int x, int y, uint16_t* p) {
        p[0] = uint16_t(x * 681), p[1] = uint16_t(y * 1601), p[2] = uint16_t((x + y) * 499);
        p[3] = uint16_t((x * 211 + y * 977) % 0x10000);
    });
    CVL_SetLayerOptions(1, 1, 0, 40, "Normal");
    CVL_SetTransCheckerColor(0x3456, 0xC789);
    const auto plain = render(5, 3, 77, 33, W, H);
    MaskState& m = engine().mask;
    std::fill(m.maskPlane, m.maskPlane + W * H, uint16_t{0xFFFF});
    m.maskDisplay = 1;
    m.maskEnabled = 1;
    const auto overlaid = render(5, 3, 77, 33, W, H);
    EXPECT_EQ(written(plain), 77 * 33);
    EXPECT_EQ(plain, overlaid);
}

// The batch normalises like the tables of the blend, for every 16-bit value;
// the one-pixel form of the Normal stage is the blend's Normal rule within a
// unit of the 16-bit result.
TEST(RenderBatch, NormalisesLikeTheTablesAndBlendsLikeTheNormalRule) {
    const NormTables& t = normTables();
    int colourMismatch = 0, alphaMismatch = 0;
    for (uint32_t v = 0; v < 65536; ++v) {
        colourMismatch += batchColourOf(v) == t.colour[v] ? 0 : 1;
        alphaMismatch += batchAlphaOf(v) == t.alpha[v] ? 0 : 1;
    }
    EXPECT_EQ(colourMismatch, 0);
    EXPECT_EQ(alphaMismatch, 0);
    // The FMA form the loops use where the processor has it.
    if (batchFmaAvailable()) {
        int colourFma = 0, alphaFma = 0;
        for (uint32_t v = 0; v < 65536; ++v) {
            colourFma += batchColourFmaOf(v) == t.colour[v] ? 0 : 1;
            alphaFma += batchAlphaFmaOf(v) == t.alpha[v] ? 0 : 1;
        }
        EXPECT_EQ(colourFma, 0);
        EXPECT_EQ(alphaFma, 0);
    }
    for (uint32_t k = 1; k < 4000; ++k) {
        const SourcePixel s{(k * 977) % 65281, (k * 331) % 65281, (k * 7919) % 65281, 1 + (k * 613) % 65279};
        const FloatPixel d0{float((k * 13) % 256) / 255.0f, float((k * 29) % 256) / 255.0f,
                            float((k * 71) % 256) / 255.0f, float(1 + (k * 37) % 255) / 256.0f};
        FloatPixel single = d0, shared = d0;
        normalOntoFloatSingle(s, single);
        blendOntoFloat(0, s, shared);
        EXPECT_NEAR(single.a * 65535.0, shared.a * 65535.0, 1.0) << k;
        EXPECT_NEAR(single.r * 65280.0, shared.r * 65280.0, 1.0) << k;
        EXPECT_NEAR(single.g * 65280.0, shared.g * 65280.0, 1.0) << k;
        EXPECT_NEAR(single.b * 65280.0, shared.b * 65280.0, 1.0) << k;
    }
}

// Every code, one layer over the opaque white background: the 1:1 render and
// the merge of the same stack agree within one step of the 8-bit output.
TEST_F(Render, AgreesWithTheMergeForEveryBlendMode) {
    CVL_CalculateAlphaSmoothLum4Values();
    addLayer(2);
    fill(2, [](int x, int y, uint16_t* p) {
        const int k = y * 96 + x;
        p[0] = uint16_t(((k * 37) % 256) << 8);
        p[1] = uint16_t(((k * 91 + 17) % 256) << 8);
        p[2] = uint16_t(((k * 53 + 101) % 256) << 8);
        const uint16_t alphas[] = {0, 0x0100, 0x4000, 0x8000, 0xC000, 0xFEFF, 0xFF00, 0xFFFF};
        p[3] = alphas[(x + y) % 8];
    });
    fill(1, [](int x, int y, uint16_t* p) {  // an opaque background with some colour
        p[0] = 0xFF00, p[1] = uint16_t(((x * 5) % 256) << 8), p[2] = uint16_t(((y * 11) % 256) << 8);
        p[3] = 0xFFFF;
    });
    std::vector<uint16_t> merged(size_t(W) * H * 4);
    for (int code = 0; code < kBlendModeCount; ++code) {
        if (code == 29) continue;  // "Texturize3" is a texture source: merged, never shown
        for (int opacity : {100, 60}) {
            CVL_SetLayerOptions(2, 1, 0, opacity, blendModeName(code));
            slot(2).blendMode = code;  // 31 has no name
            const auto v = render(0, 0, W, H, W, H);
            CVL_MergeRect(merged.data(), 0, 0, W, H);
            int worst = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint16_t* m = &merged[(size_t(y) * W + x) * 4];
                    uint32_t ch[3] = {m[0], m[1], m[2]};
                    const uint32_t a = m[3];
                    if (a < 0xFFFF) {  // the checkerboard behind what the merge left transparent
                        const uint32_t g = (((x / 32) + (y / 32)) & 1) ? 0x9FFF : 0xFFFF;
                        const uint32_t t = (g * (0xFFFF - a)) >> 8;
                        for (auto& c : ch) c = (((c * a) >> 8) + t) >> 8;
                    }
                    const uint8_t* o = at(v, x, y);
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(int(o[2 - c]) - int(ch[c] >> 8)));
                }
            EXPECT_LE(worst, 1) << "code " << code << " opacity " << opacity;
        }
    }
}

}  // namespace

namespace {

using namespace cvl;

class ViewSetters : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(160, 80);
        CVL_SetViewSize(W, H);
        CVL_SetScale(1, 1.0f);
        slot(1).visible = 0;  // nothing visible: the bare checkerboard
    }
    std::vector<uint8_t> render(int w, int h) {
        std::vector<uint8_t> v(size_t(W) * H * 3, 0xA5);
        CVL_Render(v.data(), W * 3, 0, 0, w, h);
        return v;
    }
    uint8_t blueAt(const std::vector<uint8_t>& v, int i, int j) { return v[(size_t(j) * W + i) * 3]; }
};

TEST_F(ViewSetters, StoreTheirArgumentsAsGiven) {
    const CoreState& c = engine().core;
    struct Case {
        int32_t n;
        float f;
        int32_t vw, vh, ox, oy, l, t, r, b;
    } cases[] = {{3, 2.5f, 640, 480, 5, -6, 1, 2, 3, 4}, {-2, -0.25f, -1, 0, -7, 9, 40, 30, 20, 10}};
    for (const Case& k : cases) {
        CVL_SetScale(k.n, k.f);
        CVL_SetViewSize(k.vw, k.vh);
        CVL_SetOffset(k.ox, k.oy);
        CVL_SetAOI(k.l, k.t, k.r, k.b);
        EXPECT_EQ(c.viewScale, k.n);
        EXPECT_EQ(c.viewScaleF, k.f);
        EXPECT_EQ(c.viewWidth, k.vw);
        EXPECT_EQ(c.viewHeight, k.vh);
        EXPECT_EQ(c.viewOffsetX, k.ox);
        EXPECT_EQ(c.viewOffsetY, k.oy);
        EXPECT_EQ(c.aoiLeft, k.l);
        EXPECT_EQ(c.aoiTop, k.t);
        EXPECT_EQ(c.aoiRight, k.r);
        EXPECT_EQ(c.aoiBottom, k.b);
    }
}

TEST_F(ViewSetters, OffsetAndAreaOfInterestAreNotReadByTheRenderer) {
    const auto before = render(W, H);
    CVL_SetOffset(37, 11);
    CVL_SetAOI(5, 5, 20, 20);
    EXPECT_EQ(render(W, H), before);
}

TEST_F(ViewSetters, TracingModeIsTheLowByte) {
    for (auto [flag, stored] : {std::pair{1, 1}, {0x100, 0}, {0x1FF, 0xFF}, {0, 0}}) {
        CVL_SetTracingMode(flag);
        EXPECT_EQ(engine().layers.tracingMode, stored) << flag;
    }
}

// The squares are 32 canvas pixels: 32 / f output pixels when stepping by f.
TEST_F(ViewSetters, SteppedCheckerSquaresFollowCanvasCoordinates) {
    struct Case {
        int32_t n;
        float f;
        int boundary;  // first output column (and row) of the odd square
    } cases[] = {{1, 2.0f, 16}, {1, 4.0f, 8}, {0, 0.5f, 64}};
    for (const Case& k : cases) {
        CVL_SetScale(k.n, k.f);
        const auto v = render(W, H);
        EXPECT_EQ(blueAt(v, k.boundary - 1, 0), 0xFF) << k.f;
        EXPECT_EQ(blueAt(v, k.boundary, 0), 0x9F) << k.f;
        EXPECT_EQ(blueAt(v, 0, k.boundary - 1), 0xFF) << k.f;
        EXPECT_EQ(blueAt(v, 0, k.boundary), 0x9F) << k.f;
        EXPECT_EQ(blueAt(v, k.boundary, k.boundary), 0xFF) << k.f;
    }
}

// The stepped extent w / f is taken in the single precision of f: a width
// that f divides in decimal gives that many columns.
TEST_F(ViewSetters, SteppedExtentInTheSinglePrecisionOfTheFactor) {
    struct Case {
        float f;
        int w, cols;
    } cases[] = {{1.2f, 12, 10}, {0.6f, 21, 35}, {1.5f, 30, 20}, {2.0f, 31, 15}};
    for (const Case& k : cases) {
        CVL_SetScale(k.f < 1.0f ? 0 : 1, k.f);
        const auto v = render(k.w, k.w);
        int cols = 0, rows = 0;
        while (cols < W && blueAt(v, cols, 0) != 0xA5) ++cols;
        while (rows < H && blueAt(v, 0, rows) != 0xA5) ++rows;
        EXPECT_EQ(cols, k.cols) << k.f;
        EXPECT_EQ(rows, std::min(k.cols, H)) << k.f;
    }
}

}  // namespace
