#pragma once

// Decoding the stills of the picture library in memory: whole pictures to
// open into the view, and small ones for the gallery's thumbnails, which
// JPEG gives almost for free by decoding at a fraction of its size (the
// DCT scaling of libjpeg-turbo) instead of decoding everything and
// shrinking it afterwards. Safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace library {

// Files larger than this are not read.
inline constexpr qint64 kMaxStillFileBytes = qint64(512) << 20;
// Pictures that claim more pixels than this are not decoded.
inline constexpr qint64 kMaxStillPixels = qint64(100) << 20;

// `picture` scaled to fit in `box` with its shape kept (at least 1x1).
QSize fitInto(QSize picture, QSize box);

struct DecodeResult {
    QImage image;         // Format_RGB888; null when nothing could be decoded
    bool damaged = false; // the data ran out or was corrupt: rows are made up
    QString error;        // why nothing was decoded
};

// A JPEG. With `box` empty, at full size; otherwise at the smallest scale
// whose picture still covers the picture fitted into `box`. The claimed
// size and the decoder's memory are bounded before anything is decoded;
// damaged data gives the rows before it (the rest grey, `damaged` set), or
// without `keepDamaged` an error at once.
DecodeResult decodeJpeg(const QByteArray& bytes, QSize box = {}, bool keepDamaged = true);
// A BMP at full size.
DecodeResult decodeBmp(const QByteArray& bytes);

// The still in `path` at full size, the decoder chosen by the file's first
// bytes (never by its name). Fails for anything that is not a complete
// BMP or JPEG; `error` says why.
QImage loadStillPicture(const QString& path, QString* error = nullptr);

} // namespace library
