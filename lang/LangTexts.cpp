/*
 * Holds the current language's texts in one process-wide state. setCurrentLanguage reads the named
 * file's section into a table with lower-cased keys, and text() looks keys up in it without regard
 * to case, loading English first when no language has been set. englishText keeps its own English
 * table, reloaded only when the asset path changes, so falling back to English never replaces the
 * current language. currentFont reads its two keys through text().
 */
#include "lang/LangTexts.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFile>
#include <QHash>

namespace lang {

namespace {

using TextTable = QHash<QString, QString>; // keys folded to lower case

struct LangState {
    QString name;
    TextTable texts;
};

LangState& state() {
    static LangState s;
    return s;
}

QString languageFilePath(const QString& name) {
    return platform::assetPath(QStringLiteral("Lang/") + name + QStringLiteral(".ini"));
}

// A language name is a file name beside the executable, never a path.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.startsWith(u'.');
}

// A name that is not plain gives an empty table without touching the disk, so every key then reads
// as empty.
TextTable readTexts(const QString& name) {
    TextTable texts;
    if (!isPlainName(name))
        return texts;
    const platform::IniFile ini = platform::IniFile::load(languageFilePath(name));
    for (const QString& key : ini.keys(name))
        texts.insert(key.toLower(), ini.value(name, key).value_or(QString()));
    return texts;
}

} // namespace

void setCurrentLanguage(const QString& name) {
    LangState& s = state();
    s.name = name;
    s.texts = readTexts(name);
}

QString currentLanguage() {
    return state().name;
}

QString text(const QString& key) {
    LangState& s = state();
    // An empty name means nothing was chosen yet, so the first lookup loads English and early
    // texts are not blank.
    if (s.name.isEmpty())
        setCurrentLanguage(QStringLiteral("English"));
    return s.texts.value(key.toLower());
}

QString englishText(const QString& key) {
    // Read on first use and whenever the asset folder changes (tests point
    // it at their own folders).
    static QString readFrom;
    static TextTable english;
    const QString path = languageFilePath(QStringLiteral("English"));
    if (path != readFrom) {
        english = readTexts(QStringLiteral("English"));
        readFrom = path;
    }
    return english.value(key.toLower());
}

bool languageFileExists(const QString& name) {
    return isPlainName(name) && QFile::exists(languageFilePath(name));
}

LanguageFont currentFont() {
    LanguageFont font;
    font.name = text(QStringLiteral("Font->Name")).trimmed();
    bool ok = false;
    // Example: "  12 " trims to "12" and is valid; "Arial" or an empty text fails toInt, leaving
    // charset 0 with charsetValid false.
    const int charset = text(QStringLiteral("Font->Charset")).trimmed().toInt(&ok);
    font.charsetValid = ok;
    font.charset = ok ? charset : 0;
    return font;
}

} // namespace lang
