// Writes seed inputs for the still harnesses into the folder given as the
// first argument, for the kind given as the second (jpeg or bmp): stills as
// cameras and other programs write them (baseline and progressive, grey and
// colour, subsampled, cut off) and the headers that claim more than their
// files hold. BMP seeds lack their first two bytes, which the harness adds.
#include "../tests/common/HostileJpegs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

namespace {

QImage picture(int w, int h, QImage::Format format) {
    QImage p(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixelColor(x, y, QColor(x * 255 / w, y * 255 / h, ((x / 8 + y / 8) & 1) * 200));
    return p.convertToFormat(format);
}

QByteArray encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray kind(argv[2]);
    QList<QByteArray> seeds;
    using namespace testing_support;
    if (kind == "jpeg") {
        const QByteArray colour = encoded(picture(40, 30, QImage::Format_RGB888), "JPEG");
        seeds << colour << encoded(picture(33, 17, QImage::Format_Grayscale8), "JPEG")
              << encoded(picture(48, 32, QImage::Format_RGB888), "JPEG", true)
              << encodeTestJpeg(JpegKind::Progressive, true, 24)
              << encodeTestJpeg(JpegKind::Baseline, false, 16) << colour.left(colour.size() / 2)
              << progressiveBomb() << greyProgressiveBomb() << baselineBomb();
    } else {
        for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_Indexed8,
                                 QImage::Format_ARGB32, QImage::Format_Mono})
            seeds << encoded(picture(13, 7, f), "BMP").mid(2);
        QByteArray claims = encoded(picture(4, 4, QImage::Format_RGB888), "BMP").left(54).mid(2);
        claims[16] = claims[20] = char(0x30);
        claims[17] = claims[21] = char(0x75);
        seeds << claims;
    }
    int n = 0;
    for (const QByteArray& bytes : seeds) {
        QFile f(
            QStringLiteral("%1/seed_%2.%3").arg(folder).arg(++n).arg(QString::fromLatin1(kind)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("%d seeds\n", n);
    return 0;
}
