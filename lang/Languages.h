#pragma once

#include <QString>

#include <span>

namespace lang {

// One language the program can show, in "Language" menu order. The name is
// the language file's name, its section name and the value stored in the
// settings.
struct LanguageInfo {
    const char* name;        // "English"
    const char* menuItem;    // object name of its "Language" menu item
    const char* localeCode;  // the locale's language identifier, lower-case hex
    const char* posixLocale; // the Linux locale that maps to that identifier
    bool offered;            // false: its menu item stays hidden
};

std::span<const LanguageInfo> languageTable();

// True exactly when `name` is one of the languages (case-sensitive) and it
// is offered to the user: its menu item is not hidden and its language file
// is installed, so choosing it never leaves the windows without texts.
bool CheckLanguageExist(const QString& name);

// The language identifier ("0407") of a POSIX locale name ("de_DE.UTF-8",
// "de_DE@euro"); empty for a locale that has none of the identifiers.
QString localeCodeOf(const QString& posixLocale);

// The locale that decides the messages' language: LC_ALL, then LC_MESSAGES,
// then LANG, the first one that is set and not empty.
QString systemMessagesLocale();

// The language of the system locale when it is one of the offered ones,
// otherwise "English". Only exact locales count (de_DE, not de_AT).
QString GetLocaleLanguage();
QString localeLanguageOf(const QString& posixLocale);

} // namespace lang
