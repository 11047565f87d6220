#pragma once

#include <QString>

namespace lang {

// Texts of the current language, read from "Lang/<name>.ini" beside the
// executable, section <name>. A missing file or key reads as the empty text.
// The file is read once per language change and kept in memory.
void setCurrentLanguage(const QString& name);
QString currentLanguage();

// The text stored under `key` ("WhetherExitKQ_MsgBox", "Connect_Btn->Hint").
QString text(const QString& key);

// True when "Lang/<name>.ini" exists beside the executable.
bool languageFileExists(const QString& name);

} // namespace lang
