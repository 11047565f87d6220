// Thumbnails and opened pictures: JPEG through DCT scaling, BMP, frame 30
// of a video, the shape kept, damaged and hostile files, and the decoder
// chosen by the file's content rather than its name.

#include "library/Thumbnail.h"
#include "library/GalleryPictures.h"

#include "LibraryTestFiles.h"
#include "TestVideos.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using library::LibraryKind;
using librarytest::quadrants;

// The colour at the centre of each quadrant.
void expectQuadrants(const QImage& picture, int tolerance = 24) {
    // Samples the centre of each quadrant. It expects red top left, green top right, blue bottom
    // left and white bottom right, each channel within tolerance; the default of 24 allows for
    // JPEG loss and shrinking.
    const int w = picture.width(), h = picture.height();
    const struct {
        int x, y;
        QColor colour;
    } spots[] = {{w / 4, h / 4, Qt::red},
                 {3 * w / 4, h / 4, Qt::green},
                 {w / 4, 3 * h / 4, Qt::blue},
                 {3 * w / 4, 3 * h / 4, Qt::white}};
    for (const auto& s : spots) {
        const QColor c = picture.pixelColor(s.x, s.y);
        EXPECT_NEAR(c.red(), s.colour.red(), tolerance) << s.x << "," << s.y;
        EXPECT_NEAR(c.green(), s.colour.green(), tolerance) << s.x << "," << s.y;
        EXPECT_NEAR(c.blue(), s.colour.blue(), tolerance) << s.x << "," << s.y;
    }
}

TEST(Thumbnail, JpegDecodesAtAnEighthAndMatchesTheFullPicture) {
    const QImage original = quadrants(QSize(1600, 1200));
    const QByteArray bytes = librarytest::jpegBytes(original);
    // The smallest DCT scale that still covers 128x96: an eighth.
    const library::DecodeResult small = library::decodeJpeg(bytes, library::kThumbnailBox);
    ASSERT_FALSE(small.image.isNull()) << small.error.toStdString();
    // 1600 / 8 = 200 and 1200 / 8 = 150, which still covers the 128 x 96 box.
    EXPECT_EQ(small.image.size(), QSize(200, 150));
    EXPECT_FALSE(small.damaged);

    QTemporaryDir dir;
    librarytest::writeBytes(dir.filePath("still.jpg"), bytes);
    const library::Thumbnail t =
        library::makeThumbnail(dir.filePath("still.jpg"), LibraryKind::Jpg);
    EXPECT_FALSE(t.placeholder);
    // makeThumbnail then shrinks the 200 x 150 decode to exactly 128 x 96.
    EXPECT_EQ(t.image.size(), QSize(128, 96));
    expectQuadrants(t.image);
    // The same picture as decoding everything and shrinking it.
    const QImage full = library::decodeJpeg(bytes).image;
    ASSERT_EQ(full.size(), QSize(1600, 1200));
    // The mean difference from the full 1600 x 1200 decode, smoothly scaled to 128 x 96, must stay
    // under 4, so the reduced decode costs little quality.
    EXPECT_LT(librarytest::meanDifference(
                  t.image, full.scaled(128, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
              4.0);
}

TEST(Thumbnail, KeepsThePictureShape) {
    QTemporaryDir dir;
    // 1280 x 720 is limited by width: 128 wide and 720 x 0.1 = 72 high. 1200 x 1600 is limited by
    // height: 96 / 1600 = 0.06 gives 72 wide. 2592 x 1944 is 4:3 and fills the box exactly.
    const struct {
        QSize picture;
        QSize thumbnail;
        LibraryKind kind;
    } cases[] = {
        {{1280, 720}, {128, 72}, LibraryKind::Jpg}, // 16:9
        {{1200, 1600}, {72, 96}, LibraryKind::Jpg}, // portrait
        {{640, 480}, {128, 96}, LibraryKind::Bmp},
        {{64, 48}, {128, 96}, LibraryKind::Jpg}, // small ones grow to the box
        {{2592, 1944}, {128, 96}, LibraryKind::Bmp},
    };
    for (const auto& c : cases) {
        // There is one path per kind, rewritten in each round, so no earlier case's file remains
        // for the same kind.
        const QString path = dir.filePath(c.kind == LibraryKind::Bmp ? "p.bmp" : "p.jpg");
        const QImage picture = quadrants(c.picture);
        librarytest::writeBytes(path, c.kind == LibraryKind::Bmp ? librarytest::bmpBytes(picture)
                                                                 : librarytest::jpegBytes(picture));
        const library::Thumbnail t = library::makeThumbnail(path, c.kind);
        EXPECT_FALSE(t.placeholder) << c.picture.width();
        EXPECT_EQ(t.image.size(), c.thumbnail) << c.picture.width() << "x" << c.picture.height();
        expectQuadrants(t.image, 40);
    }
}

TEST(Thumbnail, VideosShowFrameThirty) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        int frames;
        testvideo::Codec codec;
        QSize size;
        int shown;
        QSize thumbnail;
    } cases[] = {
        {"mjpeg.avi", 40, testvideo::Codec::Mjpeg, {320, 240}, 30, {128, 96}},
        {"raw.avi", 40, testvideo::Codec::RawBgr, {160, 120}, 30, {128, 96}},
        {"wide.avi", 40, testvideo::Codec::Mjpeg, {320, 180}, 30, {128, 72}},
        {"short.avi", 10, testvideo::Codec::Mjpeg, {160, 120}, 9, {128, 96}},
    };
    // Each AVI is written with the given codec, frame count and size, and frameOf reads back the
    // frame number the thumbnail shows. The 10-frame video has no frame 30, so frame 9 is
    // expected. The 320 x 180 video is 16:9 and so becomes 128 x 72.
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testvideo::writeAvi(path, c.frames, c.codec, c.size));
        const library::Thumbnail t = library::makeThumbnail(path, LibraryKind::Avi);
        EXPECT_FALSE(t.placeholder) << c.name;
        EXPECT_EQ(t.image.size(), c.thumbnail) << c.name;
        EXPECT_EQ(testvideo::frameOf(t.image), c.shown) << c.name;
    }
}

// Each case is unreadable in its own way: two bytes of a JPEG, text under a picture or video name,
// the first 20 bytes of a BMP, a folder named like a video, FIFOs and a file that does not exist.
// Each must give its kind's placeholder, the video one for Avi and the still one otherwise, at 128
// x 96.
TEST(Thumbnail, FilesThatCannotBeShownGetAPlaceholder) {
    QTemporaryDir dir;
    const QByteArray jpeg = librarytest::jpegBytes(quadrants(QSize(320, 240)));
    librarytest::writeBytes(dir.filePath("header.jpg"), jpeg.left(2));
    librarytest::writeBytes(dir.filePath("text.jpg"), "not a picture");
    librarytest::writeBytes(dir.filePath("text.avi"), "not a video");
    librarytest::writeBytes(dir.filePath("cut.bmp"),
                            librarytest::bmpBytes(quadrants({64, 48})).left(20));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.avi"));
    // A FIFO with no writer would keep a blocking read waiting, yet the test expects a placeholder
    // for it like any other case.
    librarytest::makeFifo(dir.filePath("pipe.jpg"));
    librarytest::makeFifo(dir.filePath("pipe.avi"));
    const struct {
        const char* name;
        LibraryKind kind;
    } cases[] = {{"header.jpg", LibraryKind::Jpg}, {"text.jpg", LibraryKind::Jpg},
                 {"cut.bmp", LibraryKind::Bmp},    {"pipe.jpg", LibraryKind::Jpg},
                 {"text.avi", LibraryKind::Avi},   {"folder.avi", LibraryKind::Avi},
                 {"pipe.avi", LibraryKind::Avi},   {"missing.jpg", LibraryKind::Jpg}};
    for (const auto& c : cases) {
        const library::Thumbnail t = library::makeThumbnail(dir.filePath(c.name), c.kind);
        EXPECT_TRUE(t.placeholder) << c.name;
        const QImage expected =
            c.kind == LibraryKind::Avi ? library::videoPlaceholder() : library::stillPlaceholder();
        EXPECT_EQ(t.image, expected) << c.name;
        EXPECT_EQ(t.image.size(), QSize(128, 96)) << c.name;
    }
}

TEST(Thumbnail, ATruncatedJpegShowsWhatItHolds) {
    QTemporaryDir dir;
    const QByteArray jpeg = librarytest::jpegBytes(quadrants(QSize(320, 240)));
    // Only half the bytes of a 320 x 240 JPEG are kept. The thumbnail is still made and flagged
    // damaged, not replaced by a placeholder.
    librarytest::writeBytes(dir.filePath("cut.jpg"), jpeg.left(jpeg.size() / 2));
    const library::Thumbnail t = library::makeThumbnail(dir.filePath("cut.jpg"), LibraryKind::Jpg);
    EXPECT_FALSE(t.placeholder);
    EXPECT_TRUE(t.damaged);
    EXPECT_EQ(t.image.size(), QSize(128, 96));
    // The top half was in the file.
    const QColor topLeft = t.image.pixelColor(32, 24);
    EXPECT_NEAR(topLeft.red(), 255, 24);
}

TEST(StillPicture, TheDecoderIsChosenByContent) {
    QTemporaryDir dir;
    const QImage picture = quadrants(QSize(320, 240));
    librarytest::writeBytes(dir.filePath("bitmap.jpg"), librarytest::bmpBytes(picture));
    librarytest::writeBytes(dir.filePath("jpeg.bmp"), librarytest::jpegBytes(picture));
    librarytest::writeBytes(dir.filePath("jpeg"), librarytest::jpegBytes(picture));
    // Each name points to the other format or to none at all, yet loadStillPicture must open all
    // three at their full 320 x 240.
    for (const char* name : {"bitmap.jpg", "jpeg.bmp", "jpeg"}) {
        QString error;
        const QImage opened = library::loadStillPicture(dir.filePath(name), &error);
        ASSERT_FALSE(opened.isNull()) << name << error.toStdString();
        EXPECT_EQ(opened.size(), QSize(320, 240)) << name;
        expectQuadrants(opened);
    }
}

// Unlike makeThumbnail, loadStillPicture accepts no partial picture. The half JPEG that gives a
// damaged thumbnail above gives a null picture here, and every case must set an error text.
TEST(StillPicture, RefusesWhatIsNotACompletePicture) {
    QTemporaryDir dir;
    const QByteArray jpeg = librarytest::jpegBytes(quadrants(QSize(320, 240)));
    librarytest::writeBytes(dir.filePath("cut.jpg"), jpeg.left(jpeg.size() / 2));
    librarytest::writeBytes(dir.filePath("text.jpg"), "no picture");
    librarytest::writeBytes(dir.filePath("empty.jpg"), {});
    // A header that claims 60000 by 60000 pixels: refused before any
    // memory is taken for it.
    QByteArray huge = jpeg;
    // Finds the baseline SOF0 marker, which must lie after the FF D8 at offset 0.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // After FF C0 come a two-byte segment length and a one-byte sample precision, so offsets 5-6
    // hold the big-endian height and 7-8 the width; both are overwritten with the same two bytes.
    huge[sof + 5] = char(0xEA);
    huge[sof + 6] = char(0x60);
    huge[sof + 7] = char(0xEA);
    huge[sof + 8] = char(0x60);
    librarytest::writeBytes(dir.filePath("huge.jpg"), huge);
    // A folder, a FIFO and a path that does not exist must also be refused with an error.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    librarytest::makeFifo(dir.filePath("pipe.jpg"));
    for (const char* name :
         {"cut.jpg", "text.jpg", "empty.jpg", "huge.jpg", "folder.jpg", "pipe.jpg", "none.jpg"}) {
        QString error;
        EXPECT_TRUE(library::loadStillPicture(dir.filePath(name), &error).isNull()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

} // namespace
