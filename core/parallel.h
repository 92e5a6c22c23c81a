// The engine's one way to run a pixel loop on several threads.
//
// parallel_rows(rows, grain, body) calls body(r0, r1) for consecutive chunks
// [r0, r1) covering [0, rows), each of about `grain` rows, on whichever worker
// is free. Work of one chunk or less runs inline on the calling thread. A chunk
// must write only its own rows; a sum over the image is made per chunk and
// combined in chunk order (see parallel_chunks), so the bytes never depend on
// the number of threads or on the schedule.
#pragma once
#include <cstdint>
#include <functional>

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

}  // namespace cvl
