#pragma once

// Reads a picture file to measure on: a BMP or a JPEG. The decoder is
// chosen by the file's bytes, never by its name (a JPEG saved as ".bmp"
// still reads), and a damaged or oversized file is an error the caller
// shows, never a crash or a half-invented picture.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace measure {

// Larger pictures than this are refused before any pixel is decoded.
constexpr int kMaxPictureSide = 32768;
constexpr qint64 kMaxPicturePixels = 120'000'000;
constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;

// The decoded picture (RGB888), or a null image with `error` saying why.
QImage decodePicture(const QByteArray& bytes, QString* error = nullptr);
QImage readPictureFile(const QString& path, QString* error = nullptr);

} // namespace measure
