// The video reader against small AVI files made by FFmpeg's own encoders:
// stream facts, frames by number (forwards, backwards, past the end), in
// sequence, scaled, and the files it must refuse without hanging.

#include "media/VideoReader.h"

#include "TestVideos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testvideo::Codec;
using testvideo::frameOf;

// A codec to write with and the codec name the reader must report for it.
struct CodecCase {
    Codec codec;
    const char* name;
};

// Each test gets a fresh 40-frame, 160x120, 10 fps clip in its own temporary directory, already
// opened. An ASSERT failure in SetUp ends the test before its body runs.
class VideoReaderCodecs : public ::testing::TestWithParam<CodecCase> {
protected:
    void SetUp() override {
        path = dir.filePath("clip.avi");
        QString error;
        ASSERT_TRUE(testvideo::writeAvi(path, 40, GetParam().codec, QSize(160, 120), 10, &error))
            << error.toStdString();
        ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    }
    // Members are destroyed in reverse order, so the reader goes before the directory holding its
    // file is removed.
    QTemporaryDir dir;
    QString path;
    media::VideoReader reader;
};

TEST_P(VideoReaderCodecs, KnowsTheStream) {
    const media::VideoInfo& info = reader.info();
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_DOUBLE_EQ(info.framesPerSecond(), 10.0);
    EXPECT_EQ(info.frameCount, 40);
    // 40 frames at 10 fps is 4.0 s; the tolerance allows for how the container rounds duration.
    EXPECT_NEAR(info.durationSeconds, 4.0, 0.2);
    EXPECT_EQ(info.codecName, GetParam().name);
}

TEST_P(VideoReaderCodecs, ReadsFramesByNumberInAnyOrder) {
    // Forwards far (a seek), backwards (a seek), a few on (decoded on), the
    // same again, past the end (the last frame) and before the start.
    const struct {
        int64_t asked;
        int shown;
    } steps[] = {{30, 30}, {5, 5}, {6, 6}, {9, 9}, {9, 9}, {39, 39}, {1000, 39}, {-3, 0}};
    for (const auto& s : steps) {
        QImage picture;
        ASSERT_TRUE(reader.readFrame(s.asked, picture)) << s.asked << reader.error().toStdString();
        EXPECT_EQ(picture.size(), QSize(160, 120));
        EXPECT_EQ(picture.format(), QImage::Format_RGB888);
        EXPECT_EQ(frameOf(picture), s.shown) << "asked for " << s.asked;
    }
}

TEST_P(VideoReaderCodecs, ScalesWhileConverting) {
    QImage small;
    // The third argument is the output size; the reader scales during its colour conversion.
    ASSERT_TRUE(reader.readFrame(30, small, QSize(64, 48)));
    EXPECT_EQ(small.size(), QSize(64, 48));
    EXPECT_EQ(frameOf(small), 30);
}

TEST_P(VideoReaderCodecs, ReadsTheFramesInSequenceUpToTheEnd) {
    QImage picture;
    int64_t index = -1;
    for (int expected = 0; expected < 40; ++expected) {
        // An empty size keeps the stream's own size; the index pointer receives the number of the
        // frame just returned.
        ASSERT_TRUE(reader.readNextFrame(picture, {}, &index)) << expected;
        EXPECT_EQ(index, expected);
        EXPECT_EQ(frameOf(picture), expected);
    }
    // After frame 39 the sequence ends and readNextFrame returns false.
    EXPECT_FALSE(reader.readNextFrame(picture));
    // A frame by number still works after the end was reached.
    ASSERT_TRUE(reader.readFrame(12, picture));
    EXPECT_EQ(frameOf(picture), 12);
}

// The generator names each instance after its codec, e.g.
// ReadsTheFramesInSequenceUpToTheEnd/mjpeg.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoReaderCodecs,
                         ::testing::Values(CodecCase{Codec::Mjpeg, "mjpeg"},
                                           CodecCase{Codec::RawBgr, "rawvideo"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoReader, AShortVideoGivesItsLastFrameForFrameThirty) {
    QTemporaryDir dir;
    const QString path = dir.filePath("short.avi");
    // Defaults: MJPEG, 160x120, 10 fps, so frame 30 lies past the last frame 9 and is clamped to
    // it.
    ASSERT_TRUE(testvideo::writeAvi(path, 10));
    media::VideoReader reader;
    ASSERT_TRUE(reader.open(path));
    QImage picture;
    ASSERT_TRUE(reader.readFrame(30, picture));
    EXPECT_EQ(frameOf(picture), 9);
}

// Covers a missing path, a directory, a FIFO (opening one for reading blocks while no writer
// exists), an empty file, plain text and a RIFF header cut short. Each must fail with an error
// message, leave the reader closed and leave the picture null.
TEST(VideoReader, RefusesWhatIsNoVideoFileWithoutHanging) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.avi"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.avi")).constData(), 0600), 0);
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("empty.avi", {});
    write("text.avi", "this is not a video, only some words in a file\n");
    // The explicit length 16 keeps the embedded zero bytes, where the C-string constructor would
    // stop at the first one.
    write("riff.avi", QByteArray("RIFF\x10\x00\x00\x00"
                                 "AVI LIST",
                                 16));

    for (const char* name :
         {"missing.avi", "folder.avi", "pipe.avi", "empty.avi", "text.avi", "riff.avi"}) {
        media::VideoReader reader;
        EXPECT_FALSE(reader.open(dir.filePath(name))) << name;
        EXPECT_FALSE(reader.error().isEmpty()) << name;
        EXPECT_FALSE(reader.isOpen()) << name;
        QImage picture;
        EXPECT_FALSE(reader.readFrame(0, picture)) << name;
        EXPECT_TRUE(picture.isNull());
    }
}

// Keeps 90, 50, 20 and 5 percent of a 40-frame file. Opening may fail, and reading may fail. When
// frame 30 is read, it must be a real frame no later than 30.
TEST(VideoReader, ATruncatedVideoGivesWhatItHoldsOrFails) {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.avi");
    ASSERT_TRUE(testvideo::writeAvi(whole, 40));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (const double part : {0.9, 0.5, 0.2, 0.05}) {
        const QString cut = dir.filePath(QStringLiteral("cut%1.avi").arg(int(part * 100)));
        QFile c(cut);
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(bytes.left(qsizetype(bytes.size() * part)));
        c.close();
        media::VideoReader reader;
        if (!reader.open(cut))
            continue; // too little left to be a video
        QImage picture;
        if (reader.readFrame(30, picture)) {
            EXPECT_LE(frameOf(picture), 30) << part;
            EXPECT_FALSE(picture.isNull());
        }
    }
}

TEST(VideoReader, ReadsOnlyTheContainersItIsAllowed) {
    QTemporaryDir dir;
    // A Matroska file named like an AVI.
    const QString path = dir.filePath("disguised.avi");
    ASSERT_TRUE(
        testvideo::writeAvi(path, 5, Codec::Mjpeg, QSize(160, 120), 10, nullptr, "matroska"));
    media::VideoReader reader;
    // Without options, open refuses the Matroska container despite the .avi name; naming it in
    // options.formats lets it through.
    EXPECT_FALSE(reader.open(path));
    media::VideoOpenOptions options;
    options.formats = QStringLiteral("matroska");
    ASSERT_TRUE(reader.open(path, options)) << reader.error().toStdString();
    QImage picture;
    ASSERT_TRUE(reader.readFrame(3, picture));
    EXPECT_EQ(frameOf(picture), 3);
}

// The cancel callback is checked while opening and again while reading. With it returning false,
// open succeeds; after stop turns true, readFrame fails with "cancelled". The same reader is
// reused after its first failed open.
TEST(VideoReader, StopsWhenTheCallerCancels) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.avi");
    ASSERT_TRUE(testvideo::writeAvi(path, 40));
    media::VideoOpenOptions options;
    options.cancelled = [] { return true; };
    media::VideoReader reader;
    EXPECT_FALSE(reader.open(path, options));
    EXPECT_EQ(reader.error(), "cancelled");

    bool stop = false;
    options.cancelled = [&] { return stop; };
    ASSERT_TRUE(reader.open(path, options));
    stop = true;
    QImage picture;
    EXPECT_FALSE(reader.readFrame(30, picture));
    EXPECT_EQ(reader.error(), "cancelled");
}

} // namespace
