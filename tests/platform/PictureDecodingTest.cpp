// The bounded JPEG decoder and the BMP header check: real pictures decode
// as before (full size, scaled, grey, progressive, damaged), and headers
// that claim far more than their file holds are refused before libjpeg
// reserves anything for them.

#include "platform/PictureDecoding.h"

#include "../common/HostileJpegs.h"
#include "../common/ResourceProbe.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Encodes with Qt's own writer into memory; quality only matters to lossy formats such as JPEG.
QByteArray encodedBy(const QImage& picture, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

// Deterministic gradient, each channel wrapping at 256, so two decodes can be compared pixel by
// pixel.
QImage pattern(int w, int h) {
    QImage p(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixelColor(x, y, QColor((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return p;
}

// Largest per-channel difference over a's area; b must be at least as large.
int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

} // namespace

TEST(PictureDecoding, RealPicturesDecodeLikeQtReadsThem) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"baseline colour", encodedBy(pattern(64, 48), "JPEG", 95)},
        {"progressive colour", encodeTestJpeg(JpegKind::Progressive, false, 40)},
        {"progressive grey", encodeTestJpeg(JpegKind::Progressive, true, 24)},
        {"baseline grey", encodeTestJpeg(JpegKind::Baseline, true, 33)},
    };
    for (const Case& c : cases) {
        const platform::JpegResult r = platform::decodeJpegBounded(c.bytes);
        ASSERT_FALSE(r.image.isNull()) << c.what << ": " << r.error.toStdString();
        EXPECT_FALSE(r.damaged) << c.what;
        // Qt's own decode is the reference, and the bounded decoder may differ from it by at most
        // 2 per channel.
        const QImage qt = QImage::fromData(c.bytes, "JPEG").convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(r.image.size(), qt.size()) << c.what;
        EXPECT_LE(maxDifference(r.image, qt), 2) << c.what;
    }
}

TEST(PictureDecoding, AScaledDecodeIsTheSmallestThatCoversTheBox) {
    const QByteArray bytes = encodedBy(pattern(1600, 1200), "JPEG");
    platform::JpegRequest request;
    // 1600 x 1200 fitted into 128 x 96 still comes out at 200 x 150, one eighth of each side, so
    // nothing smaller is offered; fitted into 400 x 400 it keeps its 4:3 shape as 400 x 300, one
    // quarter.
    request.box = QSize(128, 96);
    EXPECT_EQ(platform::decodeJpegBounded(bytes, request).image.size(), QSize(200, 150));
    request.box = QSize(400, 400);
    EXPECT_EQ(platform::decodeJpegBounded(bytes, request).image.size(), QSize(400, 300));
    request.box = QSize(4000, 4000); // never larger than the picture
    EXPECT_EQ(platform::decodeJpegBounded(bytes, request).image.size(), QSize(1600, 1200));
}

TEST(PictureDecoding, ACutOffPictureKeepsItsTopRowsOnlyWhenAskedTo) {
    const QImage picture = pattern(256, 256);
    const QByteArray whole = encodedBy(picture, "JPEG", 95);
    // Keeping the first half of the bytes leaves the lower rows without data.
    const QByteArray cut = whole.left(whole.size() / 2);
    platform::JpegRequest request;
    request.keepDamaged = true;
    const platform::JpegResult kept = platform::decodeJpegBounded(cut, request);
    ASSERT_FALSE(kept.image.isNull()) << kept.error.toStdString();
    EXPECT_TRUE(kept.damaged);
    EXPECT_EQ(kept.image.size(), QSize(256, 256));
    const QImage full = platform::decodeJpegBounded(whole).image;
    // The top 16 rows from the cut bytes must equal the whole picture's, and a pixel near the
    // bottom must be the mid-grey given to missing rows.
    EXPECT_EQ(maxDifference(kept.image.copy(0, 0, 256, 16), full.copy(0, 0, 256, 16)), 0);
    EXPECT_EQ(kept.image.pixelColor(10, 250), QColor(128, 128, 128));

    // An empty request leaves keepDamaged off, so the same bytes are refused with an error naming
    // the damage.
    const platform::JpegResult refused = platform::decodeJpegBounded(cut, {});
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_TRUE(refused.error.contains(QLatin1String("damaged"))) << refused.error.toStdString();
}

// The bombs of the gallery: a 16 x 16 picture whose header claims 20000 x
// 20000 (colour) or 65500 x 65500 (grey). libjpeg would reserve the
// coefficients of the whole claimed picture (2.4 GB, 8.6 GB) for a
// progressive one, and make up every claimed row of a sequential one.
TEST(PictureDecoding, HeadersThatClaimMoreThanTheFileHoldsAreRefusedCheaply) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize box;
        bool keepDamaged;
    };
    const Case cases[] = {
        {"progressive 20000 thumbnail", progressiveBomb(), QSize(128, 96), true},
        {"progressive 20000 full", progressiveBomb(), QSize(), false},
        {"grey progressive 65500 thumbnail", greyProgressiveBomb(), QSize(128, 96), true},
        {"baseline 20000 full", baselineBomb(), QSize(), false},
    };
    for (const Case& c : cases) {
        // Each bomb is under 2000 bytes, so anything large the decoder reserved would come only
        // from the header's claim.
        ASSERT_LT(c.bytes.size(), 2000) << c.what;
        platform::JpegRequest request;
        request.box = c.box;
        request.keepDamaged = c.keepDamaged;
        // 4 << 30 is 4,294,967,296 pixels, above even 65500 x 65500 = 4,290,250,000, so the pixel
        // limit stops none of them.
        request.limits.maxPixels = qint64(4) << 30; // the claimed size alone lets them through
        platform::JpegResult r;
        // measureCost runs the decode and reports its peak memory growth and time.
        const Cost cost = measureCost([&] { r = platform::decodeJpegBounded(c.bytes, request); });
        EXPECT_TRUE(r.image.isNull()) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
        EXPECT_LT(cost.peakGrowthBytes, 64 * kMiB) << c.what;
        EXPECT_LT(cost.milliseconds, 2000) << c.what;
    }
}

TEST(PictureDecoding, ASequentialBombThumbnailStopsAtItsDamage) {
    // Allowed damage: the top rows and grey, made in a blink, not 20000
    // rows of invented data.
    platform::JpegRequest request;
    request.box = QSize(128, 96);
    request.keepDamaged = true;
    request.limits.maxPixels = qint64(4) << 30;
    platform::JpegResult r;
    const Cost cost =
        measureCost([&] { r = platform::decodeJpegBounded(baselineBomb(), request); });
    ASSERT_FALSE(r.image.isNull()) << r.error.toStdString();
    EXPECT_TRUE(r.damaged);
    // 20000 / 8 = 2500: the thumbnail is the one-eighth decode, with the rows past the damage left
    // grey.
    EXPECT_EQ(r.image.size(), QSize(2500, 2500));
    EXPECT_LT(cost.peakGrowthBytes, 64 * kMiB);
    EXPECT_LT(cost.milliseconds, 2000);
}

TEST(PictureDecoding, LimitsAreKeptWhateverTheFileLength) {
    // Within the file's density but beyond the limits.
    const QByteArray big = encodedBy(pattern(900, 900), "JPEG", 100);
    platform::JpegRequest request;
    // At quality 100 the file is dense enough to pass the length check, so only the limits refuse
    // it: 900 x 900 = 810000 pixels exceeds 800 x 800 = 640000, and the 900-pixel side exceeds
    // maxSide 899.
    request.limits.maxPixels = 800 * 800;
    EXPECT_TRUE(platform::decodeJpegBounded(big, request).error.contains(QLatin1String("large")));
    request.limits = {};
    request.limits.maxSide = 899;
    EXPECT_TRUE(platform::decodeJpegBounded(big, request).image.isNull());

    const QByteArray progressive = encodeTestJpeg(JpegKind::Progressive, false, 512);
    request.limits = {};
    // 512 x 512 pixels times 3 components at 128 bytes per 64 samples is 1,572,864 bytes; one byte
    // less must fail with a memory error, 2 MiB more must succeed.
    request.limits.maxDecoderBytes = 512 * 512 * 3 * 128 / 64 - 1; // its coefficients
    const platform::JpegResult r = platform::decodeJpegBounded(progressive, request);
    EXPECT_TRUE(r.image.isNull());
    EXPECT_TRUE(r.error.contains(QLatin1String("memory"))) << r.error.toStdString();
    request.limits.maxDecoderBytes += 2 << 20;
    EXPECT_FALSE(platform::decodeJpegBounded(progressive, request).image.isNull());
}

TEST(PictureDecoding, BmpHeadersTellTheirSizeAndWhetherTheRowsAreThere) {
    const QByteArray bmp = encodedBy(pattern(10, 7), "BMP");
    platform::BmpHeader h = platform::readBmpHeader(bmp);
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.width, 10);
    EXPECT_EQ(h.height, 7);
    EXPECT_TRUE(h.whole);
    // Dropping the last 4 bytes leaves too few row bytes, so whole turns false while the header
    // stays valid.
    EXPECT_FALSE(platform::readBmpHeader(bmp.left(bmp.size() - 4)).whole);

    // Bytes 0x30 and 0x75 written little-endian at the width and height offsets make each field
    // 30000, while the file holds no rows.
    QByteArray claims = bmp.left(54); // header only, claiming 30000 x 30000
    for (int at : {18, 22}) {
        claims[at] = char(0x30);
        claims[at + 1] = char(0x75);
    }
    h = platform::readBmpHeader(claims);
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.width * h.height, qint64(30000) * 30000);
    EXPECT_FALSE(h.whole);
    // Two signature bytes and a PNG both fail to parse as a header.
    EXPECT_FALSE(platform::readBmpHeader("BM").valid);
    EXPECT_FALSE(platform::readBmpHeader(encodedBy(pattern(4, 4), "PNG")).valid);
}
