// The AVX2 kernels. Only the functions of this file are built for AVX2
// (by attribute, not by a compiler switch), and only after the processor
// said it has it; the ends of rows go through the plain loops. The grey
// steps are those of exactGrey, sixteen pixels to a 128-bit lane:
// pmaddubsw forms the weighted pairs straight from the R,G and B,R bytes.

#include "editor/FilterKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#define KQ_AVX2 __attribute__((target("avx2")))
#define KQ_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace editor::kernels {

namespace {

// The same 16 bytes in both 128-bit lanes.
#define KQ_LANES(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

// Eight pixels' grey values as 16-bit lanes, from their R,G and B,R pairs.
KQ_AVX2_INLINE __m256i greyWords(__m256i rg, __m256i br) {
    const __m256i wU = KQ_LANES(1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2);
    const __m256i wM = KQ_LANES(43, 75, 43, 75, 43, 75, 43, 75, 43, 75, 43, 75, 43, 75, 43, 75);
    const __m256i wB = KQ_LANES(114, 0, 114, 0, 114, 0, 114, 0, 114, 0, 114, 0, 114, 0, 114, 0);
    const __m256i wL =
        KQ_LANES(37, -108, 37, -108, 37, -108, 37, -108, 37, -108, 37, -108, 37, -108, 37, -108);
    const __m256i wG = KQ_LANES(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i u = _mm256_maddubs_epi16(rg, wU);
    __m256i m = _mm256_add_epi16(_mm256_maddubs_epi16(rg, wM), _mm256_maddubs_epi16(br, wB));
    // 37B - 108R < 304G; G is capped at 32, where 304G already exceeds any
    // left side, to stay within 16 bits.
    const __m256i lhs = _mm256_maddubs_epi16(br, wL);
    const __m256i g = _mm256_maddubs_epi16(rg, wG);
    const __m256i rhs =
        _mm256_mullo_epi16(_mm256_min_epi16(g, _mm256_set1_epi16(32)), _mm256_set1_epi16(304));
    m = _mm256_add_epi16(m, _mm256_cmpgt_epi16(rhs, lhs)); // m - 1 where D < 0
    const __m256i x = _mm256_add_epi16(_mm256_slli_epi16(u, 5), _mm256_srli_epi16(m, 3));
    // x / 125 for x <= 31875: (x * 33555) >> 22.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(33555))), 6);
}

KQ_AVX2_INLINE __m256i loadLanes(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Grey of the 32 pixels at `p` (96 bytes), pixels 0..15 in the low lane
// and 16..31 in the high lane, as 16-bit words: first eight and second
// eight of each lane.
struct GreyHalves {
    __m256i first, second;
};

KQ_AVX2_INLINE GreyHalves grey32(const uint8_t* p) {
    const __m256i a = loadLanes(p, p + 48);
    const __m256i b = loadLanes(p + 16, p + 64);
    const __m256i c = loadLanes(p + 32, p + 80);
    const __m256i ab = _mm256_alignr_epi8(b, a, 8); // bytes 8..23 of each lane's 48
    const __m256i bc = _mm256_alignr_epi8(c, b, 8); // bytes 24..39
    const __m256i rgLow = KQ_LANES(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1);
    const __m256i rgHigh = KQ_LANES(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14);
    const __m256i brLow = KQ_LANES(2, 0, 5, 3, 8, 6, 11, 9, 14, 12, -1, -1, -1, -1, -1, -1);
    const __m256i brHigh = KQ_LANES(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, 7, 12, 10, 15, 13);
    const __m256i rg0 =
        _mm256_or_si256(_mm256_shuffle_epi8(a, rgLow), _mm256_shuffle_epi8(ab, rgHigh));
    const __m256i br0 =
        _mm256_or_si256(_mm256_shuffle_epi8(a, brLow), _mm256_shuffle_epi8(ab, brHigh));
    const __m256i rg1 =
        _mm256_or_si256(_mm256_shuffle_epi8(bc, rgLow), _mm256_shuffle_epi8(c, rgHigh));
    const __m256i br1 =
        _mm256_or_si256(_mm256_shuffle_epi8(bc, brLow), _mm256_shuffle_epi8(c, brHigh));
    return {greyWords(rg0, br0), greyWords(rg1, br1)};
}

// Writes 32 bytes (in lane order: 0..15 low, 16..31 high) as 96 bytes of
// (v, v, v) pixels.
KQ_AVX2_INLINE void storeTripled(uint8_t* dst, __m256i v) {
    const __m256i s0 = KQ_LANES(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i s1 = KQ_LANES(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i s2 = KQ_LANES(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m256i o0 = _mm256_shuffle_epi8(v, s0);
    const __m256i o1 = _mm256_shuffle_epi8(v, s1);
    const __m256i o2 = _mm256_shuffle_epi8(v, s2);
    auto* out = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(o0, o1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(o2, o0, 0x30));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(o1, o2, 0x31));
}

KQ_AVX2 void greyRgbRow(const uint8_t* src, uint8_t* dst, int width) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const GreyHalves g = grey32(src + 3 * x);
        storeTripled(dst + 3 * x, _mm256_packus_epi16(g.first, g.second));
    }
    portableKernels().greyRgb(src + 3 * x, dst + 3 * x, width - x);
}

KQ_AVX2 void greyPlaneRow(const uint8_t* src, uint8_t* grey, int width) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const GreyHalves g = grey32(src + 3 * x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grey + x),
                            _mm256_packus_epi16(g.first, g.second));
    }
    portableKernels().greyPlane(src + 3 * x, grey + x, width - x);
}

KQ_AVX2 void binaryRow(const uint8_t* src, uint8_t* dst, int width, int p) {
    const __m256i level = _mm256_set1_epi16(short(p));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const GreyHalves g = grey32(src + 3 * x);
        // All ones where p < g; the signed pack keeps -1 as 0xFF.
        const __m256i white = _mm256_packs_epi16(_mm256_cmpgt_epi16(g.first, level),
                                                 _mm256_cmpgt_epi16(g.second, level));
        storeTripled(dst + 3 * x, white);
    }
    portableKernels().binary(src + 3 * x, dst + 3 * x, width - x, p);
}

KQ_AVX2 void complementBytes(const uint8_t* src, uint8_t* dst, std::size_t bytes, int q) {
    const __m256i level = _mm256_set1_epi8(char(q));
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_or_si256(_mm256_subs_epu8(c, level), _mm256_subs_epu8(level, c));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), d);
    }
    portableKernels().complement(src + i, dst + i, bytes - i, q);
}

KQ_AVX2_INLINE __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Sum of three neighbouring columns, low and high byte halves as words.
struct WordHalves {
    __m256i low, high;
};

KQ_AVX2_INLINE WordHalves widenedSum3(const uint8_t* p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i l = load32(p - 1), c = load32(p), r = load32(p + 1);
    return {_mm256_add_epi16(
                _mm256_add_epi16(_mm256_unpacklo_epi8(l, zero), _mm256_unpacklo_epi8(c, zero)),
                _mm256_unpacklo_epi8(r, zero)),
            _mm256_add_epi16(
                _mm256_add_epi16(_mm256_unpackhi_epi8(l, zero), _mm256_unpackhi_epi8(c, zero)),
                _mm256_unpackhi_epi8(r, zero))};
}

// One output pixel with explicit neighbour columns (the wrapped ends).
inline void stencilPixel(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* dst,
                         int col, int left, int right, int weight) {
    const int sum =
        a[left] + a[col] + a[right] + b[left] + b[col] + b[right] + c[left] + c[col] + c[right];
    int v = weight * b[col] - sum;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    uint8_t* o = dst + 3 * col;
    o[0] = o[1] = o[2] = uint8_t(v);
}

KQ_AVX2 void stencilRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* dst,
                        int width, int weight) {
    if (width < 34) {
        portableKernels().stencil(a, b, c, dst, width, weight);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w = _mm256_set1_epi16(short(weight));
    int x = 1;
    for (; x + 32 <= width - 1; x += 32) {
        const WordHalves above = widenedSum3(a + x), row = widenedSum3(b + x),
                         below = widenedSum3(c + x);
        const __m256i centre = load32(b + x);
        const __m256i lowSum = _mm256_add_epi16(_mm256_add_epi16(above.low, row.low), below.low);
        const __m256i highSum =
            _mm256_add_epi16(_mm256_add_epi16(above.high, row.high), below.high);
        const __m256i low =
            _mm256_sub_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(centre, zero), w), lowSum);
        const __m256i high =
            _mm256_sub_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(centre, zero), w), highSum);
        // The unsigned pack clamps to 0..255 and undoes the unpack's order.
        storeTripled(dst + 3 * x, _mm256_packus_epi16(low, high));
    }
    // The rest of the row and the two wrapped columns, one pixel at a time.
    const int last = width - 1;
    stencilPixel(a, b, c, dst, 0, last, 1, weight);
    for (; x < last; ++x)
        stencilPixel(a, b, c, dst, x, x - 1, x + 1, weight);
    stencilPixel(a, b, c, dst, last, last - 1, 0, weight);
}

const KernelTable kAvx2{greyRgbRow, greyPlaneRow, binaryRow, complementBytes, stencilRow};

} // namespace

const KernelTable* avx2Kernels() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available ? &kAvx2 : nullptr;
}

} // namespace editor::kernels

#else

namespace editor::kernels {
const KernelTable* avx2Kernels() {
    return nullptr;
}
} // namespace editor::kernels

#endif
