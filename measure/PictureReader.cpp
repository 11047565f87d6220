#include "measure/PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <turbojpeg.h>

#include <cstring>
#include <memory>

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

// Warnings after which the picture is still whole: padding before the end
// marker, scan parameters a sequential decoder ignores.
bool harmlessWarning(tjhandle handle) {
    const char* text = tjGetErrorStr2(handle);
    return text && (std::strstr(text, "extraneous bytes before marker 0xd9") ||
                    std::strstr(text, "Invalid SOS parameters for sequential JPEG"));
}

QImage decodeJpeg(const QByteArray& bytes, QString* error) {
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    if (!handle) {
        fail(error, QStringLiteral("the JPEG decoder could not start"));
        return {};
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                            &colourspace) != 0) {
        fail(error, QStringLiteral("damaged JPEG: %1").arg(tjGetErrorStr2(handle.get())));
        return {};
    }
    if (!sizeAllowed(width, height)) {
        fail(error, QStringLiteral("the picture is too large (%1 x %2)").arg(width).arg(height));
        return {};
    }
    QImage out(width, height, QImage::Format_RGB888);
    if (out.isNull()) {
        fail(error,
             QStringLiteral("not enough memory for a %1 x %2 picture").arg(width).arg(height));
        return {};
    }
    if (tjDecompress2(handle.get(), data, size, out.bits(), width, int(out.bytesPerLine()), height,
                      TJPF_RGB, TJFLAG_ACCURATEDCT) != 0) {
        const bool whole =
            tjGetErrorCode(handle.get()) == TJERR_WARNING && harmlessWarning(handle.get());
        if (!whole) {
            fail(error, QStringLiteral("damaged JPEG: %1").arg(tjGetErrorStr2(handle.get())));
            return {};
        }
    }
    return out;
}

uint32_t le32(const QByteArray& b, int at) {
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8 |
           uint32_t(uchar(b[at + 2])) << 16 | uint32_t(uchar(b[at + 3])) << 24;
}

// An uncompressed BMP must hold all its rows; the image reader would fill
// the missing ones with black and call it a picture.
bool bmpIsWhole(const QByteArray& b) {
    if (b.size() < 34 || b[0] != 'B' || b[1] != 'M')
        return true; // not a BMP, or too short for the reader to take anyway
    const uint32_t offset = le32(b, 10);
    const int64_t width = int32_t(le32(b, 18));
    const int64_t height = int32_t(le32(b, 22));
    const int bits = uchar(b[28]) | uchar(b[29]) << 8;
    const uint32_t compression = le32(b, 30);
    if (compression != 0 && compression != 3)
        return true; // run-length coded: the reader checks it itself
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || width > kMaxPictureSide || rows > kMaxPictureSide || bits <= 0 || bits > 32)
        return false;
    const int64_t stride = (width * bits + 31) / 32 * 4;
    return int64_t(offset) + stride * rows <= int64_t(b.size());
}

QImage decodeOther(const QByteArray& bytes, QString* error) {
    if (!bmpIsWhole(bytes)) {
        fail(error, QStringLiteral("damaged BMP: the file ends before its last row"));
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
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
    return isJpeg(bytes) ? decodeJpeg(bytes, error) : decodeOther(bytes, error);
}

QImage readPictureFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, f.errorString());
        return {};
    }
    if (f.size() > kMaxPictureFileBytes) {
        fail(error, QStringLiteral("the file is too large"));
        return {};
    }
    const QByteArray bytes = f.read(kMaxPictureFileBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        fail(error, f.errorString());
        return {};
    }
    return decodePicture(bytes, error);
}

} // namespace measure
