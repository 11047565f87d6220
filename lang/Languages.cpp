/*
 * Maps language names, menu items and locales through one fixed table. CheckLanguageExist accepts
 * a name only when its row is offered and its file is installed. localeLanguageOf turns a POSIX
 * locale into a locale code and looks up the row by that code. It keeps that language only when
 * CheckLanguageExist agrees, and otherwise gives English. GetLocaleLanguage feeds it the
 * environment's messages locale.
 */
#include "lang/Languages.h"

#include "lang/LangTexts.h"

#include <QByteArray>
#include <array>

namespace lang {

namespace {

// Portuguese ships no menu entry, so it is never chosen, not even from the
// locale.
constexpr std::array<LanguageInfo, 11> kLanguages{{
    {"English", "Lang_English", "0409", "en_US", true},
    {"ChineseTraditional", "Lang_ChineseTradition", "0404", "zh_TW", true},
    {"ChineseSimplified", "Lang_ChineseSimplified", "0804", "zh_CN", true},
    {"Japanese", "Lang_Japanese", "0411", "ja_JP", true},
    {"German", "Lang_German", "0407", "de_DE", true},
    {"Russian", "Lang_Russian", "0419", "ru_RU", true},
    {"Korean", "Lang_Korean", "0412", "ko_KR", true},
    {"Polish", "Lang_Polish", "0415", "pl_PL", true},
    {"Spanish", "Lang_Spanish", "0c0a", "es_ES", true},
    {"French", "Lang_French", "040c", "fr_FR", true},
    {"Portuguese", "Lang_Portuguese", "0816", "pt_PT", false},
}};

const LanguageInfo* byLocaleCode(const QString& code) {
    for (const LanguageInfo& l : kLanguages)
        if (code == QLatin1String(l.localeCode))
            return &l;
    return nullptr;
}

} // namespace

std::span<const LanguageInfo> languageTable() {
    return kLanguages;
}

// The first row whose name matches decides; a name in no row gives false.
bool CheckLanguageExist(const QString& name) {
    for (const LanguageInfo& l : kLanguages)
        if (name == QLatin1String(l.name))
            return l.offered && languageFileExists(name);
    return false;
}

QString localeCodeOf(const QString& posixLocale) {
    // "de_DE.UTF-8@euro" -> "de_DE"
    QString base = posixLocale.trimmed();
    // Example: " de_DE.UTF-8@euro" trims, cuts at "@" to "de_DE.UTF-8", then at "." to "de_DE",
    // which the table maps to "0407"; "de_AT" matches no row and gives an empty code.
    base = base.section(u'@', 0, 0).section(u'.', 0, 0);
    for (const LanguageInfo& l : kLanguages)
        if (base == QLatin1String(l.posixLocale))
            return QString::fromLatin1(l.localeCode);
    return {};
}

QString systemMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return QString::fromLocal8Bit(value);
    }
    return {};
}

QString localeLanguageOf(const QString& posixLocale) {
    // A locale names at most one language; one without its file falls back.
    const LanguageInfo* l = byLocaleCode(localeCodeOf(posixLocale).toLower());
    if (l && CheckLanguageExist(QString::fromLatin1(l->name)))
        return QString::fromLatin1(l->name);
    return QStringLiteral("English");
}

QString GetLocaleLanguage() {
    return localeLanguageOf(systemMessagesLocale());
}

} // namespace lang
