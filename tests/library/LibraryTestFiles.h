/*
 * Creates the application once and keeps it for the whole run. The byte builders first convert to
 * RGB888, so both encoders see three bytes per pixel.
 */
#pragma once

// Files for the gallery's tests: JPEG and BMP stills of known colours,
// damaged ones, pipes, folders and links carrying picture names.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <sys/stat.h>

namespace librarytest {

inline QCoreApplication& application() {
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // life. The object is never deleted, so it lasts until the process ends.
    static int argc = 1;
    static char name[] = "library_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Four quadrants: red, green, blue, white (top left, top right, bottom
// left, bottom right).
inline QImage quadrants(QSize size) {
    QImage picture(size, QImage::Format_RGB888);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For odd sizes the extra column and row go to the right and bottom halves: with w=5,
            // w/2 is 2, so x=2 already counts as right.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const QColor c =
                !bottom ? (right ? Qt::green : Qt::red) : (right ? Qt::white : Qt::blue);
            picture.setPixelColor(x, y, c);
        }
    return picture;
}

inline QByteArray jpegBytes(const QImage& image, int quality = 90) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    tjhandle h = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The pitch is bytesPerLine rather than width*3 because QImage rows can be padded. TJSAMP_420
    // halves the colour resolution in both directions.
    tjCompress2(h, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(), TJPF_RGB,
                &buffer, &size, TJSAMP_420, quality, 0);
    // turbojpeg allocated the output buffer, so it is copied into the QByteArray before tjFree
    // releases it.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    tjDestroy(h);
    return out;
}

inline QByteArray bmpBytes(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray data;
    {
        QBuffer b(&data);
        b.open(QIODevice::WriteOnly);
        rgb.save(&b, "BMP");
    }
    return data;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Fails the test unless mkfifo creates a pipe that only its owner can read and write (mode 0600).
inline void makeFifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// The mean difference per channel between two pictures of one size.
inline double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    // Black against white differs by 255 in every channel, so the mean is 255; identical pictures
    // give 0.
    return sum / (double(x.width()) * x.height() * 3);
}

} // namespace librarytest
