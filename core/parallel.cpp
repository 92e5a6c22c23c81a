// The parallel-loop primitive over OpenMP: dynamic chunks handed to whichever
// thread is free, a team no larger than the number of chunks.
#include "core/parallel.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace cvl {
namespace {

std::atomic<int> forcedThreads{0};

int affinityThreads() {
    static const int n = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            const int c = CPU_COUNT(&set);
            if (c > 0) return c;
        }
        return std::max(1, omp_get_num_procs());
    }();
    return n;
}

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

void parallel_chunks(int rows, int grain, const std::function<void(int, int, int)>& body) {
    if (grain < 1) grain = 1;
    const int chunks = parallel_chunk_count(rows, grain);
    if (chunks <= 0) return;
    const int team = std::min(chunks, parallel_threads());
    auto run = [&](int k) {
        const int r0 = k * grain;
        const int r1 = static_cast<int>(std::min<int64_t>(rows, static_cast<int64_t>(r0) + grain));
        body(k, r0, r1);
    };
    if (team <= 1 || omp_in_parallel()) {
        for (int k = 0; k < chunks; ++k) run(k);
        return;
    }
    // A failure inside a chunk is carried out of the team and raised again
    // on the calling thread, after every chunk has finished.
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    std::mutex failureLock;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int k = 0; k < chunks; ++k) {
        if (failed.load(std::memory_order_relaxed)) continue;
        try {
            run(k);
        } catch (...) {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void parallel_rows(int rows, int grain, const std::function<void(int, int)>& body) {
    parallel_chunks(rows, grain, [&](int, int r0, int r1) { body(r0, r1); });
}

}  // namespace cvl
