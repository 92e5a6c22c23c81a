// The selection mask: flags, whole-mask operations, the mask and the current
// layer, masks from host images and ranges, applying the mask to host images,
// and the alpha adjustments around host filters.
#include <array>
#include <cstring>
#include <vector>

#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// Adds direct access to the mask plane, which has one 16-bit value per canvas pixel and no row
// padding; 0xFFFF is fully selected and 0 fully protected. The pointer is read anew on each call
// because a new canvas may bring a new block. The layer helper uses slot 1, the current layer
// after makeCanvas.
class Mask : public Canvas {
protected:
    uint16_t* plane() { return engine().mask.maskPlane; }
    uint16_t& m(int x, int y = 0) { return plane()[y * W + x]; }
    void fill(uint16_t v) { std::fill(plane(), plane() + W * H, v); }
    std::vector<uint16_t> values() { return std::vector<uint16_t>(plane(), plane() + W * H); }
    uint16_t* layerPx(int x, int y = 0) { return px(1, x, y); }
};

TEST_F(Mask, FreshCanvasSelectsEverythingAndFlagsReadTheLowByte) {
    makeCanvas(3, 2);
    EXPECT_EQ(values(), std::vector<uint16_t>(6, 0xFFFF));
    EXPECT_EQ(engine().mask.maskEnabled, 1);
    // 0x100 is not zero, but its low byte is, so the mask goes off.
    CVL_EnableMask(0x100);
    EXPECT_EQ(engine().mask.maskEnabled, 0);
    CVL_DisplayMask(0x201);
    EXPECT_EQ(engine().mask.maskDisplay, 1);
    // Called twice to show that it switches on and does not toggle.
    CVL_SetMaskMakerOn();
    CVL_SetMaskMakerOn();
    EXPECT_EQ(engine().mask.maskMaker, 1);
    CVL_SetMaskOptions(1, 2, 255, 4, 5, 6, 1);
    const MaskState& s = engine().mask;
    // Overlay colours arrive as bytes and are stored x 256: 255 becomes 65280.
    EXPECT_EQ(s.maskOverlayColor1[0], 256u);
    EXPECT_EQ(s.maskOverlayColor1[2], 65280u);
    EXPECT_EQ(s.maskOverlayColor2[1], 1280u);
    EXPECT_EQ(s.maskOverlayFull, 1);
}

TEST_F(Mask, InvertAndClear) {
    makeCanvas(2, 1);
    m(0) = 0;
    m(1) = 1000;
    CVL_InvertMask();
    EXPECT_EQ(m(0), 65535);
    EXPECT_EQ(m(1), 64535);
    struct Case {
        int c0, c1, c2;
        uint16_t expected;
    };
    // The mask value comes from the truncated average of the three channels. An average below 256
    // gives 0xFFFF, otherwise it is 65280 minus the average: (255 + 255 + 256) / 3 = 255 selects
    // fully, while 256 gives 0xFE00.
    for (Case c : {Case{0xFF00, 0xFF00, 0xFF00, 0}, Case{0xFFFF, 0xFFFF, 0xFFFF, 0xFF01}, Case{255, 255, 256, 0xFFFF},
                   Case{256, 256, 256, 0xFE00}, Case{100, 200, 700, 65280 - 333}, Case{0, 0, 0, 0xFFFF}}) {
        CVL_ClearMask(c.c0, c.c1, c.c2);
        EXPECT_EQ(m(0), c.expected) << c.c0;
        EXPECT_EQ(m(1), c.expected) << c.c0;
    }
}

TEST_F(Mask, SaveAndLoadGreyImagesDarkSelects) {
    makeCanvas(4, 2);
    m(0) = 0x7F00;
    m(1) = 0;
    m(2) = 0x01FF;
    std::vector<uint8_t> img(2 * 14, 9);  // 12 bytes of pixels + 2 padding per row
    CVL_SaveMask(img.data(), 14);
    // The grey is 255 minus the high byte of the mask: 0x7F00 gives 255 - 127 = 128. The low byte
    // is dropped, so 0x01FF gives 254.
    EXPECT_EQ(img[0], 128);
    EXPECT_EQ(img[3], 255);
    EXPECT_EQ(img[6 + 2], 254);
    EXPECT_EQ(img[9], 0);
    EXPECT_EQ(img[12], 9);
    EXPECT_EQ(img[14 + 11], 0);

    // Black, grey 1, grey 128, white, and (10, 20, 31) whose grey is 20.
    const uint8_t src[2 * 9] = {0, 0, 0, 1, 1, 1, 128, 128, 128, 255, 255, 255, 10, 20, 31, 0, 0, 0};
    fill(1234);
    // A grey g becomes 0xFF00 - g x 256, except that black gives 0xFFFF. So 1 gives 0xFE00, and
    // (10 + 20 + 31) / 3 is cut to 20. Only 3 of the 4 columns are loaded.
    CVL_LoadMask(src, 9, 3, 2);
    EXPECT_EQ(m(0), 0xFFFF);
    EXPECT_EQ(m(1), 0xFE00);
    EXPECT_EQ(m(2), 0x7F00);
    EXPECT_EQ(m(0, 1), 0);
    EXPECT_EQ(m(1, 1), 0xFF00 - 20 * 256);
    EXPECT_EQ(m(3), 1234);  // outside the loaded width
}

TEST_F(Mask, CombineGreyImages) {
    struct Case {
        const char* mode;
        int flag, level;
        uint8_t grey;
        uint16_t old, expected;
    };
    // Darker means more selected, so Add takes grey x 256 off the mask and stops at 0, Subtract
    // puts it on and stops at 65535, and Replace stores 0xFF00 minus it. Grey 16 moves the mask by
    // 4096. With flag 1, read from the low byte so that 0x101 counts too, black pixels use the
    // level in place of the grey: 10 x 256 = 2560.
    const Case cases[] = {
        {"Add", 0, 0, 16, 10000, 10000 - 4096},
        {"Add", 0, 0, 16, 1000, 0},
        {"add", 0, 0, 16, 10000, 10000 - 4096},  // names are exact: unknown adds
        {nullptr, 0, 0, 16, 10000, 10000 - 4096},
        {"Subtract", 0, 0, 16, 65000, 65535},
        {"Subtract", 0, 0, 16, 1000, 5096},
        {"Replace", 0, 0, 16, 1000, 0xFF00 - 4096},
        {"Replace", 0, 0, 0, 1000, 1000},  // black leaves the mask alone
        {"Add", 1, 10, 0, 10000, 10000 - 2560},  // flag 1: only black acts, with the level
        {"Add", 1, 10, 16, 10000, 10000},
        {"Replace", 0x101, 10, 0, 1000, 0xFF00 - 2560},
        {"Add", 2, 10, 0, 10000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode ? c.mode : "null") << " flag " << c.flag << " grey " << int(c.grey));
        cvltest::freshEngine();
        makeCanvas(2, 1);
        m(0) = c.old;
        m(1) = 777;
        // The grey is the average of three bytes; pixel 1 is black, which acts only with flag 1.
        const uint8_t g = c.grey;
        // Three unequal bytes, 15, 16 and 17, prove that the average is used. For grey 0 the added
        // terms cancel the offsets, so that no byte wraps to 255 and the pixel stays black.
        const uint8_t src[6] = {uint8_t(g - 1 + (g == 0)), g, uint8_t(g + 1 - (g == 0)), 0, 0, 0};
        CVL_CombineMask(src, 6, c.flag, c.level, c.mode);
        EXPECT_EQ(m(0), c.expected);
        if ((c.flag & 0xFF) != 1) EXPECT_EQ(m(1), 777);
    }
}

TEST_F(Mask, BetweenTheMaskAndTheCurrentLayer) {
    makeCanvas(3, 1);
    m(0) = 0;
    m(1) = 65535;
    m(2) = 1000;
    CVL_CreateImageFromMask();
    // The image is the inverse of the mask, 65535 - 1000 = 64535, but a mask of 0 gives 0xFF00 and
    // not 0xFFFF. Alpha becomes opaque.
    EXPECT_EQ(layerPx(0)[0], 0xFF00);
    EXPECT_EQ(layerPx(1)[1], 0);
    EXPECT_EQ(layerPx(2)[2], 64535);
    EXPECT_EQ(layerPx(2)[3], 0xFFFF);

    struct AlphaCase {
        int kind;
        uint16_t alpha, mask, expected;
    };
    // Kind 0 replaces the alpha with the mask, 1 adds it and stops at 65535 (40000 + 30000 would
    // be 70000), and 2 subtracts it and stops at 0. Other kinds, such as 3 and -1, leave the alpha
    // alone.
    for (AlphaCase c : {AlphaCase{0, 40000, 30000, 30000}, AlphaCase{1, 40000, 30000, 65535},
                        AlphaCase{1, 4000, 3000, 7000}, AlphaCase{2, 40000, 30000, 10000},
                        AlphaCase{2, 40000, 50000, 0}, AlphaCase{3, 40000, 30000, 40000},
                        AlphaCase{-1, 40000, 30000, 40000}}) {
        layerPx(0)[3] = c.alpha;
        m(0) = c.mask;
        CVL_CreateAlphaFromMask(c.kind);
        EXPECT_EQ(layerPx(0)[3], c.expected) << "kind " << c.kind;
    }

    struct ImageCase {
        std::array<uint16_t, 3> rgb;
        uint16_t average, luma;
    };
    // Both functions store 65280 minus the brightness, with 0xFFFF for a brightness below 256 and
    // 0 for one above 65280. They differ in the brightness: (1000, 2000, 3000) averages 2000 but
    // has a luma of 1750, giving 63280 and 63530.
    for (ImageCase c : {ImageCase{{65535, 65535, 65535}, 0, 0}, ImageCase{{0, 0, 0}, 0xFFFF, 0xFFFF},
                        ImageCase{{255, 255, 255}, 0xFFFF, 0xFFFF}, ImageCase{{256, 256, 256}, 0xFE00, 0xFE00},
                        ImageCase{{1000, 2000, 3000}, 65280 - 2000, 65280 - 1750},
                        ImageCase{{65535, 65535, 65000}, 0, 0}}) {
        std::memcpy(layerPx(1), c.rgb.data(), 6);
        CVL_CreateMaskFromImage();
        EXPECT_EQ(m(1), c.average) << c.rgb[0];
        CVL_CreateMaskFromImageLuma();
        EXPECT_EQ(m(1), c.luma) << c.rgb[0];
    }
    layerPx(2)[3] = 12345;
    CVL_CreateMaskFromAlpha();
    EXPECT_EQ(m(2), 12345);
}

TEST_F(Mask, LayerOperationsNeedACurrentLayer) {
    // The canvas is created directly, without the fixture's layers, so there is no current layer.
    // The calls must return 0 and leave the mask full.
    CVL_CreateImage(nullptr, 2, 1, 16, 0);
    EXPECT_EQ(CVL_CreateImageFromMask(), 0);
    EXPECT_EQ(CVL_CreateMaskFromImage(), 0);
    EXPECT_EQ(CVL_CreateMaskFromAlpha(), 0);
    EXPECT_EQ(engine().mask.maskPlane[0], 0xFFFF);
}

// Four RGBA32 pixels used by the image tests.
const uint8_t kImage[16] = {10, 20, 30, 40, 10, 20, 31, 40, 0, 0, 0, 0, 200, 100, 50, 255};

TEST_F(Mask, ColourDifferenceAndFloodMaps) {
    makeCanvas(4, 1);
    fill(1234);
    // Matching pixels get (255 - strength) x 256 and the others keep their value. The alpha of 40
    // plays no part in the match, and a one-step difference in blue is enough to miss.
    CVL_CreateMaskFromRGBAImageColor(kImage, 10, 20, 30, 0);
    EXPECT_EQ(values(), (std::vector<uint16_t>{0xFF00, 1234, 1234, 1234}));  // strength 0 is 0xFF00
    CVL_CreateMaskFromRGBAImageColor(kImage, 200, 100, 50, 255);
    EXPECT_EQ(m(3), 0);
    CVL_CreateMaskFromRGBAImageColor(kImage, 10, 20, 31, 100);
    EXPECT_EQ(m(1), (255 - 100) * 256);

    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 1, 2, 4};
    fill(1234);
    CVL_CreateMaskFromRGB24ImageColor(rgb, 1, 2, 3, 1);
    EXPECT_EQ(values(), (std::vector<uint16_t>{0xFE00, 1234, 0xFE00, 1234}));

    uint8_t other[16];
    std::memcpy(other, kImage, 16);
    other[7] = 41;  // only pixel 1's alpha differs
    fill(1234);
    // The value is stored as its low 16 bits, 0x2345, and a difference in alpha alone is enough to
    // mark a pixel.
    CVL_CreateMaskFromDiff_RGBA32(kImage, other, 0x12345);
    EXPECT_EQ(values(), (std::vector<uint16_t>{1234, 0x2345, 1234, 1234}));

    // Only the map value 1 marks a pixel; 2 is treated like 0.
    const uint8_t map[4] = {1, 0, 2, 1};
    fill(1234);
    CVL_CreateMaskFromFloodMask(map, 0);
    EXPECT_EQ(values(), (std::vector<uint16_t>{0xFF00, 1234, 1234, 0xFF00}));
    // Null images change nothing.
    CVL_CreateMaskFromFloodMask(nullptr, 0);
    CVL_CreateMaskFromRGBAImageColor(nullptr, 0, 0, 0, 0);
    CVL_CreateMaskFromDiff_RGBA32(kImage, nullptr, 5);
    CVL_CreateMaskFromRGBAImageColorRange(nullptr, 0, 0, 0, 100, 0);
    CVL_CreateMaskFromRGBAImageHueRange(nullptr, 0, 0, 0, 100, 0);
    EXPECT_EQ(m(1), 1234);
}

// Which of the four pixels a range marks: "1" marks, "." keeps.
std::string marked(const std::vector<uint16_t>& v) {
    std::string s;
    // 1234 works as the "untouched" sign because a marked value is a multiple of 256, which 1234
    // is not.
    for (uint16_t x : v) s += x == 1234 ? '.' : '1';
    return s;
}

TEST_F(Mask, ColourAlphaAndLuminanceRanges) {
    makeCanvas(4, 1);
    struct Case {
        const char* what;
        int kind;  // 0 colour, 1 alpha, 2 luminance
        int r, g, b, tolerance;
        const char* expected;
    };
    // The percentage becomes a whole byte distance, so 1 percent allows 2 steps. Black is reached
    // at distance 20 but not at 17, which puts the reference's luminance between them. Over 100
    // percent marks everything, and a negative tolerance not even an exact match.
    const Case cases[] = {
        {"colour exact", 0, 10, 20, 30, 0, "1..."},
        {"colour t = 2", 0, 10, 20, 30, 1, "11.."},
        {"colour past 100 %", 0, 10, 20, 30, 150, "1111"},
        {"colour negative", 0, 10, 20, 30, -1, "...."},
        {"alpha exact", 1, 40, 0, 0, 0, "11.."},
        {"alpha 100 % reaches all", 1, 0, 0, 0, 100, "1111"},
        {"alpha 99 % (t = 253) misses 255", 1, 0, 0, 0, 99, "111."},
        {"luminance t = 17", 2, 10, 20, 30, 7, "11.."},  // 7 x 2.56 = 17.92 truncates
        {"luminance t = 20", 2, 10, 20, 30, 8, "111."},
        {"luminance past 100 %", 2, 10, 20, 30, 400, "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(1234);
        if (c.kind == 0) CVL_CreateMaskFromRGBAImageColorRange(kImage, c.r, c.g, c.b, c.tolerance, 7);
        if (c.kind == 1) CVL_CreateMaskFromRGBAImageAlphaRange(kImage, c.r, c.tolerance, 7);
        if (c.kind == 2) CVL_CreateMaskFromRGBAImageLuminanceRange(kImage, c.r, c.g, c.b, c.tolerance, 7);
        EXPECT_EQ(marked(values()), c.expected);
        for (uint16_t v : values()) EXPECT_TRUE(v == 1234 || v == (255 - 7) * 256);
    }
}

TEST_F(Mask, HueAndHslRangesWrapAroundTheCircle) {
    makeCanvas(5, 1);
    // Hues: 0, about 4.7, about 355.3, grey (-1 in HSV, 0 in HSL), 120.
    const uint8_t img[20] = {255, 0, 0, 255, 255, 20, 0, 255, 255, 0, 20, 255, 50, 50, 50, 255, 0, 255, 0, 255};
    struct Case {
        const char* what;
        int r, g, b, tolerance;
        const char* expected;
    };
    // Hue distances take the short way round, so 355.3 is 4.7 from 0. One percent stands for 1.8
    // degrees, truncated: 3 gives 5, which reaches both neighbours of red, and 2 gives 3, which
    // does not. Brightness does not matter: a green of 200 matches one of 255.
    const Case hue[] = {
        {"red, t = 5", 255, 0, 0, 3, "1111."},  // grey's -1 lies within 5 of 0
        {"red, t = 3", 255, 0, 0, 2, "1..1."},
        {"red, t = 0", 255, 0, 0, 0, "1...."},
        {"grey reference", 128, 128, 128, 1, "1..1."},  // t = 1: red (0) is 1 from -1
        {"green, t = 0", 0, 200, 0, 0, "....1"},
        {"past 100 %", 0, 200, 0, 200, "11111"},
    };
    auto markedN = [&](const std::vector<uint16_t>& v) {
        std::string s;
        for (uint16_t x : v) s += x == 1234 ? '.' : '1';
        return s;
    };
    for (const Case& c : hue) {
        SCOPED_TRACE(c.what);
        fill(1234);
        CVL_CreateMaskFromRGBAImageHueRange(img, c.r, c.g, c.b, c.tolerance, 0);
        EXPECT_EQ(markedN(values()), c.expected);
    }
    struct HslCase {
        const char* what;
        int r, g, b;
        double ht, st, lt;
        const char* expected;
    };
    // All three distances must fit. The hue tolerance is a fraction of 180 degrees: 0.05 is 9.
    // Grey has hue 0 here and passes on hue, but its saturation of 0 is a full 1.0 from red's.
    // Dark red has lightness 0.251 against 0.5, a distance of 0.249 that 0.3 covers and 0.2 does
    // not.
    const HslCase hsl[] = {
        {"red, 9 degrees", 255, 0, 0, 0.05, 0.1, 0.1, "111.."},
        {"red, 3.6 degrees", 255, 0, 0, 0.02, 0.1, 0.1, "1...."},
        {"grey needs saturation", 255, 0, 0, 0.05, 0.5, 0.5, "111.."},
        {"grey with any saturation", 255, 0, 0, 0.05, 1.0, 0.5, "1111."},
        {"dark red by lightness", 128, 0, 0, 0.0, 0.0, 0.3, "1...."},
        {"dark red misses", 128, 0, 0, 0.0, 0.0, 0.2, "....."},
        {"everything", 0, 0, 0, 2.0, 1.0, 1.0, "11111"},
    };
    for (const HslCase& c : hsl) {
        SCOPED_TRACE(c.what);
        fill(1234);
        CVL_CreateMaskFromRGBAImageHSLRange(img, c.r, c.g, c.b, c.ht, c.st, c.lt, 0);
        EXPECT_EQ(markedN(values()), c.expected);
    }
    EXPECT_EQ(engine().core.lastError[0], '\0');
}

TEST_F(Mask, ApplyMaskToAlphaOfHostImages) {
    makeCanvas(4, 3);
    m(1, 1) = 0;
    m(2, 1) = 0xFFFF;
    m(1, 2) = 0x8000;
    m(2, 2) = 0x00FF;
    CVL_EnableMask(0);  // applies whether or not the mask is enabled
    std::vector<uint8_t> buf(2 * 12, 200);  // 2 x 2 pixels, rows 12 bytes apart
    CVL_ApplyMaskToAlphaRect_RGBA32(buf.data(), 12, 1, 1, 2, 2);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[7], 200);
    EXPECT_EQ(buf[12 + 3], 100);  // (200 x 129) >> 8
    EXPECT_EQ(buf[12 + 7], 0);
    EXPECT_EQ(buf[11], 200);  // padding
    EXPECT_EQ(buf[12], 200);  // colour
    // A rectangle past the canvas edge: only the canvas part is touched.
    m(3, 2) = 0;
    std::fill(buf.begin(), buf.end(), 200);
    // The rectangle is larger than the buffer, 4 x 3 pixels against two 12-byte rows, but only
    // canvas pixel (3, 2) lies under it. Clipping is what keeps the access inside the buffer.
    CVL_ApplyMaskToAlphaRect_RGBA32(buf.data(), 12, 3, 2, 4, 3);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[7], 200);
    EXPECT_EQ(buf[12 + 3], 200);

    std::vector<uint8_t> whole(4 * 3 * 4, 200);
    CVL_ApplyMaskToAlpha_RGBA32(whole.data());
    EXPECT_EQ(whole[(1 * 4 + 1) * 4 + 3], 0);
    EXPECT_EQ(whole[(2 * 4 + 1) * 4 + 3], 100);
    EXPECT_EQ(whole[3], 200);
}

TEST_F(Mask, AdjustByMaskAndTexture) {
    makeCanvas(4, 2);
    std::vector<uint8_t> buf(4 * 2 * 4, 200);
    // Neither an enabled mask nor a texture: nothing, even where the mask protects.
    m(0) = 0;
    CVL_EnableMask(0);
    CVL_AdjustRGBA32ByMaskAndTexture(buf.data(), 4, 2);
    EXPECT_EQ(buf[3], 200);
    CVL_EnableMask(1);
    m(0) = 0x8000;
    m(1) = 0;
    CVL_AdjustRGBA32ByMaskAndTexture(buf.data(), 4, 2);
    EXPECT_EQ(buf[3], 99);  // (32768 x 65535) >> 16 = 32767; 200 x 32767 / 65535
    EXPECT_EQ(buf[7], 0);
    // A full mask must leave alpha exactly as it was; the bare formula would give k = 65534 and
    // turn 200 into 199.
    EXPECT_EQ(buf[11], 200);

    EngineState& e = engine();
    e.brush.textureMap = newCharUndoReduce(8);
    std::memset(e.brush.textureMap, 64, 8);  // k = (128 x 65535) >> 8 = 32767
    e.brush.textureMap[3] = 128;             // 2t >= 255: k = 65535
    std::fill(buf.begin(), buf.end(), 200);
    CVL_AdjustRGBA32ByMaskAndTexture(buf.data(), 4, 2);
    // Mask and texture multiply: with k = 16383 the alpha is 200 x 16383 / 65535 = 49.998,
    // truncated. Where the mask is full, the texture alone gives 99.
    EXPECT_EQ(buf[3], 49);  // k = (32768 x 32767) >> 16 = 16383
    EXPECT_EQ(buf[11], 99);
    EXPECT_EQ(buf[15], 200);

    // A 3 x 2 buffer at (-1, 1): its first column lies off the canvas.
    std::fill(buf.begin(), buf.end(), 200);
    CVL_AdjustRGBA32RectByMaskAndTexture(buf.data(), -1, 1, 3, 2);
    EXPECT_EQ(buf[3], 200);
    EXPECT_EQ(buf[7], 99);   // canvas (0, 1)
    EXPECT_EQ(buf[12 + 3], 200);  // row 2 is off the canvas
    // At (3, 0) only the canvas column 3 is covered.
    std::fill(buf.begin(), buf.end(), 200);
    CVL_AdjustRGBA32RectByMaskAndTexture(buf.data(), 3, 0, 3, 1);
    EXPECT_EQ(buf[3], 200);  // texture 128 there, mask full
    e.brush.textureMap[3] = 0;
    CVL_AdjustRGBA32RectByMaskAndTexture(buf.data(), 3, 0, 3, 1);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[7], 200);
    CVL_AdjustRGBA32RectByMaskAndTexture(nullptr, 0, 0, 3, 1);
}

TEST_F(Mask, ReplaceByAlphaRangeAndSetPixel) {
    makeCanvas(4, 1);
    uint8_t img[16];
    std::memcpy(img, kImage, 16);
    // Alpha 40 with tolerance 0 picks the first two pixels and overwrites all four channels, alpha
    // included. The later call, with 200 percent, reaches every pixel.
    CVL_ReplaceFromRGBAImageAlphaRange(img, 40, 0, 1, 2, 3, 4);
    EXPECT_EQ(img[0], 1);
    EXPECT_EQ(img[7], 4);
    EXPECT_EQ(img[8], 0);
    EXPECT_EQ(img[15], 255);
    CVL_ReplaceFromRGBAImageAlphaRange(img, 0, 200, 9, 9, 9, 9);
    for (uint8_t b : img) EXPECT_EQ(b, 9);

    std::vector<uint8_t> rgb(2 * 13, 0);
    // Channels come in as 16-bit values and only the high byte is stored, so 0x00FF becomes 0. A
    // row is 4 x 3 bytes plus 1 of padding, which puts pixel 3 at byte 9.
    CVL_SetPixelRGB24(rgb.data(), 13, 3, 0, 0x1234, 0xFFFF, 0x00FF);
    EXPECT_EQ(rgb[9], 0x12);
    EXPECT_EQ(rgb[10], 0xFF);
    EXPECT_EQ(rgb[11], 0);
    // The canvas is 4 x 1, so these three positions are off it. The spare second row and the
    // padding byte exist to catch a stray write: x = 4 would land on byte 12 and y = 1 on byte 13.
    CVL_SetPixelRGB24(rgb.data(), 13, 4, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    CVL_SetPixelRGB24(rgb.data(), 13, 0, 1, 0xFFFF, 0xFFFF, 0xFFFF);
    CVL_SetPixelRGB24(rgb.data(), 13, -1, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(rgb[12], 0);
    EXPECT_EQ(rgb[13], 0);
}

TEST_F(Mask, AlphaAdjustmentsAroundFilters) {
    makeCanvas(2, 2);
    uint8_t pre[12] = {100, 0, 255, 128, 7, 7, 7, 0, 7, 7, 7, 255};
    // The colour is multiplied by alpha as (c + 1) x a / 255. Pixels with alpha 0 or 255 stay as
    // they are.
    CVL_AdjustRGBA32PreFilter(pre, 3, 1);
    EXPECT_EQ(pre[0], 50);   // (101 x 128) / 255
    EXPECT_EQ(pre[1], 0);
    EXPECT_EQ(pre[2], 128);  // (256 x 128) / 255
    EXPECT_EQ(pre[4], 7);
    EXPECT_EQ(pre[8], 7);

    // Alpha 254 becomes 255 and the colour is divided by 254/255; the
    // division is c / (a / 255) as written, so 33 over alpha 33 gives 254.
    uint8_t post[16] = {127, 254, 0, 254, 64, 200, 33, 128, 33, 5, 5, 33, 9, 9, 9, 0};
    CVL_AdjustRGBA32PostFilter(post, 2, 2);
    EXPECT_EQ(post[0], 127);
    EXPECT_EQ(post[1], 255);
    EXPECT_EQ(post[3], 255);
    EXPECT_EQ(post[4], 127);
    // 200 over alpha 128 would be 398, so the result stops at 255; 33 over 128 is 65.7 and is cut
    // to 65.
    EXPECT_EQ(post[5], 255);
    EXPECT_EQ(post[6], 65);
    EXPECT_EQ(post[7], 128);
    EXPECT_EQ(post[8], 254);
    EXPECT_EQ(post[9], 38);
    EXPECT_EQ(post[12], 9);

    std::vector<uint8_t> comp = {100, 64, 0, 255, 64, 10, 0, 128, 5, 5, 5, 0, 1, 2, 3, 254};
    CVL_AdjustRGBA32ForAlphaComp(0, comp.data());
    EXPECT_EQ(comp[4], 64);
    // With 0 as first argument the buffer is left alone; with 1 the colour is divided by alpha, 10
    // / (128 / 255) = 19.9 giving 19. Unlike the post filter, alpha 254 is not raised to 255. No
    // size is passed, so the buffer must match the 2 x 2 canvas.
    CVL_AdjustRGBA32ForAlphaComp(1, comp.data());
    EXPECT_EQ(comp[0], 100);
    EXPECT_EQ(comp[4], 127);
    EXPECT_EQ(comp[5], 19);
    EXPECT_EQ(comp[8], 5);
    EXPECT_EQ(comp[15], 254);

    uint16_t pre64[12] = {65535, 1000, 0, 32768, 1000, 1000, 1000, 65535, 9, 9, 9, 0};
    CVL_AdjustRGBA64PreFilter(pre64, 3, 1);
    // The 16-bit version has no + 1: 65535 x 32768 / 65535 is exactly 32768.
    EXPECT_EQ(pre64[0], 32768);
    EXPECT_EQ(pre64[1], 500);  // 1000 x 32768 / 65535 = 500.007
    EXPECT_EQ(pre64[4], 1000);
    EXPECT_EQ(pre64[8], 9);
    uint16_t post64[8] = {16384, 40000, 0, 32768, 9, 9, 9, 0};
    CVL_AdjustRGBA64PostFilter(post64, 2, 1);
    EXPECT_EQ(post64[0], 32767);  // 32767.5 truncated
    // 40000 x 65535 / 32768 is about 79998, past the 16-bit range, so it stops at 0xFFFF.
    EXPECT_EQ(post64[1], 0xFFFF);
    EXPECT_EQ(post64[3], 32768);
    EXPECT_EQ(post64[4], 9);
    for (auto f : {CVL_AdjustRGBA32PreFilter, CVL_AdjustRGBA32PostFilter}) EXPECT_EQ(f(nullptr, 4, 4), 0);
    CVL_AdjustRGBA64PreFilter(nullptr, 4, 4);
    CVL_AdjustRGBA64PostFilter(nullptr, 4, 4);
}

// The two adjustments that split rows among threads give the per-pixel result.
TEST_F(Mask, ParallelAdjustmentsMatchThePerPixelRule) {
    makeCanvas(2, 2);
    const int w = 50, h = 30;
    std::vector<uint8_t> b32(size_t(w) * h * 4);
    // Without the shifted term the bytes would repeat every 256, and rows or blocks mixed up
    // between threads could go unnoticed.
    for (size_t i = 0; i < b32.size(); ++i) b32[i] = uint8_t(i * 13 + (i >> 7));
    std::vector<uint8_t> want(b32);
    for (size_t p = 0; p < want.size(); p += 4) {
        const uint32_t a = want[p + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            // Keep this form of the division. Written as c x 255 / a, 33 over alpha 33 would give
            // 255, where dividing by a / 255.0 gives 254.
            const double v = want[p + c] / (a / 255.0);
            want[p + c] = v >= 255 ? 255 : uint8_t(v);
        }
        // This comes after the loop over the channels, which must still divide by the original
        // 254.
        if (a == 254) want[p + 3] = 255;
    }
    CVL_AdjustRGBA32PostFilter(b32.data(), w, h);
    EXPECT_EQ(b32, want);

    std::vector<uint16_t> b64(size_t(w) * h * 4);
    for (size_t i = 0; i < b64.size(); ++i) b64[i] = uint16_t(i * 2999 + (i >> 3));
    std::vector<uint16_t> want64(b64);
    for (size_t p = 0; p < want64.size(); p += 4) {
        const uint64_t a = want64[p + 3];
        if (a == 0) continue;
        // The 64-bit alpha widens the product; 65535 x 65535 does not fit in a 32-bit int.
        for (int c = 0; c < 3; ++c) want64[p + c] = uint16_t(want64[p + c] * a / 65535);
    }
    CVL_AdjustRGBA64PreFilter(b64.data(), w, h);
    EXPECT_EQ(b64, want64);
}

}  // namespace
