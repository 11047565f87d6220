/*
 * Drives ScaleLibrary and ScaleStore against a scale file in a temporary folder. It checks the
 * three default records, round trips of user records, and how short, random, oversized or
 * non-regular files are replaced while the original is kept beside them as ".damaged". Each test
 * gets a DATA folder for ScaleData_Temp.txt and a Sys folder holding the DefScaleData.ini marker,
 * which decides whether damaged defaults are rebuilt. Message boxes are captured in shown_ rather
 * than displayed. A record is 15 file lines, so the defaults fill indexes 0 to 44 and the first
 * user record starts at 45.
 */
#include "measure/ScaleFile.h"
#include "measure/ScaleLibrary.h"

#include "lang/LangTexts.h"
#include "platform/DiagnosticLog.h"
#include "platform/LineFile.h"
#include "platform/MessageBox.h"

#include "tests/common/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sys/stat.h>

using namespace measure;

namespace {

// A user data folder and a program folder with or without the marker that
// allows the defaults to be rebuilt.
class ScaleFileTest : public ::testing::Test {
protected:
    // The English language is set so that the message and log texts compared in later tests match;
    // a failed temporary folder aborts the test here.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        lang::setCurrentLanguage(QStringLiteral("English"));
        QDir().mkpath(dir_.path() + QStringLiteral("/DATA"));
        QDir().mkpath(dir_.path() + QStringLiteral("/Sys"));
        // The marker exists by default, so a test that wants it gone must call setMarker(false)
        // after SetUp.
        setMarker(true);
        // Clearing the log means logged() only sees lines written by the current test.
        platform::DiagnosticLog::clear();
        // The handler answers Ok without showing anything and records each text, so tests can
        // count how many boxes a failure raised.
        platform::setMessageBoxHandler(
            [this](const QString& text, const QString&, platform::MsgButtons, platform::MsgIcon) {
                shown_ << text;
                return platform::MsgResult::Ok;
            });
    }
    // Resetting to an empty handler keeps the lambda, which captures this fixture, from being
    // called after the fixture is gone.
    void TearDown() override { platform::setMessageBoxHandler({}); }
    // Opening for writing creates an empty file; the tests below only make the marker present or
    // absent.
    void setMarker(bool present) {
        if (present) {
            QFile f(markerPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            QFile::remove(markerPath());
        }
    }
    // Ends in a slash because scalePath appends "DATA/..." directly, and the same string is handed
    // to ScaleLibrary and ScaleStore.
    QString dataDir() const { return dir_.path() + u'/'; }
    QString markerPath() const { return dir_.path() + QStringLiteral("/Sys/DefScaleData.ini"); }
    QString scalePath() const { return dataDir() + QStringLiteral("DATA/ScaleData_Temp.txt"); }
    // An unreadable file yields an empty list, so size assertions fail instead of indexing past
    // the end.
    QStringList fileLines() const {
        return platform::readLineFile(scalePath()).value_or(QStringList());
    }
    // Writes through the same line-file writer the store reads with, so the encoding matches a
    // real scale file.
    void writeLines(const QStringList& lines) {
        ASSERT_TRUE(platform::writeLineFile(scalePath(), lines));
    }
    // Raw bytes let tests compare exact contents, including the byte order mark; an unreadable
    // file gives an empty array.
    QByteArray fileBytes() const {
        QFile f(scalePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Concatenates the three default records, 45 lines in all; wide selects the wide-picture
    // variant with rounded heights.
    QStringList defaultLines(bool wide = false) {
        QStringList l;
        for (int i = 0; i < 3; ++i)
            l += defaultScaleRecord(i, wide).toLines();
        return l;
    }
    // Every field differs from its default, so a field that falls back to the ScaleRecord default
    // is visible in comparisons. For example, 2540 x 1905 hundredths of a millimetre reads back as
    // 10000 x 7500 inch steps.
    static ScaleRecord userRecord(const QString& name) {
        ScaleRecord r;
        r.ScaleName = name;
        r.Unit = Inch;
        r.MmStepsH = 2540;
        r.MmStepsV = 1905;
        r.HorizontalPosition = 1;
        r.VerticalPosition = 3;
        r.HorizontalOrigin = 0;
        r.VerticalOrigin = 2;
        r.RulerColor = 0x00FF00;
        r.MonitorWidthMode = 1;
        r.MonitorWidthCm = 47.6f;
        r.MonitorWidthUnit = 1;
        r.ShowMagnification = false;
        r.SavedImageMagnificationMode = 2;
        return r;
    }
    bool logged(const QString& part) const {
        for (const QString& l : platform::DiagnosticLog::lines())
            if (l.contains(part))
                return true;
        return false;
    }

    // Deleted with the fixture, taking the scale file and any .damaged copy with it.
    QTemporaryDir dir_;
    // The ScaleState that each ScaleLibrary in a test writes the selected scale into.
    ScaleState state_;
    QStringList shown_; // texts of the message boxes
};

} // namespace

TEST_F(ScaleFileTest, FirstStartBuildsAndSavesTheThreeDefaults) {
    // With no file present, open() builds the defaults, writes them and reports Created.
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    EXPECT_EQ(lib.open(), ScaleStore::LoadResult::Created);
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 45);
    EXPECT_EQ(lines[0], QStringLiteral("@Low[14.2cm,Non-contact]"));
    EXPECT_EQ(lines[15], QStringLiteral("@High[1.16cm,Non-contact]"));
    EXPECT_EQ(lines[30], QStringLiteral("@Current[0.00cm,Non-contact]"));
    // The first record shows the field order used throughout: name, number, unit, horizontal and
    // vertical millimetre counts, then the remaining settings.
    const QStringList first = lines.mid(0, 15);
    EXPECT_EQ(first, (QStringList{"@Low[14.2cm,Non-contact]", "1", "0", "3000", "2250", "2", "2",
                                  "1", "1", "255", "0", "0", "0", "1", "3"}));
    EXPECT_EQ(lines.mid(16, 4), (QStringList{"2", "0", "120", "90"}));
    EXPECT_EQ(lines.mid(31, 4), (QStringList{"3", "0", "0", "0"}));
    // UTF-16LE with byte order mark and CR LF.
    const QByteArray bytes = fileBytes();
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    EXPECT_TRUE(bytes.contains(QByteArray("\r\0\n\0", 4)));
    // Record 1 is in force: 30.00 mm by 22.50 mm.
    EXPECT_EQ(lib.selectedIndex(), 0);
    // 3000 and 2250 are hundredths of a millimetre, giving 30.00 by 22.50.
    EXPECT_FLOAT_EQ(state_.CurrentH, 30.0f);
    EXPECT_FLOAT_EQ(state_.CurrentV, 22.5f);
}

TEST_F(ScaleFileTest, WidePictureDefaultsRoundTheHeight) {
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    // Must come before open(), since the defaults are built and written during open.
    lib.setWideFormat(true);
    lib.open();
    const QStringList lines = fileLines();
    // 3000 x 0.5625 = 1687.5 and 120 x 0.5625 = 67.5, rounded to nearest.
    EXPECT_EQ(lines[4], QStringLiteral("1688"));
    EXPECT_EQ(lines[19], QStringLiteral("68"));
}

TEST_F(ScaleFileTest, RecordsRoundTripThroughTheFile) {
    {
        // The scope destroys this library before the file is reread, so the reread sees only what
        // save() wrote.
        ScaleLibrary lib(dataDir(), markerPath(), state_);
        lib.open();
        ScaleStore& store = lib.store();
        // The appended record gets index 3, after the three defaults.
        EXPECT_EQ(store.appendRecord(userRecord(QStringLiteral("Stage micrometer 10x"))), 3);
        ASSERT_TRUE(lib.save());
    }
    ScaleStore reread(dataDir(), markerPath());
    EXPECT_EQ(reread.load(false), ScaleStore::LoadResult::Loaded);
    ASSERT_EQ(reread.recordCount(), 4);
    QStringList problems;
    ScaleRecord expected = userRecord(QStringLiteral("Stage micrometer 10x"));
    // The reread record carries number 4, one more than its index, although userRecord left the
    // number unset.
    expected.ScaleNumber = 4;
    EXPECT_EQ(reread.record(3, &problems), expected);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // File index 56 is field 11 of the first user record, the monitor width, written with a
    // decimal point.
    EXPECT_EQ(fileLines()[45 + 11], QStringLiteral("47.6"));

    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    // Loading converts the stored millimetre counts 2540 x 1905 into inch steps 10000 x 7500.
    lib.LoadSelectedScale(3);
    EXPECT_EQ(state_.Unit, Inch);
    EXPECT_EQ(state_.InchStepsH, 10000);
    EXPECT_EQ(state_.InchStepsV, 7500);
    EXPECT_EQ(formatScaleLength(Inch, state_.CurrentH), QStringLiteral("1.0000 in."));
    EXPECT_EQ(state_.RulerColor, 0x00FF00);
    EXPECT_FALSE(state_.ShowMagnification);
}

TEST_F(ScaleFileTest, ShortFileIsReplacedByTheDefaultsAndKept) {
    QStringList lines = defaultLines();
    // Dropping the last line leaves 44, one short of three full records.
    lines.removeLast();
    writeLines(lines);
    const QByteArray shortFile = fileBytes();
    ScaleStore store(dataDir(), markerPath());
    // The short file is reported, logged, overwritten with the defaults, and its original bytes
    // are kept under the .damaged name.
    EXPECT_EQ(store.load(false), ScaleStore::LoadResult::ReplacedShortFile);
    EXPECT_TRUE(logged(QStringLiteral("Lines Count error")));
    EXPECT_EQ(fileLines(), defaultLines());
    QFile kept(scalePath() + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), shortFile);
}

// Random bytes under the size limit decode to lines of garbage; read as
// records they were written back twice as big. They are kept aside instead.
TEST_F(ScaleFileTest, AFileOfRandomBytesIsKeptAsideNotMendedFieldByField) {
    // The fixed seed makes the 256 KiB of junk identical on every run.
    std::mt19937 random(7);
    QByteArray junk(256 * 1024, '\0');
    for (char& c : junk)
        c = char(random() & 0xff);
    {
        QFile f(scalePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    EXPECT_EQ(lib.open(), ScaleStore::LoadResult::ReplacedDamagedFile);
    EXPECT_EQ(fileLines(), defaultLines());
    QFile kept(scalePath() + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), junk);
    // Replacing a damaged file raises no message box.
    EXPECT_TRUE(shown_.isEmpty());
}

// Whatever stands at the scale file's place instead of a scale file is moved
// aside without being waited on, read whole or written through; what a link
// leads to stays as it was, and the defaults start in a fresh file.
TEST_F(ScaleFileTest, WhatIsNoScaleFileIsMovedAsideAndNothingOutsideChanges) {
    // The pipe and the notes live outside the data folder, so the links below point at things the
    // library must leave alone.
    QTemporaryDir elsewhere;
    const QString fifo = elsewhere.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString notes = elsewhere.filePath("notes.txt");
    QStringList noteLines;
    for (int i = 0; i < 60; ++i)
        noteLines << QStringLiteral("line %1 of someone's notes").arg(i);
    ASSERT_TRUE(platform::writeLineFile(notes, noteLines));
    const QByteArray notesBefore = [&] {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const std::vector<Case> cases{
        {"a pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"a link to a pipe", [&](const QString& p) { QFile::link(fifo, p); }},
        {"a link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); }},
        {"a link to a random device", [](const QString& p) { QFile::link("/dev/urandom", p); }},
        {"a link to someone's notes", [&](const QString& p) { QFile::link(notes, p); }},
        {"a folder", [](const QString& p) { QDir().mkpath(p + "/inside"); }},
        {"a 100 MB file of short lines",
         [](const QString& p) {
             QFile f(p);
             if (f.open(QIODevice::WriteOnly))
                 f.resize(100LL * 1024 * 1024);
         }},
    };
    // Each case puts one kind of object at the scale file's path, then expects the defaults in a
    // fresh regular file and the object moved to .damaged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(scalePath());
        ScaleLibrary lib(dataDir(), markerPath(), state_);
        EXPECT_EQ(lib.open(), ScaleStore::LoadResult::ReplacedDamagedFile);
        EXPECT_EQ(lib.store().recordCount(), 3);
        const QFileInfo fresh(scalePath());
        EXPECT_TRUE(fresh.isFile() && !fresh.isSymLink());
        EXPECT_EQ(fileLines(), defaultLines());
        const QString kept = scalePath() + ".damaged";
        // exists() follows links, so a kept link whose target is not a file is still accepted
        // through isSymLink().
        EXPECT_TRUE(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink());
        EXPECT_TRUE(shown_.isEmpty());
        // A real folder is removed recursively, while a link is only unlinked, so cleanup never
        // reaches through a link into its target.
        if (QFileInfo(kept).isDir() && !QFileInfo(kept).isSymLink())
            QDir(kept).removeRecursively();
        else
            QFile::remove(kept);
        // Removing the fresh file lets the next case start with an empty path.
        QFile::remove(scalePath());
    }
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), notesBefore);
    // After every case the pipe is still a pipe and the notes are byte for byte the same.
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
}

// The user's own scales on a disk that is full. Reproduces their loss: the
// writer used to rename an empty file over the scale file.
TEST_F(ScaleFileTest, OnAFullDiskTheScaleFileStaysAsItWasAndTheReasonIsShown) {
    testing_support::SmallDisk disk;
    KQ_REQUIRE_SMALL_DISK(disk);
    // The data folder is on the small disk while the marker stays in the temporary folder.
    ScaleLibrary lib(disk.path() + "/", markerPath(), state_);
    ASSERT_EQ(lib.open(), ScaleStore::LoadResult::Created);
    // The appended record becomes the selected one, which is why the rename below applies to index
    // 3.
    lib.AppendScaleRecord(QStringLiteral("Stage micrometer 10x"), 255);
    ASSERT_TRUE(lib.save(SaveAsked::ByUser));
    const QString path = disk.path() + "/DATA/ScaleData_Temp.txt";
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // The save before filling succeeds, so `before` holds a complete file containing the user's
    // record.
    ASSERT_TRUE(disk.fill());

    ASSERT_TRUE(lib.RenameSelectedScale(QStringLiteral("Stage micrometer 20x")));
    // The failed save leaves the old bytes in place. A single box names the reason, the path and
    // the system error text, and the same error text is logged.
    EXPECT_FALSE(lib.save(SaveAsked::ByUser));
    EXPECT_EQ(bytes(), before);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].contains("The scales could not be saved")) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains(path)) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_TRUE(logged(QString::fromLocal8Bit(std::strerror(ENOSPC))));

    // Asked again by the user: shown again. The lens poll rewriting record
    // 3 at every new position: shown no more than that.
    EXPECT_FALSE(lib.save(SaveAsked::ByUser));
    EXPECT_EQ(shown_.size(), 2);
    // Lens updates that fail on the full disk return false without adding boxes.
    EXPECT_FALSE(lib.SetCurrentScale(true, 0, 2.35L, 300, 400));
    EXPECT_FALSE(lib.SetCurrentScale(true, 0, 2.40L, 310, 410));
    EXPECT_EQ(shown_.size(), 2);
    EXPECT_EQ(bytes(), before);

    // Once space is back, the next save writes the renamed record, so the bytes differ from
    // `before`.
    disk.release();
    EXPECT_TRUE(lib.save(SaveAsked::ByUser));
    EXPECT_EQ(lib.store().names().value(3), QStringLiteral("Stage micrometer 20x"));
    EXPECT_TRUE(bytes() != before);
}

TEST_F(ScaleFileTest, SurplusLinesAreKeptButANewRecordStaysAligned) {
    QStringList lines = defaultLines();
    // Five extra lines follow the defaults; they do not make a fourth record.
    lines << "x1"
          << "x2"
          << "x3"
          << "x4"
          << "x5";
    writeLines(lines);
    ScaleStore store(dataDir(), markerPath());
    EXPECT_EQ(store.load(false), ScaleStore::LoadResult::Loaded);
    EXPECT_EQ(store.recordCount(), 3);
    // The surplus survives loading and a save of record 3, keeping 50 lines.
    EXPECT_EQ(store.lines().size(), 50);
    store.setCurrentLensScale(1.16L, 120, 90);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(fileLines().size(), 50);

    // The new record starts at index 45, over the surplus lines, so the file grows to 60 lines
    // rather than 65. Index 46 is its number, 4.
    EXPECT_EQ(store.appendRecord(userRecord(QStringLiteral("Mine"))), 3);
    ASSERT_TRUE(store.save());
    const QStringList after = fileLines();
    ASSERT_EQ(after.size(), 60);
    EXPECT_EQ(after[45], QStringLiteral("Mine"));
    EXPECT_EQ(after[46], QStringLiteral("4"));
}

TEST_F(ScaleFileTest, DefaultWithoutMarkerIsRebuiltInPlaceAndUserScalesKept) {
    QStringList lines = defaultLines();
    // With the marker present, the damaged header and vertical count of record 2 are restored to
    // their defaults, and the user record after it is left as written.
    lines[15] = QStringLiteral("High (old release)");
    lines[18] = QStringLiteral("777");
    lines += userRecord(QStringLiteral("Mine")).toLines();
    writeLines(lines);
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    EXPECT_EQ(lib.open(), ScaleStore::LoadResult::RepairedDefaults);
    const QStringList after = fileLines();
    ASSERT_EQ(after.size(), 60);
    EXPECT_EQ(after[15], QStringLiteral("@High[1.16cm,Non-contact]"));
    EXPECT_EQ(after[18], QStringLiteral("120"));
    EXPECT_EQ(after[45], QStringLiteral("Mine"));
    EXPECT_EQ(after[48], QStringLiteral("2540"));
}

TEST_F(ScaleFileTest, WithoutTheMarkerFileDamagedDefaultsAreLeftAlone) {
    // Without the marker, the altered first record is loaded as it stands and only logged.
    setMarker(false);
    QStringList lines = defaultLines();
    lines[0] = QStringLiteral("Low");
    writeLines(lines);
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    EXPECT_EQ(lib.open(), ScaleStore::LoadResult::Loaded);
    EXPECT_EQ(fileLines(), lines);
    EXPECT_EQ(state_.ScaleName, QStringLiteral("Low"));
    // The counts of the altered record are still used, giving 30 mm.
    EXPECT_FLOAT_EQ(state_.CurrentH, 30.0f);
    EXPECT_TRUE(logged(QStringLiteral("kept as it is")));
}

// A field offset within the user record and the text written over it.
struct DamagedField {
    int line;
    const char* text;
};
// Prints an empty text as "empty" so that case stays readable in test output.
[[maybe_unused]] void PrintTo(const DamagedField& c, std::ostream* os) {
    *os << "line " << c.line << ": " << (*c.text ? c.text : "empty");
}

class DamagedNumbers : public ScaleFileTest, public ::testing::WithParamInterface<DamagedField> {};

// Each case damages one field of record 4. Only that field falls back to its ScaleRecord default,
// the rest keep the userRecord values, and the log names the record.
TEST_P(DamagedNumbers, FallBackToTheDefaultWithALogLine) {
    const DamagedField d = GetParam();
    QStringList lines = defaultLines();
    lines += userRecord(QStringLiteral("Mine")).toLines();
    lines[45 + d.line] = QString::fromUtf8(d.text);
    writeLines(lines);
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    lib.LoadSelectedScale(3);
    const ScaleRecord def;
    const ScaleRecord r = lib.store().record(3);
    ScaleRecord expected = userRecord(QStringLiteral("Mine"));
    expected.ScaleNumber = 4;
    // Offsets 2, 3, 5, 9, 11 and 14 are unit, horizontal millimetre count, horizontal position,
    // ruler color, monitor width and saved magnification mode.
    switch (d.line) {
    case 2:
        expected.Unit = def.Unit;
        break;
    case 3:
        expected.MmStepsH = def.MmStepsH;
        break;
    case 5:
        expected.HorizontalPosition = def.HorizontalPosition;
        break;
    case 9:
        expected.RulerColor = def.RulerColor;
        break;
    case 11:
        expected.MonitorWidthCm = def.MonitorWidthCm;
        break;
    case 14:
        expected.SavedImageMagnificationMode = def.SavedImageMagnificationMode;
        break;
    }
    EXPECT_EQ(r, expected);
    EXPECT_TRUE(logged(QStringLiteral("Scale record 4")));
}

// Every text here is expected to be rejected: an unknown or non-numeric unit, a count that
// overflows, is negative or is empty, a hexadecimal color, nan, 1e30, a width with two commas, and
// a fractional mode.
INSTANTIATE_TEST_SUITE_P(Fields, DamagedNumbers,
                         ::testing::Values(DamagedField{2, "7"}, DamagedField{2, "mm"},
                                           DamagedField{3, "99999999999999999999"},
                                           DamagedField{3, "-1"}, DamagedField{3, ""},
                                           DamagedField{5, "4"}, DamagedField{9, "0x00FF00"},
                                           DamagedField{11, "nan"}, DamagedField{11, "1e30"},
                                           DamagedField{11, "12,5,3"}, DamagedField{14, "3.5"}));

TEST_F(ScaleFileTest, CommaDecimalsAreReadAndPointsWritten) {
    QStringList lines = defaultLines();
    lines += userRecord(QStringLiteral("Mine")).toLines();
    // A comma decimal is read as 47.6, and after setRecord and save it is written back with a
    // point.
    lines[45 + 11] = QStringLiteral("47,6");
    writeLines(lines);
    ScaleStore store(dataDir(), markerPath());
    store.load(false);
    ScaleRecord r = store.record(3);
    EXPECT_FLOAT_EQ(r.MonitorWidthCm, 47.6f);
    store.setRecord(3, r);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(fileLines()[45 + 11], QStringLiteral("47.6"));
}

TEST_F(ScaleFileTest, NamesLoseLineBreaksAndControlCharacters) {
    // Trimming and dropping CR, LF and tab turn " Lens\r\nA\t2 " into "LensA2".
    EXPECT_EQ(sanitizeScaleName(QStringLiteral(" Lens\r\nA\t2 ")), QStringLiteral("LensA2"));
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    lib.AppendScaleRecord(QStringLiteral("One\rTwo"), 0xFFFFFF);
    EXPECT_TRUE(lib.RenameSelectedScale(QStringLiteral("Ren\named")));
    // A name made only of line breaks is empty once cleaned, so the rename is refused.
    EXPECT_FALSE(lib.RenameSelectedScale(QStringLiteral("\r\n")));
    ASSERT_TRUE(lib.save());
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 60);
    EXPECT_EQ(lines[45], QStringLiteral("Renamed"));
    // Pure white is the overlay key and is stored one step off.
    EXPECT_EQ(lines[54], QString::number(0xFFFFFE));
}

TEST_F(ScaleFileTest, DefaultsCannotBeDeletedOrRenamed) {
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    // Each of the three defaults refuses both deletion and renaming, and the record count stays at
    // 3.
    for (int i = 0; i < 3; ++i) {
        lib.LoadSelectedScale(i);
        EXPECT_FALSE(lib.DeleteSelectedScale());
        EXPECT_FALSE(lib.RenameSelectedScale(QStringLiteral("x")));
    }
    EXPECT_EQ(lib.store().recordCount(), 3);
}

TEST_F(ScaleFileTest, DeleteRenumbersTheFollowingRecords) {
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    // A, B and C get indexes 3, 4 and 5.
    lib.AppendScaleRecord(QStringLiteral("A"), 255);
    lib.AppendScaleRecord(QStringLiteral("B"), 255);
    lib.AppendScaleRecord(QStringLiteral("C"), 255);
    lib.LoadSelectedScale(4);
    // Deleting B at index 4 selects A at index 3. C moves up to index 4, so its number, at file
    // index 61, becomes 5.
    ASSERT_TRUE(lib.DeleteSelectedScale());
    EXPECT_EQ(lib.selectedIndex(), 3);
    EXPECT_EQ(state_.ScaleName, QStringLiteral("A"));
    EXPECT_EQ(lib.store().names().mid(3), (QStringList{"A", "C"}));
    EXPECT_EQ(lib.store().lines()[61], QStringLiteral("5"));
}

TEST_F(ScaleFileTest, LensPositionRewritesRecordThreeOnlyWhenItChanges) {
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    // With true, record 3 is rewritten but the selection stays on record 1 and the state keeps 30
    // mm. The trace below puts 400 at file index 33 and 300 at index 34.
    ASSERT_TRUE(lib.SetCurrentScale(true, 0, 2.35L, 300, 400));
    QStringList lines = fileLines();
    EXPECT_EQ(lines[30], QStringLiteral("@ Current[2.35cm,Non-contact]"));
    EXPECT_EQ(lines[33], QStringLiteral("400"));
    EXPECT_EQ(lines[34], QStringLiteral("300"));
    EXPECT_EQ(lib.selectedIndex(), 0);
    EXPECT_FLOAT_EQ(state_.CurrentH, 30.0f);

    // The poll repeats the same position: the file is not written again.
    QFile f(scalePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("untouched");
    f.close();
    ASSERT_TRUE(lib.SetCurrentScale(true, 0, 2.35L, 300, 400));
    EXPECT_EQ(fileBytes(), QByteArray("untouched"));

    // With false, record 3 becomes selected (number 3). 30000 is clamped to 16500, so the state
    // shows 4.5 by 165.0 mm.
    ASSERT_TRUE(lib.SetCurrentScale(false, 1, 12.0L, 30000, 450));
    lines = fileLines();
    EXPECT_EQ(lines[30], QStringLiteral("@ Current[12.0cm,Non-contact]"));
    EXPECT_EQ(lines[34], QStringLiteral("16500")); // clamped to the millimetre maximum
    EXPECT_EQ(lib.selectedIndex(), 2);
    EXPECT_EQ(state_.ScaleNumber, 3);
    EXPECT_FLOAT_EQ(state_.CurrentH, 4.5f);
    EXPECT_FLOAT_EQ(state_.CurrentV, 165.0f);
}

TEST_F(ScaleFileTest, RenamingDefaultsKeepsTheLensDistance) {
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    lib.SetCurrentScale(true, 0, 0.5L, 90, 120);
    // Rebuilding the defaults restores record 1 but keeps record 3's lens distance and counts.
    lib.BuildDefaultScales(true);
    const QStringList lines = fileLines();
    EXPECT_EQ(lines[0], QStringLiteral("@Low[14.2cm,Non-contact]"));
    EXPECT_EQ(lines[30], QStringLiteral("@ Current[0.50cm,Non-contact]"));
    EXPECT_EQ(lines[33], QStringLiteral("120"));
}

TEST_F(ScaleFileTest, ReloadRestoresAMissingFile) {
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    // After the file is deleted behind the library's back, reloading writes the defaults again.
    QFile::remove(scalePath());
    lib.ReloadScaleFile();
    EXPECT_EQ(fileLines(), defaultLines());
}

TEST_F(ScaleFileTest, MonitorWidthFallsBackToTheDetectedOne) {
    // A detected width is used in automatic mode, both as the width and as the value shown for
    // editing.
    state_.DetectedMonitorWidthCm = 47.6f;
    ScaleLibrary lib(dataDir(), markerPath(), state_);
    lib.open();
    EXPECT_EQ(state_.MonitorWidthMode, 0);
    EXPECT_FLOAT_EQ(state_.MonitorWidthCm, 47.6f);
    EXPECT_FLOAT_EQ(state_.MonitorWidthEditCm, 47.6f);

    // With no detected width, both the current and the saved mode are manual (1).
    ScaleState undetected;
    ScaleLibrary lib2(dataDir(), markerPath(), undetected);
    lib2.open();
    EXPECT_EQ(undetected.MonitorWidthMode, 1); // manual: nothing was detected
    EXPECT_EQ(undetected.SavedMonitorWidthMode, 1);
}

TEST(ScaleNames, WorkingDistanceTexts) {
    // 14.2 keeps one decimal and 1.16 two; zero and negatives both give 0.00cm, and 9.999 rounds
    // up to 10.00cm.
    EXPECT_EQ(formatWorkingDistance(14.2L), QStringLiteral("14.2cm"));
    EXPECT_EQ(formatWorkingDistance(1.16L), QStringLiteral("1.16cm"));
    EXPECT_EQ(formatWorkingDistance(0), QStringLiteral("0.00cm"));
    EXPECT_EQ(formatWorkingDistance(-4), QStringLiteral("0.00cm"));
    EXPECT_EQ(formatWorkingDistance(9.999L), QStringLiteral("10.00cm"));
}

TEST(ScaleNumbers, RealTexts) {
    long double v = 0;
    // A point or a single comma is accepted, and surrounding spaces are ignored.
    EXPECT_TRUE(parseScaleReal(QStringLiteral("47.6"), &v));
    EXPECT_DOUBLE_EQ(static_cast<double>(v), 47.6);
    EXPECT_TRUE(parseScaleReal(QStringLiteral(" 3,25 "), &v));
    EXPECT_DOUBLE_EQ(static_cast<double>(v), 3.25);
    // Mixed separators, infinity and empty text all return false.
    EXPECT_FALSE(parseScaleReal(QStringLiteral("1.234,5"), &v));
    EXPECT_FALSE(parseScaleReal(QStringLiteral("inf"), &v));
    EXPECT_FALSE(parseScaleReal(QString(), &v));
}
