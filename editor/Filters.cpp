/*
 * Converts the source to 24-bit RGB if needed, picks or reuses the result picture, then splits the
 * rows into bands with forEachRowBand and runs one kernel per row from a KernelTable. The table is
 * read from an atomic pointer that useKernels sets; a null pointer means the AVX2 table when
 * avx2Kernels returns one, else the portable table. Edge and high-pass go through runStencil,
 * which computes grey rows on the fly, three at a time per band.
 */
#include "editor/Filters.h"

#include "editor/FilterKernels.h"
#include "editor/RowBands.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace editor {

namespace {

// avx2Kernels returns null when the processor lacks AVX2 or the build has no AVX2 kernels, so the
// portable table is the fallback.
const kernels::KernelTable& bestKernels() {
    const kernels::KernelTable* vector = kernels::avx2Kernels();
    return vector ? *vector : kernels::portableKernels();
}

// Null means KernelSet::Best; the release store in useKernels pairs with the acquire load in
// activeKernels.
std::atomic<const kernels::KernelTable*> g_kernels{nullptr};

const kernels::KernelTable& activeKernels() {
    const kernels::KernelTable* k = g_kernels.load(std::memory_order_acquire);
    return k ? *k : bestKernels();
}

// The neighbourhood filters keep three grey rows per band and roll them,
// so the grey picture is never held whole and stays in the cache.
void runStencil(const QImage& src, uchar* out, qsizetype stride, int weight,
                const kernels::KernelTable& k) {
    const int w = src.width(), h = src.height();
    forEachRowBand(h, qint64(w) * h, [&](int from, int to) {
        // Each band owns its three rows, so bands running on different threads never share a
        // buffer.
        std::vector<uint8_t> rows(size_t(3) * size_t(w));
        uint8_t* above = rows.data();
        uint8_t* row = above + w;
        uint8_t* below = row + w;
        auto greyOf = [&](int y, uint8_t* out) {
            // Adding h first keeps the remainder non-negative: with h = 100, row -1 reads row 99
            // and row 100 reads row 0.
            const int wrapped = (y + h) % h;
            k.greyPlane(src.constScanLine(wrapped), out, w);
        };
        greyOf(from - 1, above);
        greyOf(from, row);
        for (int y = from; y < to; ++y) {
            // Only the new lower row is computed per output row; the rows at from - 1 and at to
            // are computed again by the neighbouring bands.
            greyOf(y + 1, below);
            k.stencil(above, row, below, out + stride * y, w, weight);
            std::swap(above, row); // row becomes the next row's above,
            std::swap(row, below); // below the next row itself
        }
    });
}

} // namespace

int initialParameter(ProcMode mode) {
    return mode == ProcMode::Binary ? 127 : 0;
}

bool usesParameter(ProcMode mode) {
    return mode == ProcMode::Complement || mode == ProcMode::Binary;
}

int referenceGrey(int r, int g, int b) {
    const long double sum = static_cast<long double>(r) * 0.299 +
                            static_cast<long double>(g) * 0.587 +
                            static_cast<long double>(b) * 0.114;
    return static_cast<int>(sum); // truncation toward zero; the sum is 0..255
}

void useKernels(KernelSet set) {
    // Best stores null, so the choice between AVX2 and portable is made again on each filter run.
    g_kernels.store(set == KernelSet::Portable ? &kernels::portableKernels() : nullptr,
                    std::memory_order_release);
}

bool vectorKernelsAvailable() {
    return kernels::avx2Kernels() != nullptr;
}

void runFilter(const QImage& source, ProcMode mode, int p, QImage& result) {
    // A plain QImage assignment, so the result shares the source's pixels until one is written.
    if (source.isNull() || mode == ProcMode::None) {
        result = source;
        return;
    }
    const QImage src = source.format() == QImage::Format_RGB888
                           ? source
                           : source.convertToFormat(QImage::Format_RGB888);
    if (src.isNull()) { // no memory for the conversion
        result = QImage();
        return;
    }
    const int w = src.width(), h = src.height();
    // Reuse the caller's picture unless it is the source itself or shared.
    if (result.format() != QImage::Format_RGB888 || result.size() != src.size() ||
        result.constBits() == src.constBits() || !result.isDetached())
        result = QImage(src.size(), QImage::Format_RGB888);
    // A failed allocation leaves result null, and the filter returns without writing.
    if (result.isNull())
        return;
    // For example p = 300 runs as 255 and p = -5 as 0.
    const int level = std::clamp(p, 0, 255);
    // Read once, so every band of this run uses the same table even if useKernels is called
    // meanwhile.
    const kernels::KernelTable& k = activeKernels();
    // Row addresses are taken here: scanLine() on the workers would touch
    // the picture's shared bookkeeping from several threads at once.
    uchar* const out = result.bits();
    const qsizetype stride = result.bytesPerLine();
    auto dstRow = [out, stride](int y) { return out + stride * y; };
    const qint64 pixels = qint64(w) * h;
    switch (mode) {
    case ProcMode::Grey:
        forEachRowBand(h, pixels, [&](int from, int to) {
            for (int y = from; y < to; ++y)
                k.greyRgb(src.constScanLine(y), dstRow(y), w);
        });
        break;
    case ProcMode::Complement:
        forEachRowBand(h, pixels, [&](int from, int to) {
            for (int y = from; y < to; ++y)
                k.complement(src.constScanLine(y), dstRow(y), size_t(w) * 3, 255 - level);
        });
        break;
    case ProcMode::Binary:
        forEachRowBand(h, pixels, [&](int from, int to) {
            for (int y = from; y < to; ++y)
                k.binary(src.constScanLine(y), dstRow(y), w, level);
        });
        break;
    case ProcMode::Edge:
        // The stencil's sum includes the centre, so weight 9 gives 8 x centre minus the 8
        // neighbours and weight 10 gives 9 x centre.
        runStencil(src, out, stride, 9, k);
        break;
    case ProcMode::HighPass:
        runStencil(src, out, stride, 10, k);
        break;
    case ProcMode::None:
        break;
    }
}

QImage filtered(const QImage& source, ProcMode mode, int p) {
    // Starting from a null picture makes runFilter always allocate a fresh result.
    QImage out;
    runFilter(source, mode, p, out);
    return out;
}

} // namespace editor
