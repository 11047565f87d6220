#pragma once

#include <QString>

namespace lang {

// Texts of the current language, read from "Lang/<name>.ini" beside the
// executable, section <name> (UTF-16LE with byte order mark, or UTF-8). A
// missing file or key reads as the empty text. The file is read once per
// language change and kept in memory.
void setCurrentLanguage(const QString& name);
QString currentLanguage();

// The text stored under `key` ("WhetherExitKQ_MsgBox", "OpenFile->Caption").
QString text(const QString& key);
// The same key in the English file, read once; what textOr() falls back to.
QString englishText(const QString& key);

// True when "Lang/<name>.ini" exists beside the executable.
bool languageFileExists(const QString& name);

// The font a language file asks for: "Font->Name" and "Font->Charset". The
// charset is a whole number in the file; anything else leaves it unset.
struct LanguageFont {
    QString name;
    bool charsetValid = false;
    int charset = 0;
};
LanguageFont currentFont();

} // namespace lang
