// Run-length lines of pixels and values, layer and mask lines, packed layers.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "support.h"

namespace {

// Each pixel is four uint16_t channels, all set to v, so the n pixels are identical and can form
// one run.
std::vector<uint16_t> pixels(int n, uint16_t v) { return std::vector<uint16_t>(size_t(n) * 4, v); }

TEST(RleCodec, LongRunSplitsAt255) {
    auto src = pixels(300, 0x4000);
    // Room for the worst case of one 5-byte record per pixel. The 0xEE fill reveals a write past
    // the returned length.
    std::vector<uint8_t> dst(300 * 5, 0xEE);
    // A record is a count byte followed by the high byte of each channel. The count tops out at
    // 255, so 300 equal pixels become 255 + 45: two records, 10 bytes.
    ASSERT_EQ(CVL_RLECompressRGBA64ToRGBA32(src.data(), dst.data(), 300), 10);
    const uint8_t expect[10] = {255, 0x40, 0x40, 0x40, 0x40, 45, 0x40, 0x40, 0x40, 0x40};
    EXPECT_EQ(0, std::memcmp(dst.data(), expect, 10));
    EXPECT_EQ(dst[10], 0xEE);
}

TEST(RleCodec, AlternatingPixelsTakeFiveBytesEach) {
    std::vector<uint16_t> src(8 * 4);
    // Even pixels have high bytes 0, 1, 2, 3 and odd ones 0xFF throughout, so no two neighbours
    // match and every run has length 1.
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 4; ++c) src[i * 4 + c] = uint16_t((i & 1) ? 0xFF00 : 0x0100 * c);
    std::vector<uint8_t> dst(40);
    EXPECT_EQ(CVL_RLECompressRGBA64ToRGBA32(src.data(), dst.data(), 8), 40);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i * 5], 1);
}

TEST(RleCodec, LowBytesJoinOneRunAndDecodeAsHighByte) {
    // 0x1234 and 0x12FF differ only in the low byte. Runs are compared on the high byte 0x12, so
    // both pixels share one record and decode to 0x1200, losing the low byte.
    std::vector<uint16_t> src = {0x1234, 0x1234, 0x1234, 0x1234, 0x12FF, 0x12FF, 0x12FF, 0x12FF};
    uint8_t dst[10] = {};
    ASSERT_EQ(CVL_RLECompressRGBA64ToRGBA32(src.data(), dst, 2), 5);
    EXPECT_EQ(dst[0], 2);
    std::vector<uint16_t> back(8, 0xAAAA);
    CVL_RLEUncompressRGBA32ToRGBA64(dst, back.data(), 2);
    for (uint16_t v : back) EXPECT_EQ(v, 0x1200);
}

TEST(RleCodec, OnlyTheChangedChannelBreaksARun) {
    // One channel differs in the high byte: a new record.
    std::vector<uint16_t> src = {0x1000, 0x2000, 0x3000, 0x4000, 0x1000, 0x2000, 0x3100, 0x4000};
    uint8_t dst[10];
    EXPECT_EQ(CVL_RLECompressRGBA64ToRGBA32(src.data(), dst, 2), 10);
    const uint8_t expect[10] = {1, 0x10, 0x20, 0x30, 0x40, 1, 0x10, 0x20, 0x31, 0x40};
    EXPECT_EQ(0, std::memcmp(dst, expect, 10));
}

TEST(RleCodec, ValueLines) {
    uint16_t one = 0xABCD;
    uint8_t dst[600] = {};
    EXPECT_EQ(CVL_RLECompressG16ToG8(&one, dst, 1), 2);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[1], 0xAB);

    // Value lines use 2-byte records, count then high byte. The 299 equal values split into 255 +
    // 44 and the changed last one adds a run of 1, giving 6 bytes.
    std::vector<uint16_t> src(300, 0x7F01);
    src[299] = 0x0100;
    ASSERT_EQ(CVL_RLECompressG16ToG8(src.data(), dst, 300), 6);
    const uint8_t expect[6] = {255, 0x7F, 44, 0x7F, 1, 0x01};
    EXPECT_EQ(0, std::memcmp(dst, expect, 6));
    // One element more than is decoded, so that back[300] shows whether the decoder overruns.
    std::vector<uint16_t> back(301, 0x5555);
    CVL_RLEUncompressG8ToG16(dst, back.data(), 300);
    for (int i = 0; i < 299; ++i) ASSERT_EQ(back[i], 0x7F00);
    EXPECT_EQ(back[299], 0x0100);
    EXPECT_EQ(back[300], 0x5555);
}

TEST(RleCodec, DecodingStopsExactlyAtCount) {
    // The runs cover 200 + 100 = 300 pixels but only 250 are requested, so the second run must be
    // cut after 50 instead of being written out in full.
    const uint8_t line[] = {200, 1, 2, 3, 4, 100, 5, 6, 7, 8};
    std::vector<uint16_t> dst(260 * 4, 0x9999);
    CVL_RLEUncompressRGBA32ToRGBA64(line, dst.data(), 250);
    EXPECT_EQ(dst[199 * 4 + 3], 0x0400);
    EXPECT_EQ(dst[200 * 4], 0x0500);
    EXPECT_EQ(dst[249 * 4 + 3], 0x0800);
    EXPECT_EQ(dst[250 * 4], 0x9999);

    // Same cut for values: 10 from the first run, then 3 of the second run's 10 to reach 13.
    const uint8_t values[] = {10, 0x40, 10, 0x80};
    std::vector<uint16_t> v(16, 0x9999);
    CVL_RLEUncompressG8ToG16(values, v.data(), 13);
    EXPECT_EQ(v[9], 0x4000);
    EXPECT_EQ(v[12], 0x8000);
    EXPECT_EQ(v[13], 0x9999);
}

TEST(RleCodec, ZeroRunEndsTheLineAndNullsAreIgnored) {
    // A run length of 0 is never written; reading stops there instead of
    // walking past the records a line can hold.
    const uint8_t line[] = {2, 9, 9, 9, 9, 0, 1, 1, 1, 1};
    std::vector<uint16_t> dst(5 * 4, 0x7777);
    CVL_RLEUncompressRGBA32ToRGBA64(line, dst.data(), 5);
    // Index 4 is the second pixel, the last one the run of 2 fills. Index 8 starts the third,
    // which keeps its fill although five pixels were requested.
    EXPECT_EQ(dst[4], 0x0900);
    EXPECT_EQ(dst[8], 0x7777);

    uint8_t out[10];
    uint16_t px[4] = {};
    EXPECT_EQ(CVL_RLECompressRGBA64ToRGBA32(nullptr, out, 1), 0);
    EXPECT_EQ(CVL_RLECompressRGBA64ToRGBA32(px, nullptr, 1), 0);
    EXPECT_EQ(CVL_RLECompressG16ToG8(nullptr, out, 1), 0);
    EXPECT_EQ(CVL_RLECompressG16ToG8(px, nullptr, 1), 0);
    EXPECT_EQ(CVL_RLECompressRGBA64ToRGBA32(px, out, 0), 0);
    // The decoders return nothing, so these two calls pass simply by coming back without a crash.
    CVL_RLEUncompressRGBA32ToRGBA64(nullptr, px, 1);
    CVL_RLEUncompressG8ToG16(out, nullptr, 1);
}

class RleLayers : public cvltest::Canvas {};

TEST_F(RleLayers, LayerLineRoundTripsThroughTheHighBytes) {
    makeCanvas(300, 3);
    addLayer(2);
    for (int x = 0; x < 300; ++x) {
        uint16_t* p = px(2, x, 1);
        // The change at x = 280 ends a run of 280, which the 255 limit has already split, hence
        // three records of 5 bytes.
        p[0] = uint16_t(x < 280 ? 0x1234 : 0xFFFF);
        p[1] = 0x2200;
        p[2] = 0x3300;
        p[3] = 0xFF00;
    }
    std::vector<uint8_t> line(300 * 5);
    ASSERT_EQ(CVL_GetRGBA32LayerLineRLE(line.data(), 2, 1), 15);  // 255 + 25 + 20
    CVL_PutRGBA32LayerLineRLE(line.data(), 2, 2);
    for (int x = 0; x < 300; ++x) {
        ASSERT_EQ(px(2, x, 2)[0], x < 280 ? 0x1200 : 0xFF00);
        ASSERT_EQ(px(2, x, 2)[3], 0xFF00);
    }
    EXPECT_EQ(px(2, 0, 0)[0], 0);  // other rows untouched
    EXPECT_EQ(CVL_GetRGBA32LayerLineRLE(nullptr, 2, 1), 0);
    // Layer 7 was never added, so there is no line to read and the result is 0 bytes.
    EXPECT_EQ(CVL_GetRGBA32LayerLineRLE(line.data(), 7, 1), 0);
    CVL_PutRGBA32LayerLineRLE(line.data(), 7, 1);
    CVL_PutRGBA32LayerLineRLE(nullptr, 2, 1);
}

TEST_F(RleLayers, FullySelectedMaskRowComesBackAsFF00) {
    makeCanvas(40, 2);
    // The plane holds one uint16_t per pixel, row after row, so with a width of 40 row 1 starts at
    // mask[40].
    uint16_t* mask = cvl::engine().mask.maskPlane;
    ASSERT_NE(mask, nullptr);
    for (int x = 0; x < 40; ++x) mask[x] = 0xFFFF;
    uint8_t line[80];
    // Forty equal values fit in one 2-byte record. Only the high byte survives, so a 0xFFFF mask
    // value returns as 0xFF00.
    ASSERT_EQ(CVL_GetMaskLineRLE(line, 0), 2);
    CVL_PutMaskLineRLE(line, 1);
    for (int x = 0; x < 40; ++x) ASSERT_EQ(mask[40 + x], 0xFF00);
    EXPECT_EQ(CVL_GetMaskLineRLE(nullptr, 0), 0);
}

// No makeCanvas call here: without a mask plane the read must give 0 and the write must simply
// return.
TEST_F(RleLayers, MaskLinesNeedAMask) {
    uint8_t line[4] = {1, 2, 0, 0};
    EXPECT_EQ(CVL_GetMaskLineRLE(line, 0), 0);
    CVL_PutMaskLineRLE(line, 0);
}

TEST_F(RleLayers, PackedLayerIsAZlibStreamOfTheRGBA32Layer) {
    makeCanvas(37, 23);
    addLayer(3);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            uint16_t* p = px(3, x, y);
            // The largest products are 36 * 7 = 252 and 22 * 11 = 242, so each fits in the high
            // byte without wrapping.
            p[0] = uint16_t((x * 7) << 8), p[1] = uint16_t((y * 11) << 8), p[2] = 0x5A00;
            p[3] = uint16_t(((x + y) & 1) ? 0xFF00 : 0x8000);
        }
    const size_t raw = 37 * 23 * 4;
    std::vector<uint8_t> expect(raw);
    CVL_GetRGBA32Layer(expect.data(), 37 * 4, 3);
    // zlib's own levels stop at 9. Level 12 must still yield a valid stream, and level 0 stores
    // the data uncompressed, which is why the buffer is larger than the raw size.
    for (int level : {0, 1, 6, 9, 12}) {
        std::vector<uint8_t> packed(raw * 2);
        const int32_t n = CVL_GetRGBA32LayerCompressed(packed.data(), 0, int32_t(packed.size()), 3, level);
        ASSERT_GT(n, 0) << level;
        std::vector<uint8_t> back(raw);
        // uncompress takes the buffer capacity in got and replaces it with the number of bytes
        // produced.
        uLongf got = uLongf(raw);
        ASSERT_EQ(uncompress(back.data(), &got, packed.data(), uLong(n)), Z_OK) << level;
        ASSERT_EQ(got, raw);
        EXPECT_EQ(back, expect) << level;
    }
    // Back into another layer through the engine's own loader.
    std::vector<uint8_t> packed(raw * 2);
    const int32_t n = CVL_GetRGBA32LayerCompressed(packed.data(), 0, int32_t(packed.size()), 3, 6);
    addLayer(4);
    // The comparison is exact because both layers are read back as RGBA32, so 16-bit low bytes
    // play no part.
    CVL_LoadRGBA32LayerCompressed(packed.data(), 0, n, 4);
    std::vector<uint8_t> loaded(raw);
    CVL_GetRGBA32Layer(loaded.data(), 37 * 4, 4);
    EXPECT_EQ(loaded, expect);
}

TEST_F(RleLayers, PackingFailsCleanly) {
    makeCanvas(16, 16);
    addLayer(2);
    CVL_ClearLayer(2, 1, 2, 3, 4);
    std::vector<uint8_t> small(4);
    // Four bytes cannot hold even the 2-byte header and 4-byte checksum of a zlib stream.
    EXPECT_EQ(CVL_GetRGBA32LayerCompressed(small.data(), 0, 4, 2, 6), 0);  // does not fit
    std::vector<uint8_t> big(4096);
    EXPECT_EQ(CVL_GetRGBA32LayerCompressed(big.data(), 0, 4096, 9, 6), 0);  // no pixels
    EXPECT_EQ(CVL_GetRGBA32LayerCompressed(nullptr, 0, 4096, 2, 6), 0);
    // 16 * 16 * 4 = 1024 is the byte size of this layer as RGBA32.
    cvltest::failAllocations(16 * 16 * 4);
    EXPECT_EQ(CVL_GetRGBA32LayerCompressed(big.data(), 0, 4096, 2, 6), 0);
    // Allocation has to work again before the last call, whose success with the same arguments
    // shows that the 0 above came from the failed allocation.
    cvltest::restoreAllocations();
    EXPECT_GT(CVL_GetRGBA32LayerCompressed(big.data(), 0, 4096, 2, 6), 0);
}

}  // namespace
