// The image-processing working buffers: allocation, refill, release.
#include <cstring>
#include <vector>

#include "imaging/work_buffers.h"
#include "support.h"

namespace {

using cvl::engine;

class WorkBuffers : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        // Width and height differ, so swapped rows and columns would show up in the offsets tested
        // below.
        makeCanvas(4, 3);
        // Pixel (x, y) of the background: (x, y, x + y, 200).
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(1, x, y);
                // The value goes in the high byte of each 16-bit channel, and the 8-bit buffers
                // are expected to hold that byte: x = 3 is stored as 768 and read back as 3.
                p[0] = uint16_t(x << 8), p[1] = uint16_t(y << 8), p[2] = uint16_t((x + y) << 8), p[3] = 200 << 8;
            }
    }
    // The buffers are freed before the base teardown, because freshEngine overwrites the engine
    // state that holds their pointers.
    void TearDown() override {
        CVL_IPLFreeAllWrkBuffer32();
        CVL_ToolFreeSrcBuffer32();
        CVL_ToolFreeDstBuffer32();
        Canvas::TearDown();
    }
    cvl::ImagingState& im() { return engine().imaging; }
};

TEST_F(WorkBuffers, SourceIsFilledWithTheCurrentLayer) {
    CVL_IPLAllocSrcBuffer32();
    const cvl::WorkBuffer& b = im().srcBuffer32;
    ASSERT_NE(b.bytes, nullptr);
    EXPECT_EQ(b.size, W * H * 4);
    // Rows are packed at 4 bytes per pixel: (2 * 4 + 3) * 4 = byte 44.
    const uint8_t* p = b.bytes + (2 * W + 3) * 4;  // (3, 2)
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 5);
    EXPECT_EQ(p[3], 200);
}

TEST_F(WorkBuffers, SecondAllocationKeepsTheBlockAndRefreshesIt) {
    CVL_IPLAllocSrcBuffer32();
    uint8_t* first = im().srcBuffer32.bytes;
    // Pixel (0, 0) has red 0, so the marker 99 survives only if the second call does not refill
    // the block.
    first[0] = 99;
    CVL_IPLAllocSrcBuffer32();
    EXPECT_EQ(im().srcBuffer32.bytes, first);
    EXPECT_EQ(first[0], 0);
}

TEST_F(WorkBuffers, TwentyFourBitSourceHoldsRedGreenBlue) {
    CVL_IPLAllocSrcBuffer24();
    CVL_IPLAllocDstBuffer24();
    ASSERT_NE(im().srcBuffer24.bytes, nullptr);
    ASSERT_NE(im().dstBuffer24.bytes, nullptr);
    EXPECT_EQ(im().srcBuffer24.size, W * H * 3);
    // Three bytes per pixel and no row padding: (1 * 4 + 2) * 3 = byte 18.
    const uint8_t* p = im().srcBuffer24.bytes + (1 * W + 2) * 3;  // (2, 1)
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 3);
}

TEST_F(WorkBuffers, CanvasResizeReleasesTheEffectPairsButKeepsToolAndWorkBuffers) {
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    CVL_ToolAllocSrcBuffer32();
    CVL_IPLAllocWrkBuffer(2);
    // The addresses are kept to show that the resize leaves these two blocks alone, at their old
    // size, until the next allocation call.
    uint8_t* tool = im().toolSrcBuffer32.bytes;
    uint8_t* work = im().wrkBuffers[2];
    CVL_NewSize(nullptr, 6, 5, 64, 0);
    EXPECT_EQ(im().srcBuffer32.bytes, nullptr);
    EXPECT_EQ(im().srcBuffer32.size, 0);
    EXPECT_EQ(im().dstBuffer32.bytes, nullptr);
    EXPECT_EQ(im().toolSrcBuffer32.bytes, tool);
    EXPECT_EQ(im().wrkBuffers[2], work);
    // Made current again at the new size.
    CVL_IPLAllocWrkBuffer(2);
    CVL_ToolAllocDstBuffer32();
    // The size follows the new canvas: 120 bytes in place of the 48 of the 4 x 3 one.
    EXPECT_EQ(im().wrkBufferSizes[2], 6 * 5 * 4);
    EXPECT_EQ(im().toolDstBuffer32.size, 6 * 5 * 4);
    CVL_IPLAllocSrcBuffer32();
    EXPECT_EQ(im().srcBuffer32.size, 6 * 5 * 4);
}

TEST_F(WorkBuffers, FailedAllocationLeavesTheWantedSizeAndRetries) {
    // The seam refuses sizes equal to the limit too, so a request of exactly 48 bytes fails.
    cvltest::failAllocations(W * H * 4);
    CVL_IPLAllocDstBuffer32();
    EXPECT_EQ(im().dstBuffer32.bytes, nullptr);
    // The size is recorded even though there is no block, so only the pointer tells whether a
    // buffer exists.
    EXPECT_EQ(im().dstBuffer32.size, W * H * 4);
    CVL_IPLAllocWrkBuffer(0);
    EXPECT_EQ(im().wrkBuffers[0], nullptr);
    EXPECT_EQ(im().wrkBufferSizes[0], W * H * 4);
    cvltest::restoreAllocations();
    // The recorded size already matches the canvas here, so the retry must depend on the null
    // pointer and not on a size change.
    CVL_IPLAllocDstBuffer32();
    CVL_IPLAllocWrkBuffer(0);
    EXPECT_NE(im().dstBuffer32.bytes, nullptr);
    EXPECT_NE(im().wrkBuffers[0], nullptr);
}

TEST_F(WorkBuffers, WorkIndicesOutsideZeroToThreeDoNothing) {
    // Covers a negative index, the first one past the end and one far outside.
    for (int index : {-1, 4, 100}) {
        CVL_IPLAllocWrkBuffer(index);
        CVL_IPLFreeWrkBuffer32(index);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(im().wrkBuffers[i], nullptr);
        EXPECT_EQ(im().wrkBufferSizes[i], 0);
    }
    CVL_IPLFreeAllWrkBuffer32();  // nothing to free
    // All four valid slots are filled so that the single call below has something to free in each.
    for (int i = 0; i < 4; ++i) CVL_IPLAllocWrkBuffer(i);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(im().wrkBufferSizes[i], W * H * 4);
    CVL_IPLFreeAllWrkBuffer32();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(im().wrkBuffers[i], nullptr);
        EXPECT_EQ(im().wrkBufferSizes[i], 0);
    }
}

TEST_F(WorkBuffers, FreeingTwiceIsHarmless) {
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    CVL_IPLAllocSrcBuffer24();
    CVL_IPLAllocDstBuffer24();
    CVL_ToolAllocSrcBuffer32();
    CVL_ToolAllocDstBuffer32();
    // The second round meets pointers that the first has already cleared.
    for (int round = 0; round < 2; ++round) {
        CVL_IPLFreeSrcBuffer32();
        CVL_IPLFreeDstBuffer32();
        CVL_IPLFreeSrcBuffer24();
        CVL_IPLFreeDstBuffer24();
        CVL_ToolFreeSrcBuffer32();
        CVL_ToolFreeDstBuffer32();
    }
    for (const cvl::WorkBuffer* b : {&im().srcBuffer32, &im().dstBuffer32, &im().srcBuffer24, &im().dstBuffer24,
                                     &im().toolSrcBuffer32, &im().toolDstBuffer32}) {
        EXPECT_EQ(b->bytes, nullptr);
        EXPECT_EQ(b->size, 0);
    }
}

TEST_F(WorkBuffers, HostPixelsAreCopiedOnlyIntoAnExistingBuffer) {
    // The fill value 7 differs from the layer's alpha of 200, so the checks below can tell host
    // pixels from layer pixels.
    std::vector<uint8_t> host(W * H * 4, 7);
    CVL_IPLSetSrcBuffer32(host.data());  // no buffer yet: nothing
    EXPECT_EQ(im().srcBuffer32.bytes, nullptr);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    CVL_IPLSetSrcBuffer32(host.data());
    CVL_IPLSetDstBuffer32(host.data());
    EXPECT_EQ(std::memcmp(im().srcBuffer32.bytes, host.data(), host.size()), 0);
    EXPECT_EQ(std::memcmp(im().dstBuffer32.bytes, host.data(), host.size()), 0);
    CVL_IPLSetSrcBuffer32(nullptr);  // null pixels: nothing
    // Byte 5 is the green of pixel (1, 0), which is 0 in the layer: a 7 shows that the null call
    // neither cleared nor refilled the buffer.
    EXPECT_EQ(im().srcBuffer32.bytes[5], 7);
    CVL_IPLUpdateSrcBuffer32();  // refilled from the layer
    // Byte 3 is the alpha of the first pixel, 7 until the refill.
    EXPECT_EQ(im().srcBuffer32.bytes[3], 200);
}

TEST_F(WorkBuffers, MaskToAlphaNeedsTheSourceAndAnEnabledMask) {
    CVL_ApplyMaskToAlpha_IPLSrcRGBA();  // no source: nothing
    CVL_IPLAllocSrcBuffer32();
    // With the mask disabled, the 0 in its first entry must have no effect on the alpha.
    engine().mask.maskEnabled = 0;
    engine().mask.maskPlane[0] = 0;
    CVL_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_EQ(im().srcBuffer32.bytes[3], 200);
    engine().mask.maskEnabled = 1;
    CVL_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_EQ(im().srcBuffer32.bytes[3], 0);        // protected
    // The test leaves the second mask entry as the canvas set it up, so the alpha of pixel (1, 0)
    // stays 200.
    EXPECT_EQ(im().srcBuffer32.bytes[4 + 3], 200);  // fully selected
}

}  // namespace
