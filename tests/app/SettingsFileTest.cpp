// The per-user settings file across starts: first start, missing keys,
// damaged values, other profiles, other days and damaged files.

#include "AppTestSupport.h"

#include "app/DefData.h"
#include "app/UserSettings.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include "tests/common/SmallDisk.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <random>
#include <sys/stat.h>

using apptest::processState;

namespace {

// The start day for the fixture's clock; the expected TodayDate "20261212" is this day as
// yyyyMMdd, and one day later gives "20261213".
const QDate kDay(2026, 12, 12);

// Each test gets its own TestUser and a clock fixed to kDay that a test can move with setToday.
struct SettingsStart : ::testing::Test {
    apptest::TestUser user;
    platform::FixedClock clock{kDay};

    // One program start as far as the settings go.
    app::SettingsStartReport start() {
        // The process state is reset before loading so each simulated start begins empty rather
        // than with the last start's values; the profile and language are applied only after the
        // record is loaded.
        apptest::resetProcessState();
        const app::SettingsStartReport report = app::loadUserSettings(processState(), clock);
        app::applyProfileAndLanguage(processState());
        return report;
    }
    // The file is parsed again from disk on each call, so it always shows the latest write.
    platform::IniFile file() const { return platform::IniFile::parse(user.settingsBytes()); }
    QString stored(const char* section, const char* key) const {
        // The "<absent>" text lets a missing key compare unequal to any stored value, the empty
        // one included.
        return file()
            .value(QLatin1String(section), QLatin1String(key))
            .value_or(QStringLiteral("<absent>"));
    }
    // A settings file written for this user with the given lines added to
    // or replacing those of a first start.
    void writeFileWith(const std::vector<std::pair<QString, QString>>& changes,
                       const QStringList& removed = {}) {
        // A first start writes a complete file, so the changes are laid over a file in which every
        // key exists.
        start();
        platform::IniFile ini = file();
        for (const auto& [member, value] : changes) {
            // Members are named without prefix, as "JpgPath", and written under the field's own
            // section and key.
            const app::DefDataField* f = app::findDefDataField(member);
            ASSERT_NE(f, nullptr) << member.toStdString();
            ini.setValue(QLatin1String(f->section), f->key(), value);
        }
        QByteArray text;
        for (const QString& section : ini.sections()) {
            text += "[" + section.toUtf8() + "]\n";
            for (const QString& key : ini.keys(section)) {
                // Stored keys are "DefData." plus the member, and mid(8) drops those 8 characters:
                // "DefData.AutoSave" gives "AutoSave", which is then matched against removed.
                if (removed.contains(key.mid(8)))
                    continue;
                text += key.toUtf8() + "=" + ini.value(section, key)->toUtf8() + "\n";
            }
        }
        // The file is rewritten whole in parsed section and key order, leaving out the removed
        // keys.
        user.writeSettings(text);
    }
};

TEST_F(SettingsStart, FirstStartWritesTheMissingFileDefaultsInTableOrder) {
    const app::SettingsStartReport report = start();
    EXPECT_FALSE(report.fileExisted);
    EXPECT_TRUE(report.folderFailures.isEmpty());

    const QByteArray bytes = user.settingsBytes();
    // The raw start of the bytes is checked, not only the parsed result, because the parser would
    // hide the order of sections and keys in the file.
    ASSERT_TRUE(bytes.startsWith("[Initial]\nDefData.Init=1\n[ListPath]\nDefData.BmpPath="))
        << bytes.left(200).toStdString();
    const platform::IniFile ini = file();
    EXPECT_EQ(ini.sections(), (QStringList{"Initial", "ListPath", "Language", "User", "Setting",
                                           "PhotoDate", "PhotoNumber", "MI_Setting", "CSD_Setting",
                                           "SMI_Setting", "FMT_Setting"}));
    EXPECT_EQ(ini.keys("Setting"), (QStringList{"DefData.Mark", "DefData.AutoSave",
                                                "DefData.MJPG_2M", "DefData.MainWindowsSize"}));
    EXPECT_EQ(ini.keys("PhotoNumber"),
              (QStringList{"DefData.BmpNumber", "DefData.JpgNumber", "DefData.AviNumber"}));
    EXPECT_EQ(ini.keys("FMT_Setting"),
              (QStringList{"DefData.FMT_Width", "DefData.FMT_Height", "DefData.FMT_MediaSubType"}));

    // Each key is looked for in every section, so only its value is checked here, not which
    // section holds it.
    const std::vector<std::pair<const char*, QString>> expected{
        {"DefData.BmpPath", user.defaultFolder("DATA/Image/Bmp")},
        {"DefData.JpgPath", user.defaultFolder("DATA/Image/Jpg")},
        {"DefData.AviPath", user.defaultFolder("DATA/Video")},
        {"DefData.Language", "English"},
        {"DefData.User", user.home},
        {"DefData.TodayDate", "20261212"},
        {"DefData.CSD_AutoScan", "1"},
        {"DefData.CSD_ComportIndex", "2"},
        {"DefData.CSD_ReadDelayIndex", "2"},
        {"DefData.SMI_TextColor", QString::number(0xFF0000)},
        {"DefData.SMI_Precision", "3"},
        {"DefData.SMI_DisplayUnit", "1"},
        {"DefData.SMI_DispInfoPosition", "1"},
        {"DefData.FMT_MediaSubType", ""},
    };
    int found = 0;
    for (const QString& section : ini.sections())
        for (const auto& [key, value] : expected)
            if (const auto v = ini.value(section, QLatin1String(key))) {
                EXPECT_EQ(*v, value) << key;
                ++found;
            }
    // A key missing from every section, or present in two, makes this count differ.
    EXPECT_EQ(found, int(expected.size()));

    // Cover is created on first start although no stored path points at it.
    for (const char* folder :
         {"DATA/Image/Bmp", "DATA/Image/Jpg", "DATA/Video", "DATA/Image/Cover"})
        EXPECT_TRUE(QFileInfo(user.defaultFolder(folder)).isDir()) << folder;
}

// A key missing from an existing file takes a default that can differ from the first-start one:
// CSD_ReadDelayIndex is written as 2 on first start but becomes 10 when absent.
TEST_F(SettingsStart, AKeyMissingFromTheFileTakesTheAbsentKeyDefault) {
    struct Case {
        const char* member;
        QString expected; // in memory after the start
    };
    const std::vector<Case> cases{
        {"CSD_ReadDelayIndex", "10"},
        {"CSD_ComportIndex", "2"},
        {"CSD_AutoScan", "1"},
        {"SMI_TextColor", QString::number(0xFF0000)},
        {"AutoSave", "0"},
        {"FMT_MediaSubType", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Every other member differs from both default columns.
        writeFileWith({{"CSD_ReadDelayIndex", "7"},
                       {"CSD_ComportIndex", "4"},
                       {"CSD_AutoScan", "0"},
                       {"SMI_TextColor", "255"},
                       {"AutoSave", "1"},
                       {"FMT_MediaSubType", "{47504A4D-0000-0010-8000-00AA00389B71}"}},
                      {QLatin1String(c.member)});
        start();
        const app::DefDataField* f = app::findDefDataField(QLatin1String(c.member));
        EXPECT_EQ(app::defDataValueText(processState().DefData, *f), c.expected);
        // SMI_Precision is not among the changes and keeps its first-start 3, so a missing key
        // resets nothing else.
        EXPECT_EQ(processState().DefData.SMI_Precision, 3);
    }
}

TEST_F(SettingsStart, DamagedValuesFallBackAndAreSavedBackClean) {
    struct Case {
        const char* member;
        const char* stored;
        QString expected;
    };
    // Out-of-range, unparsable and overflowing texts fall back: MainWindowsSize keeps 7 but turns
    // 99 and -1 into 0, a colour above 24 bits becomes 0xFF0000, and a precision that overflows
    // becomes 3.
    const std::vector<Case> cases{
        {"MainWindowsSize", "99", "0"},
        {"MainWindowsSize", "-1", "0"},
        {"MainWindowsSize", "7", "7"},
        {"SMI_Precision", "three", "3"},
        {"SMI_Precision", "99999999999999999999", "3"},
        {"SMI_TextColor", "0x1000000", QString::number(0xFF0000)},
        {"SMI_TextColor", "0x00FF00", QString::number(0x00FF00)},
        {"MI_OutputFmt", "70000", "0"},
        {"AutoSave", "5", "1"},
        {"AutoSave", "yes", "0"},
        {"FMT_Width", "-640", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "=" + c.stored);
        writeFileWith({{QLatin1String(c.member), QLatin1String(c.stored)}});
        start();
        const app::DefDataField* f = app::findDefDataField(QLatin1String(c.member));
        EXPECT_EQ(app::defDataValueText(processState().DefData, *f), c.expected);
        // The value read back must be the clean one, not the damaged text the start found.
        ASSERT_TRUE(app::SysInfoUserSet(processState()));
        EXPECT_EQ(file().value(QLatin1String(f->section), f->key()), c.expected);
    }
}

TEST_F(SettingsStart, CountersContinueOnTheSameDayAndRestartOnTheNext) {
    start();
    processState().DefData.BmpNumber = 4;
    processState().DefData.JpgNumber = 17;
    processState().DefData.AviNumber = 2;
    // The counters must be written before the next start, because start() clears the process state
    // and reads only the file.
    ASSERT_TRUE(app::SysInfoUserSet(processState()));

    start();
    EXPECT_EQ(processState().DefData.BmpNumber, 4);
    EXPECT_EQ(processState().DefData.JpgNumber, 17);
    EXPECT_EQ(processState().DefData.AviNumber, 2);

    // Moving the clock one day makes the stored date stale, so TodayDate takes the new day and all
    // three counters go back to 0.
    clock.setToday(kDay.addDays(1));
    start();
    EXPECT_EQ(processState().DefData.TodayDate, "20261213");
    EXPECT_EQ(processState().DefData.BmpNumber, 0);
    EXPECT_EQ(processState().DefData.JpgNumber, 0);
    EXPECT_EQ(processState().DefData.AviNumber, 0);
}

TEST_F(SettingsStart, ADateInAnOlderFormatCountsAsAnotherDay) {
    // Only an exact yyyyMMdd text counts as the same day: other separators, the empty text and the
    // seven-digit "2026121" all reset the counter of 9.
    for (const char* old : {"12/12/2026", "2026-12-12", "12.12.2026", "", "2026121"}) {
        SCOPED_TRACE(old);
        writeFileWith({{"TodayDate", QLatin1String(old)}, {"JpgNumber", "9"}});
        start();
        EXPECT_EQ(processState().DefData.TodayDate, "20261212");
        EXPECT_EQ(processState().DefData.JpgNumber, 0);
    }
}

TEST_F(SettingsStart, CheckPhotoDateIsTheSameInEveryLocale) {
    app::DefDataRecord d;
    platform::FixedClock day(QDate(2027, 1, 5));
    // A fresh record's date is not today, so the check reports a change and stores today.
    EXPECT_FALSE(app::CheckPhotoDate(d, day));
    EXPECT_EQ(d.TodayDate, "20270105");
    d.JpgNumber = 3;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under a German default locale the same day is still recognised and the counter of 3 is kept,
    // so the date text does not follow the locale.
    EXPECT_TRUE(app::CheckPhotoDate(d, day));
    // QLocale::setDefault is process-wide, so it is put back before anything else runs.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(d.JpgNumber, 3);
}

TEST_F(SettingsStart, AFileOfAnotherProfileRestoresFoldersAndLanguageOnly) {
    const QString ownJpg = user.dir.filePath("my-jpg");
    QDir().mkpath(ownJpg);
    // A User unlike the test home marks the file as another profile's.
    writeFileWith({{"User", "/home/someone-else"},
                   {"JpgPath", ownJpg},
                   {"Language", "German"},
                   {"SMI_Precision", "5"},
                   {"CSD_ReadDelayIndex", "7"},
                   {"FMT_Width", "1280"}});
    // LANG gives the language chosen from the locale; fr_FR gives French.
    qputenv("LANG", "fr_FR.UTF-8");
    start();
    const app::ProcessState& s = processState();
    // For another profile the folders go back to defaults and the language comes from the locale,
    // while precision, delay and width keep the file's values; User and Init are written back for
    // this profile.
    EXPECT_EQ(s.CurJpgPath, user.defaultFolder("DATA/Image/Jpg"));
    EXPECT_EQ(s.DefData.Language, "French");
    EXPECT_EQ(s.DefData.User, user.home);
    EXPECT_TRUE(s.DefData.Init);
    EXPECT_EQ(s.DefData.SMI_Precision, 5);
    EXPECT_EQ(s.DefData.CSD_ReadDelayIndex, 7);
    EXPECT_EQ(s.DefData.FMT_Width, 1280);
    EXPECT_EQ(stored("User", "DefData.User"), user.home);
    EXPECT_EQ(stored("Initial", "DefData.Init"), "1");
    EXPECT_EQ(stored("Language", "DefData.Language"), "French");
}

// With the file's own User, the stored folder and language win over the French locale.
TEST_F(SettingsStart, TheOwnProfileKeepsItsFoldersAndLanguage) {
    const QString ownJpg = user.dir.filePath("my-jpg");
    QDir().mkpath(ownJpg);
    writeFileWith({{"JpgPath", ownJpg}, {"Language", "German"}});
    qputenv("LANG", "fr_FR.UTF-8");
    start();
    EXPECT_EQ(processState().CurJpgPath, ownJpg);
    EXPECT_EQ(processState().DefData.Language, "German");
}

TEST_F(SettingsStart, AStoredLanguageThatIsNotOfferedIsReplacedByTheLocaleOne) {
    // "english" is rejected like "Klingon", so the stored name must match an offered language
    // exactly, case included; the replacement from the German locale is also saved.
    for (const char* language : {"Portuguese", "english", "Klingon", ""}) {
        SCOPED_TRACE(language);
        writeFileWith({{"Language", QLatin1String(language)}});
        qputenv("LANG", "de_DE.UTF-8");
        start();
        EXPECT_EQ(processState().DefData.Language, "German");
        EXPECT_EQ(stored("Language", "DefData.Language"), "German");
    }
}

TEST_F(SettingsStart, ADeletedJpgFolderFallsBackToTheDefaultWhichIsRecreated) {
    const QString gone = user.dir.filePath("gone-jpg");
    QDir().mkpath(gone);
    // The stored folder and the default are both deleted, so the start must fall back and make the
    // default folder again.
    writeFileWith({{"JpgPath", gone}});
    QDir(gone).removeRecursively();
    QDir(user.defaultFolder("DATA/Image/Jpg")).removeRecursively();
    start();
    EXPECT_EQ(processState().CurJpgPath, user.defaultFolder("DATA/Image/Jpg"));
    EXPECT_TRUE(QFileInfo(processState().CurJpgPath).isDir());
}

TEST_F(SettingsStart, AUtf16SettingsFileIsRead) {
    const QString photos = user.dir.filePath(QStringLiteral("写真"));
    QDir().mkpath(photos);
    writeFileWith({{"JpgPath", photos}, {"Language", "Japanese"}, {"SMI_Precision", "4"}});
    // The file is re-encoded as UTF-16 LE with BOM and CRLF line ends, so the non-ASCII folder
    // name, the language and the number must all survive decoding.
    const QString text =
        QString::fromUtf8(user.settingsBytes()).replace(u'\n', QStringLiteral("\r\n"));
    user.writeSettings(platform::encodeUtf16LeWithBom(text));
    start();
    EXPECT_EQ(processState().CurJpgPath, photos);
    EXPECT_EQ(processState().DefData.Language, "Japanese");
    EXPECT_EQ(processState().DefData.SMI_Precision, 4);
}

TEST_F(SettingsStart, AFileOfRandomBytesStartsWithDefaultsAndKeepsACopy) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds give the same junk on every run.
        std::mt19937 random(seed);
        QByteArray junk(4096, '\0');
        for (char& c : junk)
            c = char(random() & 0xff);
        user.writeSettings(junk);
        const app::SettingsStartReport report = start();
        // A damaged file gives first-start defaults, a fresh file with them, and a ".damaged" copy
        // holding the original bytes unchanged.
        EXPECT_TRUE(report.fileDamaged);
        EXPECT_EQ(processState().DefData.CSD_ReadDelayIndex, 2);
        EXPECT_EQ(processState().DefData.Language, "English");
        EXPECT_EQ(stored("CSD_Setting", "DefData.CSD_ReadDelayIndex"), "2");
        QFile copy(user.settingsFile() + ".damaged");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), junk);
    }
}

// Random bytes around a few good lines: the good values are kept, every
// other member is what a file of only those lines gives, and the file is
// not called damaged.
TEST_F(SettingsStart, RandomBytesAroundGoodLinesKeepExactlyTheGoodValues) {
    // The record from a clean file of the same lines is the baseline each junk-laden start must
    // match exactly.
    writeFileWith({{"Language", "German"}, {"MainWindowsSize", "2"}, {"SMI_Precision", "4"}});
    const QByteArray good = user.settingsBytes();
    start();
    const app::DefDataRecord expected = processState().DefData;
    ASSERT_EQ(expected.Language, "German");
    ASSERT_EQ(expected.MainWindowsSize, 2);
    ASSERT_EQ(expected.SMI_Precision, 4);

    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Junk lines that cannot open a section of their own.
        auto junkLine = [&random] {
            QByteArray line(int(random() % 120) + 1, '\0');
            for (char& c : line) {
                c = char(random() & 0xff);
                if (c == '\n' || c == '\r' || c == '[')
                    c = '#';
            }
            return line + "\n";
        };
        QByteArray bytes;
        for (const QByteArray& line : good.split('\n')) {
            // Four junk lines go before every good line, section headers included.
            for (int i = 0; i < 4; ++i)
                bytes += junkLine();
            bytes += line + "\n";
        }
        user.writeSettings(bytes);
        const app::SettingsStartReport report = start();
        EXPECT_FALSE(report.fileDamaged);
        EXPECT_FALSE(QFile::exists(user.settingsFile() + ".damaged"));
        // The whole record is compared, so a junk line that set or reset any member fails here.
        EXPECT_EQ(processState().DefData, expected);
    }
}

TEST_F(SettingsStart, ASettingsFileThatCannotBeReadIsMovedAsideNotOverwritten) {
    // A folder in the file's place cannot be read as a file, whoever runs
    // the test.
    ASSERT_TRUE(QDir().mkpath(user.settingsFile()));
    QFile inside(user.settingsFile() + "/keep.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("precious");
    inside.close();

    const app::SettingsStartReport report = start();
    EXPECT_TRUE(report.fileDamaged);
    EXPECT_EQ(stored("CSD_Setting", "DefData.CSD_ReadDelayIndex"), "2");
    EXPECT_TRUE(QFile::exists(user.settingsFile() + ".damaged/keep.txt"));
}

TEST_F(SettingsStart, AFailedWriteIsShownAndLogged) {
    start();
    // A missing folder makes the write fail whatever the rights of the user
    // running the test.
    processState().SettingsFile = user.dir.filePath("no-such-folder/UserSysInfo.ini");
    user.asked.clear();
    // A failed write returns false, asks once with an Error icon and a text naming the path, and
    // logs "Unable to write".
    EXPECT_FALSE(app::SysInfoUserSet(processState()));
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(user.asked[0].text.contains("no-such-folder"));
    EXPECT_TRUE(platform::DiagnosticLog::lines().join('\n').contains("Unable to write"));
}

// The data folder on a disk that is full. Reproduces the loss of the day's
// counters: the writer used to rename an empty file over the settings.
TEST_F(SettingsStart, OnAFullDiskTheSettingsFileStaysAsItWasAndTheReasonIsShown) {
    testing_support::SmallDisk disk;
    KQ_REQUIRE_SMALL_DISK(disk);
    // Both the user's data home and XDG_DATA_HOME point at the small disk, so the settings file
    // lives there.
    user.dataHome = disk.path();
    qputenv("XDG_DATA_HOME", disk.path().toLocal8Bit());
    start();
    processState().DefData.JpgNumber = 7;
    ASSERT_TRUE(app::SysInfoUserSet(processState()));
    const QByteArray before = user.settingsBytes();
    ASSERT_TRUE(before.contains("DefData.JpgNumber=7"));
    // The disk is filled only after a good write, so the file on it holds the counter of 7.
    ASSERT_TRUE(disk.fill());
    user.asked.clear();

    processState().DefData.JpgNumber = 8;
    EXPECT_FALSE(app::SysInfoUserSet(processState()));
    // The file stays byte for byte as it was: the failed write neither truncates nor replaces it.
    EXPECT_EQ(user.settingsBytes(), before);
    ASSERT_EQ(user.asked.size(), 1u);
    const QString text = user.asked[0].text;
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(text.contains("The settings could not be saved")) << text.toStdString();
    EXPECT_TRUE(text.contains(user.settingsFile())) << text.toStdString();
    // The reason is the system's text for ENOSPC, decoded as local 8-bit.
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << text.toStdString();

    // Every photo number writes the record: the same failure is not shown
    // again and again...
    EXPECT_FALSE(app::SysInfoUserSet(processState()));
    EXPECT_EQ(user.asked.size(), 1u);
    // ...but the last write, when the program closes, is shown in any case.
    EXPECT_FALSE(app::SysInfoUserSet(processState(), app::SettingsWrite::AtClose));
    EXPECT_EQ(user.asked.size(), 2u);
    EXPECT_EQ(user.settingsBytes(), before);

    // Room again: the next write succeeds, and a later failure is shown
    // anew; here the two keys a start writes for another profile.
    disk.release();
    ASSERT_TRUE(app::SysInfoUserSet(processState()));
    const QByteArray saved = user.settingsBytes();
    ASSERT_TRUE(disk.fill());
    // Another HOME makes the next start see another profile's file, which writes User and Init
    // back; on the full disk that write fails and the file stays as saved.
    qputenv("HOME", user.dir.filePath("another-home").toLocal8Bit());
    user.asked.clear();
    start();
    EXPECT_EQ(user.settingsBytes(), saved);
    EXPECT_EQ(user.asked.size(), 1u);
    // The log line has the form "Unable to write to <path>: <system reason>".
    EXPECT_TRUE(platform::DiagnosticLog::lines().join('\n').contains(
        "Unable to write to " + user.settingsFile() + ": " + std::strerror(ENOSPC)));
}

// Whatever stands at the settings file's place instead of a settings file is
// moved aside, never read whole, waited on or written through, and the
// start goes on with defaults in a fresh file.
TEST_F(SettingsStart, WhatIsNoSettingsFileIsMovedAsideAndTheStartGoesOn) {
    QTemporaryDir elsewhere;
    const QString fifo = elsewhere.filePath("fifo");
    // The pipe lives outside the settings place, so a link can point at it and it must still exist
    // afterwards.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString notes = elsewhere.filePath("notes.txt");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my own notes, not settings\n");
    }
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    // Each case puts at the settings path something that is not a regular settings file: a pipe,
    // links to a pipe, to an endless device or to another file, or a file resized to 100 MB.
    const std::vector<Case> cases{
        {"a pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"a link to a pipe", [&](const QString& p) { QFile::link(fifo, p); }},
        {"a link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); }},
        {"a link to someone's notes", [&](const QString& p) { QFile::link(notes, p); }},
        {"a 100 MB file",
         [](const QString& p) {
             QFile f(p);
             if (f.open(QIODevice::WriteOnly))
                 f.resize(100LL * 1024 * 1024);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A first start makes the user's folders; removing the file and any earlier ".damaged"
        // then lets each case's move aside be checked on its own.
        start();
        QFile::remove(user.settingsFile());
        QFile::remove(user.settingsFile() + ".damaged");
        c.make(user.settingsFile());
        user.asked.clear();
        const app::SettingsStartReport report = start();
        EXPECT_TRUE(report.fileExisted);
        EXPECT_TRUE(report.fileDamaged);
        // Moving aside asks nothing of the user, unlike a failed write.
        EXPECT_TRUE(user.asked.empty());
        const QFileInfo fresh(user.settingsFile());
        // The fresh file must be regular and not a link, so no write goes through a link.
        EXPECT_TRUE(fresh.isFile() && !fresh.isSymLink());
        EXPECT_EQ(stored("CSD_Setting", "DefData.CSD_ReadDelayIndex"), "2");
        // exists() follows a link, so isSymLink() also accepts a moved link whose target does not
        // resolve.
        EXPECT_TRUE(QFileInfo(user.settingsFile() + ".damaged").exists() ||
                    QFileInfo(user.settingsFile() + ".damaged").isSymLink());
    }
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The notes keep their text, so the link to them was moved, not written through; the pipe also
    // still exists.
    EXPECT_EQ(f.readAll(), "my own notes, not settings\n");
    EXPECT_TRUE(QFileInfo(fifo).exists());
}

TEST_F(SettingsStart, AStartRemovesWhatAKilledSaveLeftBehind) {
    start();
    // This name follows the pattern of the save's temporary files; the other shares the
    // ".UserSysInfo.ini." prefix but not the pattern, so a start removes only the first.
    const QString stray = user.appDir() + ".UserSysInfo.ini.kq-save-999999999-Ab3dEf9h";
    const QString other = user.appDir() + ".UserSysInfo.ini.XyZ123";
    for (const QString& p : {stray, other}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Initial]\n");
    }
    start();
    EXPECT_FALSE(QFileInfo::exists(stray));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(SettingsStart, UnwritableDataFoldersAreReported) {
    // A plain file where the top data folder should be makes creating the folders beneath it fail.
    QFile blocker(user.dataHome + "/Corvane Technology");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const app::SettingsStartReport report = start();
    EXPECT_FALSE(report.folderFailures.isEmpty());
    EXPECT_TRUE(report.folderFailures.join(' ').contains("Corvane Technology"));
}

TEST_F(SettingsStart, WithoutHomeTheProfileComesFromThePasswordDatabase) {
    // Without HOME the profile comes from the password database, which differs from the test's
    // home.
    qunsetenv("HOME");
    start();
    EXPECT_FALSE(processState().DefData.User.isEmpty());
    EXPECT_NE(processState().DefData.User, user.home);
}

TEST_F(SettingsStart, AProfilePathLongerThan256BytesIsUsedWhole) {
    QString longHome = user.dir.path();
    // Folder names are appended until the path is over 300 characters, well past 256 bytes.
    while (longHome.size() < 300)
        longHome += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(longHome));
    qputenv("HOME", longHome.toLocal8Bit());
    // With XDG_DATA_HOME unset, the settings file is placed under HOME's .local/share.
    qunsetenv("XDG_DATA_HOME");
    start();
    EXPECT_EQ(processState().DefData.User, longHome);
    EXPECT_TRUE(processState().SettingsFile.startsWith(longHome + "/.local/share/"));
    EXPECT_TRUE(QFile::exists(processState().SettingsFile));
}

TEST(PreviewFormatFromSettings, OnlyAWellFormedGuidGivesAFormat) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A format needs braces around five groups of 8-4-4-4-12 hex digits, in either letter case; a
    // missing or extra brace, a short group, a non-hex letter, a misplaced dash, parentheses or a
    // full-width digit all fail.
    const Case cases[] = {
        {"{47504A4D-0000-0010-8000-00AA00389B71}", true},
        {"{32595559-0000-0010-8000-00aa00389b71}", true},
        {"", false},
        {"47504A4D-0000-0010-8000-00AA00389B71", false},
        {"{47504A4D-0000-0010-8000-00AA00389B7}", false},
        {"{47504A4D-0000-0010-8000-00AA00389B7G}", false},
        {"{47504A4D00000-010-8000-00AA00389B71}", false},
        {"{47504A4D-0000-0010-8000-00AA00389B71}}", false},
        {"(47504A4D-0000-0010-8000-00AA00389B71)", false},
        {"{４7504A4D-0000-0010-8000-00AA00389B71}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::DefDataRecord d;
        d.FMT_MediaSubType = QString::fromUtf8(c.text);
        d.FMT_Width = 1280;
        d.FMT_Height = 720;
        const app::PreviewFormat f = app::previewFormatFromSettings(d);
        if (c.valid) {
            // A valid text gives the parsed subtype, which must not be null, with the stored width
            // and height.
            EXPECT_EQ(f.subtype, QUuid::fromString(d.FMT_MediaSubType));
            EXPECT_FALSE(f.subtype.isNull());
            EXPECT_EQ(f.width, 1280);
            EXPECT_EQ(f.height, 720);
        } else {
            // Any invalid text gives a default format, so the width and height are not carried
            // over either.
            EXPECT_EQ(f, app::PreviewFormat{});
        }
    }
}

} // namespace
