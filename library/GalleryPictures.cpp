/*
 * Decodes stills from bytes already in memory. JPEG goes to the platform's bounded decoder with
 * kMaxStillPixels as its limit; BMP goes through Qt's reader after a header check.
 * loadStillPicture reads the file, picks the decoder by its first two bytes and turns any error or
 * damage into a null image plus a reason.
 */
#include "library/GalleryPictures.h"

#include "library/ImageSignature.h"
#include "platform/PictureDecoding.h"

#include <QBuffer>
#include <QImageReader>

namespace library {

namespace {

// Qt's reader, for every BMP variant.
DecodeResult decodeWithQt(const QByteArray& bytes, const char* format, QSize size) {
    DecodeResult result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Keeps the rows as stored, without any rotation the reader could apply from metadata.
    reader.setAutoTransform(false);
    if (!size.isEmpty())
        reader.setScaledSize(size);
    QImage picture = reader.read();
    if (picture.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    result.image = picture.convertToFormat(QImage::Format_RGB888);
    return result;
}

} // namespace

QSize fitInto(QSize picture, QSize box) {
    if (picture.isEmpty() || box.isEmpty())
        return box;
    // Two empty sizes return box unchanged. 400x300 into 100x100 gives 100x75, while 10000x1
    // scales to 100x0 and expandedTo makes it 100x1.
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

DecodeResult decodeJpeg(const QByteArray& bytes, QSize box, bool keepDamaged) {
    platform::JpegRequest request;
    request.box = box;
    request.keepDamaged = keepDamaged;
    request.limits.maxPixels = kMaxStillPixels;
    platform::JpegResult decoded = platform::decodeJpegBounded(bytes, request);
    DecodeResult result;
    result.image = std::move(decoded.image);
    result.damaged = decoded.damaged;
    result.error = decoded.error;
    return result;
}

DecodeResult decodeBmp(const QByteArray& bytes) {
    // The header's size first: the reader would allocate it before it
    // finds that the rows are missing.
    const platform::BmpHeader header = platform::readBmpHeader(bytes);
    // Only a valid header is judged here. An unreadable one falls through to Qt's reader, and the
    // pixel check after decoding still applies to it.
    if (header.valid && (header.width * header.height > kMaxStillPixels || !header.whole)) {
        DecodeResult refused;
        refused.error = header.whole ? QStringLiteral("picture too large")
                                     : QStringLiteral("the file ends before its last row");
        return refused;
    }
    DecodeResult result = decodeWithQt(bytes, "bmp", {});
    if (!result.image.isNull() &&
        qint64(result.image.width()) * result.image.height() > kMaxStillPixels) {
        result.image = QImage();
        result.error = QStringLiteral("picture too large");
    }
    return result;
}

QImage loadStillPicture(const QString& path, QString* error) {
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    QString why;
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxStillFileBytes, &why);
    if (!bytes)
        return failed(why);
    const std::optional<StillFormat> format = sniffStillFormat(*bytes);
    if (!format)
        return failed(QStringLiteral("neither a BMP nor a JPEG picture"));
    const DecodeResult decoded =
        *format == StillFormat::Jpeg ? decodeJpeg(*bytes, {}, false) : decodeBmp(*bytes);
    if (decoded.image.isNull())
        return failed(decoded.error);
    if (decoded.damaged)
        return failed(QStringLiteral("the picture is damaged or incomplete"));
    return decoded.image;
}

} // namespace library
