/*
 * Splits [0, rows) into contiguous bands and starts a thread for each band after the first. The
 * first band runs on the calling thread, then every worker is joined. If a thread cannot be
 * started, that band and all later ones run on the calling thread as one range.
 */
#include "editor/RowBands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace editor {

namespace {

// Beyond this the bands get too thin to pay for their threads.
constexpr int kMaxBands = 8;
constexpr int kMinRowsPerBand = 16;

} // namespace

int rowBandCount(int rows, long long pixels) {
    if (rows <= 0 || pixels < kPixelsWorthThreads)
        return 1;
    // hardware_concurrency may report 0 when unknown, hence at least 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // E.g. 8 cores and 1000 rows give 8 bands, 40 rows give 2 and 10 rows give 1.
    return std::clamp(std::min(cores, rows / kMinRowsPerBand), 1, kMaxBands);
}

void forEachRowBand(int rows, long long pixels, const std::function<void(int, int)>& band) {
    if (rows <= 0)
        return;
    const int count = rowBandCount(rows, pixels);
    // The product is taken in long long against overflow, and bandStart(count) is rows. E.g. 100
    // rows in 3 bands start at 0, 33 and 66 and end at 100.
    auto bandStart = [&](int i) { return int((long long)rows * i / count); };
    std::vector<std::thread> workers;
    workers.reserve(size_t(count - 1));
    int inlineFrom = count; // bands no thread could be started for run here
    for (int i = 1; i < count; ++i) {
        try {
            workers.emplace_back(
                [&band, from = bandStart(i), to = bandStart(i + 1)] { band(from, to); });
        } catch (const std::system_error&) {
            inlineFrom = i;
            break;
        }
    }
    band(0, bandStart(1));
    if (inlineFrom < count)
        band(bandStart(inlineFrom), rows);
    for (std::thread& t : workers)
        t.join();
}

} // namespace editor
