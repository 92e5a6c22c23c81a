// Side-by-side benchmarks: each engine benchmark is paired with the anchor it
// is measured against, and the run ends with a table of time ratios.
#pragma once
#include <string>

namespace cvlbench {

// Registers a pair: after the run, "label: engine / anchor = ratio (goal)" is printed;
// a goal of 0 prints the ratio alone.
int pair(const std::string& label, const std::string& engineBench, const std::string& anchorBench,
         double goal);

}  // namespace cvlbench

#define CVL_BENCH_PAIR(id, label, engineName, anchorName, goal) \
    static int cvl_pair_##id = ::cvlbench::pair(label, engineName, anchorName, goal)
