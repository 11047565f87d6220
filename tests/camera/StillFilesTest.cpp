/*
 * Tests the still writers and removal of stills. BMP output is checked field by field against the
 * 24-bit bottom-up layout with rows padded to four bytes, and JPEG quality is read back from the
 * first quantisation table. Failed writes, including on a disk with no space left, must report a
 * reason and leave any older file of the same name as it was. Removal either deletes outright or
 * moves the file into a trash folder under XDG_DATA_HOME with a .trashinfo record, which the
 * fixture points into a temporary folder.
 */
#include "camera/StillFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/common/SmallDisk.h"

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace camera;

namespace {

// Each byte is taken as uint8_t before shifting, so a signed char above 127 cannot spread ones
// into the upper bits.
uint32_t le32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

QImage gradient(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
    return img;
}

// First value of the first quantisation table (luminance DC).
int firstQuantValue(const QByteArray& jpeg) {
    // Looks for the FF DB marker of a quantisation table; after it come two length bytes and one
    // precision and table byte, so the first value sits at i + 5; returns -1 when there is no
    // table.
    for (int i = 2; i + 5 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xDB)
            return uint8_t(jpeg[i + 5]);
    return -1;
}

} // namespace

TEST(BmpWriter, HeaderIs24BitBottomUpWithPaddedRows) {
    for (int w : {1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(w);
        const int h = 3;
        QImage img(w, h, QImage::Format_RGB888);
        img.fill(Qt::white);
        img.setPixel(0, 0, qRgb(10, 20, 30));     // top-left
        img.setPixel(0, h - 1, qRgb(40, 50, 60)); // bottom-left
        const QByteArray b = encodeBmp24(img);
        // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, stored as 16.
        const int stride = (w * 3 + 3) / 4 * 4;
        // 54 bytes of headers, a 14-byte file header and a 40-byte info header, then the padded
        // rows.
        ASSERT_EQ(b.size(), 54 + stride * h);
        EXPECT_EQ(b.left(2), QByteArray("BM"));
        EXPECT_EQ(le32(b, 2), uint32_t(b.size()));
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(int32_t(le32(b, 18)), w);
        EXPECT_EQ(int32_t(le32(b, 22)), h); // positive: bottom-up
        EXPECT_EQ(le16(b, 26), 1);
        EXPECT_EQ(le16(b, 28), 24);
        EXPECT_EQ(le32(b, 30), 0u);
        EXPECT_EQ(le32(b, 34), uint32_t(stride * h));
        // First stored row is the bottom row, in blue-green-red order.
        EXPECT_EQ(uint8_t(b[54]), 60);
        EXPECT_EQ(uint8_t(b[55]), 50);
        EXPECT_EQ(uint8_t(b[56]), 40);
        const int topRow = 54 + stride * (h - 1);
        EXPECT_EQ(uint8_t(b[topRow]), 30);
        EXPECT_EQ(uint8_t(b[topRow + 2]), 10);
        // For width 1, bytes 3 to 3 are padding and must be zero.
        for (int pad = w * 3; pad < stride; ++pad)
            EXPECT_EQ(b[54 + pad], '\0');
        // Qt reads it back as the same picture.
        QImage back;
        ASSERT_TRUE(back.loadFromData(b, "BMP"));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888), img);
    }
}

TEST(BmpWriter, OtherPixelFormatsAreWrittenAs24Bit) {
    QImage argb(5, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(1, 2, 3, 255));
    const QByteArray b = encodeBmp24(argb);
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(le16(b, 28), 24);
    // The first stored byte is the blue of the ARGB fill, 3, so the alpha channel is dropped.
    EXPECT_EQ(uint8_t(b[54]), 3);
}

TEST(JpegWriter, QualityIsHonoured) {
    // libjpeg scales the standard luminance table (first entry 16) by the
    // quality: 100 -> 1, 90 -> 3, 80 -> 6.
    const QImage img = gradient(64, 48);
    struct Row {
        int quality, firstQuant;
    };
    for (const Row& r : {Row{100, 1}, Row{90, 3}, Row{80, 6}}) {
        const QByteArray jpeg = encodeJpeg(img, r.quality);
        ASSERT_FALSE(jpeg.isEmpty());
        EXPECT_EQ(firstQuantValue(jpeg), r.firstQuant) << r.quality;
    }
    // A higher quality keeps more detail and gives a larger file.
    EXPECT_GT(encodeJpeg(img, 100).size(), encodeJpeg(img, 80).size());
}

TEST(JpegWriter, WritesADecodableFileOfTheSameSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.jpg"));
    ASSERT_TRUE(writeJpgFile(path, gradient(33, 17), 90));
    QImage back(path);
    EXPECT_EQ(back.size(), QSize(33, 17));
}

TEST(StillWriters, FailuresAreReportedAndLeaveExistingFilesIntact) {
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/a.bmp"));
    // A folder that does not exist fails the write, and the result carries a message.
    FileResult r = writeBmpFile(missingFolder, gradient(4, 4));
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_FALSE(writeJpgFile(dir.filePath(QStringLiteral("no/x.jpg")), gradient(4, 4), 90));

    const QString existing = dir.filePath(QStringLiteral("keep.bmp"));
    ASSERT_TRUE(writeBmpFile(existing, gradient(4, 4)));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // An empty picture is refused, and the existing file must read back byte for byte as before.
    EXPECT_FALSE(writeBmpFile(existing, QImage())); // nothing to save
    EXPECT_FALSE(writeJpgFile(existing, QImage(), 90));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A still onto a disk that is full: the old picture of that name stays, and
// the reason is the system's, not "Unknown error".
TEST(StillWriters, OnAFullDiskTheOldStillStaysAndTheReasonIsNoSpace) {
    testing_support::SmallDisk disk;
    KQ_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + QStringLiteral("/Jpg_20261212_00001.jpg");
    ASSERT_TRUE(writeJpgFile(path, gradient(8, 8), 90));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Only once the old still is written is the disk filled, so the new writes below are the ones
    // that run out of space.
    ASSERT_TRUE(disk.fill());

    const FileResult results[] = {writeJpgFile(path, gradient(64, 64), 90),
                                  writeBmpFile(path, gradient(64, 64))};
    for (const FileResult& r : results) {
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error.code, ENOSPC);
        EXPECT_TRUE(r.message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << r.message.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
    }
    // Only the disk's filler and the old still remain, so a failed write leaves no partial or
    // extra file behind.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".filler", "Jpg_20261212_00001.jpg"}));
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Trash then lands under the temporary folder; TearDown restores the old value, or unsets
        // it when qgetenv gave a null array.
        oldXdg_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toLocal8Bit());
    }
    void TearDown() override {
        if (oldXdg_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldXdg_);
    }
    // Creates a one-byte file in the temporary folder and returns its path.
    QString makeFile(const QString& name) {
        const QString p = dir_.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return p;
    }
    QTemporaryDir dir_;
    QByteArray oldXdg_;
};

TEST_F(TrashTest, MovesToTheTrashWithARecordAndKeepsEqualNamesApart) {
    const QString trash = dir_.filePath(QStringLiteral("data/Trash"));
    const QString a = makeFile(QStringLiteral("Jpg_1 #.jpg"));
    ASSERT_TRUE(removeStillFile(a, true));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/Jpg_1 #.jpg")));
    QFile info(trash + QStringLiteral("/info/Jpg_1 #.jpg.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Trash Info]\nPath=")));
    // The Path line stores the name percent-encoded: space as %20, # as %23.
    EXPECT_TRUE(text.contains(QStringLiteral("Jpg_1%20%23.jpg"))); // percent-encoded
    EXPECT_TRUE(text.contains(QStringLiteral("DeletionDate=")));

    const QString again = makeFile(QStringLiteral("Jpg_1 #.jpg"));
    // A second file of the same name must not overwrite the first, so both files/ and info/ hold
    // two entries.
    ASSERT_TRUE(removeStillFile(again, true));
    EXPECT_EQ(QDir(trash + QStringLiteral("/files")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(trash + QStringLiteral("/info")).entryList(QDir::Files).size(), 2);
}

TEST_F(TrashTest, DeletesOutrightWhenAskedAndIgnoresMissingFiles) {
    const QString a = makeFile(QStringLiteral("b.bmp"));
    ASSERT_TRUE(removeStillFile(a, false));
    EXPECT_FALSE(QFile::exists(a));
    // Deleting outright must not create the trash folder; a missing file and an empty path both
    // report failure.
    EXPECT_FALSE(QDir(dir_.filePath(QStringLiteral("data/Trash"))).exists());
    EXPECT_FALSE(removeStillFile(dir_.filePath(QStringLiteral("gone.bmp")), true));
    EXPECT_FALSE(removeStillFile(QString(), true));
}
