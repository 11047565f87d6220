#include "app/UserSettings.h"

#include "app/UserFolders.h"
#include "lang/LangTexts.h"
#include "lang/Languages.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QFile>

#include <cstdio>

namespace app {

namespace {

void reportWriteFailure(const QString& error) {
    platform::DiagnosticLog::append(error);
    QString text = lang::text(QStringLiteral("SettingsNotSaved_MsgBox"));
    if (text.isEmpty())
        text = QStringLiteral("The settings could not be saved.");
    platform::ShowMessageBox(text + QStringLiteral("\n") + error,
                             lang::text(QStringLiteral("ErrorTitle_MsgBox")),
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

SettingsContext contextOf(const ProcessState& state, const platform::Clock& clock) {
    return SettingsContext{state.DefaultBmpPath, state.DefaultJpgPath, state.DefaultAviPath,
                           platform::profileDir(), &clock};
}

// Keeps the bytes of a file that is not a settings file any more, so
// whatever it was can still be looked at.
void keepDamagedCopy(const QString& path, const QByteArray& bytes) {
    const QString copy = path + QStringLiteral(".damaged");
    QString error;
    if (platform::writeFileAtomically(copy, bytes, &error))
        platform::DiagnosticLog::append(
            QStringLiteral("Settings: %1 held no settings; kept as %2, defaults used")
                .arg(path, copy));
    else
        platform::DiagnosticLog::append(error);
}

} // namespace

SettingsStartReport loadUserSettings(ProcessState& state, const platform::Clock& clock) {
    SettingsStartReport report;
    const UserFolders folders = userFoldersUnder(platform::userDataDir());
    state.UserDataDir = folders.userDataDir;
    state.TempImagePath = folders.tempImagePath;
    state.SettingsFile = folders.settingsFile;
    state.DefaultBmpPath = folders.defaultBmpPath;
    state.DefaultJpgPath = folders.defaultJpgPath;
    state.DefaultAviPath = folders.defaultAviPath;
    state.CoverPath = folders.coverDir;
    state.CurBmpPath = folders.defaultBmpPath;
    state.CurJpgPath = folders.defaultJpgPath;
    state.CurAviPath = folders.defaultAviPath;

    report.folderFailures = createUserFolders(folders);
    for (const QString& failure : report.folderFailures)
        platform::DiagnosticLog::append(failure);

    const SettingsContext context = contextOf(state, clock);
    QFile file(state.SettingsFile);
    report.fileExisted = file.exists();
    if (report.fileExisted) {
        if (!file.open(QIODevice::ReadOnly)) {
            // Moved aside rather than written over, so whatever it holds is
            // still there once its rights are mended.
            const QString aside = state.SettingsFile + QStringLiteral(".damaged");
            const bool moved = ::rename(QFile::encodeName(state.SettingsFile).constData(),
                                        QFile::encodeName(aside).constData()) == 0;
            platform::DiagnosticLog::append(QStringLiteral("Settings: cannot read %1 (%2); %3")
                                                .arg(state.SettingsFile, file.errorString(),
                                                     moved ? QStringLiteral("moved to ") + aside
                                                           : QStringLiteral("left in place")));
            report.fileDamaged = true;
            state.DefData = defDataWhenNoFile(context);
            if (moved)
                SysInfoUserSet(state);
            return report;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        const platform::IniFile ini = platform::IniFile::parse(bytes);
        if (looksLikeDefDataFile(ini)) {
            state.DefData = readDefData(ini, context, &report.problems);
            for (const QString& problem : report.problems)
                platform::DiagnosticLog::append(problem);
            return report;
        }
        report.fileDamaged = !bytes.trimmed().isEmpty();
        if (report.fileDamaged)
            keepDamagedCopy(state.SettingsFile, bytes);
    }
    state.DefData = defDataWhenNoFile(context);
    SysInfoUserSet(state);
    return report;
}

QString applyProfileAndLanguage(ProcessState& state) {
    DefDataRecord& d = state.DefData;
    // Everything changed here goes to the file in one write.
    QStringList changed;
    const QString profile = platform::profileDir();
    if (d.User != profile) {
        d.Init = false;
        d.User = profile;
        changed << QStringLiteral("Init") << QStringLiteral("User");
    }
    if (d.Init) {
        state.CurBmpPath = d.BmpPath;
        state.CurJpgPath = d.JpgPath;
        state.CurAviPath = d.AviPath;
        if (!lang::CheckLanguageExist(d.Language)) {
            d.Language = lang::GetLocaleLanguage();
            changed << QStringLiteral("Language");
        }
    } else {
        d.Language = lang::GetLocaleLanguage();
        d.Init = true;
        if (!changed.contains(QStringLiteral("Init")))
            changed << QStringLiteral("Init");
        changed << QStringLiteral("Language");
    }
    if (!changed.isEmpty())
        writeDefDataKeys(state, changed);
    return d.Language;
}

bool SysInfoUserSet(ProcessState& state) {
    state.DefData.BmpPath = state.CurBmpPath;
    state.DefData.JpgPath = state.CurJpgPath;
    state.DefData.AviPath = state.CurAviPath;
    QString error;
    if (defDataToIni(state.DefData).save(state.SettingsFile, &error))
        return true;
    reportWriteFailure(error);
    return false;
}

bool writeDefDataKeys(const ProcessState& state, const QStringList& members) {
    platform::IniFile ini = platform::IniFile::load(state.SettingsFile);
    for (const QString& name : members)
        if (const DefDataField* field = findDefDataField(name))
            ini.setValue(QLatin1String(field->section), field->key(),
                         defDataValueText(state.DefData, *field));
    QString error;
    if (ini.save(state.SettingsFile, &error))
        return true;
    reportWriteFailure(error);
    return false;
}

} // namespace app
