// The reducing allocators: allocation failure gives back history and then
// gives up, never fails loudly and never loops forever.
#include "history/history.h"
#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// Puts a fake undo step of w x h pixels into record i, with its accounting.
void fakeStep(int i, int w, int h, bool withPixels = true) {
    HistoryState& hs = engine().history;
    UndoRecord& r = hs.undoRecords[i];
    r.left = 0;
    r.top = 0;
    r.right = w - 1;
    r.bottom = h - 1;
    if (withPixels) r.pixels = static_cast<uint16_t*>(std::malloc(size_t(w) * h * 8));
    r.mask = static_cast<uint16_t*>(std::malloc(size_t(w) * h * 2));
    hs.undoMemoryKB += (w * h * 10) / 1024;
}

TEST_F(Canvas, FailedAllocationWithoutHistoryReturnsNone) {
    makeCanvas(8, 8);
    cvltest::failAllocations(1);
    EXPECT_EQ(newCharUndoReduce(4096), nullptr);
    EXPECT_EQ(newShortUndoReduce(4096), nullptr);
    EXPECT_EQ(CVL_Alloc(4096), nullptr);
    EXPECT_EQ(cvltest::refusedAllocations(), 3);
    EXPECT_STREQ(CVL_GetLastError(), "");
}

TEST_F(Canvas, FailedAllocationGivesBackHistoryAndRetries) {
    makeCanvas(64, 64);
    engine().history.undoLevels = 3;
    fakeStep(1, 64, 64);
    fakeStep(2, 64, 64);
    fakeStep(3, 64, 64);
    ASSERT_EQ(CVL_CanUndo(), 1);
    // The first two requests fail; the history is reduced between them.
    cvltest::failAllocations(SIZE_MAX, 0);
    int calls = 0;
    engine().core.systemAlloc = [](size_t n) -> void* {
        static int seen = 0;
        if (++seen <= 2) return nullptr;
        seen = 0;
        return std::malloc(n);
    };
    uint8_t* block = newCharUndoReduce(64 * 64 * 8);
    ASSERT_NE(block, nullptr);
    std::free(block);
    (void)calls;
    // The oldest steps went first; the newest is kept.
    EXPECT_EQ(engine().history.undoRecords[3].pixels, nullptr);
    EXPECT_EQ(engine().history.undoRecords[2].pixels, nullptr);
    EXPECT_NE(engine().history.undoRecords[1].pixels, nullptr);
}

TEST_F(Canvas, ReductionThatReleasesNothingEndsTheLoop) {
    makeCanvas(64, 64);
    engine().history.undoLevels = 2;
    // A mask-only step is a step, but the reduction passes it over.
    fakeStep(1, 64, 64, /*withPixels=*/false);
    ASSERT_EQ(CVL_CanUndo(), 1);
    cvltest::failAllocations(1);
    EXPECT_EQ(newShortUndoReduce(100000), nullptr);
    EXPECT_EQ(cvltest::refusedAllocations(), 1);
    // A request below a kilobyte asks for 0 kilobytes: also one pass only.
    fakeStep(2, 64, 64);
    cvltest::failAllocations(1);
    EXPECT_EQ(newCharUndoReduce(100), nullptr);
    EXPECT_LE(cvltest::refusedAllocations(), 2);
}

TEST_F(Canvas, CreateLayerReturnsZeroWhenMemoryCannotBeHad) {
    makeCanvas(32, 32);
    cvltest::failAllocations(32 * 32 * 8);
    EXPECT_EQ(CVL_CreateLayer(5, 32, 32), 0);
    EXPECT_EQ(slot(5).pixels, nullptr);
    EXPECT_STREQ(CVL_GetLastError(), "");  // not an error
    cvltest::restoreAllocations();
    EXPECT_EQ(CVL_CreateLayer(5, 32, 32), 1);
}

TEST(Memory, ShortCountsPastThirtyTwoBitsFailAtOnce) {
    cvltest::freshEngine();
    EXPECT_EQ(newShortUndoReduce(int64_t{1} << 31), nullptr);
    EXPECT_EQ(newShortUndoReduce(-1), nullptr);
    EXPECT_EQ(CVL_Alloc(-5), nullptr);
    CVL_Free(nullptr);
}

TEST(Memory, MemcpyMovesOverlapsAndIgnoresNulls) {
    char buf[] = "abcdef";
    CVL_Memcpy(buf + 1, buf, 4);
    EXPECT_STREQ(buf, "aabcdf");
    CVL_Memcpy(nullptr, buf, 3);
    CVL_Memcpy(buf, nullptr, 3);
    int x = 5;
    EXPECT_EQ(BankAdrs(&x), &x);
}

TEST(Memory, SystemFiguresAreInMegabytes) {
    const int total = CVL_GetTotalPhyMemory();
    const int avail = CVL_GetAvailPhyMemory();
    EXPECT_GT(total, 0);
    EXPECT_LE(avail, total);
    EXPECT_GE(CVL_GetTotalPgMemory(), total);
    EXPECT_GT(CVL_GetTotalVirMemory(), 0);
    EXPECT_LE(CVL_GetAvailVirMemory(), CVL_GetTotalVirMemory());
}

TEST_F(Canvas, UndoMemoryQueriesUseMegabytes) {
    makeCanvas(1000, 1000);
    EXPECT_EQ(CVL_GetCurrentUndoMemory(), 9765 / 1024);
    // A fixed budget: the figure is the budget in megabytes.
    engine().history.undoBudgetKB = 5 * 1024 + 1000;
    EXPECT_EQ(CVL_GetTotalUndoMemory(), 5);
}

}  // namespace
