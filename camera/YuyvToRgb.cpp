// YUYV (4:2:2) to RGB24, BT.601 limited range.
//
// Border rule: rows are converted in blocks of 16 pixels with SSSE3 where the
// processor has it; the remaining pixels of a row (and odd widths, whose last
// pixel sits alone in its macropixel) take the scalar path. Both paths use
// the same 8.8 fixed-point coefficients and agree within one step.
//
// The reduced conversion for the live view averages each output pixel's box
// of source pixels (boxes are floor(i * size / count) apart, so they differ
// in size by at most one pixel each way) and converts the averages the same
// way. Rows are summed with SSE2 in 16-bit lanes, which is why a box is at
// most kMaxYuyvBox rows high.

#include "camera/FrameDecoder.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KQ_YUYV_SSSE3 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define KQ_YUYV_SSE2 1
#endif

namespace camera {

namespace {

// 298 * (Y - 16) + 128 and the chroma terms, looked up per byte value so the
// scalar loop is adds, shifts and one clamp per channel.
struct YuvTables {
    std::array<int, 256> y{};
    std::array<int, 256> rv{}; // 409 * (V - 128)
    std::array<int, 256> gu{}; // -100 * (U - 128)
    std::array<int, 256> gv{}; // -208 * (V - 128)
    std::array<int, 256> bu{}; // 516 * (U - 128)
    YuvTables() {
        for (int i = 0; i < 256; ++i) {
            y[i] = 298 * (i - 16) + 128;
            rv[i] = 409 * (i - 128);
            gu[i] = -100 * (i - 128);
            gv[i] = -208 * (i - 128);
            bu[i] = 516 * (i - 128);
        }
    }
};

const YuvTables& yuvTables() {
    static const YuvTables tables;
    return tables;
}

inline uint8_t clampToByte(int v) {
    v >>= 8;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t rgb32Pixel(int y, int u, int v, const YuvTables& t) {
    const int luma = t.y[y];
    return 0xFF000000u | uint32_t(clampToByte(luma + t.rv[v])) << 16 |
           uint32_t(clampToByte(luma + t.gu[u] + t.gv[v])) << 8 |
           uint32_t(clampToByte(luma + t.bu[u]));
}

// Converts pixels [first, width) of one row; `first` is even.
void convertRowScalar(const uint8_t* s, uint8_t* d, int first, int width, const YuvTables& t) {
    s += ptrdiff_t(first) * 2;
    d += ptrdiff_t(first) * 3;
    int x = first;
    for (; x + 1 < width; x += 2, s += 4, d += 6) {
        const int y0 = t.y[s[0]], y1 = t.y[s[2]];
        const int r = t.rv[s[3]], g = t.gu[s[1]] + t.gv[s[3]], b = t.bu[s[1]];
        d[0] = clampToByte(y0 + r);
        d[1] = clampToByte(y0 + g);
        d[2] = clampToByte(y0 + b);
        d[3] = clampToByte(y1 + r);
        d[4] = clampToByte(y1 + g);
        d[5] = clampToByte(y1 + b);
    }
    if (x < width) {
        const int y0 = t.y[s[0]];
        d[0] = clampToByte(y0 + t.rv[s[3]]);
        d[1] = clampToByte(y0 + t.gu[s[1]] + t.gv[s[3]]);
        d[2] = clampToByte(y0 + t.bu[s[1]]);
    }
}

#ifdef KQ_YUYV_SSSE3

// Byte shuffles that spread 16 red, green or blue values over three 16-byte
// chunks of packed RGB24.
struct InterleaveMasks {
    alignas(16) uint8_t m[3][3][16]; // [chunk][channel][byte]
    constexpr InterleaveMasks() : m{} {
        for (int chunk = 0; chunk < 3; ++chunk)
            for (int channel = 0; channel < 3; ++channel)
                for (int i = 0; i < 16; ++i) {
                    const int k = chunk * 16 + i;
                    m[chunk][channel][i] = k % 3 == channel ? uint8_t(k / 3) : uint8_t(0x80);
                }
    }
};
constexpr InterleaveMasks kInterleave;

// 8 pixels (16 bytes of YUYV) to 16-bit R, G, B with two fraction bits
// dropped: the same 8.8 coefficients as the scalar path, scaled by 8 so that
// the high half of a 16-bit product keeps two fraction bits.
__attribute__((target("ssse3"))) inline void convert8(__m128i yuyv, __m128i& r, __m128i& g,
                                                      __m128i& b) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i low16 = _mm_set1_epi32(0x0000FFFF);
    const __m128i y = _mm_and_si128(yuyv, lowByte);
    const __m128i uv = _mm_srli_epi16(yuyv, 8);
    __m128i u = _mm_and_si128(uv, low16);
    u = _mm_or_si128(u, _mm_slli_epi32(u, 16));
    __m128i v = _mm_srli_epi32(uv, 16);
    v = _mm_or_si128(v, _mm_slli_epi32(v, 16));

    const __m128i y7 = _mm_slli_epi16(_mm_sub_epi16(y, _mm_set1_epi16(16)), 7);
    const __m128i u7 = _mm_slli_epi16(_mm_sub_epi16(u, _mm_set1_epi16(128)), 7);
    const __m128i v7 = _mm_slli_epi16(_mm_sub_epi16(v, _mm_set1_epi16(128)), 7);

    const __m128i yt = _mm_mulhi_epi16(y7, _mm_set1_epi16(298 * 8));
    const __m128i rt = _mm_mulhi_epi16(v7, _mm_set1_epi16(409 * 8));
    const __m128i gt = _mm_add_epi16(_mm_mulhi_epi16(u7, _mm_set1_epi16(-100 * 8)),
                                     _mm_mulhi_epi16(v7, _mm_set1_epi16(-208 * 8)));
    const __m128i bt = _mm_mulhi_epi16(u7, _mm_set1_epi16(516 * 8));
    const __m128i half = _mm_set1_epi16(2);
    r = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yt, rt), half), 2);
    g = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yt, gt), half), 2);
    b = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yt, bt), half), 2);
}

// Converts the row's leading blocks of 16 pixels; returns how many pixels it did.
__attribute__((target("ssse3"))) int convertRowSsse3(const uint8_t* s, uint8_t* d, int width) {
    const auto mask = [](int chunk, int channel) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.m[chunk][channel]));
    };
    const __m128i m00 = mask(0, 0), m01 = mask(0, 1), m02 = mask(0, 2);
    const __m128i m10 = mask(1, 0), m11 = mask(1, 1), m12 = mask(1, 2);
    const __m128i m20 = mask(2, 0), m21 = mask(2, 1), m22 = mask(2, 2);
    int x = 0;
    for (; x + 16 <= width; x += 16, s += 32, d += 48) {
        __m128i r0, g0, b0, r1, g1, b1;
        convert8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), r0, g0, b0);
        convert8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), r1, g1, b1);
        const __m128i r = _mm_packus_epi16(r0, r1);
        const __m128i g = _mm_packus_epi16(g0, g1);
        const __m128i b = _mm_packus_epi16(b0, b1);
        const __m128i c0 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, m00), _mm_shuffle_epi8(g, m01)),
                         _mm_shuffle_epi8(b, m02));
        const __m128i c1 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, m10), _mm_shuffle_epi8(g, m11)),
                         _mm_shuffle_epi8(b, m12));
        const __m128i c2 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, m20), _mm_shuffle_epi8(g, m21)),
                         _mm_shuffle_epi8(b, m22));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), c0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), c1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), c2);
    }
    return x;
}

bool haveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

#endif

// Adds one source row into the 16-bit sums per byte of the box row being
// gathered (its first row sets them), copying the row on the way when asked,
// so the frame is read from memory once for both. The copy goes past the
// cache when it can: it is read again only for a still.
template <bool First> void sumRow(const uint8_t* s, uint16_t* sums, size_t n, uint8_t* copy) {
    size_t k = 0;
#ifdef KQ_YUYV_SSE2
    const bool streamCopy = copy && reinterpret_cast<uintptr_t>(copy) % 16 == 0;
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        if (streamCopy)
            _mm_stream_si128(reinterpret_cast<__m128i*>(copy + k), v);
        else if (copy)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + k), v);
        __m128i lo = _mm_unpacklo_epi8(v, zero);
        __m128i hi = _mm_unpackhi_epi8(v, zero);
        if constexpr (!First) {
            lo = _mm_add_epi16(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k)));
            hi = _mm_add_epi16(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + 8)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k + 8), hi);
    }
#endif
    for (; k < n; ++k) {
        if (copy)
            copy[k] = s[k];
        sums[k] = First ? uint16_t(s[k]) : uint16_t(sums[k] + s[k]);
    }
}

void sumRows(const uint8_t* first, ptrdiff_t srcStride, int rowCount, size_t n, uint16_t* sums,
             uint8_t* copy) {
    for (int r = 0; r < rowCount; ++r) {
        const uint8_t* s = first + r * srcStride;
        uint8_t* c = copy ? copy + size_t(r) * n : nullptr;
        r == 0 ? sumRow<true>(s, sums, n, c) : sumRow<false>(s, sums, n, c);
    }
}

// Box edges along one side: box i covers [edges[i], edges[i + 1]).
void boxEdges(int size, int count, std::vector<int>& edges) {
    edges.resize(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        edges[size_t(i)] = int(int64_t(i) * size / count);
}

// 2^32 / count, rounded: an average is then one multiply and a shift.
uint64_t reciprocal(uint32_t count) {
    return ((uint64_t(1) << 32) + count / 2) / count;
}

inline int averageOf(uint32_t sum, uint64_t reciprocal) {
    return int((sum * reciprocal + (uint64_t(1) << 31)) >> 32);
}

// One output column's box in a row of byte sums: an odd first pixel (the
// second of its pair), whole pairs, and an even last pixel (the first of its
// pair). Each pixel counts its own luma and its pair's chroma.
struct ColumnBox {
    int firstPair = 0; // first whole pair
    int pairs = 0;
    int head = -1; // pair whose second pixel starts the box, or -1
    int tail = -1; // pair whose first pixel ends the box, or -1
};

std::vector<ColumnBox> columnBoxes(const std::vector<int>& edges) {
    std::vector<ColumnBox> boxes(edges.size() - 1);
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        int c = edges[i];
        const int end = edges[i + 1];
        ColumnBox& b = boxes[i];
        if (c & 1) {
            b.head = c / 2;
            ++c;
        }
        b.firstPair = c / 2;
        b.pairs = (end - c) / 2;
        if ((end - c) & 1)
            b.tail = (end - 1) / 2;
    }
    return boxes;
}

inline void sumBox(const uint16_t* m, const ColumnBox& b, uint32_t& y, uint32_t& u, uint32_t& v) {
    y = u = v = 0;
    const uint16_t* pair = m + size_t(b.firstPair) * 4;
    int p = 0;
#ifdef KQ_YUYV_SSE2
    // Lanes: luma of the first pixel, U, luma of the second pixel, V.
    __m128i acc = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; p < b.pairs; ++p, pair += 4)
        acc = _mm_add_epi32(
            acc, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)), zero));
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    y = lanes[0] + lanes[2];
    u = lanes[1] * 2;
    v = lanes[3] * 2;
#endif
    for (; p < b.pairs; ++p, pair += 4) {
        y += uint32_t(pair[0]) + pair[2];
        u += uint32_t(pair[1]) * 2;
        v += uint32_t(pair[3]) * 2;
    }
    if (b.head >= 0) {
        const uint16_t* h = m + size_t(b.head) * 4;
        y += h[2];
        u += h[1];
        v += h[3];
    }
    if (b.tail >= 0) {
        const uint16_t* t = m + size_t(b.tail) * 4;
        y += t[0];
        u += t[1];
        v += t[3];
    }
}

// Per-pixel luma and chroma to RGB32 pixels, 8 at a time with SSE2 (the
// same 8.8 coefficients as convert8) and the rest like the scalar path.
void yuvToRgb32Row(const uint8_t* ys, const uint8_t* us, const uint8_t* vs, uint32_t* d, int n,
                   const YuvTables& t) {
    int i = 0;
#ifdef KQ_YUYV_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    const auto load8 = [&](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i y7 = _mm_slli_epi16(_mm_sub_epi16(load8(ys + i), _mm_set1_epi16(16)), 7);
        const __m128i u7 = _mm_slli_epi16(_mm_sub_epi16(load8(us + i), _mm_set1_epi16(128)), 7);
        const __m128i v7 = _mm_slli_epi16(_mm_sub_epi16(load8(vs + i), _mm_set1_epi16(128)), 7);
        const __m128i yt = _mm_mulhi_epi16(y7, _mm_set1_epi16(298 * 8));
        const __m128i rt = _mm_mulhi_epi16(v7, _mm_set1_epi16(409 * 8));
        const __m128i gt = _mm_add_epi16(_mm_mulhi_epi16(u7, _mm_set1_epi16(-100 * 8)),
                                         _mm_mulhi_epi16(v7, _mm_set1_epi16(-208 * 8)));
        const __m128i bt = _mm_mulhi_epi16(u7, _mm_set1_epi16(516 * 8));
        const __m128i half = _mm_set1_epi16(2);
        const __m128i r = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yt, rt), half), 2);
        const __m128i g = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yt, gt), half), 2);
        const __m128i b = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(yt, bt), half), 2);
        const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
        const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), _mm_unpackhi_epi16(bg, ra));
    }
#endif
    for (; i < n; ++i)
        d[i] = rgb32Pixel(ys[i], us[i], vs[i], t);
}

} // namespace

bool yuyvToRgb32Reduced(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst,
                        int dstStride, int outWidth, int outHeight, uint8_t* copy,
                        bool mirrorRows) {
    if (!src || !dst || width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0 ||
        outWidth > width || outHeight > height)
        return false;
    // Box sides are floor or ceil of size / count.
    if ((width + outWidth - 1) / outWidth > kMaxYuyvBox ||
        (height + outHeight - 1) / outHeight > kMaxYuyvBox)
        return false;
    const size_t rowBytes = size_t(width + 1) / 2 * 4;
    const YuvTables& t = yuvTables();
    std::vector<int> columns, rows;
    boxEdges(width, outWidth, columns);
    boxEdges(height, outHeight, rows);
    const std::vector<ColumnBox> boxes = columnBoxes(columns);
    const int narrow = width / outWidth; // every box is this wide or one more
    std::vector<uint16_t> sums(rowBytes);
    std::vector<uint8_t> averages(size_t(outWidth) * 3); // luma, then U, then V of a row
    for (int j = 0; j < outHeight; ++j) {
        const int firstRow = rows[size_t(j)], rowCount = rows[size_t(j) + 1] - firstRow;
        sumRows(src + ptrdiff_t(firstRow) * srcStride, srcStride, rowCount, rowBytes, sums.data(),
                copy ? copy + size_t(firstRow) * rowBytes : nullptr);
        const uint64_t byWidth[2] = {reciprocal(uint32_t(rowCount * narrow)),
                                     reciprocal(uint32_t(rowCount * (narrow + 1)))};
        // Averages first, in the order they are shown, then converted as a row.
        for (int i = 0; i < outWidth; ++i) {
            uint32_t y, u, v;
            sumBox(sums.data(), boxes[size_t(i)], y, u, v);
            const uint64_t r = byWidth[columns[size_t(i) + 1] - columns[size_t(i)] - narrow];
            const size_t at = size_t(mirrorRows ? outWidth - 1 - i : i);
            averages[at] = uint8_t(averageOf(y, r));
            averages[size_t(outWidth) + at] = uint8_t(averageOf(u, r));
            averages[size_t(outWidth) * 2 + at] = uint8_t(averageOf(v, r));
        }
        yuvToRgb32Row(averages.data(), averages.data() + outWidth, averages.data() + 2 * outWidth,
                      reinterpret_cast<uint32_t*>(dst + ptrdiff_t(j) * dstStride), outWidth, t);
    }
#ifdef KQ_YUYV_SSE2
    if (copy)
        _mm_sfence(); // the streamed copy is complete before anyone reads it
#endif
    return true;
}

void yuyvToRgb24(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                 int height) {
    if (!src || !dst || width <= 0 || height <= 0)
        return;
    const YuvTables& t = yuvTables();
#ifdef KQ_YUYV_SSSE3
    const bool simd = haveSsse3();
#endif
    for (int row = 0; row < height; ++row) {
        const uint8_t* s = src + ptrdiff_t(row) * srcStride;
        uint8_t* d = dst + ptrdiff_t(row) * dstStride;
        int done = 0;
#ifdef KQ_YUYV_SSSE3
        if (simd)
            done = convertRowSsse3(s, d, width);
#endif
        convertRowScalar(s, d, done, width, t);
    }
}

} // namespace camera
