// Finer points of the pixel exchange and the selection: the coverage of the
// texture and the mask together, the edges of the texture and mask scales,
// values kept to their low 16 bits, and the loads and fills that go through
// the selection. Every expected value is worked out by hand.
#include <array>
#include <cstring>
#include <vector>

#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

using Px = std::array<uint16_t, 4>;

class SelectionDetail : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(3, 1);
        addLayer(2);
        CVL_SetLayer(2);
    }
    uint16_t& mask(int x) { return engine().mask.maskPlane[x]; }
    void texture(std::array<uint8_t, 3> t) {
        EngineState& e = engine();
        if (!e.brush.textureMap) e.brush.textureMap = newCharUndoReduce(3);
        std::memcpy(e.brush.textureMap, t.data(), 3);
    }
    Px pixel(int x) {
        const uint16_t* p = px(2, x, 0);
        return {p[0], p[1], p[2], p[3]};
    }
    void setAll(const Px& v) {
        for (int x = 0; x < 3; ++x) std::memcpy(px(2, x, 0), v.data(), 8);
    }
};

// Texture 64 and mask 0x8000 multiply (33023, then 16640); texture 127 stays
// just short of full (65279); a mask high byte of 0 protects whatever the texture.
TEST_F(SelectionDetail, RGB24LoadWeighsTextureAndMaskTogether) {
    setAll({1000, 2000, 3000, 777});
    texture({64, 127, 128});
    mask(0) = 0x8000;
    mask(1) = 0xFF12;
    mask(2) = 0x00FF;
    const uint8_t src[9] = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    CVL_LoadRGB24(src, 9, 1);
    EXPECT_EQ(pixel(0), (Px{1396, 2792, 4188, 777}));
    EXPECT_EQ(pixel(1)[0], 2553);
    EXPECT_EQ(pixel(1)[3], 777);
    EXPECT_EQ(pixel(2), (Px{1000, 2000, 3000, 777}));
    // The flag is read from its low byte: 0x100 is the plain path.
    CVL_LoadRGB24(src, 9, 0x100);
    EXPECT_EQ(pixel(2), (Px{2560, 5120, 7680, 777}));
}

// The alpha load scales by the texture (w x 65535) >> 8 and the whole mask
// value (m x l) >> 16: texture 64 and mask 0x8000 give 16383.
TEST_F(SelectionDetail, RGB24ToAlphaWeighsTextureThenTheFullMaskValue) {
    setAll({1, 2, 3, 40000});
    texture({64, 0, 128});
    mask(0) = 0x8000;
    mask(1) = 0xFFFF;
    mask(2) = 0xFFFF;
    const uint8_t src[9] = {200, 0, 0, 200, 0, 0, 77, 255, 255};
    CVL_LoadRGB24ToAlpha(src, 9, 1);
    EXPECT_EQ(pixel(0)[3], 42799);
    EXPECT_EQ(pixel(1)[3], 40000);
    EXPECT_EQ(pixel(2)[3], 77 * 256);  // full coverage: the first byte only
    EXPECT_EQ(pixel(2)[0], 1);  // colour untouched
}

// Match values outside 0..255 keep their low 16 bits.
TEST_F(SelectionDetail, MatchValuesOfOutOfRangeStrengths) {
    struct Case {
        int strength;
        uint16_t expected;
    };
    const uint8_t map[3] = {1, 0, 1};
    for (Case c : {Case{0, 0xFF00}, Case{1, 0xFE00}, Case{256, 0xFF00}, Case{300, 0xD300}, Case{-1, 0},
                   Case{511, 0}}) {
        std::fill(engine().mask.maskPlane, engine().mask.maskPlane + 3, uint16_t{1234});
        CVL_CreateMaskFromFloodMask(map, c.strength);
        EXPECT_EQ(mask(0), c.expected) << c.strength;
        EXPECT_EQ(mask(1), 1234) << c.strength;
    }
}

// With flag 1 a black pixel acts with the level x 256, which may pass 16 bits.
TEST_F(SelectionDetail, CombineWithALevelPastEightBits) {
    struct Case {
        const char* mode;
        int level;
        uint16_t expected;
    };
    const uint8_t src[9] = {0, 0, 0, 255, 255, 255, 0, 0, 0};
    for (Case c : {Case{"Add", 300, 0}, Case{"Subtract", 300, 0xFFFF}, Case{"Replace", 300, 54016},
                   Case{"Replace", 0, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.level);
        mask(0) = 1000;
        mask(1) = 1000;
        CVL_CombineMask(src, 9, 0x201, c.level, c.mode);
        EXPECT_EQ(mask(0), c.expected);
        EXPECT_EQ(mask(1), 1000);  // white does not act with flag 1
    }
}

// A barely selected pixel still becomes opaque; a nearly full one is blended,
// not filled.
TEST_F(SelectionDetail, ClearMaskedAtTheEndsOfPartialSelection) {
    setAll({1000, 2000, 3000, 5});
    mask(0) = 1;
    mask(1) = 65534;
    mask(2) = 65535;
    CVL_ClearMasked(10, 20, 30, 40);
    EXPECT_EQ(pixel(0), (Px{1000, 2000, 3000, 65535}));
    EXPECT_EQ(pixel(1)[0], 2559);
    EXPECT_EQ(pixel(1)[3], 65535);
    EXPECT_EQ(pixel(2), (Px{2560, 5120, 7680, 10240}));
}

TEST_F(SelectionDetail, ClearMaskedAlphaAndTheTexture) {
    // Mask off, not alpha-locked: a plain fill, the texture notwithstanding.
    texture({0, 128, 64});
    CVL_EnableMask(0);
    setAll({1, 2, 3, 4});
    CVL_ClearMaskedAlpha(10, 20, 30, 40);
    EXPECT_EQ(pixel(0), (Px{2560, 5120, 7680, 10240}));
    // Alpha-locked: the load goes through the texture and keeps alpha.
    setAll({1000, 2000, 3000, 40000});
    slot(2).alphaLocked = 1;
    CVL_ClearMaskedAlpha(10, 20, 30, 200);
    EXPECT_EQ(pixel(0), (Px{1000, 2000, 3000, 40000}));
    EXPECT_EQ(pixel(1), (Px{2560, 5120, 7680, 40000}));
    EXPECT_EQ(pixel(2), (Px{1786, 3572, 5358, 40000}));
}

TEST_F(SelectionDetail, LoadIntoGoesThroughTheMask) {
    mask(0) = 0;
    const uint8_t src[12] = {10, 20, 30, 40, 50, 60, 70, 80, 1, 1, 1, 1};
    CVL_LoadRGBA32Into(src, 12, 2, 0, 0, 2, 1);
    EXPECT_EQ(pixel(0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(pixel(1), (Px{12800, 15360, 17920, 20480}));
    EXPECT_EQ(pixel(2), (Px{0, 0, 0, 0}));
}

// Texture 127 (2t = 254) is not full: k = 65023, so alpha 255 becomes 253;
// a mask high byte of 254 scales by 255/256.
TEST_F(SelectionDetail, AlphaScalesJustShortOfFull) {
    texture({127, 128, 128});
    CVL_EnableMask(0);
    uint8_t buf[12];
    std::memset(buf, 255, sizeof buf);
    CVL_AdjustRGBA32ByMaskAndTexture(buf, 3, 1);
    EXPECT_EQ(buf[3], 253);
    EXPECT_EQ(buf[7], 255);
    mask(1) = 0xFE00;
    std::memset(buf, 200, sizeof buf);
    CVL_ApplyMaskToAlpha_RGBA32(buf);
    EXPECT_EQ(buf[3], 200);
    EXPECT_EQ(buf[7], 199);
}

// The 24-bit rectangle read does not clip: a whole-canvas rectangle keeps
// its last row and column, unlike the 32-bit one.
TEST_F(SelectionDetail, RGB24RectangleReadKeepsTheEdges) {
    std::vector<uint16_t> src(3 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t((i + 1) << 8);
    std::vector<uint8_t> dst(12, 0xCC);
    CVL_RGBA64RectToRGBA24(src.data(), 0, 0, 3, 1, 3, 0, dst.data());
    EXPECT_EQ(dst[6], 9);
    EXPECT_EQ(dst[8], 11);
    EXPECT_EQ(dst[9], 0xCC);
    std::fill(dst.begin(), dst.end(), 0xCC);
    CVL_RGBA64RectToRGBA32(src.data(), 0, 0, 3, 1, 3, 0, dst.data());
    EXPECT_EQ(dst[0], 0xCC);  // height 1 reaches the bottom: nothing is left
}

}  // namespace
