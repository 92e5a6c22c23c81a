// The clipboard without a display (the in-process clipboard): the alpha
// rules at the boundary, the pastes with their clipping, cache and targets,
// brush shapes, and bitmaps from other programs that cannot be read.
#include <stdlib.h>

#include <cstring>

#include "exchange/clipboard.h"
#include "file_support.h"
#include "platform/desktop.h"
#include "toolkit/dib.h"

using namespace cvltest;

namespace {

class Clipboard : public FileCanvas {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        FileCanvas::SetUp();
        makeCanvas(50, 20);
        CVL_SetLastError("");
    }
    // The raw DIB the clipboard holds now.
    Bytes rawDib() {
        Bytes dib;
        platform().clipboardGet(dib);
        return dib;
    }
    struct Platform {
        bool clipboardGet(Bytes& dib) {
            auto& h = cvl::engine().exchange.desktop.clipboard;
            if (!h) h = cvl::platform::openClipboard(cvl::tk::bmpFileOfDib, cvl::tk::dibOfBmpFile);
            return cvl::platform::clipboardGet(*h, dib);
        }
        void put(Bytes dib) {
            auto& h = cvl::engine().exchange.desktop.clipboard;
            if (!h) h = cvl::platform::openClipboard(cvl::tk::bmpFileOfDib, cvl::tk::dibOfBmpFile);
            cvl::platform::clipboardPut(*h, std::move(dib));
        }
    };
    Platform platform() { return {}; }
    // Puts a w x h image whose red is the column and green the row.
    void putCoded(int w, int h, uint8_t alpha = 255) {
        Bytes px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = alpha;
            }
        CVL_RGBA32ToClipboardRect(px.data(), 0, 0, w, h, 0);
    }
    std::string lastError() { return CVL_GetLastError(); }
};

int dibAlpha(const Bytes& dib, int i) { return dib[40 + size_t(i) * 4 + 3]; }

TEST_F(Clipboard, AlphaRulesAtTheBoundary) {
    // A host buffer: opaque goes out with alpha 0 (changed in place) and comes back opaque.
    Bytes px(4 * 4 * 4, 255);
    CVL_RGBA32ToClipboardRect(px.data(), 0, 0, 4, 4, 0);
    EXPECT_EQ(px[3], 0);
    Bytes dib = rawDib();
    ASSERT_EQ(dib.size(), 40u + 64);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dibAlpha(dib, i), 0);
    ASSERT_EQ(CVL_FromClipboard(), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(newRGBA()[size_t(i) * 4 + 3], 255);
    // All clear: the first pixel gets alpha 1, so it stays clear on the way back.
    Bytes clear(4 * 4 * 4, 0);
    CVL_RGBA32ToClipboardRect(clear.data(), 0, 0, 4, 4, 0);
    ASSERT_EQ(CVL_FromClipboard(), 1);
    EXPECT_EQ(newRGBA()[3], 1);
    EXPECT_EQ(newRGBA()[7], 0);
    // Mixed alpha is carried as it is.
    Bytes mixed(2 * 4, 255);
    mixed[3] = 100;
    CVL_RGBA32ToClipboardRect(mixed.data(), 0, 0, 2, 1, 0);
    ASSERT_EQ(CVL_FromClipboard(), 1);
    EXPECT_EQ(newRGBA()[3], 100);
    EXPECT_EQ(newRGBA()[7], 255);

    // The opaque background: a rectangle goes out with alpha 0, the whole layer keeps 255.
    CVL_ToClipboardRect(2, 2, 6, 5);
    dib = rawDib();
    int32_t w = 0, h = 0;
    ASSERT_TRUE(cvl::tk::dibDimensions(dib.data(), dib.size(), &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(dibAlpha(dib, 0), 0);
    CVL_ToClipboard(0);
    dib = rawDib();
    ASSERT_TRUE(cvl::tk::dibDimensions(dib.data(), dib.size(), &w, &h));
    EXPECT_EQ(w, 50);
    EXPECT_EQ(dibAlpha(dib, 0), 255);
}

TEST_F(Clipboard, BitmapsThatCannotBeReadFailClearly) {
    putCoded(3, 3);
    ASSERT_EQ(CVL_FromClipboard(), 1);
    const Bytes before = newRGBA();
    Bytes good = rawDib();
    Bytes forged = good;
    forged[4] = 0xFF, forged[5] = 0xFF, forged[6] = 0, forged[7] = 0;  // width 65535: rows missing
    Bytes truncated(good.begin(), good.end() - 5);
    Bytes header(good.begin(), good.begin() + 16);
    for (const Bytes& bad : {forged, truncated, header}) {
        CVL_SetLastError("");
        platform().put(bad);
        EXPECT_EQ(CVL_FromClipboard(), 0);
        EXPECT_STREQ(CVL_GetLastError(), "FromClipBoard Excpt");
        EXPECT_EQ(newRGBA(), before);  // NewRGBA is left as it was
    }
    const uint16_t white = px(1, 0, 0)[0];
    EXPECT_EQ(CVL_FromClipboardInto(0, 0, 0), 0);
    CVL_FromClipboardIntoEX2(0, 0, 10, 0, 0, 0, 0, 0, 0);
    CVL_FromClipboardWarpSize(0, 0, 5, 5, 1, 0, 0, 0);
    EXPECT_EQ(px(1, 0, 0)[0], white);
}

TEST_F(Clipboard, TransformedPasteClipsToTheCanvasAndSkipsNeedlessWork) {
    // A 100-pixel-wide image at x = -30 on a 50-pixel canvas: columns 30..79 land at 0..49.
    // Size equal to the larger side means no resampling; 0 and 36000 mean no rotation.
    for (int angle : {0, 36000}) {
        SCOPED_TRACE(angle);
        CVL_ClearClipEX2Cache();
        putCoded(100, 10);
        EXPECT_EQ(CVL_FromClipboardIntoEX2(-30, 4, 100, angle, 0, 1, 0, 0, 0), 0);
        for (int x = 0; x < 50; ++x) {
            EXPECT_EQ(px(1, x, 4)[0] >> 8, 30 + x) << x;
            EXPECT_EQ(px(1, x, 13)[1] >> 8, 9);
        }
        EXPECT_EQ(px(1, 0, 3)[2], 65535);  // white above the paste
        EXPECT_EQ(px(1, 0, 14)[2], 65535);  // and below
        EXPECT_EQ(cvl::engine().exchange.newRGBAPixels, nullptr);  // released
    }
}

TEST_F(Clipboard, RepeatedPasteUsesTheCacheUntilCleared) {
    putCoded(20, 20);
    CVL_FromClipboardIntoEX2(0, 0, 10, 9000, 0, 0, 0, 0, 0);
    const cvl::ClipCache& c = cvl::engine().exchange.desktop.clipCache;
    ASSERT_TRUE(c.pixels);
    EXPECT_EQ(c.width, 10);
    EXPECT_EQ(c.height, 10);
    const uint16_t first = px(1, 0, 0)[0];
    // Another image on the clipboard, the same transform: the cached image is pasted.
    Bytes other(20 * 20 * 4, 255);
    CVL_RGBA32ToClipboardRect(other.data(), 0, 0, 20, 20, 0);
    CVL_FromClipboardIntoEX2(20, 0, 10, 9000, 0, 0, 0, 0, 0);
    EXPECT_EQ(px(1, 20, 0)[0], first);
    // Centred, the quarter-turned 10 x 10 image straddles the point.
    CVL_FromClipboardIntoEX2(40, 10, 10, 9000, 1, 0, 0, 0, 0);
    EXPECT_EQ(px(1, 35, 5)[0], first);
    CVL_ClearClipEX2Cache();
    EXPECT_FALSE(c.pixels);
    EXPECT_EQ(c.width, 0);
    CVL_FromClipboardIntoEX2(20, 10, 10, 9000, 0, 0, 0, 0, 0);
    EXPECT_EQ(px(1, 20, 10)[0], 65280);  // the new, white image (255 widened)
}

TEST_F(Clipboard, PasteIntoThePaintLayerCoversTheCanvas) {
    CVL_CreatePaintLayer(100, 100, "Normal");
    CVL_SetPaintLayerExtents(5, 5, 6, 6);
    putCoded(4, 4);
    CVL_FromClipboardIntoEX2(2, 3, 4, 0, 0, 0, 0, 1, 0);
    const cvl::PaintLayer& p = cvl::engine().layers.paintLayer;
    EXPECT_EQ(p.extentLeft, 0);
    EXPECT_EQ(p.extentTop, 0);
    EXPECT_EQ(p.extentRight, 50);
    EXPECT_EQ(p.extentBottom, 20);
    EXPECT_EQ(p.pixels[(3 * p.stride) + 3 * 4] >> 8, 1);  // image column 1 at canvas (3, 3)
    EXPECT_EQ(px(1, 3, 3)[0], 65535);  // the layer is untouched
    // The warp stretches to the given size at its own position.
    CVL_FromClipboardWarpSize(0, 10, 8, 2, 0, 0, 0, 0);
    EXPECT_EQ(px(1, 7, 10)[0] >> 8, 3);
    EXPECT_EQ(px(1, 7, 11)[1] >> 8, 3);
}

TEST_F(Clipboard, SimplePasteFlipAndFiles) {
    putCoded(4, 2);
    CVL_ClipboardFlip(1);
    EXPECT_EQ(CVL_FromClipboardInto(10, 10, 1), 1);  // centred: top-left at (8, 9)
    EXPECT_EQ(px(1, 8, 9)[0] >> 8, 3);
    EXPECT_EQ(px(1, 11, 9)[0] >> 8, 0);
    CVL_ClipboardFlip(0);
    ASSERT_EQ(CVL_FromClipboard(), 1);
    EXPECT_EQ(newRGBA()[1], 1);  // the rows swapped
    EXPECT_EQ(CVL_FromClipboardToFile(path("c.png").c_str(), ".png", 96), 1);
    ASSERT_EQ(CVL_ToClipboardFromFile(path("c.png").c_str()), 1);
    ASSERT_EQ(CVL_FromClipboard(), 1);
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 4);
    EXPECT_EQ(newRGBA()[4], 2);
    EXPECT_EQ(CVL_ToClipboardFromFile(path("none.png").c_str()), 0);
}

TEST_F(Clipboard, OpaqueImageMakesAShapeOfItsDarkAreas) {
    // White with a black centre square.
    Bytes img(20 * 20 * 4, 255);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) std::memset(&img[(size_t(y) * 20 + x) * 4], 0, 3);
    CVL_RGBA32ToClipboardRect(img.data(), 0, 0, 20, 20, 0);
    CVL_FromClipboardToShapeFile(path("shape.png").c_str(), 20, 0);
    ASSERT_EQ(CVL_ReadFromFile(path("shape.png").c_str()), 1);
    ASSERT_EQ(CVL_GetNewRGBAWidth(), 20);
    const Bytes s = newRGBA();
    EXPECT_EQ(s[(10 * 20 + 10) * 4], 255);  // dark became shape (white)
    EXPECT_EQ(s[(1 * 20 + 1) * 4], 0);      // white became nothing
    EXPECT_EQ(s[(1 * 20 + 1) * 4 + 3], 255);
    // The image brush from the clipboard, scaled to the brush size.
    CVL_FromClipboardToImageBrushFile(path("brush.png").c_str(), 10);
    EXPECT_EQ(CVL_GetWidthFromPNG(path("brush.png").c_str()), 10);
}

}  // namespace
