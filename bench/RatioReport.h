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
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = seconds;
            else if (r.run_type == Run::RT_Iteration)
                times_[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // CPU seconds per iteration; 0 when the benchmark did not run.
    double seconds(const std::string& name) const {
        if (auto m = medians_.find(name); m != medians_.end())
            return m->second;
        auto t = times_.find(name);
        return t == times_.end() ? 0.0 : t->second;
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
    std::map<std::string, double> times_, medians_;
};

struct Ratio {
    const char* what;
    const char* ours;
    const char* peer;
    double target; // ours / peer must stay at or below this
};

// Prints each ratio whose two benchmarks ran; false when one misses its target.
inline bool reportRatios(const RatioReporter& reporter, std::span<const Ratio> ratios) {
    bool allMet = true;
    std::printf("\n");
    for (const Ratio& r : ratios) {
        const double ours = reporter.seconds(r.ours), peer = reporter.seconds(r.peer);
        if (ours <= 0 || peer <= 0)
            continue;
        const double ratio = ours / peer;
        const bool met = ratio <= r.target;
        allMet = allMet && met;
        std::printf("%-62s %.3f  (target <= %.2f: %s)\n", r.what, ratio, r.target,
                    met ? "met" : "NOT met");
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
