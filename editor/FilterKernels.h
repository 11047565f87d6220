#pragma once

// The row kernels behind the filters (internal to the editor). Rows are
// 24-bit RGB, three bytes a pixel; grey rows are one byte a pixel. Every
// kernel exists as plain loops and, where the machine has it, as AVX2; the
// filters pick one set at start and call it once per row, never per pixel.

#include <cstddef>
#include <cstdint>

namespace editor::kernels {

// Exact grey in 16-bit integer steps. Why it equals the long double rule:
//  - 0.299, 0.587 and 0.114 as doubles are multiples of 2^-56, so every
//    product and partial sum below 256 is exact in the 64-bit mantissa of
//    long double: the rule is floor of the exact sum.
//  - That sum is k/1000 + D with k = 299R + 587G + 114B and
//    D = (-864R - 2432G + 296B) / (1000 * 2^56), |D| < 1e-14. D only
//    matters when k is a multiple of 1000, and then it lowers the result by
//    one exactly when D < 0, that is when 37B < 108R + 304G.
//  - floor((k - 1/2) / 1000) when D < 0, floor((k + 1/2) / 1000) otherwise,
//    give both cases at once.
//  - k = 256u + m with u = R + 2G and m = 43R + 75G + 114B, and
//    floor(x / 1000) = floor(floor(x / 8) / 125), so
//    g = (32u + ((m - [D < 0]) >> 3)) / 125, every step within 16 bits.
inline uint8_t exactGrey(unsigned r, unsigned g, unsigned b) {
    const unsigned u = r + 2 * g;
    unsigned m = 43 * r + 75 * g + 114 * b;
    m -= (37 * int(b) < 108 * int(r) + 304 * int(g)) ? 1u : 0u;
    return uint8_t((32 * u + (m >> 3)) / 125);
}

struct KernelTable {
    // (g, g, g) for each pixel.
    void (*greyRgb)(const uint8_t* src, uint8_t* dst, int width);
    // g for each pixel, one byte each.
    void (*greyPlane)(const uint8_t* src, uint8_t* grey, int width);
    // White where p < g, else black.
    void (*binary)(const uint8_t* src, uint8_t* dst, int width, int p);
    // |q - c| for each byte, q = 255 - p.
    void (*complement)(const uint8_t* src, uint8_t* dst, std::size_t bytes, int q);
    // One output row from three grey rows: clamp(weight x centre - sum of
    // the 3x3 block) as (v, v, v), weight 9 for edges and 10 for high-pass.
    // Columns wrap around; width >= 1.
    void (*stencil)(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* dst,
                    int width, int weight);
};

const KernelTable& portableKernels();
// Null when this build or this processor has no AVX2.
const KernelTable* avx2Kernels();

} // namespace editor::kernels
