#pragma once

// What one operation costs this process: its peak resident memory above
// where it started, and its time. The peak is the kernel's high-water mark
// (VmHWM), reset before the operation through /proc/self/clear_refs.

#include <QElapsedTimer>

#include <fstream>
#include <string>

namespace testing_support {

inline long long residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    return -1;
}

struct Cost {
    long long peakGrowthBytes = 0;
    long long milliseconds = 0;
};

// Runs `work` and reports what it cost.
template <typename Work> Cost measureCost(Work&& work) {
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long long before = residentBytes("VmRSS");
    QElapsedTimer clock;
    clock.start();
    work();
    Cost cost;
    cost.milliseconds = clock.elapsed();
    cost.peakGrowthBytes = residentBytes("VmHWM") - before;
    return cost;
}

inline constexpr long long kMiB = 1024 * 1024;

} // namespace testing_support
