/*
 * Runs the settings part of the start and every write of the settings record. loadUserSettings
 * fills the folder paths in the process state, creates the folders and removes stray temporary
 * files, then reads the ini. A valid record is taken as it is; otherwise a file with content is
 * set aside and defaults are written. applyProfileAndLanguage works on the record loaded there, so
 * it must run afterwards. Every write ends in saveSettings, which reports through one shared
 * notice so that the same failure during the run is shown once.
 */
#include "app/UserSettings.h"

#include "app/UserFolders.h"
#include "lang/LangTexts.h"
#include "lang/Languages.h"
#include "lang/SaveFailureNotice.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DataFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <vector>

namespace app {

namespace {

lang::SaveFailureNotice& settingsNotice() {
    // One notice for the whole process, created on first use, so that its memory of a failure
    // already shown spans every write.
    static lang::SaveFailureNotice notice("SettingsNotSaved_MsgBox");
    return notice;
}

// The default folders in `state` must already be filled, which loadUserSettings does before it
// builds this context.
SettingsContext contextOf(const ProcessState& state, const platform::Clock& clock) {
    return SettingsContext{state.DefaultBmpPath, state.DefaultJpgPath, state.DefaultAviPath,
                           platform::profileDir(), &clock};
}

// Moves what is at the settings file's place aside, so whatever it holds is
// still there for the user, and a fresh file can start. False when it could
// not be moved: then nothing may be written over it.
bool setSettingsFileAside(const QString& path, const QString& why) {
    platform::FileError error;
    const QString aside = platform::setFileAside(path, &error);
    // An empty name means the move failed; the file stays where it is, and the caller must not
    // write over it.
    if (aside.isEmpty()) {
        platform::DiagnosticLog::append(
            QStringLiteral("Settings: %1 (%2); left in place, defaults used for this run: %3")
                .arg(path, why, error.reason()));
        return false;
    }
    platform::DiagnosticLog::append(
        QStringLiteral("Settings: %1 (%2); kept as %3, defaults used").arg(path, why, aside));
    return true;
}

// Writer temporary files left by a run that was killed half-way.
void removeStrayTemporaryFiles(const UserFolders& folders) {
    for (const QString& folder :
         {folders.userDataDir, folders.dataDir, folders.imageDir, folders.defaultBmpPath,
          folders.defaultJpgPath, folders.defaultAviPath, folders.coverDir})
        for (const QString& removed : platform::removeStaleTemporaryFiles(folder))
            platform::DiagnosticLog::append(
                QStringLiteral("Removed %1, left by an interrupted save").arg(removed));
}

bool saveSettings(const platform::IniFile& ini, const ProcessState& state, SettingsWrite when) {
    platform::FileError error;
    if (ini.save(state.SettingsFile, &error)) {
        settingsNotice().succeeded();
        return true;
    }
    // The last write before the program ends is always shown: whatever
    // changed since an earlier failure is lost with it.
    settingsNotice().failed(error, when == SettingsWrite::AtClose);
    return false;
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
    removeStrayTemporaryFiles(folders);

    const SettingsContext context = contextOf(state, clock);
    const platform::DataFileRead read =
        platform::readDataFile(state.SettingsFile, platform::IniFile::kMaxFileBytes);
    // Anything but Missing counts as existing, including a file that could not be read or was too
    // big.
    report.fileExisted = read.status != platform::ReadStatus::Missing;
    bool mayWrite = true;
    if (read.status == platform::ReadStatus::Ok) {
        const platform::IniFile ini = platform::IniFile::parse(read.bytes);
        // Only an ini that looks like a record is taken; the problems readDefData reports are
        // values it replaced, each logged, and nothing is written back here.
        if (looksLikeDefDataFile(ini)) {
            state.DefData = readDefData(ini, context, &report.problems);
            for (const QString& problem : report.problems)
                platform::DiagnosticLog::append(problem);
            return report;
        }
        // An empty file (a write cut short by an older release) holds
        // nothing worth keeping.
        report.fileDamaged = !read.bytes.trimmed().isEmpty();
        if (report.fileDamaged)
            mayWrite = setSettingsFileAside(state.SettingsFile, QStringLiteral("held no settings"));
    } else if (report.fileExisted) {
        report.fileDamaged = true;
        mayWrite = setSettingsFileAside(state.SettingsFile, read.error.reason());
    }
    state.DefData = defDataWhenNoFile(context);
    // When setting the file aside failed, the defaults are used in memory only, so the unreadable
    // file is left untouched.
    if (mayWrite)
        SysInfoUserSet(state);
    return report;
}

QString applyProfileAndLanguage(ProcessState& state) {
    DefDataRecord& d = state.DefData;
    // Everything changed here goes to the file in one write.
    std::vector<DefDataMember> changed;
    // Each member is kept once, so Init noted by both the profile branch and the first-start
    // branch is written once.
    auto note = [&changed](DefDataMember member) {
        if (std::find(changed.begin(), changed.end(), member) == changed.end())
            changed.push_back(member);
    };
    const QString profile = platform::profileDir();
    // A record from another profile gets Init false, so the else branch below keeps the default
    // folders and takes the locale language.
    if (d.User != profile) {
        d.Init = false;
        d.User = profile;
        note(&DefDataRecord::Init);
        note(&DefDataRecord::User);
    }
    // Only an initialized record of this profile supplies the current folders; a stored language
    // that no longer exists is replaced by the locale one.
    if (d.Init) {
        state.CurBmpPath = d.BmpPath;
        state.CurJpgPath = d.JpgPath;
        state.CurAviPath = d.AviPath;
        if (!lang::CheckLanguageExist(d.Language)) {
            d.Language = lang::GetLocaleLanguage();
            note(&DefDataRecord::Language);
        }
    } else {
        d.Language = lang::GetLocaleLanguage();
        d.Init = true;
        note(&DefDataRecord::Init);
        note(&DefDataRecord::Language);
    }
    // With nothing changed there is no write, so a plain start leaves the file as it is.
    if (!changed.empty())
        writeDefDataMembers(state, changed);
    return d.Language;
}

bool SysInfoUserSet(ProcessState& state, SettingsWrite when) {
    // The record takes the current folders first, so the full write stores what the user is
    // working in.
    state.DefData.BmpPath = state.CurBmpPath;
    state.DefData.JpgPath = state.CurJpgPath;
    state.DefData.AviPath = state.CurAviPath;
    return saveSettings(defDataToIni(state.DefData), state, when);
}

bool writeDefDataMembers(const ProcessState& state, std::span<const DefDataMember> members) {
    platform::DataFileRead read;
    platform::IniFile ini = platform::IniFile::load(state.SettingsFile, &read);
    // Missing is allowed: the load then gives an empty ini, and the write creates a file holding
    // only these keys.
    if (read.status != platform::ReadStatus::Ok && read.status != platform::ReadStatus::Missing) {
        // Writing the few keys would replace a file that could not be read.
        read.error.writing = true;
        settingsNotice().failed(read.error);
        return false;
    }
    for (const DefDataMember& member : members) {
        // Each member maps to its section and key, and its text comes from the record in memory,
        // so the other keys in the file stay as they were.
        const DefDataField& field = defDataFieldOf(member);
        ini.setValue(QLatin1String(field.section), field.key(),
                     defDataValueText(state.DefData, field));
    }
    return saveSettings(ini, state, SettingsWrite::DuringRun);
}

} // namespace app
