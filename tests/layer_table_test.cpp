// The layer table, the paint layer, the layer utilities and queries.
#include <cstring>

#include "support.h"
#include <cmath>
#include <string>
#include "layers/blend_names.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// Both layers are altered and then created again at the same size, so a call that kept the old
// pixels would fail: slot 1 must go from 7 back to 65535 and slot 5 from alpha 999 back to 0.
TEST_F(Canvas, CreateLayerFillsBackgroundWhiteAndOthersClear) {
    makeCanvas(6, 5);
    EXPECT_EQ(px(1, 5, 4)[0], 65535);
    EXPECT_EQ(px(1, 5, 4)[3], 65535);
    // Recreating keeps the block but resets the contents.
    px(1, 2, 2)[0] = 7;
    EXPECT_EQ(CVL_CreateLayer(1, 6, 5), 1);
    EXPECT_EQ(px(1, 2, 2)[0], 65535);
    addLayer(5);
    px(5, 1, 1)[3] = 999;
    EXPECT_EQ(CVL_CreateLayer(5, 6, 5), 1);
    EXPECT_EQ(px(5, 1, 1)[3], 0);
    // The stride counts 16-bit elements, not bytes: 6 pixels x 4 channels = 24.
    EXPECT_EQ(slot(5).stride, 24);
}

TEST_F(Canvas, SlotIndexesOutsideTheTableDoNothing) {
    makeCanvas(4, 4);
    const int before = CVL_GetLayerCount();
    for (int bad : {-1, 272, 1000}) {
        EXPECT_EQ(CVL_CreateLayer(bad, 4, 4), 0);
        CVL_DeleteLayer(bad);
        CVL_SetLayer(bad);
        CVL_SetLayerOptions(bad, 1, 0, 100, "Normal");
        CVL_SwapLayers(bad, 1);
        CVL_SwapPaintLayer(bad);
        CVL_InvertAlpha(bad);
        CVL_SetLayerAlpha(bad, 5);
        CVL_NormalizeLayerAlpha(bad);
        CVL_CreateBlobFromImage(bad, 1);
        EXPECT_EQ(CVL_IsLayerTransparent(bad), 0);
        EXPECT_EQ(CVL_IsSingleColor(bad), 0);
        int32_t l = -7, t = -7, r = -7, b = -7;
        CVL_FindDataExtentsLayer(bad, &l, &t, &r, &b);
        EXPECT_EQ(l, -7);
    }
    EXPECT_EQ(CVL_GetLayerCount(), before);
    EXPECT_EQ(CVL_GetLayerNum(), 1);
}

TEST_F(Canvas, SetLayerIgnoresEmptySlotsAndSnapshotsTheBackBuffer) {
    makeCanvas(4, 4);
    addLayer(3);
    CVL_SetLayer(9);
    EXPECT_EQ(CVL_GetLayerNum(), 1);
    // This must come before the selection, because CVL_SetLayer copies the pixels into undo record
    // 0 at that moment. The element checked is (2 x 4 + 1) x 4 = 36.
    px(3, 1, 2)[0] = 4242;
    CVL_SetLayer(3);
    EXPECT_EQ(CVL_GetLayerNum(), 3);
    EXPECT_EQ(engine().layers.currentLayer, &slot(3));
    EXPECT_EQ(engine().history.undoRecords[0].pixels[(2 * 4 + 1) * 4], 4242);
}

TEST_F(Canvas, OptionsStoreOpacityNameAndCode) {
    makeCanvas(4, 4);
    struct {
        // The stored opacity is percent x 256 / 100, truncated: 33 gives 84.48 and so 84.
        int percent;
        uint16_t stored;
    } opacities[] = {{100, 256}, {50, 128}, {33, 84}, {0, 0}};
    for (auto o : opacities) {
        CVL_SetLayerOptions(1, 1, 0, o.percent, "Screen");
        EXPECT_EQ(slot(1).opacity, o.stored);
    }
    EXPECT_EQ(slot(1).blendMode, 2);
    // The loop ended at 0 percent and opacity2 is still 255, so on a table layer it does not
    // follow the percentage.
    EXPECT_EQ(slot(1).opacity2, 255);
    EXPECT_STREQ(slot(1).blendModeName, "Screen");
    // A 60-character name is not cut to fit: the stored name becomes empty and the code 0. The
    // flags 3 and 2 are stored as given, not reduced to 0 or 1.
    std::string longName(60, 'a');
    CVL_SetLayerOptions(1, 3, 2, 100, longName.c_str());
    EXPECT_STREQ(slot(1).blendModeName, "");
    EXPECT_EQ(slot(1).blendMode, 0);
    EXPECT_EQ(slot(1).visible, 3);
    EXPECT_EQ(slot(1).alphaLocked, 2);
    for (const char* unknown : {"normal", "Screen ", "", "Luminance Alpha Invert"})
        CVL_SetLayerOptions(1, 1, 0, 100, unknown);
    EXPECT_EQ(slot(1).blendMode, 75);
    CVL_SetLayerOptions(1, 1, 0, 100, "normal");
    EXPECT_EQ(slot(1).blendMode, 0);
}

TEST_F(Canvas, TopLayerSlotIsRecomputedOnlyByOptions) {
    makeCanvas(4, 4);
    addLayer(2);
    addLayer(7);
    EXPECT_EQ(engine().layers.topLayerSlot, 7);
    // Deleting leaves topLayerSlot at 7, which no longer holds a layer, until the options call on
    // slot 2 looks for the top again.
    CVL_DeleteLayer(7);
    EXPECT_EQ(engine().layers.topLayerSlot, 7);
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_EQ(engine().layers.topLayerSlot, 2);
    EXPECT_EQ(CVL_GetLayerCount(), 3);  // slots 0, 1 and 2
}

TEST_F(Canvas, SwapKeepsCurrentPosition) {
    makeCanvas(4, 4);
    addLayer(2, "Multiply");
    addLayer(3, "Screen");
    px(3, 0, 0)[0] = 333;
    CVL_SetLayer(2);
    // The swap moves the contents, but the selection belongs to the position: the current layer is
    // still slot 2, which now holds the pixels and the Screen mode (code 2) that slot 3 had.
    CVL_SwapLayers(2, 3);
    EXPECT_EQ(CVL_GetLayerNum(), 2);
    EXPECT_EQ(engine().layers.currentLayer, &slot(2));
    EXPECT_EQ(px(2, 0, 0)[0], 333);
    EXPECT_EQ(slot(2).blendMode, 2);
    EXPECT_EQ(slot(3).blendMode, 1);
}

TEST_F(Canvas, TexturizeLayersBuildAndDropThePaperTexture) {
    makeCanvas(4, 4);
    addLayer(2);
    CVL_SetLayer(2);
    addLayer(3, "Texturize3");  // visible, not current: the texture is built
    ASSERT_NE(engine().brush.textureMap, nullptr);
    EXPECT_EQ(engine().brush.textureMap[0], 4);  // transparent black layer
    CVL_SetLayer(3);  // becoming current discards it
    EXPECT_EQ(engine().brush.textureMap, nullptr);
    CVL_SetLayer(2);  // leaving it rebuilds it
    EXPECT_NE(engine().brush.textureMap, nullptr);
    CVL_CreateTexture(1);  // white layer
    EXPECT_EQ(engine().brush.textureMap[5], 250);
}

TEST_F(Canvas, PaintLayerLifecycle) {
    makeCanvas(8, 6);
    EXPECT_EQ(CVL_CreatePaintLayer(100, 100, "Normal"), 0);
    PaintLayer& p = engine().layers.paintLayer;
    EXPECT_EQ(p.opacity, 256);
    EXPECT_EQ(p.opacity2, 255);
    // Empty extents are an inverted box: left and top hold the layer size, 8 and 6, and right is
    // 0.
    EXPECT_EQ(p.extentLeft, 8);
    EXPECT_EQ(p.extentTop, 6);
    EXPECT_EQ(p.extentRight, 0);
    p.pixels[0] = 9;
    CVL_SetPaintLayerExtents(1, 1, 3, 2);
    EXPECT_EQ(CVL_CreatePaintLayer(50, 50, "Multiply"), 1);
    EXPECT_EQ(p.pixels[0], 9);  // an existing paint layer keeps its pixels
    EXPECT_EQ(p.extentRight, 3);
    EXPECT_EQ(p.opacity2, 127);
    // The old clear leaves 0 inside the extents and 65535 outside, so the 9 at pixel (0, 0) ends
    // as 65535. The right edge is exclusive: with extents 1 to 3, column 2 is cleared and column 3
    // is not. Afterwards the extents are empty again.
    CVL_ClearPaintLayer_old();
    EXPECT_EQ(p.pixels[0], 65535);
    EXPECT_EQ(p.pixels[(1 * 8 + 2) * 4 + 3], 0);  // inside the old extents
    EXPECT_EQ(p.pixels[(1 * 8 + 3) * 4 + 3], 65535);
    EXPECT_EQ(p.extentLeft, 8);
    // Extents past the layer are clipped, not followed.
    CVL_SetPaintLayerExtents(-50, -50, 5000, 5000);
    CVL_ClearPaintLayer_old();
    EXPECT_EQ(p.pixels[(5 * 8 + 7) * 4], 0);
    CVL_ClearPaintLayer();
    EXPECT_EQ(p.pixels[0], 0);
    CVL_DeletePaintLayer();
    EXPECT_EQ(p.pixels, nullptr);
    CVL_ClearPaintLayer();  // nothing to clear
    CVL_BlurPaintLayerAlpha();
}

TEST_F(Canvas, SwapPaintLayerExchangesWholeRecords) {
    makeCanvas(4, 4);
    addLayer(2, "Screen");
    CVL_CreatePaintLayer(100, 100, "Multiply");
    uint16_t* paint = engine().layers.paintLayer.pixels;
    // The pixel pointer itself changes hands, so a pointer taken from the paint layer before the
    // swap now belongs to slot 2.
    CVL_SwapPaintLayer(2);
    EXPECT_EQ(slot(2).pixels, paint);
    EXPECT_EQ(slot(2).blendMode, 1);
    EXPECT_EQ(engine().layers.paintLayer.blendMode, 2);
}

TEST_F(Canvas, BlurPaintLayerAlphaKeepsSolidAndSoftensEdges) {
    makeCanvas(9, 9);
    CVL_CreatePaintLayer(100, 100, "Normal");
    PaintLayer& p = engine().layers.paintLayer;
    // A 3 x 3 block of alpha 250 bytes in the middle.
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) p.pixels[(y * 9 + x) * 4 + 3] = 250 << 8;
    CVL_BlurPaintLayerAlpha();
    EXPECT_EQ(p.pixels[(4 * 9 + 4) * 4 + 3], 65535);  // 240 or more becomes opaque
    // Column 2 touches the block, which starts at column 3. The blurred alpha is a byte stored in
    // the high half, hence the zero low byte.
    const uint16_t edge = p.pixels[(4 * 9 + 2) * 4 + 3];
    EXPECT_GT(edge, 0);  // the blur spreads alpha outward
    EXPECT_EQ(edge & 0xFF, 0);
    EXPECT_EQ(p.pixels[0 * 4 + 3], 0);
}

TEST_F(Canvas, AlphaUtilities) {
    makeCanvas(3, 2);
    addLayer(2, "Normal", 50);
    uint16_t* p = px(2, 0, 0);
    p[3] = 1000;
    CVL_InvertAlpha(2);
    EXPECT_EQ(p[3], 64535);
    CVL_SetLayerAlpha(2, 40000);
    EXPECT_EQ(px(2, 2, 1)[3], 40000);
    // Normalizing moves the layer opacity into the pixels: 40000 x 128 / 256 = 20000, and the
    // opacity goes to 256 so that it is not applied twice.
    CVL_NormalizeLayerAlpha(2);
    EXPECT_EQ(p[3], 20000);
    EXPECT_EQ(slot(2).opacity, 256);
    // An Alpha Invert layer is left as it is: neither its pixels nor its opacity of 128 change.
    CVL_SetLayerOptions(2, 1, 0, 50, "Alpha Invert");
    CVL_NormalizeLayerAlpha(2);
    EXPECT_EQ(p[3], 20000);
    EXPECT_EQ(slot(2).opacity, 128);

    CVL_SetLayer(2);
    // The limit lies between 255 and 256: the first pixel counts as transparent, gets the colour
    // as byte x 257 (3 gives 771) and alpha 0, while the second keeps its alpha.
    p[3] = 255;
    px(2, 1, 0)[3] = 256;
    CVL_SetColorAlpha(1, 2, 3);
    EXPECT_EQ(p[0], 257);
    EXPECT_EQ(p[2], 771);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(px(2, 1, 0)[3], 256);
}

TEST_F(Canvas, BlobFromImage) {
    makeCanvas(1, 1);
    addLayer(2);
    uint16_t* p = px(2, 0, 0);
    // l = 10000: lighter towards white, alpha = trunc(10000 * 0.843 + 10239).
    p[0] = p[1] = p[2] = 10000;
    p[3] = 9000;
    CVL_CreateBlobFromImage(2, 1);
    // Here v is about 0.347, which lifts the grey from 10000 to 29293.
    const double v = (32767 - 10000) / 65534.0;
    EXPECT_EQ(p[0], static_cast<uint16_t>(10000 + 55535 * v));
    EXPECT_EQ(p[3], 18669);
    p[3] = 8191;  // too faint: alpha stays
    CVL_CreateBlobFromImage(2, 0);
    EXPECT_EQ(p[0], 32767);
    EXPECT_EQ(p[3], 8191);
}

TEST_F(Canvas, HostBufferUtilities) {
    makeCanvas(2, 2);
    uint8_t buf[16] = {1, 2, 3, 10, 9, 9, 9, 0, 1, 2, 3, 255, 4, 4, 4, 0};
    // The call takes no size, so the buffer must match the canvas: 2 x 2 x 4 = 16 bytes. Each
    // later step relies on the alphas left by the one before.
    CVL_InvertAlpha_RGBA32(buf);
    EXPECT_EQ(buf[3], 245);
    EXPECT_EQ(buf[7], 255);
    CVL_SetAlphaFromRGBAImageColor(buf, 1, 2, 3);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[11], 0);
    EXPECT_EQ(buf[7], 255);
    CVL_SetColorAlphaRGBABuf(buf, 2, 2, 7, 7, 7);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[4], 9);
    CVL_SetColorRGBABuf(buf, 2, 2, 5, 6, 8);
    EXPECT_EQ(buf[12], 5);
    EXPECT_EQ(buf[14], 8);
    EXPECT_EQ(buf[7], 255);
    CVL_InvertAlpha_RGBA32(nullptr);
    CVL_SetColorRGBABuf(nullptr, 2, 2, 0, 0, 0);
}

TEST_F(Canvas, ExtentsAndQueries) {
    makeCanvas(10, 8);
    addLayer(2);
    int32_t l, t, r, b;
    CVL_FindDataExtentsLayer(2, &l, &t, &r, &b);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(t, 8);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
    px(2, 3, 2)[3] = 1;
    px(2, 7, 5)[3] = 1;
    CVL_FindDataExtentsLayer(2, &l, &t, &r, &b);
    // These extents are inclusive: right and bottom are the last columns and rows with data,
    // unlike the exclusive right edge of the paint layer.
    EXPECT_EQ(l, 3);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(b, 5);
    // EX on an opaque background finds what differs from pixel (0, 0).
    px(1, 4, 6)[1] = 0;
    CVL_FindDataExtentsLayerEX(1, &l, &t, &r, &b);
    EXPECT_EQ(l, 4);
    EXPECT_EQ(t, 6);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(CVL_IsSingleColor(1), 0);
    CVL_CreateLayer(1, 10, 8);
    EXPECT_EQ(CVL_IsSingleColor(1), 1);
    EXPECT_EQ(CVL_IsLayerTransparent(1), 0);
    // Layer 2 still has two pixels of alpha 1, which the extents search counted as data, so a
    // result of 1 here does not mean that every alpha is 0.
    EXPECT_EQ(CVL_IsLayerTransparent(2), 1);
    // An opaque 8-bit image enters with alpha 65280, which counts as opaque.
    CVL_SetLayerAlpha(2, 65280);
    EXPECT_EQ(CVL_IsLayerTransparent(2), 0);
    EXPECT_EQ(CVL_IsLayerTransparent(9), 1);
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;
TEST_F(Canvas, AuditTopSlotIsOneWhenNoSlotAboveZeroHasPixels) {
    makeCanvas(4, 4);
    CVL_DeleteLayer(1);
    CVL_SetLayerOptions(0, 1, 0, 100, "Normal");  // slot 0 alone does not count
    EXPECT_EQ(engine().layers.topLayerSlot, 1);
    CVL_CreateLayer(271, 4, 4);
    CVL_SetLayerOptions(9, 1, 0, 100, "Normal");  // an empty slot takes options too
    EXPECT_EQ(engine().layers.topLayerSlot, 271);
    EXPECT_EQ(slot(9).opacity, 256);
}

TEST_F(Canvas, AuditNormalizeSkipsEveryAlphaMode) {
    makeCanvas(2, 2);
    addLayer(2, "Normal", 50);
    CVL_SetLayerAlpha(2, 1000);
    for (int code : {32, 40, 75}) {
        CVL_SetLayerOptions(2, 1, 0, 50, blendModeName(code));
        ASSERT_EQ(slot(2).blendMode, code);
        CVL_NormalizeLayerAlpha(2);
        EXPECT_EQ(px(2, 1, 1)[3], 1000) << code;
        EXPECT_EQ(slot(2).opacity, 128) << code;
    }
    CVL_SetLayerOptions(2, 1, 0, 50, blendModeName(31));
    CVL_NormalizeLayerAlpha(2);
    EXPECT_EQ(px(2, 1, 1)[3], 500);
    EXPECT_EQ(slot(2).opacity, 256);
}

TEST_F(Canvas, AuditQueriesOnACanvasOfHeightZero) {
    makeCanvas(5, 0);
    addLayer(2);
    EXPECT_EQ(CVL_IsLayerTransparent(2), 0);
    EXPECT_EQ(CVL_IsSingleColor(2), 1);
    int32_t l = -1, t = -1, r = -1, b = -1;
    CVL_FindDataExtentsLayer(2, &l, &t, &r, &b);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(Canvas, AuditPaintLayerOptionsKeepTheOldNameForALongOne) {
    makeCanvas(3, 3);
    CVL_CreatePaintLayer(100, 100, "Screen");
    const std::string longName(50, 'n');
    EXPECT_EQ(CVL_CreatePaintLayer(33, 50, longName.c_str()), 0);
    PaintLayer& p = engine().layers.paintLayer;
    EXPECT_STREQ(p.blendModeName, "Screen");
    EXPECT_EQ(p.opacity, 84);
    EXPECT_EQ(p.opacity2, 127);
    EXPECT_EQ(p.visible, 1);
    EXPECT_EQ(p.alphaLocked, 0);
}

TEST_F(Canvas, AuditTextureComesFromALayerAtLeastCanvasSized) {
    makeCanvas(6, 6);
    addLayer(3);
    CVL_NewSize(nullptr, 4, 4, 64, 0);  // slot 1 (white) and slot 3 stay 6 x 6
    EXPECT_EQ(CVL_CreateTexture(1), 4);
    ASSERT_NE(engine().brush.textureMap, nullptr);
    EXPECT_EQ(engine().brush.textureMap[15], 250);
    CVL_NewSize(nullptr, 8, 8, 64, 0);  // now every slot is smaller than the canvas
    EXPECT_EQ(CVL_CreateTexture(1), 0);
    EXPECT_EQ(engine().brush.textureMap, nullptr);
    EXPECT_EQ(CVL_CreateTexture(200), 0);
}

// A slot wider than the canvas gives the texture of its canvas pixels, row by
// row at the slot's own width.
TEST_F(Canvas, TextureOfAWiderLayerReadsItsCanvasPixels) {
    makeCanvas(7, 5);
    addLayer(3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            uint16_t* p = engine().layers.layers[3].pixels + (y * 7 + x) * 4;
            p[0] = p[1] = p[2] = uint16_t((20 + x * 30 + y * 5) << 8);
        }
    CVL_NewSize(nullptr, 4, 3, 64, 0);  // slot 3 stays 7 x 5
    ASSERT_EQ(CVL_CreateTexture(3), 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(engine().brush.textureMap[y * 4 + x], 20 + x * 30 + y * 5) << x << y;
}

}  // namespace
