#pragma once

// Decoding pictures from outside with their cost bounded before anything is
// allocated. A JPEG header can claim 65500 x 65500 pixels in a few hundred
// bytes, and a progressive one then makes libjpeg reserve coefficient
// buffers for the whole claimed picture: gigabytes for a file of 300 bytes.
// So the claimed size is checked against the limits and against what the
// file's own length can hold, libjpeg's working memory is capped, and a
// decode that meets damaged data stops there instead of inventing the rest
// of a claimed picture row by row. Safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

struct JpegLimits {
    // The picture the header claims, before any scaling.
    qint64 maxPixels = qint64(100) << 20;
    int maxSide = 65500;
    // libjpeg's own memory: the coefficient buffers of a progressive or
    // multi-scan picture, its row buffers and tables.
    qint64 maxDecoderBytes = qint64(192) << 20;
};

struct JpegRequest {
    // Empty: the full picture. Otherwise the smallest of libjpeg's scaled
    // sizes (1/8 to 8/8) whose picture still covers the picture fitted into
    // `box` with its shape kept.
    QSize box;
    // Keep what could be decoded of a damaged picture (the rows past the
    // damage grey), flagged as damaged. Otherwise damaged data is an error
    // at once.
    bool keepDamaged = false;
    JpegLimits limits;
};

struct JpegResult {
    QImage image;         // Format_RGB888; null when nothing was decoded
    QSize claimed;        // the size the header gives, when it could be read
    bool damaged = false; // rows are made up (only with keepDamaged)
    QString error;        // why nothing was decoded
};

JpegResult decodeJpegBounded(const QByteArray& bytes, const JpegRequest& request = {});

// The size of a BMP as its header claims it, and whether the file is long
// enough for an uncompressed picture of that size. Run-length coded BMPs
// need not be (their runs and skips can cover any area), so only their
// size is checked.
struct BmpHeader {
    bool valid = false; // a BMP header this program understands the size of
    qint64 width = 0;
    qint64 height = 0;  // rows, whatever the direction
    bool whole = false; // uncompressed and every row is in the file, or compressed
};
BmpHeader readBmpHeader(const QByteArray& bytes);

} // namespace platform
