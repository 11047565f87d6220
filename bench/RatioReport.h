#pragma once

// Every benchmark here times our code and a peer on the same input in the
// same run; this collects the CPU times and prints ours / peer against a
// target. With --benchmark_repetitions the median stands for a benchmark.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <span>
#include <string>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // The function name, so "/repeats:5" and the like do not hide a run.
            const std::string& name = r.run_name.function_name;
            const double seconds = r.GetAdjustedCPUTime() * unitToSeconds(r.time_unit);
            const double wall = r.GetAdjustedRealTime() * unitToSeconds(r.time_unit);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians_[name] = seconds;
                wallMedians_[name] = wall;
            } else if (r.run_type == Run::RT_Iteration) {
                times_[name] = seconds;
                wallTimes_[name] = wall;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // CPU seconds per iteration; 0 when the benchmark did not run.
    double seconds(const std::string& name) const { return lookup(medians_, times_, name); }
    // Wall-clock seconds per iteration, for work spread over threads.
    double wallSeconds(const std::string& name) const {
        return lookup(wallMedians_, wallTimes_, name);
    }

private:
    static double unitToSeconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-9;
        case benchmark::kMicrosecond:
            return 1e-6;
        case benchmark::kMillisecond:
            return 1e-3;
        default:
            return 1.0;
        }
    }
    static double lookup(const std::map<std::string, double>& medians,
                         const std::map<std::string, double>& times, const std::string& name) {
        if (auto m = medians.find(name); m != medians.end())
            return m->second;
        auto t = times.find(name);
        return t == times.end() ? 0.0 : t->second;
    }
    std::map<std::string, double> times_, medians_, wallTimes_, wallMedians_;
};

struct Ratio {
    enum Clock { Cpu, WallClock };
    const char* what;
    const char* ours;
    const char* peer;
    double target; // ours / peer must stay at or below this
    // WallClock for work that runs on other threads than the benchmark's.
    Clock clock = Cpu;
};

// Prints each ratio whose two benchmarks ran; false when one misses its target.
inline bool reportRatios(const RatioReporter& reporter, std::span<const Ratio> ratios) {
    bool allMet = true;
    std::printf("\n");
    for (const Ratio& r : ratios) {
        const bool wall = r.clock == Ratio::WallClock;
        const double ours = wall ? reporter.wallSeconds(r.ours) : reporter.seconds(r.ours);
        const double peer = wall ? reporter.wallSeconds(r.peer) : reporter.seconds(r.peer);
        if (ours <= 0 || peer <= 0)
            continue;
        const double ratio = ours / peer;
        const bool met = ratio <= r.target;
        allMet = allMet && met;
        std::printf("%-62s %.3f  (target <= %.2f%s: %s)\n", r.what, ratio, r.target,
                    wall ? ", wall clock" : "", met ? "met" : "NOT met");
    }
    return allMet;
}

// Runs the benchmarks named on the command line with the reporter.
inline bool runBenchmarks(int& argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace bench
