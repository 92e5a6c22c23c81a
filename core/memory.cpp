// Memory that asks for history to be given back when the system runs short.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "core/engine.h"

namespace cvl {

void* systemAlloc(size_t bytes) {
    SystemAllocFn fn = engine().core.systemAlloc;
    if (fn) return fn(bytes);
    // Canvas-sized planes are walked row by row, each row on pages of its own:
    // large blocks are aligned to and asked for huge pages, which cuts the
    // address-translation misses of every pixel loop.
    constexpr size_t kHuge = size_t{1} << 21;
    if (bytes >= 4 * kHuge) {
        const size_t rounded = (bytes + kHuge - 1) & ~(kHuge - 1);
        if (void* p = std::aligned_alloc(kHuge, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);
            return p;
        }
        return nullptr;
    }
    return std::malloc(bytes ? bytes : 1);
}

void freeBlock(void* block) { std::free(block); }

namespace {

// Tries the system, and while the subsystem that gives memory back releases
// something, tries again. A pass that released nothing ends the loop, so a
// request below one kilobyte, or a history holding only mask steps, cannot spin
// forever. A block beyond a terabyte can never be had: refused at once, before
// the history is emptied in vain.
constexpr int64_t kLargestBlock = int64_t{1} << 40;

void* reducingAlloc(int64_t bytes, bool redoByCount) {
    if (bytes < 0 || bytes > kLargestBlock) return nullptr;
    for (;;) {
        void* block = systemAlloc(static_cast<size_t>(bytes));
        if (block) return block;
        GiveBackFn giveBack = engine().core.giveBackMemory;
        if (!giveBack || !giveBack(bytes, redoByCount)) return nullptr;
    }
}

}  // namespace

uint8_t* newCharUndoReduce(int64_t count) {
    try {
        return static_cast<uint8_t*>(reducingAlloc(count, true));
    } catch (...) {
        setLastError("x_NewCharUndoReduce Excpt");
        return nullptr;
    }
}

uint16_t* newShortUndoReduce(int64_t count) {
    try {
        // A count whose byte size does not fit in 32 bits fails at once.
        if (count < 0 || count * 2 > INT32_MAX * int64_t{2} + 1) return nullptr;
        return static_cast<uint16_t*>(reducingAlloc(count * 2, true));
    } catch (...) {
        setLastError("x_NewShortUndoReduce Excpt");
        return nullptr;
    }
}

void* allocReduce(int64_t bytes) { return reducingAlloc(bytes, false); }

}  // namespace cvl
