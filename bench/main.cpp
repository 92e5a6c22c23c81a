// The benchmark runner: runs every benchmark, then prints each engine/anchor
// ratio of real time per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ratios.h"

namespace cvlbench {

namespace {
// Joins the registered pairs with the measured times. The CVL_BENCH_PAIR statics call pair()
// before main starts; main then runs the benchmarks through a Collector, which keeps times by
// name, and looks up both names of each pair.
struct Pair {
    std::string label, engine, anchor;
    double goal;
};
std::vector<Pair>& pairs() {
    // A function-local static is built on first use, so registration works whatever order the
    // files' static initialisers run in.
    static std::vector<Pair> p;
    return p;
}

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

int pair(const std::string& label, const std::string& e, const std::string& a, double goal) {
    pairs().push_back({label, e, a, goal});
    return static_cast<int>(pairs().size());
}

}  // namespace cvlbench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    cvlbench::Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-60s %10s %8s\n", "engine / anchor", "ratio", "goal");
    for (const auto& p : cvlbench::pairs()) {
        // With repetitions, the medians stand for the runs.
        auto find = [&](const std::string& name) {
            auto it = reporter.times.find(name + "_median");
            return it != reporter.times.end() ? it : reporter.times.find(name);
        };
        auto e = find(p.engine), a = find(p.anchor);
        // A filter or an errored run can leave a side without a time; the pair is then skipped.
        if (e == reporter.times.end() || a == reporter.times.end() || a->second <= 0) continue;
        const double ratio = e->second / a->second;
        if (p.goal > 0)
            std::printf("%-60s %10.3f %7.2fx %s\n", p.label.c_str(), ratio, p.goal,
                        ratio <= p.goal ? "met" : "missed");
        else
            std::printf("%-60s %10.3f %8s\n", p.label.c_str(), ratio, "-");
    }
    benchmark::Shutdown();
    return 0;
}
