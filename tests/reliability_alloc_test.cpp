// Allocation failure injected at the Nth allocation of a host's run, for
// every N (sampled in the ordinary suite; CVL_ALLOC_SWEEP=all for each one):
// the engine never crashes, undo only ever brings back states the run had,
// undo then redo is the identity, a page on disk is always whole, and once
// memory returns the engine works as before.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <set>

#include "file_support.h"
#include "core/parallel.h"
#include "host_run.h"

using namespace cvl;

namespace {

// The seam: counts requests and refuses the Nth (alone, or it and every
// later one until memory "returns").
struct Injection {
    int64_t count = 0;
    int64_t failAt = -1;
    bool persistent = false;
};
Injection gInjection;

// The same for the C++ heap, through a replacement of operator new that
// counts only while a run is armed.
struct NewInjection {
    bool armed = false;
    int64_t count = 0;
    int64_t failAt = -1;
};
NewInjection gNew;

}  // namespace

// Every plain, array and nothrow form is replaced, so that each block is
// released by the family that made it (the aligned forms stay the runtime's,
// with their own deletes).
void* operator new(size_t bytes) {
    if (gNew.armed && ++gNew.count == gNew.failAt) throw std::bad_alloc();
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t bytes, const std::nothrow_t& t) noexcept { return operator new(bytes, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

void* injectingAlloc(size_t bytes) {
    const int64_t n = ++gInjection.count;
    if (gInjection.failAt > 0 && (n == gInjection.failAt || (gInjection.persistent && n > gInjection.failAt)))
        return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

class AllocationSweep : public cvltest::FileCanvas {
protected:
    // One run with the Nth request refused; returns the requests made.
    int64_t run(int64_t failAt, bool persistent, std::vector<uint64_t>* states) {
        cvltest::freshEngine();
        if (states) states->reserve(64);
        gInjection = Injection{0, failAt, persistent};
        engine().core.systemAlloc = injectingAlloc;
        cvltest::hostRun(dir, states);
        engine().core.systemAlloc = nullptr;
        return gInjection.count;
    }

    // One run with the Nth request of the C++ heap refused.
    int64_t runNew(int64_t failAt, std::vector<uint64_t>* states) {
        cvltest::freshEngine();
        if (states) states->reserve(64);
        gNew = NewInjection{true, 0, failAt};
        try {
            cvltest::hostRun(dir, states);
        } catch (const std::bad_alloc&) {
            gNew.armed = false;
            ADD_FAILURE() << "the failure of C++ heap request " << failAt << " left the engine";
        }
        gNew.armed = false;
        return gNew.count;
    }

    // What must hold after a run whatever failed in it.
    void check(const std::vector<uint64_t>& states, const std::string& what) {
        SCOPED_TRACE(what);
        const std::set<uint64_t> known(states.begin(), states.end());
        const uint64_t now = cvltest::layersDigest();
        // Every state undo reaches is one the run saved, and redoing all of
        // them comes back to where the run ended.
        int undone = 0;
        while (CVL_CanUndo() && undone < 20) {
            CVL_Undo();
            ++undone;
            EXPECT_TRUE(known.count(cvltest::layersDigest())) << "undo step " << undone;
        }
        for (int i = 0; i < undone; ++i) CVL_Redo();
        EXPECT_EQ(cvltest::layersDigest(), now);
        // A page on disk is a whole picture.
        const std::string page = path("page.png");
        if (access(page.c_str(), F_OK) == 0) {
            EXPECT_EQ(CVL_ReadFromFile(page.c_str()), 1);
            EXPECT_EQ(CVL_GetNewRGBAWidth(), cvltest::kRunW);
        }
        unlink(page.c_str());
        // Memory back: a run of its own gives the reference result.
        std::vector<uint64_t> again;
        run(-1, false, &again);
        EXPECT_EQ(again, reference);
        unlink(page.c_str());
    }

    std::vector<uint64_t> reference;
};

TEST_F(AllocationSweep, EveryFailedAllocationLeavesAWorkingEngine) {
    // One thread: the runs are tiny, and the sweep is about what fails.
    cvl::set_parallel_threads(1);
    struct Restore {
        ~Restore() { cvl::set_parallel_threads(0); }
    } restore;
    const int64_t total = run(-1, false, &reference);
    unlink(path("page.png").c_str());
    ASSERT_GT(total, 20);
    ASSERT_GE(reference.size(), 8u);
    // The ordinary suite samples about 20 points of the run, always the
    // first and last; the full sweep takes every one.
    const char* mode = std::getenv("CVL_ALLOC_SWEEP");
    const bool all = mode && std::string(mode) == "all";
    const int64_t step = all ? 1 : std::max<int64_t>(1, total / 20);
    int64_t runs = 0;
    for (int64_t n = 1; n <= total; n += (n + step > total && n != total) ? total - n : step) {
        for (bool persistent : {false, true}) {
            std::vector<uint64_t> states;
            run(n, persistent, &states);
            check(states, "request " + std::to_string(n) + (persistent ? " and after" : " alone"));
            ++runs;
            if (HasFailure()) return;
        }
    }
    std::printf("allocation sweep: %lld requests in the run, %lld runs with a failure injected%s\n",
                static_cast<long long>(total), static_cast<long long>(runs), all ? " (every request)" : "");
}

}  // namespace

TEST_F(AllocationSweep, EveryFailedNewLeavesAWorkingEngine) {
    cvl::set_parallel_threads(1);
    struct Restore {
        ~Restore() { cvl::set_parallel_threads(0); }
    } restore;
    run(-1, false, &reference);
    const int64_t total = runNew(-1, nullptr);
    unlink(path("page.png").c_str());
    ASSERT_GT(total, 10);
    const char* mode = std::getenv("CVL_ALLOC_SWEEP");
    const bool all = mode && std::string(mode) == "all";
    const int64_t step = all ? 1 : std::max<int64_t>(1, total / 20);
    // CVL_ALLOC_AT=N runs the one request N (to look at it in a debugger).
    const char* at = std::getenv("CVL_ALLOC_AT");
    const int64_t first = at ? std::atoll(at) : 1, last = at ? first : total;
    int64_t runs = 0;
    for (int64_t n = first; n <= last; n += step) {
        std::vector<uint64_t> states;
        runNew(n, &states);
        check(states, "new " + std::to_string(n));
        ++runs;
        if (HasFailure() && !std::getenv("CVL_ALLOC_ALL_FAILURES")) return;
    }
    std::printf("allocation sweep: %lld C++ heap requests in the run, %lld runs with one refused%s\n",
                static_cast<long long>(total), static_cast<long long>(runs), all ? " (every request)" : "");
}
