#pragma once

// Splits the rows of a picture into one band per processor core and runs
// a band function on each, the calling thread taking the first band. Small
// pictures stay on the calling thread: starting a thread costs more than
// filtering them.

#include <functional>

namespace editor {

// Pictures below this many pixels are filtered on one thread.
constexpr long long kPixelsWorthThreads = 256 * 1024;

// Calls band(firstRow, endRow) over [0, rows) and returns when every band
// is done. `pixels` is the picture's size, which decides the split.
void forEachRowBand(int rows, long long pixels, const std::function<void(int, int)>& band);

// How many bands a picture of `pixels` with `rows` rows gets.
int rowBandCount(int rows, long long pixels);

} // namespace editor
