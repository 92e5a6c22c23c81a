// The parallel-loop primitive over oneTBB: the chunks are tasks that idle
// workers steal, so a thread the system has put aside holds up only the chunk
// it has; workers that find nothing to do sleep instead of spinning.
#include "core/parallel.h"

#include <sched.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace cvl {
namespace {

std::atomic<int> forcedThreads{0};
std::atomic<int64_t> forcedChunkWork{0};

// Set while a thread runs a chunk: a loop started inside a chunk runs inline,
// so nested loops never multiply the threads.
thread_local bool insideChunk = false;

int affinityThreads() {
    static const int n = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            const int c = CPU_COUNT(&set);
            if (c > 0) return c;
        }
        return std::max(1, tbb::this_task_arena::max_concurrency());
    }();
    return n;
}

// One arena a forced count, made on first use and kept for the process.
tbb::task_arena& arenaOf(int threads) {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<tbb::task_arena>> arenas;
    std::lock_guard<std::mutex> hold(lock);
    auto& a = arenas[threads];
    if (!a) a = std::make_unique<tbb::task_arena>(threads);
    return *a;
}

struct ChunkScope {
    bool was;
    ChunkScope() : was(insideChunk) { insideChunk = true; }
    ~ChunkScope() { insideChunk = was; }
};

}  // namespace

int parallel_threads() {
    const int f = forcedThreads.load(std::memory_order_relaxed);
    return f > 0 ? f : affinityThreads();
}

void set_parallel_threads(int n) { forcedThreads.store(n > 0 ? n : 0, std::memory_order_relaxed); }

int parallel_chunk_count(int rows, int grain) {
    if (rows <= 0) return 0;
    if (grain < 1) grain = 1;
    return static_cast<int>((static_cast<int64_t>(rows) + grain - 1) / grain);
}

void set_parallel_chunk_work(int64_t work) { forcedChunkWork.store(work > 0 ? work : 0, std::memory_order_relaxed); }

int parallel_grain(int64_t workPerRow) {
    if (workPerRow < 1) workPerRow = 1;
    const int64_t forced = forcedChunkWork.load(std::memory_order_relaxed);
    const int64_t chunk = forced > 0 ? forced : kParallelChunkWork;
    const int64_t g = (chunk + workPerRow - 1) / workPerRow;
    return static_cast<int>(std::clamp<int64_t>(g, 1, INT32_MAX));
}

namespace detail {

void run_chunks(int rows, int grain, ChunkFn fn, void* context) {
    if (grain < 1) grain = 1;
    const int chunks = parallel_chunk_count(rows, grain);
    if (chunks <= 0) return;
    auto run = [&](int k) {
        const int r0 = static_cast<int>(static_cast<int64_t>(k) * grain);
        const int r1 = static_cast<int>(std::min<int64_t>(rows, static_cast<int64_t>(r0) + grain));
        fn(context, k, r0, r1);
    };
    const int threads = parallel_threads();
    if (chunks == 1 || threads <= 1 || insideChunk) {
        for (int k = 0; k < chunks; ++k) run(k);
        return;
    }
    // One task a chunk; a failure cancels the chunks not yet started and is
    // raised again on the calling thread.
    auto loop = [&] {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, chunks, 1),
            [&](const tbb::blocked_range<int>& r) {
                ChunkScope scope;
                for (int k = r.begin(); k < r.end(); ++k) run(k);
            },
            tbb::simple_partitioner());
    };
    if (threads == affinityThreads())
        loop();
    else
        arenaOf(threads).execute(loop);
}

}  // namespace detail

void parallel_chunks(int rows, int grain, const std::function<void(int, int, int)>& body) {
    using Body = std::function<void(int, int, int)>;
    detail::run_chunks(
        rows, grain, [](void* c, int k, int r0, int r1) { (*static_cast<const Body*>(c))(k, r0, r1); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

void parallel_rows(int rows, int grain, const std::function<void(int, int)>& body) {
    using Body = std::function<void(int, int)>;
    detail::run_chunks(
        rows, grain, [](void* c, int, int r0, int r1) { (*static_cast<const Body*>(c))(r0, r1); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace cvl
