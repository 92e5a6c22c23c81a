// Pixel exchange between host buffers and layers: loads, reads, copies,
// fills, converters and channel reads.
#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

using Px = std::array<uint16_t, 4>;

// Gathers the four channels into one value, so a single EXPECT_EQ compares and prints a whole
// pixel.
Px pixelOf(const uint16_t* p) { return {p[0], p[1], p[2], p[3]}; }

// Writes the 8 bytes of a pixel straight into the layer. Tests can thus start from values that a
// load from 8-bit data cannot produce, such as 7 or 777.
void setPixel(uint16_t* p, const Px& v) { std::memcpy(p, v.data(), 8); }

// Lets tests set the selection and the paper texture directly in the engine's state. Both are
// planes with one value per canvas pixel, stored row by row.
class Pixels : public Canvas {
protected:
    // Gives every canvas pixel the same texture value: 0 protects, 64 covers about half, 128
    // covers fully. The map is allocated from W and H on first use, so the canvas must be made
    // first.
    void useTexture(uint8_t value) {
        EngineState& e = engine();
        if (!e.brush.textureMap) e.brush.textureMap = newCharUndoReduce(int64_t{W} * H);
        std::memset(e.brush.textureMap, value, size_t(W) * H);
    }
    void fillMask(uint16_t value) { std::fill(engine().mask.maskPlane, engine().mask.maskPlane + W * H, value); }
    // Returns a reference so that tests can assign through it. The index is not checked, so x and
    // y must lie on the canvas.
    uint16_t& mask(int x, int y) { return engine().mask.maskPlane[y * W + x]; }
};

// One pixel loaded onto one old pixel, worked out by hand from the coverage
// and blend formulas (mask 0x8000 and texture 64 both give l = 33023).
struct LoadCase {
    const char* what;
    Px old;
    // Bytes widen by a shift of 8, so 255 becomes 65280 and not 65535.
    std::array<uint8_t, 4> src;
    // The caller's flag that asks for mask and texture to be honoured; at 0 the load takes the
    // plain path whatever the next three fields hold.
    int applyMask;
    int maskEnabled;
    int maskValue;  // -1: leave the fresh mask (all selected)
    int texture;    // -1: no texture map
    // With the lock on, the old alpha must survive in each branch, while the colour follows the
    // same rule as without it.
    int alphaLocked;
    Px expected;
};

// Row "between" traced: mask 0x8000 has high byte 128, so l = (129 x 65535) >> 8 = 33023. Red is
// (10 x 33023 + ((1000 x 32512) >> 8)) >> 8 = (330230 + 127000) >> 8 = 1786. For alpha, (6604600 +
// 5080000) >> 8 = 45642. When texture and mask both count, the second factor scales the first:
// (129 x 33023) >> 8 = 16640, which turns alpha 40 into 2600.
const LoadCase kLoadCases[] = {
    {"plain white", {0, 0, 0, 0}, {255, 255, 255, 255}, 0, 1, -1, -1, 0, {65280, 65280, 65280, 65280}},
    {"plain s3=0 clears", {1, 2, 3, 4}, {10, 20, 30, 0}, 0, 1, -1, -1, 0, {0, 0, 0, 0}},
    {"plain locked keeps alpha", {1, 2, 3, 4}, {10, 20, 30, 0}, 0, 1, -1, -1, 1, {2560, 5120, 7680, 4}},
    {"flag clear ignores a protecting mask", {1, 2, 3, 4}, {10, 20, 30, 40}, 0, 1, 0, -1, 0, {2560, 5120, 7680, 10240}},
    {"mask disabled takes the plain path", {1, 2, 3, 4}, {10, 20, 30, 0}, 1, 0, 0, -1, 0, {0, 0, 0, 0}},
    {"l=65535 keeps colour of a clear source", {1, 2, 3, 4}, {10, 20, 30, 0}, 1, 1, 65535, -1, 0, {2560, 5120, 7680, 0}},
    {"l=65535 locked", {1, 2, 3, 4}, {10, 20, 30, 99}, 1, 1, 65535, -1, 1, {2560, 5120, 7680, 4}},
    {"l=0 (high byte 0)", {1, 2, 3, 4}, {10, 20, 30, 40}, 1, 1, 0x00FF, -1, 0, {1, 2, 3, 4}},
    {"d3=0 full colour, scaled alpha", {100, 200, 300, 0}, {10, 20, 30, 40}, 1, 1, 0x8000, -1, 0, {2560, 5120, 7680, 5159}},
    {"d3=0 locked", {100, 200, 300, 0}, {10, 20, 30, 40}, 1, 1, 0x8000, -1, 1, {2560, 5120, 7680, 0}},
    {"s3=0 fades alpha only", {1000, 2000, 3000, 40000}, {10, 20, 30, 0}, 1, 1, 0x8000, -1, 0, {1000, 2000, 3000, 19843}},
    {"s3=0 locked", {1000, 2000, 3000, 40000}, {10, 20, 30, 0}, 1, 1, 0x8000, -1, 1, {1000, 2000, 3000, 40000}},
    {"between", {1000, 2000, 3000, 40000}, {10, 20, 30, 200}, 1, 1, 0x8000, -1, 0, {1786, 3572, 5358, 45642}},
    {"between locked", {1000, 2000, 3000, 40000}, {10, 20, 30, 200}, 1, 1, 0x8000, -1, 1, {1786, 3572, 5358, 40000}},
    {"texture 64 alone", {1000, 2000, 3000, 40000}, {10, 20, 30, 200}, 1, 0, -1, 64, 0, {1786, 3572, 5358, 45642}},
    {"texture 0 protects", {1, 2, 3, 4}, {10, 20, 30, 40}, 1, 0, -1, 0, 0, {1, 2, 3, 4}},
    {"texture 128 is full", {1, 2, 3, 4}, {10, 20, 30, 40}, 1, 0, -1, 128, 0, {2560, 5120, 7680, 10240}},
    {"texture and mask multiply", {100, 200, 300, 0}, {10, 20, 30, 40}, 1, 1, 0x8000, 64, 0, {2560, 5120, 7680, 2600}},
};

TEST_F(Pixels, LoadRGBA32LayerHandWorkedTable) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a new engine, so a texture map, lock or mask value of the row
        // before cannot leak into it. Rows with texture -1 depend on there being no map.
        cvltest::freshEngine();
        makeCanvas(3, 2);
        addLayer(2);
        // The target is (1, 1) and not the origin, so a mistake in the row or column offset
        // reaches another pixel.
        setPixel(px(2, 1, 1), c.old);
        slot(2).alphaLocked = uint8_t(c.alphaLocked);
        engine().mask.maskEnabled = uint8_t(c.maskEnabled);
        // Written even when the mask is disabled, which proves that the protecting value 0 is then
        // ignored.
        if (c.maskValue >= 0) mask(1, 1) = uint16_t(c.maskValue);
        if (c.texture >= 0) useTexture(uint8_t(c.texture));
        // The flag is read from its low byte.
        CVL_LoadRGBA32Layer(c.src.data(), 4, 2, 1, 1, 1, 1, c.applyMask ? 0x101 : 0x100);
        EXPECT_EQ(pixelOf(px(2, 1, 1)), c.expected);
        // A neighbour outside the 1 x 1 load must stay clear.
        EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{0, 0, 0, 0}));
    }
}

// A source of w x h pixels with distinct bytes and a padded stride.
std::vector<uint8_t> patternSource(int w, int h, int stride) {
    // Padding is filled with 0xEE, so a load that mistakes it for pixels brings in a foreign
    // value.
    std::vector<uint8_t> s(size_t(stride) * h, 0xEE);
    // The largest block used is 10 x 10, whose top value is 144 + 18 + 3 + 1 = 166, so nothing
    // wraps. All bytes are above 0 and alpha is at least 4, which keeps the plain load from
    // clearing a pixel and tells loaded pixels from untouched ones.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) s[size_t(y) * stride + 4 * x + c] = uint8_t(16 * y + 2 * x + c + 1);
    return s;
}

// The rectangles hang over each side of an 8 x 6 canvas, cover it whole, just touch it from
// outside (x = 8, or six rows ending at y = -1) or miss it widely. Clipping must also move the
// source start: with the block at (-3, -2), canvas pixel (0, 0) shows source pixel (3, 2).
TEST_F(Pixels, LoadRGBA32LayerClipsAndKeepsTheSourceAnchored) {
    struct Clip {
        int x, y, w, h;
    };
    for (Clip c : {Clip{-3, -2, 6, 5}, Clip{5, 4, 6, 5}, Clip{-1, 3, 10, 10}, Clip{2, -4, 3, 5}, Clip{8, 0, 4, 4},
                   Clip{0, -6, 4, 6}, Clip{-20, -20, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        cvltest::freshEngine();
        makeCanvas(8, 6);
        addLayer(2);
        // The 12 extra bytes a row make a load that steps by width instead of stride drift from
        // the second row on.
        const int stride = c.w * 4 + 12;
        const std::vector<uint8_t> src = patternSource(c.w, c.h, stride);
        CVL_LoadRGBA32Layer(src.data(), stride, 2, c.x, c.y, c.w, c.h, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int sx = x - c.x, sy = y - c.y;
                // Asks from the canvas side which source pixel belongs here, independently of how
                // the load clips. A pixel with no source must still be 0.
                const bool inside = sx >= 0 && sx < c.w && sy >= 0 && sy < c.h;
                const uint16_t want = inside ? uint16_t(src[size_t(sy) * stride + 4 * sx] << 8) : 0;
                ASSERT_EQ(px(2, x, y)[0], want) << x << "," << y;
            }
    }
}

TEST_F(Pixels, LoadAtMinusTenWritesColumnsFromTheTenthSourceColumn) {
    makeCanvas(60, 2);
    addLayer(2);
    std::vector<uint8_t> src(50 * 4);
    // Each column carries its own number in red. Alpha has to be above 0, because the plain path
    // clears pixels whose source alpha is 0.
    for (int x = 0; x < 50; ++x) src[4 * x] = uint8_t(x), src[4 * x + 3] = 255;
    CVL_LoadRGBA32Layer(src.data(), 50 * 4, 2, -10, 0, 50, 1, 0);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(px(2, x, 0)[0], (x + 10) << 8);
    // Source columns 10 to 49 land on canvas columns 0 to 39, so column 40 is the first one left
    // alone.
    EXPECT_EQ(px(2, 40, 0)[3], 0);
}

// Bad arguments must leave everything as it was: layer pixels stay clear after null sources, and
// the host buffer keeps its filler when the slot has no pixels.
TEST_F(Pixels, LoadsIgnoreNullSourcesAndSlotsWithoutPixels) {
    makeCanvas(4, 4);
    addLayer(2);
    const uint8_t src[4] = {1, 2, 3, 4};
    CVL_LoadRGBA32Layer(nullptr, 4, 2, 0, 0, 1, 1, 0);
    CVL_LoadRGBA32(nullptr, 4, 0);
    CVL_LoadRGB24(nullptr, 3, 0);
    CVL_LoadRGB24ToAlpha(nullptr, 3, 0);
    CVL_Load(nullptr, 3, 4, 4);
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{0, 0, 0, 0}));
    // One index below zero and two for which this test creates no layer.
    for (int bad : {-1, 7, 272}) {
        CVL_LoadRGBA32Layer(src, 4, bad, 0, 0, 1, 1, 1);
        CVL_LoadRGBA32Into(src, 4, bad, 0, 0, 1, 1);
        CVL_LoadRGBA32LayerCompressed(src, 0, 4, bad);
        std::vector<uint8_t> out(4 * 16, 0x77);
        CVL_GetRGBA32Layer(out.data(), 16, bad);
        CVL_GetRGB24Layer(out.data(), 12, bad);
        EXPECT_EQ(out[0], 0x77);
    }
    // No current layer yet: the current-layer exports do nothing.
    cvltest::freshEngine();
    CVL_CreateImage(nullptr, 4, 4, 16, 0);
    CVL_LoadRGBA32(src, 4, 0);
    CVL_ClearMasked(1, 2, 3, 4);
    CVL_ClearMaskedAlpha(1, 2, 3, 4);
    EXPECT_EQ(CVL_GetRed64(0, 0), 0);
    EXPECT_EQ(CVL_GetMask64(0, 0), 0);
}

// Above 1000 pixels the rows are split among threads; the result is the same
// pixel for pixel, on both paths.
TEST_F(Pixels, ParallelLoadsMatchThePerPixelRule) {
    // Recomputes each pixel with plain scalar arithmetic from the old pixel, the source and the
    // mask, then repeats the comparison for the path without the mask.
    makeCanvas(40, 30);
    addLayer(2);
    CVL_SetLayer(2);
    std::vector<uint8_t> src(40 * 30 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + (i >> 5));
    // Steps of 97 are smaller than 256 and climb past 65535 within the 1200 pixels, so each mask
    // high byte occurs, including the special cases 0 and 255.
    for (int i = 0; i < 40 * 30; ++i) engine().mask.maskPlane[i] = uint16_t(i * 97);
    // Column 0 gets alpha 0, which reaches the branch for an empty destination.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) setPixel(px(2, x, y), {uint16_t(x * 100), uint16_t(y * 300), 5000, uint16_t(x * 1500)});
    // The blend depends on the old pixel, which the load overwrites, so a copy is taken first.
    std::vector<Px> before;
    for (int i = 0; i < 40 * 30; ++i) before.push_back(pixelOf(px(2, i % 40, i / 40)));
    CVL_LoadRGBA32(src.data(), 40 * 4, 1);
    for (int i = 0; i < 40 * 30; ++i) {
        const uint8_t* s = &src[size_t(i) * 4];
        const Px d = before[size_t(i)];
        const uint32_t h = engine().mask.maskPlane[i] >> 8;
        // High byte 0 needs its own case, since the formula would give (1 x 65535) >> 8 = 255 and
        // let a little through. High byte 255 gives 65535 by either route. The products below fit
        // 32 bits, the largest possible being 65535 x 65535 = 4294836225.
        const uint32_t l = h == 0 ? 0 : h == 255 ? 65535 : ((h + 1) * 65535) >> 8;
        Px want = d;
        if (l == 65535)
            want = {uint16_t(s[0] << 8), uint16_t(s[1] << 8), uint16_t(s[2] << 8), uint16_t(s[3] << 8)};
        else if (l && d[3] == 0)
            want = {uint16_t(s[0] << 8), uint16_t(s[1] << 8), uint16_t(s[2] << 8), uint16_t((s[3] * l) >> 8)};
        else if (l && s[3] == 0)
            want[3] = uint16_t((d[3] * (65535 - l)) >> 16);
        else if (l)
            for (int c = 0; c < 4; ++c) want[c] = uint16_t(((s[c] * l) + ((d[c] * (65535 - l)) >> 8)) >> 8);
        ASSERT_EQ(pixelOf(px(2, i % 40, i / 40)), want) << i;
    }
    CVL_LoadRGBA32(src.data(), 40 * 4, 0);
    for (int i = 0; i < 40 * 30; ++i) {
        const uint8_t* s = &src[size_t(i) * 4];
        // A source alpha of 0 clears the whole pixel here, whereas the masked path at full
        // coverage keeps the source colour beside the zero alpha.
        const Px want = s[3] ? Px{uint16_t(s[0] << 8), uint16_t(s[1] << 8), uint16_t(s[2] << 8), uint16_t(s[3] << 8)}
                             : Px{0, 0, 0, 0};
        ASSERT_EQ(pixelOf(px(2, i % 40, i / 40)), want) << i;
    }
}

// A large odd-width layer: rows alternate in alignment, and the block is big
// enough to be written around the caches.
TEST_F(Pixels, LargeLoadsAndReadsKeepTheRuleOnEveryRow) {
    // A row takes 1025 x 8 = 8200 bytes, which is 8 more than a multiple of 16; this is what
    // shifts the alignment from one row to the next.
    makeCanvas(1025, 1024);
    addLayer(2);
    const int64_t n = int64_t{W} * H;
    std::vector<uint8_t> src(size_t(n) * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 11 + (i >> 9));
    // Every fifth pixel is transparent, so cleared and copied pixels sit side by side within any
    // group handled together.
    for (int64_t i = 0; i < n; i += 5) src[size_t(i) * 4 + 3] = 0;
    CVL_LoadRGBA32Layer(src.data(), W * 4, 2, 0, 0, W, H, 0);
    std::vector<uint8_t> back(size_t(n) * 4, 0);
    CVL_GetRGBA32Layer(back.data(), W * 4, 2);
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* s = &src[size_t(i) * 4];
        const uint16_t* d = px(2, int(i % W), int(i / W));
        for (int c = 0; c < 4; ++c) {
            // The expected layer value has a zero low byte, so reading it back must return the
            // source byte exactly, or 0 for a cleared pixel.
            const uint16_t want = s[3] ? uint16_t(s[c] << 8) : 0;
            ASSERT_EQ(d[c], want) << i;
            ASSERT_EQ(back[size_t(i) * 4 + c], want >> 8) << i;
        }
    }
    // Alpha-locked: colour from the source, alpha kept.
    for (int64_t i = 0; i < n; ++i) px(2, int(i % W), int(i / W))[3] = uint16_t(i);
    slot(2).alphaLocked = 1;
    CVL_LoadRGBA32Layer(src.data(), W * 4, 2, 0, 0, W, H, 0);
    // With the lock on, pixels of source alpha 0 take the source colour as well; the clearing rule
    // of the unlocked path does not apply. The alpha values are the pixel numbers reduced to 16
    // bits, so a swapped or rewritten alpha shows.
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t* d = px(2, int(i % W), int(i / W));
        ASSERT_EQ(d[1], src[size_t(i) * 4 + 1] << 8) << i;
        ASSERT_EQ(d[3], uint16_t(i)) << i;
    }
}

TEST_F(Pixels, GetRGBA32LayerNarrowsToTheHighByteAndKeepsStridePadding) {
    makeCanvas(40, 30);
    addLayer(2);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) setPixel(px(2, x, y), {uint16_t(x * 1000 + 255), 65535, 0x12FF, uint16_t(y)});
    // Eight filler bytes follow each row; the first of them, at offset 160, is checked after the
    // row's pixels.
    const int stride = 40 * 4 + 8;
    std::vector<uint8_t> out(size_t(stride) * 30, 0xAB);
    CVL_GetRGBA32Layer(out.data(), stride, 2);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const uint8_t* p = &out[size_t(y) * stride + 4 * x];
            ASSERT_EQ(p[0], (x * 1000 + 255) >> 8);
            ASSERT_EQ(p[1], 255);
            ASSERT_EQ(p[2], 0x12);
            // Alpha was set to the row number, below 256, so its high byte is 0.
            ASSERT_EQ(p[3], 0);
        }
        ASSERT_EQ(out[size_t(y) * stride + 160], 0xAB);
    }
    // Opaque white round trip: 65280 in, 255 out.
    CVL_SetLayer(2);
    const uint8_t white[4] = {255, 255, 255, 255};
    CVL_LoadRGBA32Layer(white, 4, 2, 0, 0, 1, 1, 0);
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{65280, 65280, 65280, 65280}));
    CVL_GetRGBA32(out.data(), stride);
    // The AND of four bytes is 255 only if each of them is 255.
    EXPECT_EQ(out[0] & out[1] & out[2] & out[3], 255);
}

// Odd widths leave channels for the scalar tail after the vector loop; low
// bytes of 0x80 and above show a tail that rounds instead of taking the
// high byte.
TEST_F(Pixels, NarrowingTruncatesOnEveryWidthAndOffset) {
    for (int w : {1, 3, 5, 13, 17, 33}) {
        makeCanvas(w, 2);
        addLayer(2);
        // Red's high byte is 0x10 + x and its low byte 0xFF, so rounding would give one too many
        // in each column. Alpha 0xFEFF must likewise become 0xFE.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
                setPixel(px(2, x, y), {uint16_t(0x10FF + 0x100 * x), uint16_t(0x2080 + y), uint16_t(0x30C1 + x),
                                       uint16_t(0xFEFF)});
        // The destination at every offset within a vector register.
        for (int offset = 0; offset < 16; offset += 5) {
            const int stride = w * 4 + 3;
            // The 16 spare bytes make room for the largest offset, 15, after two full rows.
            std::vector<uint8_t> out(size_t(stride) * 2 + 16, 0xAB);
            CVL_GetRGBA32Layer(out.data() + offset, stride, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = &out[size_t(offset) + size_t(y) * stride + 4 * x];
                    ASSERT_EQ(p[0], 0x10 + x) << w << " " << offset;
                    ASSERT_EQ(p[1], 0x20) << w << " " << offset;
                    ASSERT_EQ(p[2], 0x30) << w << " " << offset;
                    ASSERT_EQ(p[3], 0xFE) << w << " " << offset;
                }
            for (int i = 0; i < offset; ++i) ASSERT_EQ(out[size_t(i)], 0xAB);  // nothing before
            // Looks at the byte after the second row's last pixel, where a vector store that is
            // too wide would spill.
            ASSERT_EQ(out[size_t(offset) + size_t(stride) + 4 * w], 0xAB);  // row padding kept
        }
    }
}

// Source bytes come in the order blue, green, red: 10, 20, 30 gives red 30 x 256 = 7680 and blue
// 2560. Alpha becomes the full 65535, not the 65280 that a widened 255 would give.
TEST_F(Pixels, LoadBGR24WritesOpaquePixelsClippedToTheCanvas) {
    makeCanvas(3, 2);
    const uint8_t src[2 * 12] = {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    // The height claims 5 rows but the buffer holds 2, so the clip to the canvas must come before
    // any source row is read.
    CVL_Load(src, 12, 4, 5);  // wider and taller than the canvas
    EXPECT_EQ(pixelOf(px(1, 0, 0)), (Px{7680, 5120, 2560, 65535}));
    EXPECT_EQ(pixelOf(px(1, 2, 1)), (Px{768, 768, 768, 65535}));
}

// Alpha 777 must survive all paths, because the source has none to offer. Mask 0x8000 gives l =
// 33023 and red 1786, as in the table above.
TEST_F(Pixels, LoadRGB24WritesColourOnlyPlainAndMasked) {
    makeCanvas(2, 1);
    addLayer(2);
    CVL_SetLayer(2);
    setPixel(px(2, 0, 0), {1000, 2000, 3000, 777});
    setPixel(px(2, 1, 0), {1000, 2000, 3000, 777});
    mask(0, 0) = 0x8000;
    mask(1, 0) = 0;
    const uint8_t src[6] = {10, 20, 30, 10, 20, 30};
    CVL_LoadRGB24(src, 6, 1);
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{1786, 3572, 5358, 777}));
    EXPECT_EQ(pixelOf(px(2, 1, 0)), (Px{1000, 2000, 3000, 777}));
    // Flag 0 bypasses the mask although it is still enabled, so the pixel protected a moment ago
    // now takes the source colour.
    CVL_LoadRGB24(src, 6, 0);
    EXPECT_EQ(pixelOf(px(2, 1, 0)), (Px{2560, 5120, 7680, 777}));
}

// RGB24 loads and reads split into one-row chunks on several threads keep the
// per-pixel rule on every row, with and without the selection, and padding
// past each row of the host buffer stays untouched.
TEST_F(Pixels, RGB24LoadsAndReadsSplitAmongThreadsKeepTheRule) {
    makeCanvas(13, 40);
    addLayer(2);
    CVL_SetLayer(2);
    // Two filler bytes end each 39-byte row; the read-back test checks both.
    const int stride = 13 * 3 + 2;
    std::vector<uint8_t> src(size_t(stride) * 40, 0xEE);
    for (int y = 0; y < 40; ++y)
        for (int i = 0; i < 13 * 3; ++i) src[size_t(y) * stride + i] = uint8_t(y * 31 + i * 7);
    for (int i = 0; i < 13 * 40; ++i) engine().mask.maskPlane[i] = uint16_t(i * 397);
    for (int threads : {1, 3}) {
        // Thread count and chunk work are settings shared by the whole process, which is why they
        // are put back after the loop.
        cvl::set_parallel_threads(threads);
        cvl::set_parallel_chunk_work(1);
        // The masked load runs first and the plain one last, so that the layer ends up holding the
        // source colours exactly. The read-back below compares against the source and relies on
        // this order.
        for (int applyMask : {1, 0}) {
            // Pixels are reset before each load, since a masked result depends on what was there.
            for (int i = 0; i < 13 * 40; ++i) setPixel(px(2, i % 13, i / 13), {1000, uint16_t(i * 50), 3000, 777});
            CVL_LoadRGB24(src.data(), stride, applyMask);
            for (int i = 0; i < 13 * 40; ++i) {
                const uint8_t* s = &src[size_t(i / 13) * stride + size_t(i % 13) * 3];
                const uint32_t h = engine().mask.maskPlane[i] >> 8;
                // Full coverage applies without the flag or from high byte 255 on; high byte 0
                // protects; between them the formula scales by (h + 1) / 256.
                const uint32_t l = !applyMask || h == 255 ? 65535 : h == 0 ? 0 : ((h + 1) * 65535) >> 8;
                Px want = {1000, uint16_t(i * 50), 3000, 777};
                for (int c = 0; c < 3; ++c)
                    if (l == 65535)
                        want[size_t(c)] = uint16_t(s[c] << 8);
                    else if (l)
                        want[size_t(c)] = uint16_t(((s[c] * l) + ((want[size_t(c)] * (65535 - l)) >> 8)) >> 8);
                ASSERT_EQ(pixelOf(px(2, i % 13, i / 13)), want) << threads << " threads, mask " << applyMask << ", " << i;
            }
        }
        std::vector<uint8_t> back(src.size(), 0x55);
        CVL_GetRGB24(back.data(), stride);
        for (int y = 0; y < 40; ++y) {
            for (int i = 0; i < 13 * 3; ++i)
                ASSERT_EQ(back[size_t(y) * stride + i], src[size_t(y) * stride + i]) << threads << " threads";
            ASSERT_EQ(back[size_t(y) * stride + 13 * 3], 0x55);
            ASSERT_EQ(back[size_t(y) * stride + 13 * 3 + 1], 0x55);
        }
    }
    // Passing 0 ends the forced settings, so later tests are not run with one-row chunks.
    cvl::set_parallel_chunk_work(0);
    cvl::set_parallel_threads(0);
}

// The other loads, reads and converters give the same bytes whether their
// rows run on one thread or are shared a row a chunk among three.
TEST_F(Pixels, ConversionsSplitAmongThreadsGiveTheSameBytes) {
    makeCanvas(13, 40);
    addLayer(2);
    addLayer(3);
    CVL_SetLayer(2);
    const int W = 13, H = 40, stride3 = W * 3 + 2;
    std::vector<uint8_t> rgb(size_t(stride3) * H), rgba(size_t(W) * H * 4);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37 + 11);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 53 + 5);
    for (int i = 0; i < W * H; ++i) engine().mask.maskPlane[i] = uint16_t(i * 397);
    // Performs the whole series under one thread setting and appends each result to one byte
    // string, so that a single comparison covers all of them.
    auto run = [&](int threads) {
        cvl::set_parallel_threads(threads);
        cvl::set_parallel_chunk_work(threads == 1 ? 0 : 1);
        std::vector<uint8_t> out;
        auto keep = [&](const void* p, size_t n) {
            out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        CVL_Load(rgb.data(), stride3, W, H);
        // Each row has 8 values, or 16 bytes, of filler after its pixels. The filler is kept in
        // the result too, so a chunk writing past its row makes the runs differ.
        std::vector<uint16_t> wide(size_t(W * 4 + 8) * H, 0x5A5A);  // rows of W * 8 + 16 bytes
        CVL_GetRGBA64Layer(wide.data(), W * 8 + 16, 2);
        keep(wide.data(), wide.size() * 2);
        CVL_LoadRGB24ToAlpha(rgb.data(), stride3, 0);
        // Starting one byte later gives the masked load different values from the plain one. The
        // last row then ends at 1 + 39 x 41 + 39 = 1639, still inside the 1640 bytes.
        CVL_LoadRGB24ToAlpha(rgb.data() + 1, stride3, 1);
        std::vector<uint8_t> three(size_t(stride3) * H, 0x55);
        CVL_GetRGB24FromAlpha(three.data(), stride3);
        keep(three.data(), three.size());
        CVL_SetRGBA64Layer(wide.data(), W * 8 + 16, 3);
        CVL_GetRGBA64Layer(wide.data(), W * 8, 3);
        keep(wide.data(), wide.size() * 2);
        std::vector<uint8_t> a(size_t(W) * H * 4, 1), b(size_t(W) * H * 3, 2);
        // The four converters feed each other: alpha is spread into b, b's mean becomes a's alpha,
        // then b is refilled with colour and copied into a, which keeps that alpha. A fault in an
        // early step therefore still shows in the final bytes.
        CVL_RGBAlphaToRGB(b.data(), W, H, rgba.data());
        CVL_RGBToRGBAlpha(a.data(), W, H, b.data());
        CVL_RGBAToRGB(b.data(), W, H, rgba.data());
        CVL_RGBToRGBA(a.data(), W, H, b.data());
        keep(a.data(), a.size());
        keep(b.data(), b.size());
        return out;
    };
    const std::vector<uint8_t> one = run(1), shared = run(3);
    cvl::set_parallel_chunk_work(0);
    cvl::set_parallel_threads(0);
    EXPECT_EQ(one, shared);
}

// Unmasked, alpha is the mean of the three bytes, cut to a whole number: (10 + 20 + 31) / 3 = 20
// and 200 / 3 = 66, each times 256. The masked variant uses another source value, so the two
// results are not interchangeable.
TEST_F(Pixels, LoadRGB24ToAlphaPlainAndMaskedVariant) {
    makeCanvas(3, 1);
    addLayer(2);
    CVL_SetLayer(2);
    const uint8_t src[9] = {10, 20, 31, 200, 0, 0, 200, 9, 9};
    CVL_LoadRGB24ToAlpha(src, 9, 0);
    EXPECT_EQ(px(2, 0, 0)[3], 20 * 256);
    EXPECT_EQ(px(2, 1, 0)[3], 66 * 256);
    // Masked: the full 16-bit mask value weighs, l = (0x8000 x 65535) >> 16 = 32767,
    // and only the first source byte counts.
    for (int x = 0; x < 3; ++x) px(2, x, 0)[3] = 40000;
    mask(0, 0) = 0x8000;
    mask(1, 0) = 0;
    mask(2, 0) = 65535;
    CVL_LoadRGB24ToAlpha(src, 9, 1);
    EXPECT_EQ(px(2, 0, 0)[3], 21279);  // (327670 + 5120000) >> 8
    EXPECT_EQ(px(2, 1, 0)[3], 40000);
    // A fully selected pixel takes the first byte, 200, and not the mean of 200, 9 and 9.
    EXPECT_EQ(px(2, 2, 0)[3], 200 * 256);
    EXPECT_EQ(px(2, 0, 0)[0], 0);  // colour untouched
    // Texture alone: t = 64 gives w = 128 and l = (128 x 65535) >> 8 = 32767; t = 0 protects.
    CVL_EnableMask(0);
    useTexture(64);
    engine().brush.textureMap[1] = 0;
    for (int x = 0; x < 3; ++x) px(2, x, 0)[3] = 40000;
    CVL_LoadRGB24ToAlpha(src, 9, 1);
    // (200 x 32767 + ((40000 x 32768) >> 8)) >> 8 = (6553400 + 5120000) >> 8 = 45599.
    EXPECT_EQ(px(2, 2, 0)[3], 45599);  // blend(200, 40000, 32767)
    EXPECT_EQ(px(2, 1, 0)[3], 40000);
}

// Fully selected pixels take the fill as given, alpha included (40 x 256 = 10240). Unselected ones
// stay as they are. Those between blend their colour but get alpha 65535: at 32768 red is (10 x
// 32768 + ((1000 x 32767) >> 8)) >> 8 = 1779.
TEST_F(Pixels, ClearMaskedBlendsPartlySelectedPixelsAndMakesThemOpaque) {
    makeCanvas(3, 1);
    for (int x = 0; x < 3; ++x) setPixel(px(1, x, 0), {1000, 2000, 3000, 5});
    mask(0, 0) = 65535;
    mask(1, 0) = 0;
    mask(2, 0) = 32768;
    CVL_ClearMasked(10, 20, 30, 40);
    EXPECT_EQ(pixelOf(px(1, 0, 0)), (Px{2560, 5120, 7680, 10240}));
    EXPECT_EQ(pixelOf(px(1, 1, 0)), (Px{1000, 2000, 3000, 5}));
    EXPECT_EQ(pixelOf(px(1, 2, 0))[0], 1779);
    EXPECT_EQ(pixelOf(px(1, 2, 0))[3], 65535);
    // With the mask off all pixels are filled, including the one whose mask value is 0.
    CVL_EnableMask(0);
    CVL_ClearMasked(1, 2, 3, 4);
    EXPECT_EQ(pixelOf(px(1, 1, 0)), (Px{256, 512, 768, 1024}));
}

// The two stages build on each other. First, with the mask off and alpha locked, both pixels
// change colour and keep alpha 4; then, unlocked and masked, pixel 0 takes everything while pixel
// 1 must still show the result of the first stage.
TEST_F(Pixels, ClearMaskedAlphaRespectsAlphaLockAndMask) {
    makeCanvas(2, 1);
    addLayer(2);
    CVL_SetLayer(2);
    setPixel(px(2, 0, 0), {1, 2, 3, 4});
    setPixel(px(2, 1, 0), {1, 2, 3, 4});
    CVL_EnableMask(0);
    slot(2).alphaLocked = 1;
    CVL_ClearMaskedAlpha(10, 20, 30, 40);
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{2560, 5120, 7680, 4}));
    slot(2).alphaLocked = 0;
    CVL_EnableMask(1);
    mask(1, 0) = 0;
    CVL_ClearMaskedAlpha(50, 60, 70, 80);
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{12800, 15360, 17920, 20480}));
    EXPECT_EQ(pixelOf(px(2, 1, 0)), (Px{2560, 5120, 7680, 4}));
    // Without the temporary block nothing happens.
    cvltest::failAllocations(8);
    CVL_ClearMaskedAlpha(0, 0, 0, 0);
    // Allocation is restored before the check, so the failure is confined to the one call under
    // test.
    cvltest::restoreAllocations();
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{12800, 15360, 17920, 20480}));
}

TEST_F(Pixels, HostBufferFills) {
    makeCanvas(3, 2);
    std::vector<uint16_t> b64(2 * 14, 9);  // stride 28 bytes: 3 pixels + 4 bytes
    // Channel values are cut to 16 bits: 70000 is stored as 70000 - 65536 = 4464.
    CVL_ClearRGBA64(b64.data(), 28, 65535, 1, 2, 70000);
    EXPECT_EQ(b64[0], 65535);
    EXPECT_EQ(b64[3], uint16_t(70000));
    EXPECT_EQ(b64[14 + 2], 2);
    // Index 12 is the first value after the three pixels of row 0, which the fill must skip.
    EXPECT_EQ(b64[12], 9);
    std::vector<uint8_t> b32(2 * 16, 9);
    CVL_ClearRGBA32(b32.data(), 16, 1, 2, 3, 4);
    EXPECT_EQ(b32[16 + 8 + 3], 4);
    EXPECT_EQ(b32[12], 9);
    std::vector<uint8_t> buf(5 * 4 + 1, 9);
    CVL_ClearRGBA32Buf(buf.data(), 5, 1, 7, 8, 9, 10);
    EXPECT_EQ(buf[16], 7);
    // Byte 20 lies just past the five pixels and guards against a fill that is one pixel too long.
    EXPECT_EQ(buf[20], 9);
    CVL_ClearRGBA64(nullptr, 0, 1, 1, 1, 1);
    CVL_ClearRGBA32(nullptr, 0, 1, 1, 1, 1);
    CVL_ClearRGBA32Buf(nullptr, 5, 1, 1, 1, 1, 1);
}

// Value i x 1111 identifies each channel by its position: the last channel of pixel (2, 1) is
// number (1 x 3 + 2) x 4 + 3 = 23.
TEST_F(Pixels, RawCopiesAndSixteenBitReads) {
    makeCanvas(3, 2);
    addLayer(2);
    addLayer(3);
    std::vector<uint16_t> data(3 * 2 * 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint16_t(i * 1111);
    CVL_SetLayerData(data.data(), 2);
    EXPECT_EQ(px(2, 2, 1)[3], 23 * 1111);
    CVL_CopyLayerData(2, 3);
    std::vector<uint16_t> back(data.size(), 0);
    CVL_GetLayerData(back.data(), 3);
    EXPECT_EQ(back, data);
    // Null buffers and a slot without a layer must be ignored.
    CVL_SetLayerData(nullptr, 2);
    CVL_GetLayerData(nullptr, 2);
    CVL_CopyLayerData(2, 9);
    // Strided whole-layer copies.
    std::vector<uint16_t> strided(2 * 16, 5);  // 32-byte rows
    CVL_GetRGBA64Layer(strided.data(), 32, 2);
    // A 32-byte row is 16 values, 12 of pixels and 4 of filler, so 16 + 11 is the last channel of
    // the second row and index 12 is filler.
    EXPECT_EQ(strided[16 + 11], 23 * 1111);
    EXPECT_EQ(strided[12], 5);
    strided[16] = 4242;
    CVL_SetRGBA64Layer(strided.data(), 32, 3);
    EXPECT_EQ(px(3, 0, 1)[0], 4242);
    // A rectangle: its first pixel lands at the destination's first pixel;
    // the part off the layer is neither read nor written.
    std::vector<uint16_t> rect(2 * 8, 1);
    CVL_GetRGBA64LayerRect(rect.data(), 16, 2, 1, 0, 2, 2);
    // The rectangle starts at x = 1, whose first channel is value 4. Its last pixel is (2, 1),
    // value 20, stored one row of 8 values and one pixel further on.
    EXPECT_EQ(rect[0], 4 * 1111);
    EXPECT_EQ(rect[8 + 4], 20 * 1111);
    std::fill(rect.begin(), rect.end(), 1);
    // Only (2, 1) of this 2 x 2 rectangle lies on the layer. The places of its right and lower
    // neighbours keep their filler.
    CVL_GetRGBA64LayerRect(rect.data(), 16, 2, 2, 1, 2, 2);
    EXPECT_EQ(rect[0], 20 * 1111);
    EXPECT_EQ(rect[4], 1);
    EXPECT_EQ(rect[8], 1);
}

TEST_F(Pixels, ChannelReadsAndRGB24Reads) {
    makeCanvas(3, 2);
    setPixel(px(1, 2, 1), {100, 200, 300, 0x4455});
    EXPECT_EQ(CVL_GetRed64(2, 1), 100);
    EXPECT_EQ(CVL_GetGreen64(2, 1), 200);
    EXPECT_EQ(CVL_GetBlue64(2, 1), 300);
    EXPECT_EQ(CVL_GetAlpha64(2, 1), 0x4455);
    // The first layer of a new canvas starts out white, which is also why rgb[0] is 255 below.
    EXPECT_EQ(CVL_GetRed64(0, 0), 65535);
    // Coordinates just past each edge answer 0 instead of reading a neighbouring row.
    EXPECT_EQ(CVL_GetRed64(3, 0), 0);
    EXPECT_EQ(CVL_GetRed64(-1, 0), 0);
    EXPECT_EQ(CVL_GetAlpha64(0, 2), 0);
    std::vector<uint8_t> rgb(2 * 10, 7);
    CVL_GetRGB24(rgb.data(), 10);
    EXPECT_EQ(rgb[0], 255);
    // Byte 16 is the red of pixel (2, 1); 100 is below 256, so its high byte is 0.
    EXPECT_EQ(rgb[10 + 6], 0);
    EXPECT_EQ(rgb[9], 7);
    CVL_GetRGB24FromAlpha(rgb.data(), 10);
    // The alpha read repeats the high byte of 0x4455 in all three channels, here the first and the
    // last of the same pixel.
    EXPECT_EQ(rgb[10 + 6], 0x44);
    EXPECT_EQ(rgb[10 + 8], 0x44);
    EXPECT_EQ(rgb[0], 255);
    CVL_GetRGB24Layer(rgb.data(), 10, 1);
    EXPECT_EQ(rgb[10 + 7], 0);
}

TEST_F(Pixels, HostSideConverters) {
    makeCanvas(4, 3);
    // A 2 x 2 RGBA64 block inside a 3-pixel-wide source (24-byte rows).
    std::vector<uint16_t> src(3 * 12);
    // The high byte is the value's index and the low byte 0xFF, so expected bytes can be read off
    // as positions and rounding would be one too high.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t((i << 8) | 0xFF);
    std::vector<uint8_t> rgb(2 * 7, 1), rgba(2 * 9, 1);
    CVL_GetRGB24FromRGBA64Rect(rgb.data(), 7, src.data(), 24, 50, 50, 2, 2);  // x, y move nothing
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[3], 4);
    // Second row, second pixel, blue: 12 + 4 + 2 = 18. The source pointer already stands at the
    // block, so 50, 50 has no effect.
    EXPECT_EQ(rgb[7 + 5], 18);
    EXPECT_EQ(rgb[6], 1);
    CVL_GetRGBA32FromRGBA64(rgba.data(), 9, 2, 2, src.data(), 24);
    EXPECT_EQ(rgba[7], 7);
    EXPECT_EQ(rgba[9 + 4], 16);
    EXPECT_EQ(rgba[8], 1);
    CVL_GetRGBA32FromRGBA64Rect(nullptr, 9, src.data(), 24, 0, 0, 2, 2);
    CVL_GetRGB24FromRGBA64Rect(rgb.data(), 7, nullptr, 24, 0, 0, 2, 2);

    // Packed rectangle reads with rows of source-width pixels.
    std::vector<uint8_t> packed(16, 3);
    // Unlike the reads above, this one uses its x and y. With 3-pixel rows, (1, 1) begins at value
    // (3 + 1) x 4 = 16. Three bytes are written per pixel, so two pixels end before packed[6].
    CVL_RGBA64RectToRGBA24(src.data(), 1, 1, 2, 1, 3, 0, packed.data());
    EXPECT_EQ(packed[0], 16);
    EXPECT_EQ(packed[5], 22);
    EXPECT_EQ(packed[6], 3);
    CVL_RGBA64RectToRGBA24(nullptr, 1, 1, 2, 1, 3, 0, packed.data());

    const uint8_t rgbaPx[8] = {1, 2, 3, 40, 5, 6, 7, 80};
    uint8_t three[6] = {};
    CVL_RGBAlphaToRGB(three, 2, 1, rgbaPx);
    EXPECT_EQ(three[3], 80);
    EXPECT_EQ(three[5], 80);
    CVL_RGBAToRGB(three, 2, 1, rgbaPx);
    EXPECT_EQ(three[3], 5);
    EXPECT_EQ(three[5], 7);
    const uint8_t rgbPx[6] = {10, 20, 31, 0, 0, 2};
    uint8_t four[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Sets alpha to the mean of the colour bytes and leaves the rest: (10 + 20 + 31) / 3 = 20 and
    // (0 + 0 + 2) / 3 = 0, while the 9 in red stays.
    CVL_RGBToRGBAlpha(four, 2, 1, rgbPx);
    EXPECT_EQ(four[3], 20);
    EXPECT_EQ(four[7], 0);
    EXPECT_EQ(four[0], 9);
    // The opposite half: colour is copied and the alpha 20 from the call before must remain.
    CVL_RGBToRGBA(four, 2, 1, rgbPx);
    EXPECT_EQ(four[2], 31);
    EXPECT_EQ(four[3], 20);
    CVL_RGBToRGBA(nullptr, 2, 1, rgbPx);
}

// A rectangle that reaches the canvas edge comes out one row and one column short, and the output
// is packed to the reduced width. Callers that step by the requested width would read shifted
// rows.
TEST_F(Pixels, RGBA64RectToRGBA32LosesTheEdgeRowAndColumn) {
    makeCanvas(4, 3);
    std::vector<uint16_t> src(4 * 3 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t(i << 8);
    std::vector<uint8_t> dst(4 * 3 * 4, 0xCC);
    CVL_RGBA64RectToRGBA32(src.data(), 0, 0, 4, 3, 4, 0, dst.data());
    // (4 - 1) x (3 - 1) pixels packed at 12 bytes per row.
    EXPECT_EQ(dst[12], 16);
    EXPECT_EQ(dst[12 + 11], 16 + 11);
    EXPECT_EQ(dst[24], 0xCC);
    // Negative x moves to 0 without shrinking the width.
    std::fill(dst.begin(), dst.end(), 0xCC);
    // The rectangle becomes (0, 1) with 2 x 1 pixels. It touches neither the right nor the bottom
    // edge, so both pixels arrive, as bytes 16 to 23.
    CVL_RGBA64RectToRGBA32(src.data(), -5, 1, 2, 1, 4, 0, dst.data());
    EXPECT_EQ(dst[0], 16);
    EXPECT_EQ(dst[7], 23);
    EXPECT_EQ(dst[8], 0xCC);
    CVL_RGBA64RectToRGBA32(src.data(), 3, 0, 5, 1, 4, 0, dst.data());  // nothing left
    CVL_RGBA64RectToRGBA32(nullptr, 0, 0, 2, 2, 4, 0, dst.data());
    EXPECT_EQ(dst[8], 0xCC);
}

// The raw calls move the stored plane unchanged, while CVL_GetMask64 answers 65535 minus the
// stored value: a fresh, fully selected mask reads as 0 and a stored 1000 as 64535. Outside the
// canvas, and with the mask off, it answers 0.
TEST_F(Pixels, MaskDataMovesAsItIs) {
    makeCanvas(3, 2);
    std::vector<uint16_t> m(6);
    CVL_GetMaskData16(m.data());
    EXPECT_EQ(m, std::vector<uint16_t>(6, 65535));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(CVL_GetMask64(x, y), 0);
    m = {0, 1, 2, 1000, 65534, 65535};
    CVL_SetMaskData16(m.data());
    EXPECT_EQ(mask(0, 1), 1000);
    EXPECT_EQ(CVL_GetMask64(0, 1), 64535);
    EXPECT_EQ(CVL_GetMask64(0, 0), 65535);
    EXPECT_EQ(CVL_GetMask64(3, 0), 0);
    EXPECT_EQ(CVL_GetMask64(0, -1), 0);
    CVL_EnableMask(0);
    EXPECT_EQ(CVL_GetMask64(0, 0), 0);
    CVL_GetMaskData16(nullptr);
    CVL_SetMaskData16(nullptr);
}

// Adds a 16 x 8 layer and a zlib stream of matching pixels. Tests damage or resize the stream and
// then look at which of three states the layer is in: loaded, cleared or untouched.
class Compressed : public Pixels {
protected:
    void SetUp() override {
        Pixels::SetUp();
        makeCanvas(16, 8);
        addLayer(2);
        image.resize(16 * 8 * 4);
        // Alpha is 255 throughout, because a source alpha of 0 would be cleared on loading and
        // look like missing data.
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i % 4 == 3 ? 255 : i * 13);
        // compressBound gives the worst-case size; compress then puts the real length into len,
        // and the stream is trimmed to it so that its end coincides with the end of the block.
        uLongf len = compressBound(image.size());
        stream.resize(len);
        compress(stream.data(), &len, image.data(), image.size());
        stream.resize(len);
    }
    // Fills the layer with 7, a value no load from bytes can leave, since loaded channels are
    // multiples of 256. Cleared pixels are 0, so all three outcomes can be told apart.
    void dirty() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) setPixel(px(2, x, y), {7, 7, 7, 7});
    }
    // The layer value for a pixel number counted row by row, so (x, y) is pixel y x 16 + x.
    Px expectedAt(size_t pixel) const {
        const uint8_t* s = &image[pixel * 4];
        return {uint16_t(s[0] << 8), uint16_t(s[1] << 8), uint16_t(s[2] << 8), uint16_t(s[3] << 8)};
    }
    std::vector<uint8_t> image, stream;
};

TEST_F(Compressed, AWholeStreamLoadsTheLayer) {
    dirty();
    // The stream sits in a block of exactly its size: nothing past it is read,
    // even when the length claims far more.
    std::vector<uint8_t> exact(stream);
    // The stream carries its own end mark, so a claimed length of 1 << 30 must make no difference
    // to the result.
    for (int32_t length : {int32_t(exact.size()), int32_t(1) << 30}) {
        dirty();
        CVL_LoadRGBA32LayerCompressed(exact.data(), 0, length, 2);
        for (size_t i = 0; i < 16 * 8; ++i) ASSERT_EQ(pixelOf(px(2, int(i % 16), int(i / 16))), expectedAt(i));
    }
}

// Half the stream yields the first pixel but not the last. The part that did not arrive must be
// transparent black and not the old sevens.
TEST_F(Compressed, AShortStreamLoadsWhatItYieldedOverTransparentBlack) {
    dirty();
    std::vector<uint8_t> shortStream(stream.begin(), stream.begin() + long(stream.size() / 2));
    CVL_LoadRGBA32LayerCompressed(shortStream.data(), 0, int32_t(shortStream.size()), 2);
    EXPECT_EQ(pixelOf(px(2, 0, 0)), expectedAt(0));
    EXPECT_EQ(pixelOf(px(2, 15, 7)), (Px{0, 0, 0, 0}));
}

TEST_F(Compressed, GarbageEmptyAndOversizedStreamsStayInsideTheBlocks) {
    std::vector<uint8_t> garbage(64);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    dirty();
    // The first byte is 11, whose low four bits are not the 8 that a zlib header requires, so
    // decoding fails at once. The layer is then cleared, not left as it was; lengths of 0 and
    // below end the same way.
    CVL_LoadRGBA32LayerCompressed(garbage.data(), 0, int32_t(garbage.size()), 2);
    EXPECT_EQ(pixelOf(px(2, 3, 3)), (Px{0, 0, 0, 0}));
    dirty();
    CVL_LoadRGBA32LayerCompressed(garbage.data(), 0, 0, 2);
    EXPECT_EQ(pixelOf(px(2, 3, 3)), (Px{0, 0, 0, 0}));
    dirty();
    CVL_LoadRGBA32LayerCompressed(garbage.data(), 0, -5, 2);
    EXPECT_EQ(pixelOf(px(2, 3, 3)), (Px{0, 0, 0, 0}));
    // A stream that inflates to more than the layer fills exactly the layer.
    std::vector<uint8_t> big(image);
    // Two copies of the picture in one stream: the layer must take the first and stop, so its last
    // pixel is number 127 of the first copy.
    big.insert(big.end(), image.begin(), image.end());
    uLongf len = compressBound(big.size());
    std::vector<uint8_t> bigStream(len);
    compress(bigStream.data(), &len, big.data(), big.size());
    bigStream.resize(len);
    dirty();
    CVL_LoadRGBA32LayerCompressed(bigStream.data(), 0, int32_t(bigStream.size()), 2);
    EXPECT_EQ(pixelOf(px(2, 15, 7)), expectedAt(16 * 8 - 1));
    EXPECT_EQ(engine().core.lastError[0], '\0');
    // Without a temporary block nothing happens.
    dirty();
    cvltest::failAllocations(64);
    CVL_LoadRGBA32LayerCompressed(stream.data(), 0, int32_t(stream.size()), 2);
    cvltest::restoreAllocations();
    // Unlike a bad stream, a failed allocation leaves the old pixels in place instead of clearing
    // them.
    EXPECT_EQ(pixelOf(px(2, 0, 0)), (Px{7, 7, 7, 7}));
}

}  // namespace

namespace {

// Slots whose size differs from the canvas: whole-canvas exchanges take the
// part both share, and a masked load stays where the mask has values.
TEST_F(Pixels, SlotsOfAnotherSizeExchangeOnlyTheSharedPart) {
    makeCanvas(4, 3);
    // Layer 2 is larger than the 4 x 3 canvas and layer 3 smaller, so both directions of mismatch
    // are covered.
    CVL_CreateLayer(2, 6, 5);
    CVL_CreateLayer(3, 2, 2);
    std::vector<uint8_t> src(6 * 5 * 4, 200);
    CVL_LoadRGBA32Layer(src.data(), 6 * 4, 2, 0, 0, 6, 5, 1);
    // (3, 2) is the last pixel that still has a mask value, and a fresh mask selects it fully.
    EXPECT_EQ(px(2, 3, 2)[0], 200 << 8);
    EXPECT_EQ(px(2, 4, 0)[0], 0);  // past the canvas: no mask value to weigh it
    CVL_LoadRGBA32Layer(src.data(), 6 * 4, 2, 0, 0, 6, 5, 0);
    EXPECT_EQ(px(2, 5, 4)[0], 200 << 8);  // the plain path fills the whole slot

    std::vector<uint8_t> out(4 * 3 * 4, 7);
    CVL_LoadRGBA32Layer(src.data(), 6 * 4, 3, 0, 0, 6, 5, 0);
    CVL_GetRGBA32Layer(out.data(), 16, 3);
    // The output rows are 4 pixels wide but the slot fills just the first two, so byte 4 is loaded
    // and byte 8 keeps its filler.
    EXPECT_EQ(out[4 + 0], 200);
    EXPECT_EQ(out[8], 7);       // the slot is 2 pixels wide
    EXPECT_EQ(out[2 * 16], 7);  // and 2 rows high
    std::vector<uint16_t> raw(4 * 3 * 4, 1);
    CVL_GetLayerData(raw.data(), 3);
    // A 2 x 2 slot holds 16 values, so index 16 is the first one that must stay.
    EXPECT_EQ(raw[2 * 2 * 4], 1);  // only the slot's own block is copied
    CVL_CopyLayerData(2, 3);
    CVL_SetLayerData(raw.data(), 3);
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;

using Px = std::array<uint16_t, 4>;

// A canvas of three pixels in one row, with layer 2 current, so that each pixel can carry its own
// pairing of texture, mask and colour and one call tests three cases. The helpers need no y for
// that reason.
class SelectionDetail : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(3, 1);
        addLayer(2);
        CVL_SetLayer(2);
    }
    uint16_t& mask(int x) { return engine().mask.maskPlane[x]; }
    // Allocates a map of exactly the canvas's three pixels on first use and overwrites it
    // afterwards, so a test may call it again.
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
    // Pixel 0 has l = 16640: (10 x 16640 + ((1000 x 48895) >> 8)) >> 8 = (166400 + 190996) >> 8 =
    // 1396. Pixel 1 has l = 65279: (652790 + 1000) >> 8 = 2553, just under the 2560 of full
    // coverage.
    setAll({1000, 2000, 3000, 777});
    texture({64, 127, 128});
    mask(0) = 0x8000;
    mask(1) = 0xFF12;
    // 0x00FF is not zero, but this load weighs just the high byte, so the pixel is fully
    // protected.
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
    // (200 x 16383 + ((40000 x 49152) >> 8)) >> 8 = (3276600 + 7680000) >> 8 = 42799.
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
    // The stored value is (255 - strength) x 256 cut to 16 bits. Strength 300 gives -45 x 256 =
    // -11520, which is 0xD300; -1 gives 65536 and 511 gives -65536, both of which become 0.
    for (Case c : {Case{0, 0xFF00}, Case{1, 0xFE00}, Case{256, 0xFF00}, Case{300, 0xD300}, Case{-1, 0},
                   Case{511, 0}}) {
        std::fill(engine().mask.maskPlane, engine().mask.maskPlane + 3, uint16_t{1234});
        CVL_CreateMaskFromFloodMask(map, c.strength);
        EXPECT_EQ(mask(0), c.expected) << c.strength;
        // A zero in the map leaves the mask value alone instead of clearing it.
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
    // Level 300 acts as 76800. Add and Subtract end at the limits 0 and 0xFFFF, while Replace
    // wraps: (255 - 300) x 256 = -11520, stored as 54016. Level 0 leaves the old value, even with
    // Replace.
    for (Case c : {Case{"Add", 300, 0}, Case{"Subtract", 300, 0xFFFF}, Case{"Replace", 300, 54016},
                   Case{"Replace", 0, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.level);
        // Set again for each case, because Add and Subtract start from the value already there.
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
    // With weight 1 the blend gives (10 + ((1000 x 65534) >> 8)) >> 8 = (10 + 255992) >> 8 = 1000,
    // so the colour does not move although alpha jumps to 65535.
    EXPECT_EQ(pixel(0), (Px{1000, 2000, 3000, 65535}));
    // (10 x 65534 + ((1000 x 1) >> 8)) >> 8 = 655343 >> 8 = 2559, one short of the plain fill,
    // which shows that exactly 65535 is needed to count as full.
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
    // Texture 0, 128 and 64 give the three outcomes in turn: kept, replaced and blended with l =
    // 33023. The fill's alpha of 200 appears in none of them.
    EXPECT_EQ(pixel(0), (Px{1000, 2000, 3000, 40000}));
    EXPECT_EQ(pixel(1), (Px{2560, 5120, 7680, 40000}));
    EXPECT_EQ(pixel(2), (Px{1786, 3572, 5358, 40000}));
}

// This load takes no flag and honours the mask by itself. The width of 2 also leaves the third
// source pixel unused, although the 12-byte stride covers it.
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
    // 255 x 65023 is 16580865, and its upper part after >> 16 is 253. Texture 128 counts as full
    // and leaves 255 as it is.
    CVL_AdjustRGBA32ByMaskAndTexture(buf, 3, 1);
    EXPECT_EQ(buf[3], 253);
    EXPECT_EQ(buf[7], 255);
    mask(1) = 0xFE00;
    std::memset(buf, 200, sizeof buf);
    // The mask is still switched off here, yet pixel 1 is scaled: this call uses the stored mask
    // values regardless of that setting. 200 x 255 / 256 is cut to 199.
    CVL_ApplyMaskToAlpha_RGBA32(buf);
    EXPECT_EQ(buf[3], 200);
    EXPECT_EQ(buf[7], 199);
}

// The 24-bit rectangle read does not clip: a whole-canvas rectangle keeps
// its last row and column, unlike the 32-bit one.
TEST_F(SelectionDetail, RGB24RectangleReadKeepsTheEdges) {
    // Values count from 1, so the third pixel holds 9, 10, 11 and alpha 12. The output drops the
    // alphas and ends after 9 bytes, leaving dst[9] as filler.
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
