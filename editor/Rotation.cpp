/*
 * Turns a picture a quarter turn by copying its 3-byte pixels, 64 by 64 tiles at a time, into a
 * new image with width and height swapped. Any other format is converted to RGB888 first. A null
 * input, or a failed conversion or allocation, gives a null result.
 */
#include "editor/Rotation.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

// Tiles keep both the rows read and the rows written in the cache.
constexpr int kTile = 64;

} // namespace

QImage rotatedQuarter(const QImage& picture, bool counterClockwise) {
    if (picture.isNull())
        return {};
    const QImage src = picture.format() == QImage::Format_RGB888
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB888);
    const int w = src.width(), h = src.height();
    QImage out(h, w, QImage::Format_RGB888);
    if (src.isNull() || out.isNull())
        return {};
    const uchar* in = src.constBits();
    // Rows are addressed by bytesPerLine, which can exceed 3 × width because of row padding.
    const qsizetype inStride = src.bytesPerLine();
    uchar* dst = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    for (int ty = 0; ty < h; ty += kTile) {
        const int yEnd = std::min(h, ty + kTile);
        for (int tx = 0; tx < w; tx += kTile) {
            const int xEnd = std::min(w, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                const uchar* row = in + inStride * y;
                for (int x = tx; x < xEnd; ++x) {
                    // Destination column and row of source pixel (x, y).
                    const int dx = counterClockwise ? y : h - 1 - y;
                    const int dy = counterClockwise ? w - 1 - x : x;
                    std::memcpy(dst + outStride * dy + 3 * dx, row + 3 * x, 3);
                }
            }
        }
    }
    return out;
}

} // namespace editor
