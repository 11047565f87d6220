// The shipped language files against the code: every key the code uses is
// in every language, the files are what the reader expects, and a language
// pass applies them to the window.

#include "AppTestSupport.h"

#include "app/ImageSizeMenu.h"
#include "app/MainForm.h"
#include "app/MainWindowTables.h"
#include "app/ProgramState.h"
#include "app/parts/DrawRulerToolbar.h"
#include "app/parts/GalleryPartPages.h"
#include "app/parts/VideoControlToolbar.h"
#include "device/DistFovTable.h"
#include "lang/LangKeys.h"
#include "lang/LangTexts.h"
#include "lang/Languages.h"
#include "lang/Retranslate.h"
#include "library/AboutKQDlg.h"
#include "library/ImageViewForm.h"
#include "measure/MeasInfoForm.h"
#include "measure/SetRulerDlg.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

namespace {

const QString kShipped = QStringLiteral(KQ_TEST_DATA_DIR) + "/Lang/";

// Each name from the language table is both the file's base name and its ini section.
QStringList languageNames() {
    QStringList names;
    for (const lang::LanguageInfo& l : lang::languageTable())
        names << QLatin1String(l.name);
    return names;
}

// Every key a text table of the program names.
std::set<QString> tableKeys() {
    std::set<QString> keys;
    for (const char* k : lang::fixedKeys())
        keys.insert(QLatin1String(k));
    for (const auto& table :
         {app::mainWindowTexts(), app::videoControlTexts(), measure::rulerDialogTexts(),
          library::imageViewTexts(), library::aboutTexts(), app::galleryTexts(),
          measure::measInfoFormTexts(), app::drawRulerTexts()})
        for (const lang::TextBinding& b : table)
            keys.insert(QLatin1String(b.key));
    for (const lang::LanguageInfo& l : lang::languageTable())
        keys.insert(QLatin1String(l.menuItem) + "->Caption");
    keys.insert("Font->Name");
    keys.insert("Font->Charset");
    return keys;
}

// Names the code spells like keys but uses as object names.
const std::set<QString> kObjectNames{"DeviceFound_Lab", "Version_Lab", "VersionInfo_Lab",
                                     "CorporationInfo_Lab", "CopyRightInfo_Lab"};

TEST(LanguageFiles, EveryShippedLanguageHasEveryKeyTheProgramUses) {
    const std::set<QString> keys = tableKeys();
    for (const QString& language : languageNames()) {
        SCOPED_TRACE(language.toStdString());
        platform::DataFileRead read;
        const platform::IniFile ini = platform::IniFile::load(kShipped + language + ".ini", &read);
        ASSERT_EQ(read.status, platform::ReadStatus::Ok);
        QStringList missing;
        for (const QString& key : keys)
            if (ini.value(language, key).value_or(QString()).trimmed().isEmpty())
                missing << key;
        // All the missing keys of one language are reported together rather than stopping at the
        // first.
        EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
    }
}

TEST(LanguageFiles, AreUtf16WithByteOrderMarkAndCrLf) {
    for (const QString& language : languageNames()) {
        QFile f(kShipped + language + ".ini");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << language.toStdString();
        const QByteArray bytes = f.readAll();
        // FF FE is the UTF-16 little-endian byte order mark, and CR LF in that encoding is the
        // four bytes checked below; one such line end anywhere in the file is enough to pass.
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << language.toStdString();
        EXPECT_TRUE(bytes.contains(QByteArray("\r\0\n\0", 4))) << language.toStdString();
    }
}

// A key written in the code but missing from the tables would never be
// checked above; this finds one.
TEST(LanguageFiles, TheCodeUsesNoKeyTheTablesLack) {
    const std::set<QString> keys = tableKeys();
    // Matches a quoted run of word characters ending in one of the listed suffixes, such as
    // "OpenFile->Caption"; a string like "Exit_Btn" has none of these suffixes and is not checked
    // here.
    const QRegularExpression keyLike(QStringLiteral(
        R"re("([A-Za-z0-9_]+(?:_MsgBox|_Dlg|_Lab|_rsDlg|_nsnDlg|_CW|->Caption|->Hint))")re"));
    QStringList unknown;
    for (const char* folder : {"app", "lang", "camera", "measure", "library", "media", "editor",
                               "device", "tools", "platform"}) {
        QDirIterator it(QStringLiteral(KQ_SOURCE_DIR) + "/" + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (const auto& m : keyLike.globalMatch(text)) {
                const QString key = m.captured(1);
                // A match is unknown if it is neither a table key nor one of the object names; the
                // file name is kept to show where it was written.
                if (!keys.count(key) && !kObjectNames.count(key))
                    unknown << key + " (" + QFileInfo(f.fileName()).fileName() + ")";
            }
        }
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(' ').toStdString();
}

TEST(ImageSizeItems, CaptionsAndHowManyAreOffered) {
    struct Case {
        int w, h;
        int offered;
        const char* first;
        const char* last;
    };
    // Each row gives a live size, how many items are offered, and the first and last offered
    // captions; the pairs 640/641, 960/961, 1600/1601 and 2592/2593 show that one more pixel of
    // width can mean fewer offered sizes.
    const Case cases[] = {
        {640, 480, 10, "640x480[0.3M]", "6400x4800[30.7M]"},
        {1280, 1024, 5, "1280x1024[1.3M]", "6400x5120[32.8M]"},
        {2592, 1944, 3, "2592x1944[5.0M]", "7776x5832[45.3M]"},
        {2593, 1944, 2, "2593x1944[5.0M]", "5186x3888[20.2M]"},
        {1600, 1200, 4, "1600x1200[1.9M]", "6400x4800[30.7M]"},
        {1601, 1200, 3, "1601x1200[1.9M]", "4803x3600[17.3M]"},
        {960, 720, 7, "960x720[0.7M]", "6720x5040[33.9M]"},
        {961, 720, 5, "961x720[0.7M]", "4805x3600[17.3M]"},
        {800, 600, 8, "800x600[0.5M]", "6400x4800[30.7M]"},
        {641, 480, 8, "641x480[0.3M]", "5128x3840[19.7M]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const auto items = app::imageSizeItems(c.w, c.h);
        EXPECT_EQ(items[0].caption, QLatin1String(c.first));
        int offered = 0;
        // Visible items are counted wherever they are; the next check expects them to lead the
        // list, with the last one at a factor equal to their count, as 10 for 640x480 gives
        // 6400x4800.
        for (const auto& item : items)
            offered += item.visible;
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(items[size_t(c.offered - 1)].caption, QLatin1String(c.last));
        // In every row the second item doubles each side and shows four times the pixels in
        // megapixels to one decimal: 640x480 gives 1280x960 and 4*640*480/1e6 = 1.2288, shown as
        // 1.2.
        EXPECT_EQ(items[1].caption, QStringLiteral("%1x%2[%3M]")
                                        .arg(2 * c.w)
                                        .arg(2 * c.h)
                                        .arg(QString::number(4.0 * c.w * c.h / 1e6, 'f', 1)));
    }
}

TEST(AfRangeCaptions, ShowTheRowsDistanceAndFieldOfView) {
    apptest::TestAssets assets;
    // The distance and field-of-view words are read from the language itself, so only the numbers,
    // units and trailing space are fixed by these checks.
    lang::setCurrentLanguage("English");
    const auto captions = device::afRangeCaptions();
    const QString distance = lang::text("KQ06_DevCtrl_Distance");
    const QString fov = lang::text("KQ06_DevCtrl_FOV");
    EXPECT_EQ(captions[0], distance + " 0.80cm " + fov + " 1.20mm ");
    EXPECT_EQ(captions[11], distance + " 4.85cm " + fov + " 10.00mm ") << "row 21";
    EXPECT_EQ(captions[14], distance + " 15.90cm " + fov + " 35.00mm ") << "row 25";
}

// A first start under a locale, and a switch from the menu.
struct LanguagePass : ::testing::Test {
    LanguagePass() { apptest::application(); }
    // Resets the application font so a font set during a language pass does not carry into later
    // tests.
    ~LanguagePass() override { QApplication::setFont(QFont()); }
    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
};

TEST_F(LanguagePass, AFirstStartTakesTheLocalesLanguageAndWritesIt) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The tests' own asset folder holds copies of the shipped files.
    const QByteArray saved = qgetenv("KQ_DATA_DIR");
    qputenv("KQ_DATA_DIR", KQ_TEST_DATA_DIR);
    for (const Case& c :
         {Case{"de_DE.UTF-8", "German"}, Case{"ja_JP.UTF-8", "Japanese"},
          Case{"zh_TW.UTF-8", "ChineseTraditional"}, Case{"ru_RU.UTF-8", "Russian"}}) {
        SCOPED_TRACE(c.locale);
        // Removing the settings file makes each locale a first start.
        QFile::remove(user.settingsFile());
        qputenv("LANG", c.locale);
        app::ProgramState state;
        app::TMainForm form(state, {}, clock);
        EXPECT_EQ(state.settings().DefData.Language, QLatin1String(c.language));
        // The chosen language must already be in the settings file on disk, not only in memory.
        EXPECT_TRUE(user.settingsBytes().contains(QByteArray("DefData.Language=") + c.language));
        const platform::IniFile file =
            platform::IniFile::load(kShipped + QLatin1String(c.language) + ".ini");
        const QString exitHint = file.value(QLatin1String(c.language), "Exit_Btn").value_or("?");
        EXPECT_EQ(form.mainButton("Exit_Btn")->toolTip(), exitHint);
        // An English hint here would let the comparison above pass without any translation being
        // applied.
        EXPECT_NE(exitHint, "Exit");
        const QString openCaption =
            file.value(QLatin1String(c.language), "OpenFile->Caption").value_or("?");
        EXPECT_TRUE(form.command("OpenFile")->text().startsWith(openCaption));
    }
    qputenv("KQ_DATA_DIR", saved);
}

TEST_F(LanguagePass, ABrokenLanguageFileNeverStopsThePassAndIsCommittedOnlyAfterIt) {
    // German with a charset that is no number and half of its keys.
    QFile german(QString::fromLocal8Bit(qgetenv("KQ_DATA_DIR")) + "/Lang/German.ini");
    ASSERT_TRUE(german.open(QIODevice::WriteOnly | QIODevice::Truncate));
    german.write(
        "[German]\nFont->Charset=ANSI\nExit_Btn=Beenden\nOpenFile->Caption=Datei oeffnen\n");
    german.close();
    app::ProgramState state;
    app::TMainForm form(state, {}, clock);
    form.command("Lang_German")->trigger();
    EXPECT_EQ(state.settings().DefData.Language, "German");
    EXPECT_TRUE(form.command("Lang_German")->isChecked());
    EXPECT_EQ(form.mainButton("Exit_Btn")->toolTip(), "Beenden");
    EXPECT_TRUE(form.command("OpenFile")->text().startsWith("Datei oeffnen"));
    // SaveFile is absent from the written file, so its caption stays at the English Save File.
    EXPECT_TRUE(form.command("SaveFile")->text().startsWith("Save File"))
        << "a key the file lacks keeps a readable text";
    // The bad charset leaves a log line naming its key while the pass still applies the rest of
    // the file.
    EXPECT_TRUE(platform::DiagnosticLog::lines().join('\n').contains("Font->Charset"));
    // The language that is applied already: nothing to do.
    form.command("Lang_German")->trigger();
    EXPECT_EQ(state.settings().DefData.Language, "German");
}

} // namespace
