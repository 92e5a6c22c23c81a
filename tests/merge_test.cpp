// Merging layers, images and the paint layer, and colour sampling.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "layers/merge.h"
#include "support.h"

namespace {

// One pixel as four 16-bit channels. It is held by value, so the copies the tests keep in vectors
// still show the inputs after a merge has overwritten the layer.
struct P4 {
    uint16_t r, g, b, a;
};

// Fixture for the merge tests: set and get move whole pixels into and out of a slot, and
// pixelBlend works out the expected result without touching any slot.
class Merge : public cvltest::Canvas {
protected:
    void set(int layer, int x, int y, P4 v) {
        uint16_t* p = px(layer, x, y);
        p[0] = v.r;
        p[1] = v.g;
        p[2] = v.b;
        p[3] = v.a;
    }
    P4 get(int layer, int x, int y) {
        uint16_t* p = px(layer, x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // The blend of one pixel by CVL_MergePixel, the reference for the loop.
    static P4 pixelBlend(P4 d, P4 s, int mode, int opacity, int lock = 0) {
        // CVL_MergePixel updates the destination through uint32_t pointers, so the channels are
        // widened into locals and narrowed again on return. The d of the caller stays as it was
        // and can be reused.
        uint32_t r = d.r, g = d.g, b = d.b, a = d.a;
        CVL_MergePixel(&r, &g, &b, &a, s.r, s.g, s.b, s.a, mode, opacity, lock);
        return {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)};
    }
};

// Both arguments are copied once into locals, so a call passed in runs a single time. The
// preprocessor splits arguments at commas inside braces, so a literal pixel must be passed in its
// own parentheses, as in (P4{0, 0, 0, 65535}).
#define EXPECT_P4(got, want)                 \
    do {                                     \
        const P4 g_ = (got), w_ = (want);    \
        EXPECT_EQ(g_.r, w_.r);               \
        EXPECT_EQ(g_.g, w_.g);               \
        EXPECT_EQ(g_.b, w_.b);               \
        EXPECT_EQ(g_.a, w_.a);               \
    } while (0)

// The loop gives what CVL_MergePixel gives for every code, on pixels chosen to
// reach each shortcut (alpha 0, 65280, 65535) and the colour stage.
TEST_F(Merge, LoopAgreesWithMergePixelForEveryCode) {
    makeCanvas(16, 16);
    CVL_CalculateAlphaSmoothLum4Values();
    addLayer(2, "Normal");
    // The seed is fixed and the output of mt19937 is defined by the standard, so a reported code
    // and pixel number can be reproduced. Adding or removing a draw shifts all later pixels.
    std::mt19937 rng(7);
    const uint16_t alphas[] = {0, 1, 8190, 9000, 12286, 32512, 32767, 40000, 65279, 65280, 65535};
    // Gives either an alpha from the boundary list or any 16-bit value. The callers use different
    // periods for the two sides: at i = 2 and 4 both alphas come from the list, at 0 only the
    // destination's, at 1 and 5 only the source's, and at 3 neither; then the pattern repeats
    // every six pixels.
    auto pick = [&](bool edge) -> uint16_t {
        return edge ? alphas[rng() % (sizeof alphas / sizeof alphas[0])] : uint16_t(rng() % 65536);
    };
    for (int code = 0; code <= 76; ++code) {
        if (code == 31) continue;
        std::vector<P4> dst, src;
        for (int i = 0; i < 256; ++i) {
            // Destination colours stay within 0..65280, which is 255 << 8, while source colours
            // below use the full 16-bit range.
            P4 d{uint16_t(rng() % 65281), uint16_t(rng() % 65281), uint16_t(rng() % 65281), pick(i % 2 == 0)};
            // Codes 41 and 42 differ on a transparent destination (see below).
            if ((code == 41 || code == 42) && d.a == 0) d.a = 1;
            P4 s{uint16_t(rng() % 65536), uint16_t(rng() % 65536), uint16_t(rng() % 65536), pick(i % 3 != 0)};
            // The inputs are recorded because the merge writes its result over slot 1; the
            // expected pixel has to be computed from the values before it.
            dst.push_back(d);
            src.push_back(s);
            set(1, i % 16, i / 16, d);
            set(2, i % 16, i / 16, s);
        }
        // The fields are written directly, so modes are reached by number and no mode name has to
        // exist for a code.
        slot(2).blendMode = code;
        // Opacity follows the code's remainder by 3: code 0 runs at 256, code 1 at 255, code 2 at
        // 100, code 3 at 256 again. A given code is therefore tried at one opacity.
        slot(2).opacity = code % 3 == 0 ? 256 : code % 3 == 1 ? 255 : 100;
        CVL_MergeLayer(2, 1);
        for (int i = 0; i < 256; ++i) {
            const P4 want = pixelBlend(dst[i], src[i], code, slot(2).opacity);
            const P4 got = get(1, i % 16, i / 16);
            // ASSERT ends the test at the first differing channel, so the message names the
            // earliest failing code and pixel instead of being buried under thousands of later
            // ones.
            ASSERT_EQ(got.r, want.r) << "code " << code << " pixel " << i;
            ASSERT_EQ(got.g, want.g) << "code " << code << " pixel " << i;
            ASSERT_EQ(got.b, want.b) << "code " << code << " pixel " << i;
            ASSERT_EQ(got.a, want.a) << "code " << code << " pixel " << i;
        }
    }
}

// Long runs where every pixel needs the colour stage (the side-by-side path
// of Normal and Multiply), with opacity and alpha lock, against the per-pixel blend.
TEST_F(Merge, FastPathsAgreeWithMergePixel) {
    // 67 is 16 x 4 + 3, so each row ends in three pixels that do not fill a group of four.
    makeCanvas(67, 3);  // rows not a multiple of four
    addLayer(2, "Normal");
    std::mt19937 rng(11);
    for (int code : {0, 1}) {
        for (int opacity : {256, 200}) {
            for (int variant = 0; variant < 3; ++variant) {
                // Variant 0 is a plain layer merge, 1 adds the alpha lock, and 2 makes the whole
                // destination opaque.
                const bool lock = variant == 1, opaque = variant == 2;  // opaque: da = 1 throughout
                std::vector<P4> dst, src;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        // The uint16_t casts keep the low 16 bits of each draw. A translucent
                        // destination gets an alpha of 1..65535, so it is never 0 and cannot take
                        // the transparent-destination shortcut.
                        P4 d{uint16_t(rng()), uint16_t(rng()), uint16_t(rng()),
                             uint16_t(opaque ? 65535 : 1 + rng() % 65535)};
                        // Source alpha lies in 1..65279, just under the 65280 that counts as
                        // opaque, so neither the empty nor the opaque shortcut can cut a run short
                        // except where the next line asks for it.
                        P4 s{uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), uint16_t(1 + rng() % 65279)};
                        if (x == 5) s.a = 0;  // a skipped pixel inside a run
                        dst.push_back(d);
                        src.push_back(s);
                        set(1, x, y, d);
                        set(2, x, y, s);
                    }
                if (lock) {
                    // CVL_MergeLayer has no lock argument, so the locked variant hands a copy of
                    // slot 2's pixels to the image merge, with mode, opacity and lock as
                    // arguments. The copy takes the slot as one unpadded block of four values per
                    // pixel.
                    std::vector<uint16_t> image(slot(2).pixels, slot(2).pixels + W * H * 4);
                    ASSERT_TRUE(cvl::mergeImageRGBA64(image.data(), cvl::planeOf(slot(1)), code, 0, opacity, true));
                } else {
                    slot(2).blendMode = code;
                    slot(2).opacity = uint16_t(opacity);
                    CVL_MergeLayer(2, 1);
                }
                for (int i = 0; i < W * H; ++i) {
                    // The reference gets the same lock as the merge: the bool becomes 0 or 1, and
                    // it is 1 only in the image variant.
                    const P4 want = pixelBlend(dst[i], src[i], code, opacity, lock);
                    const P4 got = get(1, i % W, i / W);
                    ASSERT_EQ(got.r, want.r) << code << " " << opacity << " " << lock << " pixel " << i;
                    ASSERT_EQ(got.g, want.g) << code << " pixel " << i;
                    ASSERT_EQ(got.b, want.b) << code << " pixel " << i;
                    ASSERT_EQ(got.a, want.a) << code << " pixel " << i;
                }
            }
        }
    }
}

// Every 16-bit value in every source and destination channel, over an opaque
// destination and over a translucent one, at alphas that are constant along
// the rows and at random ones: the normalisation of each value and the rows of
// Normal and Multiply agree with the per-pixel blend to the bit.
TEST_F(Merge, EveryChannelValueAgreesWithMergePixel) {
    // 256 x 256 gives 65536 pixels, one for each 16-bit value.
    makeCanvas(256, 256);
    addLayer(2, "Normal");
    std::mt19937 rng(23);
    for (int code : {0, 1}) {
        for (int round = 0; round < 4; ++round) {
            // Rounds 0 and 1 use an opaque destination with source alphas 32768 and 65279, round 2
            // an opaque destination with random source alphas, and round 3 random alphas on both
            // sides.
            const bool opaque = round < 3;
            const uint16_t constantAlpha = round == 0 ? 32768 : round == 1 ? 65279 : 0;  // 0: random
            std::vector<P4> dst, src;
            for (int i = 0; i < W * H; ++i) {
                // v counts through all 16-bit values. The multipliers 40503 and 9973 are odd, so
                // modulo 65536 w and u are also permutations of all values, in other orders. An
                // even multiplier would skip values.
                const uint16_t v = uint16_t(i), w = uint16_t(i * 40503u + round), u = uint16_t(i * 9973u + 7);
                // The three sequences are placed in a different order in d and s, so each colour
                // channel of both pixels meets all 65536 values while the pairing of source with
                // destination varies.
                P4 d{w, u, v, uint16_t(opaque ? 65535 : 1 + rng() % 65535)};
                P4 s{v, w, u, constantAlpha ? constantAlpha : uint16_t(rng() % 65536)};
                dst.push_back(d);
                src.push_back(s);
                set(1, i % W, i / W, d);
                set(2, i % W, i / W, s);
            }
            slot(2).blendMode = code;
            slot(2).opacity = 256;
            CVL_MergeLayer(2, 1);
            for (int i = 0; i < W * H; ++i) {
                const P4 want = pixelBlend(dst[i], src[i], code, 256);
                const P4 got = get(1, i % W, i / W);
                ASSERT_EQ(got.r, want.r) << code << " round " << round << " pixel " << i;
                ASSERT_EQ(got.g, want.g) << code << " round " << round << " pixel " << i;
                ASSERT_EQ(got.b, want.b) << code << " round " << round << " pixel " << i;
                ASSERT_EQ(got.a, want.a) << code << " round " << round << " pixel " << i;
            }
        }
    }
}

// The source alpha of 40000 is expected to arrive as 65535 with a larger red, which shows that the
// pixel was rewritten before it was copied. Red is checked only as a lower bound.
TEST_F(Merge, ZeroModeTestIsDecidedBeforeTheAlphaStage) {
    makeCanvas(2, 1);
    addLayer(2, "Alpha Shader Texture2");
    addLayer(3, "Normal");
    set(2, 0, 0, {100, 200, 300, 40000});
    set(3, 0, 0, {0, 0, 0, 0});  // transparent destination
    CVL_MergeLayer(2, 3);
    // The loop copies the rewritten source (CVL_MergePixel would give 0, 0, 0, 0).
    const P4 got = get(3, 0, 0);
    EXPECT_EQ(got.a, 65535);
    EXPECT_GT(got.r, 100);
}

TEST_F(Merge, FlattenBackgroundOnly) {
    makeCanvas(3, 2);
    // The buffer starts at 7, a value neither expected result contains, so an element the flatten
    // skipped would show up.
    std::vector<uint16_t> out(3 * 2 * 4, 7);
    CVL_Merge(out.data());
    for (uint16_t v : out) EXPECT_EQ(v, 65535);
    slot(1).visible = 2;  // only exactly 1 copies the background
    CVL_Merge(out.data());
    // The buffer still held 65535 from the first call, so the zeros also show that CVL_Merge
    // clears its output before it merges.
    for (uint16_t v : out) EXPECT_EQ(v, 0);
}

// A mask slot scales the alpha of the layer it links to by its grey: (32768 + 32768 + 32769) / 3 =
// 32768, and 32768 x 65535 >> 16 = 32767.
TEST_F(Merge, LayerMaskLinksToTheListedLayerBelow) {
    makeCanvas(2, 1);
    addLayer(2, "Normal");
    addLayer(3, "Layer Mask");
    set(2, 0, 0, {0, 0, 0, 65535});
    set(2, 1, 0, {0, 0, 0, 65535});
    set(3, 0, 0, {32768, 32768, 32769, 65535});  // grey 32768: A = 32767
    set(3, 1, 0, {0, 0, 0, 0});                  // transparent mask pixel: A unchanged
    // The expected pixel is the black source at the reduced alpha of 32767, blended as Normal over
    // the opaque white background.
    const P4 masked = pixelBlend({65535, 65535, 65535, 65535}, {0, 0, 0, 32767}, 0, 256);
    std::vector<uint16_t> out(2 * 4);
    // Captures out by reference, so it reads whatever the latest CVL_Merge wrote.
    auto at = [&](int x) { return P4{out[x * 4], out[x * 4 + 1], out[x * 4 + 2], out[x * 4 + 3]}; };
    CVL_Merge(out.data());
    EXPECT_P4(at(0), masked);
    EXPECT_P4(at(1), (P4{0, 0, 0, 65535}));

    // A hidden slot between keeps the link; a visible non-mask slot breaks it.
    CVL_SwapLayers(3, 4);
    // The swap has moved the mask to slot 4, which leaves slot 3 free for a layer between the mask
    // and slot 2.
    addLayer(3, "Normal");
    slot(3).visible = 0;
    CVL_Merge(out.data());
    EXPECT_P4(at(0), masked);
    slot(3).visible = 1;  // transparent, but visible
    CVL_Merge(out.data());
    EXPECT_P4(at(0), (P4{0, 0, 0, 65535}));
}

// Merges between two slots of the same mode follow rules of their own. The stages share slot 2:
// pixel (0, 0) is set to d0 in the second stage and must survive unchanged up to the last one.
TEST_F(Merge, SameModeVariants) {
    makeCanvas(4, 1);
    addLayer(2, "Alpha Shader");
    addLayer(3, "Alpha Shader");
    set(2, 0, 0, {1, 2, 3, 4});
    set(2, 1, 0, {5, 6, 7, 8});
    set(3, 0, 0, {100, 200, 300, 400});
    set(3, 1, 0, {9, 9, 9, 0});
    CVL_MergeLayer(3, 2);  // take wherever slot 3's alpha is not 0
    EXPECT_P4(get(2, 0, 0), (P4{100, 200, 300, 400}));
    EXPECT_P4(get(2, 1, 0), (P4{5, 6, 7, 8}));

    // "Alpha Smooth2": A <= 8190 clears, A >= 9215 takes, between multiplies.
    CVL_SetLayerOptions(2, 1, 0, 100, "Alpha Smooth2");
    CVL_SetLayerOptions(3, 1, 0, 100, "Alpha Smooth2");
    // The alpha of s1, 9000, lies between the limits 8190 and 9215, so this pixel is the one that
    // multiplies.
    const P4 d0{30000, 30000, 30000, 50000}, s1{60000, 20000, 100, 9000};
    set(2, 0, 0, d0);
    set(2, 1, 0, d0);
    set(2, 2, 0, d0);
    set(2, 3, 0, {0, 0, 0, 0});
    set(3, 0, 0, {1, 2, 3, 8190});
    set(3, 1, 0, s1);
    set(3, 2, 0, {7, 8, 9, 9215});
    set(3, 3, 0, {7, 8, 9, 100});
    CVL_MergeLayer(3, 2);
    EXPECT_P4(get(2, 0, 0), d0);  // A becomes 0: untouched
    // The expected value passes s1 with its alpha of 9000 unscaled, as code 1 at full opacity.
    EXPECT_P4(get(2, 1, 0), pixelBlend(d0, s1, 1, 256));
    EXPECT_P4(get(2, 2, 0), (P4{7, 8, 9, 9215}));
    EXPECT_P4(get(2, 3, 0), (P4{0, 0, 0, 0}));  // A 0 onto alpha 0

    // "Layer Mask" onto "Layer Mask": nothing paints.
    CVL_SetLayerOptions(2, 1, 0, 100, "Layer Mask");
    CVL_SetLayerOptions(3, 1, 0, 100, "Layer Mask");
    set(3, 0, 0, {1, 1, 1, 65535});
    CVL_MergeLayer(3, 2);
    EXPECT_P4(get(2, 0, 0), d0);
    // "Alpha Lum Highlight" onto itself multiplies.
    CVL_SetLayerOptions(2, 1, 0, 100, "Alpha Lum Highlight");
    CVL_SetLayerOptions(3, 1, 0, 100, "Alpha Lum Highlight");
    set(3, 0, 0, s1);
    CVL_MergeLayer(3, 2);
    // Slot 2 still holds d0 here, because neither the cleared Alpha Smooth2 source nor the Layer
    // Mask merge changed it.
    EXPECT_P4(get(2, 0, 0), pixelBlend(d0, s1, 1, 256));
}

TEST_F(Merge, MergeRGBA32Layer) {
    makeCanvas(2, 2);
    addLayer(2, "Normal");
    // Zero-filled, so the two pixels of the second row stay fully transparent.
    std::vector<uint8_t> img(2 * 2 * 4, 0);
    img[0] = 255;  // red, opaque: widened to 65280 (alpha too), which is opaque Normal
    img[3] = 255;
    img[4 + 1] = 128;  // half green
    img[4 + 3] = 128;
    for (int x = 0; x < 2; ++x) set(2, x, 0, {0, 0, 65280, 65535});
    CVL_MergeRGBA32Layer(img.data(), 2, 0, 256);
    // The result's alpha is 65280 although the destination had 65535: the opaque source replaces
    // the whole pixel, alpha included.
    EXPECT_P4(get(2, 0, 0), (P4{65280, 0, 0, 65280}));
    // Widening shifts by eight bits: 128 becomes 32768 in both green and alpha.
    EXPECT_P4(get(2, 1, 0), pixelBlend({0, 0, 65280, 65535}, {0, 32768, 0, 32768}, 0, 256));
    EXPECT_P4(get(2, 0, 1), (P4{0, 0, 0, 0}));  // transparent source leaves it
    // Null source or a slot without pixels: nothing.
    EXPECT_EQ(CVL_MergeRGBA32Layer(nullptr, 2, 0, 256), 0);
    EXPECT_EQ(CVL_MergeRGBA32Layer(img.data(), 9, 0, 256), 0);
    // No temporary plane: nothing happens.
    set(2, 0, 0, {1, 1, 1, 1});
    // 2 x 2 x 8 is 32 bytes, the size of a 2 x 2 plane with four 16-bit channels, so the request
    // for the temporary plane is refused.
    cvltest::failAllocations(2 * 2 * 8);
    CVL_MergeRGBA32Layer(img.data(), 2, 0, 256);
    cvltest::restoreAllocations();
    EXPECT_P4(get(2, 0, 0), (P4{1, 1, 1, 1}));
}

// With the lock, the opaque white source changes the colour to 65280 but leaves alpha at 30000.
TEST_F(Merge, InternalImageMergeHonoursAlphaLock) {
    makeCanvas(2, 1);
    addLayer(2, "Normal");
    set(2, 0, 0, {0, 0, 0, 30000});
    std::vector<uint8_t> img = {255, 255, 255, 255, 0, 0, 0, 0};
    ASSERT_TRUE(cvl::mergeImageRGBA32(img.data(), cvl::planeOf(slot(2)), 0, 0, 256, true));
    EXPECT_P4(get(2, 0, 0), (P4{65280, 65280, 65280, 30000}));
    std::vector<uint16_t> img16 = {0, 65280, 0, 65535, 0, 0, 0, 0};
    ASSERT_TRUE(cvl::mergeImageRGBA64(img16.data(), cvl::planeOf(slot(2)), 1, 0, 256, false));
    // The destination here is the outcome of the locked merge above, so the order of the two
    // merges matters.
    EXPECT_P4(get(2, 0, 0), pixelBlend({65280, 65280, 65280, 30000}, {0, 65280, 0, 65535}, 1, 256));
    EXPECT_FALSE(cvl::mergeImageRGBA32(nullptr, cvl::planeOf(slot(2)), 0, 0, 256, false));
}

// Commits the paint layer into slot 2 twice, first with empty extents and then with a single
// pixel. Mode and opacity come from the paint layer, the alpha lock from the slot.
TEST_F(Merge, PaintLayerCommit) {
    makeCanvas(4, 4);
    addLayer(2, "Normal");
    CVL_SetLayer(2);
    CVL_CreatePaintLayer(50, 100, "Multiply");  // opacity 128, stroke opacity 255
    cvl::PaintLayer& paint = cvl::engine().layers.paintLayer;
    const P4 s{65280, 0, 0, 65535};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The stride counts uint16_t elements, not bytes or pixels, because it is added to a
            // uint16_t pointer.
            uint16_t* p = paint.pixels + y * paint.stride + x * 4;
            p[0] = s.r, p[1] = s.g, p[2] = s.b, p[3] = s.a;
            set(2, x, y, {0, 65280, 0, 65535});
        }
    // Empty extents: nothing merged, the paint layer is still cleared.
    CVL_SetPaintLayerExtents(4, 0, 0, 4);
    // A left edge of 4 and a right edge of 0 enclose nothing.
    CVL_MergePaintLayer(2);
    EXPECT_P4(get(2, 1, 1), (P4{0, 65280, 0, 65535}));
    EXPECT_EQ(paint.pixels[0], 0);

    // The first commit wiped the stroke, so two pixels are painted again: (1, 1) inside the coming
    // extents and (2, 2) outside them. The index is (y * 4 + x) * 4, so (1, 1) starts at element
    // 20.
    paint.pixels[(1 * 4 + 1) * 4 + 0] = 65280;
    paint.pixels[(1 * 4 + 1) * 4 + 3] = 65535;
    paint.pixels[(2 * 4 + 2) * 4 + 0] = 65280;
    paint.pixels[(2 * 4 + 2) * 4 + 3] = 65535;
    CVL_SetPaintLayerExtents(1, 1, 2, 2);  // right and bottom exclusive
    CVL_SetLayerOptions(2, 1, 1, 100, "Normal");  // the current layer's alpha lock
    set(2, 1, 1, {0, 65280, 0, 40000});
    CVL_MergePaintLayer(2);
    // The blend is code 1 at opacity 128, taken from the paint layer's "Multiply" at 50 percent
    // and not from slot 2's "Normal". The stroke opacity of 255 leaves the source alpha whole.
    const P4 want = pixelBlend({0, 65280, 0, 40000}, s, 1, 128, 1);
    EXPECT_P4(get(2, 1, 1), want);
    EXPECT_EQ(get(2, 1, 1).a, 40000);
    EXPECT_P4(get(2, 2, 2), (P4{0, 65280, 0, 65535}));  // outside the extents
    EXPECT_EQ(paint.pixels[(1 * 4 + 1) * 4], 0);       // cleared
}

TEST_F(Merge, RectanglesAndBlocksOfOtherSizes) {
    makeCanvas(4, 4);
    addLayer(2, "Normal");
    // The colour encodes the position, red as x * 1000 and green as y * 1000, so a sampled value
    // tells which canvas pixel it came from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) set(2, x, y, {uint16_t(x * 1000), uint16_t(y * 1000), 0, 65535});
    // A rectangle reaching past the canvas: only the canvas part is merged.
    std::vector<uint16_t> out(3 * 3 * 4, 9);
    // The rectangle covers canvas columns and rows 2 to 4, of which 2 and 3 exist. Its pixel (1,
    // 1) is canvas (3, 3), and its pixel (2, 2) would be (4, 4).
    CVL_MergeRect(out.data(), 2, 2, 3, 3);
    EXPECT_EQ(out[0], 2000);  // canvas (2, 2)
    EXPECT_EQ(out[(1 * 3 + 1) * 4 + 1], 3000);
    EXPECT_EQ(out[(2 * 3 + 2) * 4 + 3], 0);  // past the canvas: cleared, not merged
    EXPECT_EQ(CVL_MergeRect(nullptr, 0, 0, 2, 2), 0);
    EXPECT_EQ(CVL_MergeLayerIntoRect(2, nullptr, 0, 0, 2, 2), 0);
    std::vector<uint16_t> neg(2 * 2 * 4, 9);
    // Unlike CVL_MergeRect, this call leaves pixels it has no source for as they were, so the
    // caller must prepare the buffer. Rectangle pixel (1, 1) is canvas (0, 0).
    CVL_MergeLayerIntoRect(2, neg.data(), -1, -1, 2, 2);
    EXPECT_EQ(neg[0], 9);  // (-1, -1) is not in the slot
    EXPECT_EQ(neg[(1 * 2 + 1) * 4 + 3], 65535);

    // A slot kept from a smaller canvas merges where both blocks exist.
    CVL_CreateLayer(3, 2, 2);
    CVL_SetLayerOptions(3, 1, 0, 100, "Normal");
    // Slot 3 has rows of two pixels, not four, so its four pixels are written straight through its
    // own packed block.
    for (int i = 0; i < 4; ++i) {
        uint16_t* p = slot(3).pixels + i * 4;
        p[0] = 555, p[3] = 65535;
    }
    CVL_MergeLayer(3, 2);
    // (1, 1) lies in the 2 x 2 block common to both slots; (3, 3) lies outside it and keeps its
    // red of 3 x 1000.
    EXPECT_EQ(get(2, 1, 1).r, 555);
    EXPECT_EQ(get(2, 3, 3).r, 3000);
    // Slot 2 already carries 555 at (1, 1) from the previous merge, so 555 is also what comes
    // back.
    CVL_MergeLayer(2, 3);  // the larger source into the smaller slot
    EXPECT_EQ(slot(3).pixels[(1 * 2 + 1) * 4], 555);
    std::vector<uint16_t> all(4 * 4 * 4);
    CVL_Merge(all.data());
    EXPECT_EQ(all[(3 * 4 + 3) * 4], 3000);
    // Slots without pixels do nothing.
    EXPECT_EQ(CVL_MergeLayer(7, 2), 0);
    EXPECT_EQ(CVL_MergeLayer(2, 300), 0);
}

TEST_F(Merge, Sampling) {
    makeCanvas(3, 2);
    addLayer(2, "Normal");
    set(2, 0, 0, {65280, 65280, 65280, 65280});
    set(2, 1, 0, {0x1234, 0x5678, 0x9ABC, 0xDEF0});
    const uint16_t* buf = slot(2).pixels;
    EXPECT_EQ(uint32_t(CVL_GetRGBAAt(0, 0, buf)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(CVL_GetColorAt(0, 0, buf)), 0xFFFFFFFFu);
    // Both forms keep the high byte of each channel: 0x1234 gives 0x12. CVL_GetRGBAAt packs them
    // as R, G, B, A, while CVL_GetColorAt puts alpha on top.
    EXPECT_EQ(uint32_t(CVL_GetRGBAAt(1, 0, buf)), 0x12569ADEu);
    EXPECT_EQ(uint32_t(CVL_GetColorAt(1, 0, buf)), 0xDE12569Au);
    // The two families differ outside the canvas: CVL_GetColorAt returns white with zero alpha,
    // while CVL_GetRGBAAt moves the point to the nearest edge pixel, so (9, -4) reads (2, 0).
    EXPECT_EQ(uint32_t(CVL_GetColorAt(-1, 0, buf)), 0x00FFFFFFu);
    EXPECT_EQ(uint32_t(CVL_GetColorAt(3, 0, buf)), 0x00FFFFFFu);
    EXPECT_EQ(uint32_t(CVL_GetRGBAAt(-1, 0, buf)), 0xFFFFFFFFu);   // limited to (0, 0)
    EXPECT_EQ(uint32_t(CVL_GetRGBAAt(9, -4, buf)), uint32_t(CVL_GetRGBAAt(2, 0, buf)));
    EXPECT_EQ(CVL_GetRGBAAt(0, 0, nullptr), 0);
    EXPECT_EQ(CVL_GetColorAt(0, 0, nullptr), 0);
    EXPECT_EQ(uint32_t(CVL_GetColorAtLayer(1, 0, 2)), 0xDE12569Au);
    EXPECT_EQ(uint32_t(CVL_GetRGBAAtLayer(1, 0, 2)), 0x12569ADEu);
    EXPECT_EQ(CVL_GetColorAtLayer(0, 0, 5), 0);
    EXPECT_EQ(CVL_GetColorAtLayer(0, 0, -3), 0);
    // The surface calls take no slot number; they read the layer made current here.
    CVL_SetLayer(2);
    EXPECT_EQ(uint32_t(CVL_GetColorAtSurface(1, 0)), 0xDE12569Au);
    EXPECT_EQ(uint32_t(CVL_GetRGBAAtSurface(1, 0)), 0x12569ADEu);
    // Tracing layer and paint layer.
    EXPECT_EQ(CVL_GetColorAtTrace(0, 0), 0);  // slot 0 exists, transparent
    CVL_DeleteLayer(0);
    EXPECT_EQ(CVL_GetColorAtTrace(0, 0), 0);
    EXPECT_EQ(CVL_GetRGBAAtTrace(0, 0), 0);
    EXPECT_EQ(CVL_GetColorAtPaintLayer(0, 0), 0);
    // Merged: the flattened stack at one pixel.
    std::vector<uint16_t> all(3 * 2 * 4);
    CVL_Merge(all.data());
    // Element 4 starts pixel (1, 0). The expected colour is built from the high bytes of the
    // flattened image, so both paths must agree.
    const uint16_t* m = &all[4];
    EXPECT_EQ(uint32_t(CVL_GetColorAtMerged(1, 0)),
              (uint32_t(m[3] >> 8) << 24) | (uint32_t(m[0] >> 8) << 16) | (uint32_t(m[1] >> 8) << 8) |
                  uint32_t(m[2] >> 8));
    EXPECT_EQ(uint32_t(CVL_GetColorAtMerged(0, 2)), 0x00FFFFFFu);
    // History: 0 right after clearing the undo steps.
    CVL_ClearUndo();
    EXPECT_EQ(CVL_GetColorAtHistory(1, 0), 0);
}

TEST_F(Merge, SamplingTheBackBufferAndHistory) {
    makeCanvas(2, 2);
    addLayer(2, "Normal");
    set(2, 1, 1, {0x1100, 0x2200, 0x3300, 0xFF00});
    CVL_SetLayer(2);  // snapshots slot 2 into the back buffer
    set(2, 1, 1, {0, 0, 0, 0});
    // The layer's own pixel is zero by now, so these values can only come from the snapshot
    // CVL_SetLayer took. That call therefore has to come before the pixel is cleared.
    EXPECT_EQ(uint32_t(CVL_GetColorAtUnderLayer(1, 1)), 0xFF112233u);
    EXPECT_EQ(uint32_t(CVL_GetRGBAAtUnderLayer(5, 5)), 0x112233FFu);  // limited to (1, 1)
    EXPECT_EQ(CVL_GetColorAtHistory(1, 1), 0);                       // no undo step yet
    CVL_SetUndoLevels(10);
    CVL_SetUndoMB(64);
    CVL_InvalidateDirtyUndoCanvas();
    CVL_SaveUndoBuffer(1, 0);
    // Stops here if no step was recorded, since the history samples below would then have nothing
    // to read.
    ASSERT_TRUE(CVL_CanUndo());
    EXPECT_EQ(uint32_t(CVL_GetColorAtHistory(1, 1)), uint32_t(CVL_GetColorAtUnderLayer(1, 1)));
    EXPECT_EQ(uint32_t(CVL_GetColorAtHistory(-1, 1)), 0x00FFFFFFu);
}

TEST_F(Merge, PaintLayerCommitWithoutPaintLayerDoesNothing) {
    makeCanvas(2, 2);
    addLayer(2, "Normal");
    set(2, 0, 0, {1, 2, 3, 4});
    CVL_MergePaintLayer(2);
    CVL_MergePaintLayer(99);
    EXPECT_P4(get(2, 0, 0), (P4{1, 2, 3, 4}));
}

// (3, 3) is on the canvas but outside the 2 x 2 slot. Both calls return 0 there, not the
// 0x00FFFFFF given for points off the canvas.
TEST_F(Merge, SamplingSmallerSlotStaysInsideItsBlock) {
    makeCanvas(4, 4);
    CVL_CreateLayer(2, 2, 2);
    EXPECT_EQ(CVL_GetColorAtLayer(3, 3, 2), 0);
    EXPECT_EQ(CVL_GetRGBAAtLayer(3, 3, 2), 0);
}

}  // namespace

namespace {


// Fixture with the same pixel helpers but no alpha lock, plus a comparison that labels each
// failure.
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
    // Uses EXPECT, so one call reports all differing channels and the test goes on to further
    // pixels.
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
        // opacityPercent goes to CVL_CreatePaintLayer, while opacity is the same setting on the
        // 0..256 scale that CVL_MergePixel takes: 50 becomes 128.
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
        // Pins the value the scaling below relies on: 50 percent of 255, cut from 127.5 to 127.
        ASSERT_EQ(paint.opacity2, 127);
        std::vector<P4> dst, src;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Halving turns these into 4607, 9215, 32767 and 32640. The second lands exactly
                // on the 9215 from which "Alpha Smooth2" takes a source pixel, and the first falls
                // under its lower limit of 8190.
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
        // Right and bottom are exclusive, so the full sizes cover the last column and row too.
        CVL_SetPaintLayerExtents(0, 0, W, H);
        CVL_MergePaintLayer(2);
        for (int i = 0; i < W * H; ++i) {
            P4 s = src[i];
            // A stroke opacity of 127 acts as the factor 128 / 256, cut to an integer. It must be
            // applied before the blend, because the mode decides by the reduced alpha; scaling the
            // result would differ.
            s.a = uint16_t((128u * s.a) >> 8);
            expectEq(get(2, i % W, i / W), pixelBlend(dst[i], s, c.code, c.opacity), c.mode, i);
        }
        // Alpha Smooth2: 9215 x 128 >> 8 = 4607 paints nothing.
        if (c.code == 44) expectEq(get(2, 0, 0), dst[0], "below the ramp", 0);
    }
}

// The mask link also holds when two slots are merged directly: CVL_MergeLayer(3, 2) is not given
// slot 4, yet the mask there scales slot 3.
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
    // Grey is (30000 + 30000 + 30003) / 3 = 30001, and 30001 x 65535 >> 16 = 30000. The shift
    // divides by 65536, so an opaque source loses one step.
    expectEq(get(2, 0, 0), pixelBlend(d, {s.r, s.g, s.b, uint16_t((30001u * 65535u) >> 16)}, 0, 256), "grey", 0);
    expectEq(get(2, 1, 0), s, "unmasked", 1);
    expectEq(get(2, 2, 0), d, "black mask", 2);

    // A visible non-mask slot between them breaks the link.
    for (int x = 0; x < 3; ++x) set(2, x, 0, d);
    // The mask moves up to slot 5, and the new visible layer in slot 4 then separates it from slot
    // 3. The destination was reset just before, as the first merge had changed it.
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
    // A reference into the engine's state, not a copy, so the checks after creating and after
    // deleting the canvas read the live values.
    const cvl::AlphaModeState& p = cvl::engine().layers.alphaModes;
    // 50 percent of 65535 is 32767.5, cut to 32767.
    EXPECT_EQ(p.alphaLayerOpacity, 32767);
    EXPECT_EQ(p.lum4Presets[9].threshold, 65535);
    CVL_DeleteImage();
    EXPECT_EQ(p.alphaLayerOpacity, 32767);
    EXPECT_EQ(p.lum4Presets[9].threshold, 65535);
    // Starts the engine afresh, so the parameters set here do not carry over into later tests.
    cvltest::freshEngine();
}

}  // namespace
