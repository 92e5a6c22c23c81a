// The benchmark runner: runs every benchmark, then prints each engine/anchor
// ratio of real time per iteration.
//
// Two options of its own let `./run bench` put several runs side by side:
//   --cvl_ratios_out=FILE   also writes each pair's ratio to FILE
//   --cvl_table=QUIET,BUSY,ONECORE
//                           runs nothing and prints the ratios those runs
//                           wrote (a missing file leaves its column empty)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ratios.h"

namespace cvlbench {

namespace {
// The label is also the key that joins a pair to its extra goals and to the lines of a ratio file,
// so it must be spelled the same in all three. A goal of 0 means no verdict is printed.
struct Pair {
    std::string label, engine, anchor;
    double goal[3] = {0, 0, 0};  // quiet, busy, one core
};
// The list is a static inside a function because pairs are registered from static initializers in
// other source files, whose order is not fixed. It is built on the first call, whichever file
// makes it.
std::vector<Pair>& pairs() {
    static std::vector<Pair> p;
    return p;
}
// Kept apart from the pairs, since goals may be registered before the pair they belong to; main
// joins the two by label.
std::map<std::string, std::pair<double, double>>& extraGoals() {
    static std::map<std::string, std::pair<double, double>> g;
    return g;
}

class Collector : public benchmark::ConsoleReporter {
public:
    // Full benchmark name, with its argument and "/real_time" suffixes, to time per iteration. The
    // time is in the benchmark's own unit, so both sides of a pair need the same unit: 2 ms
    // against 4000 us would give 2 / 4000.
    std::map<std::string, double> times;
    // Stores the times, then passes the runs on so that the usual console output still appears. A
    // repeated name overwrites its earlier time, while aggregates arrive under names of their own
    // such as "_median".
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// label -> ratio, as a run wrote them (tab-separated).
std::map<std::string, double> readRatios(const std::string& path) {
    std::map<std::string, double> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the last tab, so a label may itself contain tabs. Lines without one are
        // skipped.
        const size_t tab = line.rfind('\t');
        if (tab == std::string::npos) continue;
        out[line.substr(0, tab)] = std::strtod(line.c_str() + tab + 1, nullptr);
    }
    return out;
}

// Each form is 22 characters wide, to line up under the header: 8 + 1 + 5 + 1 + 1 + 6 with a goal,
// 8 + 1 + 13 without. A ratio equal to its goal counts as met.
std::string cell(const std::map<std::string, double>* ratios, const std::string& label, double goal) {
    char buf[64];
    if (!ratios) return "";
    auto it = ratios->find(label);
    if (it == ratios->end()) {
        std::snprintf(buf, sizeof buf, "%22s", "-");
    } else if (goal > 0) {
        std::snprintf(buf, sizeof buf, "%8.3f %5.2fx %-6s", it->second, goal, it->second <= goal ? "met" : "MISSED");
    } else {
        std::snprintf(buf, sizeof buf, "%8.3f %13s", it->second, "");
    }
    return buf;
}

int printTable(const std::string& files) {
    std::vector<std::string> paths;
    std::stringstream ss(files);
    for (std::string p; std::getline(ss, p, ',');) paths.push_back(p);
    // Exactly three paths from here on: missing ones become empty and extra ones are dropped.
    // "a,,c" gives an empty middle path, so the busy column is left out.
    paths.resize(3);
    static const char* kNames[3] = {"quiet", "half the cores busy", "one core"};
    std::map<std::string, double> ratios[3];
    bool have[3];
    for (int c = 0; c < 3; ++c) {
        have[c] = !paths[c].empty() && std::ifstream(paths[c]).good();
        if (have[c]) ratios[c] = readRatios(paths[c]);
    }
    std::printf("\n%-76s", "engine / anchor (ratio of real time, goal)");
    for (int c = 0; c < 3; ++c)
        if (have[c]) std::printf(" | %-22s", kNames[c]);
    std::printf("\n");
    for (const Pair& p : pairs()) {
        bool any = false;
        // A pair gets a row only if at least one of the files holds its ratio; in the other
        // columns it shows a dash.
        for (int c = 0; c < 3; ++c) any = any || (have[c] && ratios[c].count(p.label));
        if (!any) continue;
        std::printf("%-76s", p.label.c_str());
        for (int c = 0; c < 3; ++c)
            if (have[c]) std::printf(" | %s", cell(&ratios[c], p.label, p.goal[c]).c_str());
        std::printf("\n");
    }
    return 0;
}
}  // namespace

// Returns a count only so that the macro can call it as the initializer of a static int, which
// runs it before main.
int pair(const std::string& label, const std::string& e, const std::string& a, double goal) {
    Pair p{label, e, a};
    p.goal[0] = goal;
    pairs().push_back(p);
    return static_cast<int>(pairs().size());
}

int goals(const std::string& label, double busyGoal, double oneCoreGoal) {
    extraGoals()[label] = {busyGoal, oneCoreGoal};
    return static_cast<int>(extraGoals().size());
}

}  // namespace cvlbench

int main(int argc, char** argv) {
    using namespace cvlbench;
    // The goals are joined before the arguments are read, because the table option returns from
    // inside that loop and already needs them.
    for (Pair& p : pairs()) {
        auto it = extraGoals().find(p.label);
        if (it != extraGoals().end()) p.goal[1] = it->second.first, p.goal[2] = it->second.second;
    }
    std::string ratiosOut;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // 12 and 17 are the lengths of the option prefixes, so the pointer moves to the value
        // after the equals sign. Both options are kept out of args, which Benchmark parses.
        if (std::strncmp(argv[i], "--cvl_table=", 12) == 0) return printTable(argv[i] + 12);
        if (std::strncmp(argv[i], "--cvl_ratios_out=", 17) == 0) {
            ratiosOut = argv[i] + 17;
            continue;
        }
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::FILE* out = ratiosOut.empty() ? nullptr : std::fopen(ratiosOut.c_str(), "w");
    std::printf("\n%-72s %10s %8s\n", "engine / anchor", "ratio", "goal");
    for (const auto& p : pairs()) {
        // With repetitions, the medians stand for the runs.
        auto find = [&](const std::string& name) {
            auto it = reporter.times.find(name + "_median");
            return it != reporter.times.end() ? it : reporter.times.find(name);
        };
        auto e = find(p.engine), a = find(p.anchor);
        // A benchmark that was filtered out or failed has no time, and its pair is passed over.
        // The last test also keeps the division from a zero anchor.
        if (e == reporter.times.end() || a == reporter.times.end() || a->second <= 0) continue;
        const double ratio = e->second / a->second;
        // Label, tab, ratio: the format readRatios takes apart again.
        if (out) std::fprintf(out, "%s\t%.4f\n", p.label.c_str(), ratio);
        if (p.goal[0] > 0)
            std::printf("%-72s %10.3f %7.2fx %s\n", p.label.c_str(), ratio, p.goal[0],
                        ratio <= p.goal[0] ? "met" : "missed");
        else
            std::printf("%-72s %10.3f %8s\n", p.label.c_str(), ratio, "-");
    }
    if (out) std::fclose(out);
    benchmark::Shutdown();
    return 0;
}
