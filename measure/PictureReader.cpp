#include "measure/PictureReader.h"

#include "platform/PictureDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace measure {

namespace {

void fail(QString* error, const QString& why) {
    if (error)
        *error = why;
}

bool isJpeg(const QByteArray& b) {
    return b.size() >= 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF;
}

bool sizeAllowed(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

QImage decodeJpeg(const QByteArray& bytes, QString* error) {
    platform::JpegRequest request;
    request.limits.maxPixels = kMaxPicturePixels;
    request.limits.maxSide = kMaxPictureSide;
    platform::JpegResult decoded = platform::decodeJpegBounded(bytes, request);
    if (decoded.image.isNull())
        fail(error, decoded.error);
    return std::move(decoded.image);
}

QImage decodeBmp(const QByteArray& bytes, QString* error) {
    // Stills are BMP or JPEG. Any other reader Qt has would take these
    // bytes too (a TGA has no signature at all) and allocate whatever its
    // header claims.
    if (!bytes.startsWith("BM")) {
        fail(error, QStringLiteral("not a picture this program reads (neither BMP nor JPEG)"));
        return {};
    }
    // A BMP's size is checked before the reader allocates it, and an
    // uncompressed one must hold all its rows: the image reader would fill
    // the missing ones with black and call it a picture.
    const platform::BmpHeader bmp = platform::readBmpHeader(bytes);
    if (bmp.valid && !sizeAllowed(bmp.width, bmp.height)) {
        fail(error,
             QStringLiteral("the picture is too large (%1 x %2)").arg(bmp.width).arg(bmp.height));
        return {};
    }
    if (bmp.valid && !bmp.whole) {
        fail(error, QStringLiteral("damaged BMP: the file ends before its last row"));
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        fail(error, QStringLiteral("not a picture this program reads"));
        return {};
    }
    const QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size.width(), size.height())) {
        fail(error, QStringLiteral("the picture is too large (%1 x %2)")
                        .arg(size.width())
                        .arg(size.height()));
        return {};
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        fail(error, QStringLiteral("damaged picture: %1").arg(reader.errorString()));
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

QImage decodePicture(const QByteArray& bytes, QString* error) {
    if (bytes.isEmpty()) {
        fail(error, QStringLiteral("the file is empty"));
        return {};
    }
    return isJpeg(bytes) ? decodeJpeg(bytes, error) : decodeBmp(bytes, error);
}

QImage readPictureFile(const QString& path, QString* error) {
    // A pipe or a device would block the open or never end.
    if (!QFileInfo(path).isFile()) {
        fail(error, QStringLiteral("not a regular file"));
        return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, f.errorString());
        return {};
    }
    if (f.size() > kMaxPictureFileBytes) {
        fail(error, QStringLiteral("the file is too large"));
        return {};
    }
    // As much as the file holds (a read of the limit would reserve the
    // limit, whatever the file's size).
    const QByteArray bytes = f.read(std::min(f.size(), kMaxPictureFileBytes) + 1);
    if (f.error() != QFileDevice::NoError) {
        fail(error, f.errorString());
        return {};
    }
    return decodePicture(bytes, error);
}

} // namespace measure
