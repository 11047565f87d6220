#include "library/GalleryPictures.h"

#include "library/ImageSignature.h"

#include <QBuffer>
#include <QImageReader>

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace library {

namespace {

constexpr int kMaxSide = 65500;

// Warnings about a picture that is nevertheless complete (padding before
// the end marker, scan parameters a sequential decoder ignores). Every
// other warning means rows of the picture are made up.
constexpr const char* kHarmlessWarnings[] = {
    "extraneous bytes before marker 0xd9",
    "Invalid SOS parameters for sequential JPEG",
};

struct TurboHandle {
    tjhandle h = tjInitDecompress();
    ~TurboHandle() {
        if (h)
            tjDestroy(h);
    }
};

bool harmlessWarning(tjhandle h) {
    const char* text = tjGetErrorStr2(h);
    if (!text)
        return false;
    return std::any_of(std::begin(kHarmlessWarnings), std::end(kHarmlessWarnings),
                       [&](const char* w) { return std::strstr(text, w) != nullptr; });
}

// Qt's readers, for the JPEGs libjpeg-turbo cannot turn into RGB (CMYK)
// and for every BMP variant.
DecodeResult decodeWithQt(const QByteArray& bytes, const char* format, QSize size) {
    DecodeResult result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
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
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

DecodeResult decodeJpeg(const QByteArray& bytes, QSize box) {
    DecodeResult result;
    const TurboHandle turbo;
    if (!turbo.h) {
        result.error = QStringLiteral("the JPEG decoder cannot start");
        return result;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(turbo.h, data, size, &width, &height, &subsampling, &colorspace) != 0) {
        result.error = QStringLiteral("not a readable JPEG");
        return result;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        result.error = QStringLiteral("picture size %1x%2 out of range").arg(width).arg(height);
        return result;
    }
    tjscalingfactor chosen{1, 1};
    if (!box.isEmpty()) {
        // The smallest scaled picture that still covers the fitted one.
        const QSize need = fitInto(QSize(width, height), box).boundedTo(QSize(width, height));
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        qint64 best = std::numeric_limits<qint64>::max();
        for (int i = 0; factors && i < count; ++i) {
            const int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
            if (w >= need.width() && h >= need.height() && qint64(w) * h < best) {
                best = qint64(w) * h;
                chosen = factors[i];
            }
        }
    }
    const int w = TJSCALED(width, chosen), h = TJSCALED(height, chosen);
    if (qint64(w) * h > kMaxStillPixels) {
        result.error = QStringLiteral("picture of %1x%2 is too large").arg(width).arg(height);
        return result;
    }
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return decodeWithQt(bytes, "jpeg", box.isEmpty() ? QSize() : QSize(w, h));
    QImage picture(w, h, QImage::Format_RGB888);
    if (picture.isNull()) {
        result.error = QStringLiteral("out of memory for %1x%2").arg(w).arg(h);
        return result;
    }
    if (tjDecompress2(turbo.h, data, size, picture.bits(), w, int(picture.bytesPerLine()), h,
                      TJPF_RGB, 0) != 0) {
        if (tjGetErrorCode(turbo.h) != TJERR_WARNING) {
            result.error = QString::fromLocal8Bit(tjGetErrorStr2(turbo.h));
            return result;
        }
        result.damaged = !harmlessWarning(turbo.h);
    }
    result.image = std::move(picture);
    return result;
}

DecodeResult decodeBmp(const QByteArray& bytes) {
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
        *format == StillFormat::Jpeg ? decodeJpeg(*bytes) : decodeBmp(*bytes);
    if (decoded.image.isNull())
        return failed(decoded.error);
    if (decoded.damaged)
        return failed(QStringLiteral("the picture is damaged or incomplete"));
    return decoded.image;
}

} // namespace library
