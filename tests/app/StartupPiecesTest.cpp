// Command line and language choice.

#include "AppTestSupport.h"

#include "app/CommandLine.h"
#include "app/StartupHooks.h"
#include "lang/Languages.h"

#include <gtest/gtest.h>

namespace {

// Each row sets or clears KQ_VIRTUAL_CAMERA before parsing. This makes the variable a second
// switch for the virtual camera: "1" turns it on and "0" leaves it off, while the flag alone turns
// it on with the variable absent. Only Run rows have their options compared; the exit actions must
// instead carry a non-empty message.
TEST(CommandLine, OptionsAndTheirEnvironmentTwin) {
    struct Case {
        QStringList args;
        // Null means the variable is removed for that row, not set to an empty value.
        const char* env; // KQ_VIRTUAL_CAMERA
        app::CommandLineAction action;
        bool virtualCamera;
        bool verbose;
    };
    using A = app::CommandLineAction;
    const Case cases[] = {
        {{"kq"}, nullptr, A::Run, false, false},
        {{"kq", "--virtual-camera"}, nullptr, A::Run, true, false},
        {{"kq", "--verbose", "--virtual-camera"}, nullptr, A::Run, true, true},
        {{"kq"}, "1", A::Run, true, false},
        {{"kq"}, "0", A::Run, false, false},
        {{"kq", "--version"}, nullptr, A::ExitSuccess, false, false},
        {{"kq", "--help"}, nullptr, A::ExitSuccess, false, false},
        {{"kq", "--no-such-option"}, nullptr, A::ExitFailure, false, false},
        {{"kq", "stray"}, nullptr, A::ExitFailure, false, false},
    };
    for (const Case& c : cases) {
        // The trace joins the arguments and the env value, so a failure names the row among the
        // nine.
        SCOPED_TRACE(c.args.join(' ').toStdString() + (c.env ? std::string(" env ") + c.env : ""));
        // Every row sets or clears the variable; without the qunsetenv branch a "1" from an
        // earlier row would turn the virtual camera on in later rows.
        if (c.env)
            qputenv("KQ_VIRTUAL_CAMERA", c.env);
        else
            qunsetenv("KQ_VIRTUAL_CAMERA");
        const app::CommandLineResult r = app::parseCommandLine(c.args);
        EXPECT_EQ(r.action, c.action);
        // Options are meaningful only when the program is to run, so the exit rows check the
        // message text instead.
        if (c.action == A::Run) {
            EXPECT_EQ(r.options.virtualCamera, c.virtualCamera);
            EXPECT_EQ(r.options.verbose, c.verbose);
        } else {
            EXPECT_FALSE(r.message.isEmpty());
        }
    }
    // Cleared so the version and help checks below, and any later test in the process, start
    // without a leftover value.
    qunsetenv("KQ_VIRTUAL_CAMERA");
    EXPECT_EQ(app::parseCommandLine({"kq", "--version"}).message, "kq 2.5");
    // The help text must mention both options, so each call parses afresh and searches the
    // message.
    EXPECT_TRUE(app::parseCommandLine({"kq", "--help"}).message.contains("--virtual-camera"));
    EXPECT_TRUE(app::parseCommandLine({"kq", "--help"}).message.contains("--capture"));
}

// A locale picks its language only when its language-and-territory part is one that is offered.
// Suffixes such as ".UTF-8", "@euro" and ".GB2312" are ignored, but de_AT and es_MX fall back to
// English even though German and Spanish exist. Empty, "C" and path-like strings also give
// English.
TEST(LocaleLanguage, OnlyExactOfferedLocalesChooseTheirLanguage) {
    // Kept alive for the whole test so the language files the lookup consults stay in place.
    apptest::TestAssets assets;
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "German"},
        {"de_DE@euro", "German"},
        {"de_AT.UTF-8", "English"},
        {"zh_TW.UTF-8", "ChineseTraditional"},
        {"zh_CN.GB2312", "ChineseSimplified"},
        {"ja_JP.UTF-8", "Japanese"},
        {"es_ES.UTF-8", "Spanish"},
        {"es_MX.UTF-8", "English"},
        {"fr_FR.UTF-8", "French"},
        {"pt_PT.UTF-8", "English"},
        {"C.UTF-8", "English"},
        {"", "English"},
        {"../../etc/passwd", "English"},
    };
    // The locale is streamed into the failure message so the failing row is named.
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(lang::localeLanguageOf(QLatin1String(locale)), QLatin1String(language)) << locale;
}

// Precedence is LC_ALL, then LC_MESSAGES, then LANG. Unsetting each one in turn exposes the next,
// and with all three unset the result is English.
TEST(LocaleLanguage, LcAllWinsOverLcMessagesOverLang) {
    apptest::TestAssets assets;
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    qputenv("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(lang::GetLocaleLanguage(), "Japanese");
    qunsetenv("LC_ALL");
    EXPECT_EQ(lang::GetLocaleLanguage(), "German");
    qunsetenv("LC_MESSAGES");
    EXPECT_EQ(lang::GetLocaleLanguage(), "French");
    qunsetenv("LANG");
    EXPECT_EQ(lang::GetLocaleLanguage(), "English");
}

// The match is exact and case-sensitive: "english" and the empty string are rejected along with a
// name that has no entry.
TEST(CheckLanguageExist, ExactOfferedNamesOnly) {
    apptest::TestAssets assets;
    EXPECT_TRUE(lang::CheckLanguageExist("English"));
    EXPECT_TRUE(lang::CheckLanguageExist("ChineseSimplified"));
    EXPECT_FALSE(lang::CheckLanguageExist("Portuguese"));
    EXPECT_FALSE(lang::CheckLanguageExist("english"));
    EXPECT_FALSE(lang::CheckLanguageExist(""));
}

// Only the English and French files are installed. German is therefore not offered, and a German
// locale falls back to English.
TEST(CheckLanguageExist, ALanguageWithoutItsFileIsNotOffered) {
    apptest::TestAssets assets({"English", "French"});
    EXPECT_TRUE(lang::CheckLanguageExist("French"));
    EXPECT_FALSE(lang::CheckLanguageExist("German"));
    EXPECT_EQ(lang::localeLanguageOf("de_DE.UTF-8"), "English");
    EXPECT_EQ(lang::localeLanguageOf("fr_FR.UTF-8"), "French");
}

// One part's answers, for the hook list tests.
class Part final : public app::StartupHooks {
public:
    // nullopt stands for a part that does not search; false and true mean it searched and did not
    // or did find a camera.
    std::optional<bool> found;
    app::SaveOffer offer = app::SaveOffer::NothingToSave;
    bool stopOk = true;
    // Counts calls so the test can tell whether the list asked this part at all.
    int stops = 0;
    std::optional<bool> searchDevice() override { return found; }
    app::SaveOffer whetherSaveImageMessage() override { return offer; }
    // Every call is counted, whether or not it reports success.
    bool stopWorkerThreads() override {
        ++stops;
        return stopOk;
    }
};

// The test expects the list to combine its parts in three ways. searchDevice is nullopt only when
// every part is, true when any part finds a camera, and false otherwise. A SaveFailed offer wins
// over NothingToSave. stopWorkerThreads fails when any part fails, yet every part is still asked.
TEST(StartupHookList, AnswersOfSeveralPartsCombine) {
    auto a = std::make_shared<Part>();
    auto b = std::make_shared<Part>();
    app::StartupHookList list({a, b});

    // Both parts still have found unset here.
    EXPECT_EQ(list.searchDevice(), std::nullopt) << "nobody searches";
    a->found = false;
    b->found = true;
    EXPECT_EQ(list.searchDevice(), true) << "any part that finds a camera";
    b->found = false;
    // Both parts searched and neither found anything, which differs from the nullopt case above.
    EXPECT_EQ(list.searchDevice(), false);

    // Both parts still hold the default offer.
    EXPECT_EQ(list.whetherSaveImageMessage(), app::SaveOffer::NothingToSave);
    b->offer = app::SaveOffer::SaveFailed;
    EXPECT_EQ(list.whetherSaveImageMessage(), app::SaveOffer::SaveFailed);

    // The first part fails; b->stops being 1 shows the list went on to the second part anyway.
    a->stopOk = false;
    EXPECT_FALSE(list.stopWorkerThreads());
    EXPECT_EQ(b->stops, 1) << "a failing part does not keep the next from stopping";
}

} // namespace
