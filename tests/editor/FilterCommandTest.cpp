// `kq --filter` without a window: the filter names and values, BMP and
// JPEG in, the format chosen by OUT's extension, and the one-line reasons
// and exit codes of everything that can go wrong, on real files (a FIFO,
// a folder, a full disk).

#include "editor/FilterCommand.h"

#include "camera/StillFiles.h"
#include "measure/PictureReader.h"

#include "tests/common/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace editor;

namespace {

// The exit code and everything the command printed to each stream, kept together so a test can
// check that a failure writes one line to err and nothing to out.
struct CommandRun {
    int code;
    QString out, err;
};

// Runs the command with both streams writing into strings. The flushes come before the copies
// because a QTextStream keeps written text in its buffer until flushed, and the returned strings
// could otherwise miss some of it.
CommandRun filter(const QString& spec, const QString& in, const QString& out) {
    QString o, e;
    QTextStream os(&o), es(&e);
    const int code = runFilterCommand(spec, in, out, os, es);
    os.flush();
    es.flush();
    return {code, o, e};
}

// A 40 x 30 still of (200, 100, 50) by default. Its grey is 124, and most of the expected colours
// below are worked out from that number.
QImage still(QColor colour = QColor(200, 100, 50)) {
    QImage img(40, 30, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

class EditorFilterCommand : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding in.bmp. An ASSERT here ends the test before
    // its body runs, so no case ever works on a missing input.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        bmp = dir.filePath(QStringLiteral("in.bmp"));
        ASSERT_TRUE(camera::writeBmpFile(bmp, still()));
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QString bmp;
};

TEST_F(EditorFilterCommand, FiltersABmpIntoTheFormatOfTheExtension) {
    // The values are worked from grey 124. Complement=100 gives |155 - c| = (45, 55, 105), and
    // complement=0 gives 255 - c. Binary is white for level 123 and black from 124. A uniform
    // picture gives edge 9c - 9c = 0 and high-pass 10c - 9c = 124. The upper-case .BMP still picks
    // BMP.
    struct Case {
        const char* spec;
        const char* out;
        QColor want;
    } const cases[] = {
        {"grey", "grey.bmp", QColor(124, 124, 124)},
        {"complement=100", "complement.bmp", QColor(45, 55, 105)},
        {"complement=0", "negative.BMP", QColor(55, 155, 205)},
        {"binary=123", "binary.bmp", QColor(255, 255, 255)},
        {"binary=124", "binary2.bmp", QColor(0, 0, 0)},
        {"edge", "edge.bmp", QColor(0, 0, 0)},               // uniform: black, borders too
        {"highpass", "highpass.bmp", QColor(124, 124, 124)}, // 10c - 9c
    };
    for (const Case& c : cases) {
        const QString out = path(c.out);
        const CommandRun r = filter(QLatin1String(c.spec), bmp, out);
        ASSERT_EQ(r.code, kFilterOk) << c.spec << ": " << r.err.toStdString();
        // On success, only OUT's absolute path and a newline go to out.
        EXPECT_EQ(r.out, QFileInfo(out).absoluteFilePath() + '\n');
        EXPECT_TRUE(r.err.isEmpty());
        const QImage made = measure::readPictureFile(out);
        ASSERT_EQ(made.size(), QSize(40, 30)) << c.spec;
        // Opposite corners are checked because the neighbourhood filters wrap at the borders. On a
        // uniform picture, a corner must match the middle.
        EXPECT_EQ(made.pixelColor(0, 0), c.want) << c.spec;
        EXPECT_EQ(made.pixelColor(39, 29), c.want) << c.spec;
    }
}

TEST_F(EditorFilterCommand, JpegInAndJpegOut) {
    const QString jpg = path("in.jpg");
    // A neutral 128 has grey 127. JPEG loses detail even at quality 100, so the result is checked
    // to within 2.
    ASSERT_TRUE(camera::writeJpgFile(jpg, still(QColor(128, 128, 128)), 100));
    const CommandRun r = filter(QStringLiteral("grey"), jpg, path("out.jpeg"));
    ASSERT_EQ(r.code, kFilterOk) << r.err.toStdString();
    QFile f(path("out.jpeg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(3).startsWith("\xFF\xD8\xFF")) << "a JPEG by its extension";
    const QImage made = measure::readPictureFile(path("out.jpeg"));
    EXPECT_NEAR(made.pixelColor(20, 15).red(), 127, 2);
}

TEST_F(EditorFilterCommand, BadFilterSpecsAreRefusedWithAReason) {
    // Names are exact and case-sensitive. Grey, edge and highpass take no value. Complement and
    // binary need a plain decimal from 0 to 255, with no spaces or prefix. An empty spec is
    // refused as well.
    const char* bad[] = {"gray",
                         "Grey",
                         "grey=1",
                         "complement",
                         "complement=",
                         "complement=256",
                         "complement=-1",
                         "complement= 1",
                         "complement=1 ",
                         "binary=12a",
                         "binary=0x10",
                         "binary=1000",
                         "",
                         "edge=",
                         "highpass=3",
                         "high-pass"};
    for (const char* spec : bad) {
        const CommandRun r = filter(QLatin1String(spec), bmp, path("out.bmp"));
        EXPECT_EQ(r.code, kFilterUsage) << spec;
        EXPECT_TRUE(r.err.startsWith("kq: ")) << spec;
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // None of the refused runs left a file behind.
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
    // 255 is accepted as the top of the range that 256 goes past.
    const auto ok = parseFilterSpec(QStringLiteral("binary=255"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->mode, ProcMode::Binary);
    EXPECT_EQ(ok->parameter, 255);
}

TEST_F(EditorFilterCommand, OutMustBeABmpOrJpegName) {
    // Only the last extension counts, so out.bmp.txt is refused like a PNG name or a name with no
    // extension.
    for (const char* name : {"out.png", "out", "out.bmp.txt"}) {
        const CommandRun r = filter(QStringLiteral("grey"), bmp, path(name));
        EXPECT_EQ(r.code, kFilterUsage) << name;
        EXPECT_FALSE(QFile::exists(path(name))) << name;
    }
}

TEST_F(EditorFilterCommand, InputsThatAreNoStillAreRefused) {
    QFile text(path("notes.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    QFile png(path("picture.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    still().save(&png, "PNG");
    png.close();
    QFile cut(path("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(camera::encodeJpeg(still(), 90).left(200)); // a JPEG that stops early
    cut.close();
    // The run has to end with kFilterInput on this pipe, not wait for something to write into it.
    // The folder named like a BMP is refused the same way.
    const QString fifo = path("pipe.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.bmp"));

    // Each input, from a missing file to a JPEG that stops early, gives kFilterInput, one line on
    // err and no output file.
    for (const char* name :
         {"missing.bmp", "notes.bmp", "picture.png", "cut.jpg", "pipe.bmp", "folder.bmp"}) {
        const CommandRun r = filter(QStringLiteral("edge"), path(name), path("out.bmp"));
        EXPECT_EQ(r.code, kFilterInput) << name;
        EXPECT_TRUE(r.err.startsWith("kq: ")) << name;
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.bmp"))) << name;
    }
}

TEST_F(EditorFilterCommand, AWriteThatFailsSaysWhyAndKeepsTheOlderFile) {
    // A folder that does not exist counts as a write failure, not a usage one.
    const CommandRun noFolder = filter(QStringLiteral("grey"), bmp, path("no/such/folder/out.bmp"));
    EXPECT_EQ(noFolder.code, kFilterWrite);
    EXPECT_TRUE(noFolder.err.startsWith("kq: "));

    // The test gets a small file system of its own. Where one cannot be mounted, the rest of the
    // test is skipped and the reason is given.
    testing_support::SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString out = disk.path() + QStringLiteral("/out.bmp");
    // The older file is written before the disk is filled, so it is already there when the failing
    // write starts.
    QFile older(out);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an older filtered still");
    older.close();
    ASSERT_TRUE(disk.fill(1024));
    // 40 x 30 x 3 bytes and headers do not fit in what is left.
    const CommandRun r = filter(QStringLiteral("grey"), bmp, out);
    EXPECT_EQ(r.code, kFilterWrite);
    EXPECT_EQ(r.err.count('\n'), 1);
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The failed write must leave the older content whole, so the command may not cut OUT short
    // before the new picture has been written.
    EXPECT_EQ(kept.readAll(), QByteArray("an older filtered still"));
}

} // namespace
