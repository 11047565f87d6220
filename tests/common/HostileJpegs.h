#pragma once

// Small JPEGs whose headers lie about their size, made the way an attacker
// makes them: a real 16 x 16 picture is encoded, then the height and width
// fields of its frame header are overwritten. A few hundred bytes that
// claim 20000 x 20000 or 65500 x 65500 pixels.

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace testing_support {

enum class JpegKind { Baseline, Progressive };

// A real picture of `side` x `side`, grey or colour (no chroma
// subsampling, as "-sampling-factor 1x1" makes it).
inline QByteArray encodeTestJpeg(JpegKind kind, bool grey, int side = 16, int quality = 90) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(side);
    c.image_height = JDIMENSION(side);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    QByteArray row(side * c.input_components, '\0');
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < c.input_components; ++k)
                row[x * c.input_components + k] = char(k == 0   ? 0x33
                                                       : k == 1 ? 0x66
                                                                : 0x99) +
                                                  char((x ^ c.next_scanline) & 7);
        auto* p = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Sets the size in the frame header (SOF0 to SOF2): height at marker + 5,
// width at marker + 7, both big-endian.
inline QByteArray withClaimedSize(QByteArray jpeg, int width, int height) {
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const uchar m = uchar(jpeg[i + 1]);
        if (uchar(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

// The fixtures of the JPEG bombs.
inline QByteArray progressiveBomb() {
    return withClaimedSize(encodeTestJpeg(JpegKind::Progressive, false), 20000, 20000);
}
inline QByteArray greyProgressiveBomb() {
    return withClaimedSize(encodeTestJpeg(JpegKind::Progressive, true), 65500, 65500);
}
inline QByteArray baselineBomb() {
    return withClaimedSize(encodeTestJpeg(JpegKind::Baseline, false), 20000, 20000);
}

} // namespace testing_support
