/*
 * Tests StillSaving, which names, numbers and writes a still into the BMP or JPG library under a
 * temporary folder. The SavingTest fixture holds the state the saves share: the two library
 * folders, a 64 x 48 picture, a clock fixed on 2024-05-17, the day's PhotoCounters and a count of
 * counter writes. Its save helper builds a fresh StillSaving around that state on each call, so
 * the numbers one save spends are seen by the next save in the same test. The helper answers every
 * save dialog with a preset choice and records the request. The tests check the file names, the
 * first bytes written, the counters and the failure paths, two of them on a tiny tmpfs.
 */
#include "library/StillSaving.h"

#include "camera/StillFiles.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace library;

namespace {

// Adapts the camera writers to the WriteResult that StillSaving expects. The choice rests on the
// format alone: Bmp goes to writeBmpFile, which takes no quality, and any other format goes to
// writeJpgFile with the given quality.
WriteResult writeWithCamera(const QString& path, const QImage& picture, StillFormat format,
                            int quality) {
    const camera::FileResult r = format == StillFormat::Bmp
                                     ? camera::writeBmpFile(path, picture)
                                     : camera::writeJpgFile(path, picture, quality);
    return {r.ok, r.message, r.error};
}

// Reads the first n bytes, two by default, which is enough for the BMP "BM" or the JPEG FF D8
// signature. A file that cannot be opened gives an empty array, so a missing file matches no
// signature.
QByteArray head(const QString& path, int n = 2) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Returns the whole file, or an empty array when the file cannot be opened; the tests use it to
// prove that an existing file was left untouched.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE inside a void helper only returns from put; the calling test goes on, so a
    // failed create shows up in its later checks instead.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SavingTest : public ::testing::Test {
protected:
    // mkpath creates every missing parent, so both library folders appear under the temporary
    // directory before any save. The picture is a single flat colour.
    void SetUp() override {
        bmp = dir.filePath("DATA/Image/Bmp");
        jpg = dir.filePath("DATA/Image/Jpg");
        QDir().mkpath(bmp);
        QDir().mkpath(jpg);
        picture = QImage(64, 48, QImage::Format_RGB888);
        picture.fill(QColor(40, 120, 200));
    }
    // Points both the current and the default folders at the fixture's libraries. A test that
    // moves bmpFolder or jpgFolder elsewhere therefore keeps the defaults at the real libraries.
    SaveSettings settings(int tab, bool automatic) const {
        SaveSettings s;
        s.galleryTab = tab;
        s.automatic = automatic;
        s.bmpFolder = bmp;
        s.jpgFolder = jpg;
        s.defaultBmpFolder = bmp;
        s.defaultJpgFolder = jpg;
        return s;
    }
    // Builds a new StillSaving on each call, but counters, clock and countersWritten are fixture
    // members, so a second save in one test sees the numbers the first one spent. The dialog
    // callback records each request in asked and returns chosen; an empty optional stands for a
    // cancelled dialog.
    SaveOutcome save(const SaveSettings& s, std::optional<QString> chosen = {}) {
        StillSaving saving(counters, clock, writeWithCamera, [this] { ++countersWritten; });
        return saving.save(picture, s, [&](const SaveDialogRequest& r) {
            asked.push_back(r);
            return chosen;
        });
    }

    QTemporaryDir dir;
    QString bmp, jpg;
    QImage picture;
    platform::FixedClock clock{QDate(2024, 5, 17)};
    // Already dated on the clock's day with every number at zero, so the first save of each kind
    // is 00001. In the braces the BMP number comes before the JPG number, as the first test's last
    // counter check shows.
    PhotoCounters counters{QStringLiteral("20240517"), 0, 0, 0};
    // Raised by the callback each time StillSaving hands the counters over to be stored.
    int countersWritten = 0;
    std::vector<SaveDialogRequest> asked;
};

} // namespace

TEST_F(SavingTest, AutoSaveWritesTheDaysNextNumberInItsLibrary) {
    const SaveOutcome jpgOut = save(settings(kJpgTab, true));
    ASSERT_TRUE(jpgOut.written()) << jpgOut.reason.toStdString();
    EXPECT_EQ(jpgOut.path, jpg + "/Jpg_20240517_00001.jpg");
    // FF D8 is the JPEG start-of-image marker; BMP files begin with "BM".
    EXPECT_EQ(head(jpgOut.path), QByteArray("\xFF\xD8"));
    // From the video tab a still is a JPG too, counted on the JPG counter.
    const SaveOutcome fromAvi = save(settings(kAviTab, true));
    EXPECT_EQ(fromAvi.path, jpg + "/Jpg_20240517_00002.jpg");
    const SaveOutcome bmpOut = save(settings(kBmpTab, true));
    EXPECT_EQ(bmpOut.path, bmp + "/Bmp_20240517_00001.bmp");
    EXPECT_EQ(head(bmpOut.path), QByteArray("BM"));
    EXPECT_EQ(counters, (PhotoCounters{"20240517", 1, 2, 0}));
    EXPECT_TRUE(asked.empty());
    // There is at least one counter write per save; GE leaves room for a save that stores the
    // counters more than once.
    EXPECT_GE(countersWritten, 3);
}

TEST_F(SavingTest, AMeasurementDrawingCarriesTheScaleInItsName) {
    SaveSettings s = settings(kJpgTab, true);
    s.drawingPrefix = "h3000v2250mm_";
    // The drawing prefix goes between the library prefix and the date.
    EXPECT_EQ(save(s).path, jpg + "/Jpg_h3000v2250mm_20240517_00001.jpg");
    s.automatic = false;
    save(s, std::nullopt);
    ASSERT_EQ(asked.size(), 1u);
    // Without automatic, the dialog is asked instead. Its proposed name keeps the drawing prefix
    // and takes the next number, 00002, but drops "Jpg_" and the extension, and the dialog opens
    // in the JPG library.
    EXPECT_EQ(asked[0].proposedName, "h3000v2250mm_20240517_00002");
    EXPECT_EQ(asked[0].filterIndex, 2);
    EXPECT_EQ(asked[0].folder, jpg);
}

// An automatic or redirected name never replaces a file that is there: the
// next free number is taken, and the counter moves past it.
TEST_F(SavingTest, NumberedNamesNeverReplaceAnExistingFile) {
    put(jpg + "/Jpg_20240517_00001.jpg", "first");
    put(jpg + "/Jpg_20240517_00002.jpg", "second");
    // With the counter at 0, the names 00001 and 00002 are both taken, so 00003 is written and the
    // counter jumps to 3; the next save then takes 00004.
    const SaveOutcome out = save(settings(kJpgTab, true));
    ASSERT_TRUE(out.written());
    EXPECT_EQ(out.path, jpg + "/Jpg_20240517_00003.jpg");
    EXPECT_EQ(contents(jpg + "/Jpg_20240517_00001.jpg"), "first");
    EXPECT_EQ(contents(jpg + "/Jpg_20240517_00002.jpg"), "second");
    EXPECT_EQ(counters.JpgNumber, 3);
    EXPECT_EQ(save(settings(kJpgTab, true)).path, jpg + "/Jpg_20240517_00004.jpg");

    // A redirect target that exists is passed over the same way.
    put(bmp + "/Bmp_20240517_00005.bmp", "kept");
    // A manual save from the JPG tab reserves JPG number 5, because the counter stood at 4.
    // Choosing a .bmp inside the JPG library sends it to the BMP library under that same number,
    // and since Bmp_..._00005 exists it becomes 00006.
    const SaveOutcome redirected = save(settings(kJpgTab, false), jpg + "/mine.bmp");
    ASSERT_TRUE(redirected.written());
    EXPECT_EQ(redirected.path, bmp + "/Bmp_20240517_00006.bmp");
    EXPECT_EQ(contents(bmp + "/Bmp_20240517_00005.bmp"), "kept");
    EXPECT_FALSE(QFile::exists(jpg + "/mine.bmp"));
}

// The rows run in order against one fixture, so each expected number depends on the rows before
// it. By the fourth row the JPG tab has spent 1, 2 and 3, and its redirected BMP keeps that 3. The
// BMP tab's second number, 2, becomes the fifth row's redirected JPG.
TEST_F(SavingTest, TheDialogsChoiceDecidesTheFormatAndTheLibrary) {
    struct Row {
        const char* what;
        int tab;
        QString chosen;
        SaveStatus status;
        QString written;
        QByteArray magic;
    };
    const QString elsewhere = dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    const Row rows[] = {
        {"bmp anywhere", kBmpTab, elsewhere + "/a.bmp", SaveStatus::Written, elsewhere + "/a.bmp",
         "BM"},
        {".jpeg is a JPEG", kJpgTab, elsewhere + "/b.jpeg", SaveStatus::Written,
         elsewhere + "/b.jpeg", "\xFF\xD8"},
        {"upper case", kJpgTab, elsewhere + "/c.JPG", SaveStatus::Written, elsewhere + "/c.JPG",
         "\xFF\xD8"},
        {"bmp in the JPG library", kJpgTab, jpg + "/d.bmp", SaveStatus::Written,
         bmp + "/Bmp_20240517_00003.bmp", "BM"},
        {"jpg in the BMP library", kBmpTab, bmp + "/e.jpg", SaveStatus::Written,
         jpg + "/Jpg_20240517_00002.jpg", "\xFF\xD8"},
        {"unknown extension", kJpgTab, elsewhere + "/f.png", SaveStatus::UnknownType, "", ""},
        {"no extension", kJpgTab, elsewhere + "/g", SaveStatus::UnknownType, "", ""},
        {"cancelled", kJpgTab, "", SaveStatus::Cancelled, "", ""},
    };
    int numbersSpent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SaveOutcome out =
            save(settings(row.tab, false),
                 row.chosen.isEmpty() ? std::nullopt : std::optional<QString>(row.chosen));
        // Counted for every row, cancelled and refused rows included.
        ++numbersSpent;
        EXPECT_EQ(out.status, row.status);
        if (row.status == SaveStatus::Written) {
            EXPECT_EQ(out.path, row.written);
            EXPECT_EQ(head(out.path), row.magic);
        } else if (!row.chosen.isEmpty()) {
            // A refused type leaves nothing at the chosen path.
            EXPECT_FALSE(QFile::exists(row.chosen));
        }
    }
    // Every save spent its number, written or not.
    EXPECT_EQ(counters.BmpNumber + counters.JpgNumber, numbersSpent);
    // Only the three rows written outside the libraries leave files here: a.bmp, b.jpeg and c.JPG.
    // The redirected rows wrote into the libraries.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), 3);
}

TEST_F(SavingTest, AFailedWriteLeavesNoFileAndSaysWhy) {
    SaveSettings s = settings(kJpgTab, true);
    // The folder's parent does not exist, so the write must fail, and the save must not create the
    // parent.
    s.jpgFolder = dir.filePath("missing/folder");
    const SaveOutcome out = save(s);
    EXPECT_EQ(out.status, SaveStatus::Failed);
    EXPECT_FALSE(out.reason.isEmpty());
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

// On a real full disk: the write fails, the reserved name is given back,
// and nothing half-written stays behind.
TEST_F(SavingTest, AFullDiskFailsCleanly) {
    // mount(2) needs privilege, so without root the test is skipped rather than failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString mountPoint = dir.filePath("small");
    QDir().mkpath(mountPoint);
    const QByteArray target = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs could not be mounted here";
    // Even at three bytes a pixel, an 800 x 600 picture is 1,440,000 bytes, far beyond the 64 KiB
    // tmpfs.
    picture = QImage(800, 600, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255));
    SaveSettings s = settings(kBmpTab, true);
    s.bmpFolder = mountPoint;
    const SaveOutcome out = save(s);
    // Listed before unmounting, because after umount the folder shows the empty directory beneath
    // the mount. QDir::Hidden also catches dot-named files.
    const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    ::umount(target.constData());
    EXPECT_EQ(out.status, SaveStatus::Failed);
    EXPECT_FALSE(out.reason.isEmpty());
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// An automatic save that fails on a real full disk gives its number back:
// the next save, once there is room, is written under that same number
// (before, the failed 00001 left a gap and the next still became 00002).
TEST_F(SavingTest, AFailedSaveDoesNotUseUpItsNumber) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString mountPoint = dir.filePath("full");
    QDir().mkpath(mountPoint);
    const QByteArray target = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "tmpfs could not be mounted here";
    // At three bytes a pixel, 400 x 300 is 360,000 bytes against a 16 KiB filesystem.
    picture = QImage(400, 300, QImage::Format_RGB888);
    picture.fill(QColor(10, 20, 30));
    SaveSettings s = settings(kBmpTab, true);
    s.bmpFolder = mountPoint;
    const SaveOutcome failed = save(s);
    ::umount(target.constData());
    ASSERT_EQ(failed.status, SaveStatus::Failed) << failed.reason.toStdString();
    EXPECT_EQ(counters.BmpNumber, 0);
    EXPECT_EQ(countersWritten, 2); // spent, then given back: both reach the settings

    // The fixture's real BMP library has room, so this save can use the number the failed save
    // gave back.
    const SaveOutcome next = save(settings(kBmpTab, true));
    ASSERT_TRUE(next.written()) << next.reason.toStdString();
    EXPECT_EQ(QFileInfo(next.path).fileName(), "Bmp_20240517_00001.bmp");
    EXPECT_EQ(counters.BmpNumber, 1);

    // A number the dialog showed stays spent, whether the dialog was
    // cancelled or the write failed.
    EXPECT_EQ(save(settings(kJpgTab, false), std::nullopt).status, SaveStatus::Cancelled);
    // The dialog showed number 1 before it was cancelled, so the JPG counter keeps it.
    EXPECT_EQ(counters.JpgNumber, 1);
    // The parent folder "missing" does not exist in this fixture's directory, so the write fails;
    // the counter still moves on to 2.
    EXPECT_EQ(save(settings(kJpgTab, false), dir.filePath("missing/mine.jpg")).status,
              SaveStatus::Failed);
    EXPECT_EQ(counters.JpgNumber, 2);
}
