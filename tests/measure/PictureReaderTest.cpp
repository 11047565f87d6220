// Pictures to measure on, read by what they are rather than what they are
// called, and damaged ones refused with a reason.
#include "TestData.h"

#include "measure/PictureReader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace measure;

namespace {

QByteArray encoded(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format, 95));
    return bytes;
}

QImage sample() {
    QImage img(320, 240, QImage::Format_RGB888);
    img.fill(QColor(40, 90, 160));
    for (int x = 0; x < 320; ++x)
        img.setPixelColor(x, 120, Qt::white);
    return img;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(PictureReader, TheBytesDecideNotTheName) {
    QTemporaryDir dir;
    const QString jpegAsBmp = dir.filePath("still.bmp");
    const QString bmpAsJpg = dir.filePath("still.jpg");
    write(jpegAsBmp, encoded(sample(), "JPG"));
    write(bmpAsJpg, encoded(sample(), "BMP"));
    QString why;
    const QImage a = readPictureFile(jpegAsBmp, &why);
    ASSERT_FALSE(a.isNull()) << why.toStdString();
    EXPECT_EQ(a.size(), QSize(320, 240));
    EXPECT_NEAR(qBlue(a.pixel(10, 10)), 160, 6);
    const QImage b = readPictureFile(bmpAsJpg, &why);
    ASSERT_FALSE(b.isNull()) << why.toStdString();
    EXPECT_EQ(b.pixel(10, 10) & 0xFFFFFF, 0x285AA0u);
}

TEST(PictureReader, DamagedPicturesAreRefusedWithAReason) {
    const QByteArray jpeg = encoded(sample(), "JPG");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"cut JPEG", jpeg.left(jpeg.size() / 2)},
        {"JPEG header only", jpeg.left(20)},
        {"JPEG with its data scrambled",
         [&] {
             QByteArray b = jpeg;
             for (qsizetype i = b.size() / 3; i < b.size() - 2; i += 7)
                 b[i] = char(0xFF);
             return b;
         }()},
        {"text", QByteArray("this is no picture at all")},
        {"cut BMP", encoded(sample(), "BMP").left(100)},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_TRUE(decodePicture(c.bytes, &why).isNull()) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
    QString why;
    EXPECT_TRUE(readPictureFile(QStringLiteral("/nonexistent/still.jpg"), &why).isNull());
    EXPECT_FALSE(why.isEmpty());
}

// Found by fuzzing: 35 bytes starting "BM" that no BMP reader takes were
// read by another of Qt's readers (whatever the content suggested), which
// made a picture of hundreds of megabytes out of them. Only BMP and JPEG
// are read, each by its own reader.
TEST(PictureReader, OnlyBmpAndJpegAreReadAndNothingElseIsGuessed) {
    const QByteArray found =
        QByteArray::fromBase64("Qk1aAAAAAAAAAgAAAAIAAIMADSAABwEAAQAAAAAHAQABAAA=");
    ASSERT_EQ(found.size(), 35);
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"the fuzzer's find", found},
        {"PNG", encoded(sample(), "PNG")},
        {"PPM", encoded(sample(), "PPM")},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        QString why;
        EXPECT_TRUE(decodePicture(c.bytes, &why).isNull()) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_LT(clock.elapsed(), 1000) << c.name;
    }
}

TEST(PictureReader, APictureClaimingAHugeSizeIsRefusedBeforeDecoding) {
    QByteArray jpeg = encoded(sample(), "JPG");
    // The frame header's height and width: 65000 x 65000.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = char(0xFD), jpeg[sof + 6] = char(0xE8);
    jpeg[sof + 7] = char(0xFD), jpeg[sof + 8] = char(0xE8);
    QString why;
    EXPECT_TRUE(decodePicture(jpeg, &why).isNull());
    EXPECT_TRUE(why.contains(QStringLiteral("too large"))) << why.toStdString();
}
