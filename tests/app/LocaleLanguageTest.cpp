// The language a start chooses.

#include "AppTestSupport.h"

#include "lang/Languages.h"

#include <gtest/gtest.h>

namespace {

// Only a full locale name that matches an offered language chooses that language. A language with
// another region still falls back to English: de_AT gives English while de_DE gives German. A
// suffix after the name is allowed, so "de_DE@euro" and "zh_CN.GB2312" still match. Empty and
// path-like strings also give English.
TEST(LocaleLanguage, OnlyExactOfferedLocalesChooseTheirLanguage) {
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
    // The locale is streamed on failure so that a wrong row names its input.
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(lang::localeLanguageOf(QLatin1String(locale)), QLatin1String(language)) << locale;
}

// Each unset uncovers the next variable in priority order, and with none of the three set the
// result is English. The test leaves LANG, LC_MESSAGES and LC_ALL unset when it ends.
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

// Names are compared exactly and with case: "english" fails. Portuguese has no offered entry.
TEST(CheckLanguageExist, ExactOfferedNamesOnly) {
    apptest::TestAssets assets;
    EXPECT_TRUE(lang::CheckLanguageExist("English"));
    EXPECT_TRUE(lang::CheckLanguageExist("ChineseSimplified"));
    EXPECT_FALSE(lang::CheckLanguageExist("Portuguese"));
    EXPECT_FALSE(lang::CheckLanguageExist("english"));
    EXPECT_FALSE(lang::CheckLanguageExist(""));
}

TEST(CheckLanguageExist, ALanguageWithoutItsFileIsNotOffered) {
    // The assets are built with only the English and French files. German is a known name but has
    // no file, so it is not offered and its own locale falls back to English.
    apptest::TestAssets assets({"English", "French"});
    EXPECT_TRUE(lang::CheckLanguageExist("French"));
    EXPECT_FALSE(lang::CheckLanguageExist("German"));
    EXPECT_EQ(lang::localeLanguageOf("de_DE.UTF-8"), "English");
    EXPECT_EQ(lang::localeLanguageOf("fr_FR.UTF-8"), "French");
}

} // namespace
