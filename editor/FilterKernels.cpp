// The plain-loop kernels: what every machine runs, and the reference the
// vector kernels are checked against. The loops are written so that the
// compiler can vectorise them (no calls, no branches on the data).

#include "editor/FilterKernels.h"

namespace editor::kernels {

namespace {

// Writes the grey value into all three channels. Because of __restrict, src and dst must not
// overlap.
void greyRgbRow(const uint8_t* __restrict src, uint8_t* __restrict dst, int width) {
    for (int x = 0; x < width; ++x, src += 3, dst += 3) {
        const uint8_t g = exactGrey(src[0], src[1], src[2]);
        dst[0] = g;
        dst[1] = g;
        dst[2] = g;
    }
}

void greyPlaneRow(const uint8_t* __restrict src, uint8_t* __restrict grey, int width) {
    for (int x = 0; x < width; ++x, src += 3)
        grey[x] = exactGrey(src[0], src[1], src[2]);
}

// The test is strict: p = 255 makes every pixel black, and p = 0 leaves only g = 0 black.
void binaryRow(const uint8_t* __restrict src, uint8_t* __restrict dst, int width, int p) {
    for (int x = 0; x < width; ++x, src += 3, dst += 3) {
        const uint8_t v = p < int(exactGrey(src[0], src[1], src[2])) ? 255 : 0;
        dst[0] = v;
        dst[1] = v;
        dst[2] = v;
    }
}

// Computes |level - c| per byte without signed arithmetic. q = 0 copies the input, and q = 255
// inverts it. bytes counts bytes, not pixels.
void complementBytes(const uint8_t* __restrict src, uint8_t* __restrict dst, std::size_t bytes,
                     int q) {
    const uint8_t level = uint8_t(q);
    for (std::size_t i = 0; i < bytes; ++i) {
        const uint8_t c = src[i];
        dst[i] = c > level ? uint8_t(c - level) : uint8_t(level - c);
    }
}

inline uint8_t clampByte(int v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// In a flat area of 100, weight 9 gives 900 - 900 = 0, and weight 10 gives 100.
inline uint8_t stencilAt(const uint8_t* a, const uint8_t* b, const uint8_t* c, int left, int x,
                         int right, int weight) {
    const int sum =
        a[left] + a[x] + a[right] + b[left] + b[x] + b[right] + c[left] + c[x] + c[right];
    return clampByte(weight * b[x] - sum);
}

void stencilRow(const uint8_t* __restrict a, const uint8_t* __restrict b,
                const uint8_t* __restrict c, uint8_t* __restrict dst, int width, int weight) {
    // The wrapped columns first; the loop between them has no border.
    dst[0] = dst[1] = dst[2] = stencilAt(a, b, c, width - 1, 0, width > 1 ? 1 : 0, weight);
    if (width == 1)
        return;
    const int last = width - 1;
    uint8_t* end = dst + 3 * last;
    // The last column's right neighbour is column 0.
    end[0] = end[1] = end[2] = stencilAt(a, b, c, last - 1, last, 0, weight);
    for (int x = 1; x < last; ++x) {
        const int sum =
            a[x - 1] + a[x] + a[x + 1] + b[x - 1] + b[x] + b[x + 1] + c[x - 1] + c[x] + c[x + 1];
        const uint8_t v = clampByte(weight * b[x] - sum);
        dst[3 * x] = v;
        dst[3 * x + 1] = v;
        dst[3 * x + 2] = v;
    }
}

} // namespace

// The table is built once, on the first call, as a function-local static.
const KernelTable& portableKernels() {
    static const KernelTable table{greyRgbRow, greyPlaneRow, binaryRow, complementBytes,
                                   stencilRow};
    return table;
}

} // namespace editor::kernels
