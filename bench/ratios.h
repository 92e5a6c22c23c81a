// Side-by-side benchmarks: each engine benchmark is paired with the anchor it
// is measured against, and the run ends with a table of time ratios.
#pragma once
#include <string>

namespace cvlbench {

// Registers a pair: after the run, "label: engine / anchor = ratio (goal)" is printed;
// a goal of 0 prints the ratio alone. The goal is the one for a quiet machine.
int pair(const std::string& label, const std::string& engineBench, const std::string& anchorBench,
         double goal);

// The goals of a registered pair (by its label) with half the cores busy and
// with engine and anchor pinned to one core; 0: none.
int goals(const std::string& label, double busyGoal, double oneCoreGoal);

}  // namespace cvlbench

#define CVL_BENCH_PAIR(id, label, engineName, anchorName, goal) \
    static int cvl_pair_##id = ::cvlbench::pair(label, engineName, anchorName, goal)
#define CVL_BENCH_GOALS(id, label, busyGoal, oneCoreGoal) \
    static int cvl_goals_##id = ::cvlbench::goals(label, busyGoal, oneCoreGoal)
