// The engine's one way to run a pixel loop on several threads.
//
// parallel_rows(rows, grain, body) calls body(r0, r1) for consecutive chunks
// [r0, r1) covering [0, rows), each of `grain` rows (the last may be shorter),
// on whichever worker is free: a worker that finishes a chunk takes the next,
// so a thread the system has put aside holds up one chunk, not a band of the
// image. Work of one chunk runs inline on the calling thread, and a worker
// that waits sleeps instead of spinning. A chunk must write only its own rows;
// a sum over the image is made per chunk and combined in chunk order (see
// parallel_chunks), so the bytes never depend on the number of threads or on
// the schedule.
//
// The number of threads follows the process's CPU affinity (`taskset -c 0`
// runs everything on the calling thread); no environment variable of the
// engine's own changes it.
#pragma once
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace cvl {

// Runs body(r0, r1) over [0, rows) in chunks of `grain` rows (at least 1).
void parallel_rows(int rows, int grain, const std::function<void(int, int)>& body);

// The chunk boundaries parallel_rows uses: chunk k covers
// [k * grain, min(rows, (k + 1) * grain)). parallel_chunks calls
// body(k, r0, r1) so a loop can keep one partial result per chunk.
int parallel_chunk_count(int rows, int grain);
void parallel_chunks(int rows, int grain, const std::function<void(int, int, int)>& body);

// How many threads a parallel loop may use now: the process's CPU affinity,
// or the count a test has forced.
int parallel_threads();

// Tests and benchmarks force a thread count (0: back to the default).
void set_parallel_threads(int n);

// The rows of one chunk for rows that each cost about `workPerRow` units (a
// unit is about a nanosecond of one core: a pixel of a copy, a fill or a
// conversion is one, a merged pixel about four, a dab pixel ten or more):
// enough that a chunk outweighs handing it to another thread, so work below
// one chunk's worth runs inline on the caller. At least 1.
int parallel_grain(int64_t workPerRow);

// The work one chunk carries at least, in the units of parallel_grain: the
// threshold below which a loop runs inline on the caller.
inline constexpr int64_t kParallelChunkWork = 8 * 1024;

// Tests force a smaller chunk (1: a row a chunk), so that even a small image
// is shared among threads (0: back to kParallelChunkWork).
void set_parallel_chunk_work(int64_t work);

namespace detail {
using ChunkFn = void (*)(void* context, int k, int r0, int r1);
// Runs fn(context, k, r0, r1) for every chunk; failures are carried to the
// caller and raised again there after every started chunk has finished.
void run_chunks(int rows, int grain, ChunkFn fn, void* context);
}  // namespace detail

// The same two loops for any callable, without the cost of a std::function
// (a lambda binds here rather than to the overloads above).
template <class F>
void parallel_rows(int rows, int grain, F&& body)
    requires std::is_invocable_v<F&, int, int>
{
    auto& b = body;
    detail::run_chunks(
        rows, grain,
        [](void* c, int, int r0, int r1) { (*static_cast<std::remove_reference_t<F>*>(c))(r0, r1); },
        const_cast<void*>(static_cast<const void*>(&b)));
}

template <class F>
void parallel_chunks(int rows, int grain, F&& body)
    requires std::is_invocable_v<F&, int, int, int>
{
    auto& b = body;
    detail::run_chunks(
        rows, grain,
        [](void* c, int k, int r0, int r1) { (*static_cast<std::remove_reference_t<F>*>(c))(k, r0, r1); },
        const_cast<void*>(static_cast<const void*>(&b)));
}

}  // namespace cvl
