#include "lang/LangTexts.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFile>
#include <QHash>

namespace lang {

namespace {

struct LangState {
    QString name;
    QHash<QString, QString> texts; // keys folded to lower case
};

LangState& state() {
    static LangState s;
    return s;
}

QString languageFilePath(const QString& name) {
    return platform::assetPath(QStringLiteral("Lang/") + name + QStringLiteral(".ini"));
}

} // namespace

void setCurrentLanguage(const QString& name) {
    LangState& s = state();
    s.name = name;
    s.texts.clear();
    if (name.isEmpty() || name.contains(u'/'))
        return;
    const platform::IniFile ini = platform::IniFile::load(languageFilePath(name));
    for (const QString& key : ini.keys(name))
        s.texts.insert(key.toLower(), ini.value(name, key).value_or(QString()));
}

QString currentLanguage() {
    return state().name;
}

QString text(const QString& key) {
    LangState& s = state();
    if (s.name.isEmpty())
        setCurrentLanguage(QStringLiteral("English"));
    return s.texts.value(key.toLower());
}

bool languageFileExists(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && QFile::exists(languageFilePath(name));
}

} // namespace lang
