// Merge pre-steps seen from the exports: the stroke opacity of the paint layer
// scales the source alpha before the alpha stage and the layer opacity (also
// on the side-by-side Normal path), and a "Layer Mask" slot above the merged
// layer scales it by its grey level in CVL_MergeLayer too; the alpha-mode
// parameters set at start-up outlive the canvas.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "support.h"

namespace {

struct P4 {
    uint16_t r, g, b, a;
};

class AuditMerge : public cvltest::Canvas {
protected:
    void set(int layer, int x, int y, P4 v) {
        uint16_t* p = px(layer, x, y);
        p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = v.a;
    }
    P4 get(int layer, int x, int y) {
        const uint16_t* p = px(layer, x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    static P4 pixelBlend(P4 d, P4 s, int mode, int opacity) {
        uint32_t r = d.r, g = d.g, b = d.b, a = d.a;
        CVL_MergePixel(&r, &g, &b, &a, s.r, s.g, s.b, s.a, mode, opacity, 0);
        return {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)};
    }
    static void expectEq(P4 got, P4 want, const char* what, int i) {
        EXPECT_EQ(got.r, want.r) << what << " pixel " << i;
        EXPECT_EQ(got.g, want.g) << what << " pixel " << i;
        EXPECT_EQ(got.b, want.b) << what << " pixel " << i;
        EXPECT_EQ(got.a, want.a) << what << " pixel " << i;
    }
};

TEST_F(AuditMerge, StrokeOpacityScalesTheSourceBeforeTheAlphaStage) {
    makeCanvas(9, 2);  // runs of four and a tail
    addLayer(2, "Normal");
    CVL_SetLayer(2);
    struct Case {
        const char* mode;
        int code, opacityPercent, opacity;
    } cases[] = {
        {"Normal", 0, 100, 256},
        {"Normal", 0, 50, 128},
        {"Multiply", 1, 100, 256},
        {"Alpha Smooth2", 44, 100, 256},  // 9215 halved falls below the ramp
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        CVL_CreatePaintLayer(c.opacityPercent, 50, c.mode);  // stroke opacity 127
        cvl::PaintLayer& paint = cvl::engine().layers.paintLayer;
        ASSERT_NE(paint.pixels, nullptr);
        ASSERT_EQ(paint.opacity2, 127);
        std::vector<P4> dst, src;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint16_t alphas[] = {9215, 18430, 65535, 65280};
                P4 s{uint16_t(rng()), uint16_t(rng()), uint16_t(rng()),
                     x < 4 ? alphas[x] : uint16_t(1 + rng() % 65535)};
                P4 d{uint16_t(rng() % 65281), uint16_t(rng() % 65281), uint16_t(rng() % 65281),
                     uint16_t(1 + rng() % 65535)};
                uint16_t* p = paint.pixels + y * paint.stride + x * 4;
                p[0] = s.r, p[1] = s.g, p[2] = s.b, p[3] = s.a;
                set(2, x, y, d);
                src.push_back(s);
                dst.push_back(d);
            }
        CVL_SetPaintLayerExtents(0, 0, W, H);
        CVL_MergePaintLayer(2);
        for (int i = 0; i < W * H; ++i) {
            P4 s = src[i];
            s.a = uint16_t((128u * s.a) >> 8);
            expectEq(get(2, i % W, i / W), pixelBlend(dst[i], s, c.code, c.opacity), c.mode, i);
        }
        // Alpha Smooth2: 9215 x 128 >> 8 = 4607 paints nothing.
        if (c.code == 44) expectEq(get(2, 0, 0), dst[0], "below the ramp", 0);
    }
}

TEST_F(AuditMerge, LayerMaskAboveScalesMergeLayer) {
    makeCanvas(3, 1);
    addLayer(2, "Normal");
    addLayer(3, "Normal");
    addLayer(4, "Layer Mask");
    const P4 d{0, 0, 65280, 65535}, s{65280, 0, 0, 65535};
    for (int x = 0; x < 3; ++x) {
        set(2, x, 0, d);
        set(3, x, 0, s);
    }
    set(4, 0, 0, {30000, 30000, 30003, 65535});  // grey 30001: A = 30000
    set(4, 1, 0, {0, 0, 0, 0});                  // transparent: A unchanged
    set(4, 2, 0, {0, 0, 0, 1});                  // black: A = 0, untouched
    CVL_MergeLayer(3, 2);
    expectEq(get(2, 0, 0), pixelBlend(d, {s.r, s.g, s.b, uint16_t((30001u * 65535u) >> 16)}, 0, 256), "grey", 0);
    expectEq(get(2, 1, 0), s, "unmasked", 1);
    expectEq(get(2, 2, 0), d, "black mask", 2);

    // A visible non-mask slot between them breaks the link.
    for (int x = 0; x < 3; ++x) set(2, x, 0, d);
    CVL_SwapLayers(4, 5);
    addLayer(4, "Normal");
    CVL_MergeLayer(3, 2);
    for (int x = 0; x < 3; ++x) expectEq(get(2, x, 0), s, "no mask", x);
}

// The host sets the alpha-mode parameters before it creates the canvas.
TEST(AuditAlphaModes, ParametersSurviveCanvasCreateAndDelete) {
    cvltest::freshEngine();
    CVL_SetAlphaLayerOpacity(50);
    CVL_CalculateAlphaSmoothLum4Values();
    CVL_CreateImage(nullptr, 4, 4, 16, 0);
    const cvl::AlphaModeState& p = cvl::engine().layers.alphaModes;
    EXPECT_EQ(p.alphaLayerOpacity, 32767);
    EXPECT_EQ(p.lum4Presets[9].threshold, 65535);
    CVL_DeleteImage();
    EXPECT_EQ(p.alphaLayerOpacity, 32767);
    EXPECT_EQ(p.lum4Presets[9].threshold, 65535);
    cvltest::freshEngine();
}

}  // namespace
