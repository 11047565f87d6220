#pragma once

// The settings part of the program's start (folders, "UserSysInfo.ini",
// profile and language checks) and the writes of the record. Failures are
// logged and shown through the message box seam with the file and the
// system's reason; none stops the start. Something that is not a settings
// file at the file's place (a damaged file, a pipe, a device, a link to one,
// a file far too big) is moved aside as "UserSysInfo.ini.damaged" and the
// start goes on with defaults.

#include "app/ProcessState.h"

#include <QStringList>

#include <initializer_list>
#include <span>

namespace platform {
class Clock;
}

namespace app {

struct SettingsStartReport {
    bool fileExisted = false;
    bool fileDamaged = false;   // existed but held no settings; it was moved aside
    QStringList folderFailures; // folders that could not be created
    QStringList problems;       // damaged values that were replaced
};

// Forms the per-user folder tree in `state`, creates the folders, removes
// what interrupted saves left in them and loads the settings record,
// creating the file on a first start.
SettingsStartReport loadUserSettings(ProcessState& state, const platform::Clock& clock);

// A file written under another profile starts over for folders and
// language; then the stored folders and language are taken, or the locale
// language on a first start. Returns the language to apply.
QString applyProfileAndLanguage(ProcessState& state);

// Whether a write is the last one before the program ends: a failure is
// shown each time then, while during the run the same failure (a full disk
// at every photo number) is shown once until a write succeeds again.
enum class SettingsWrite { DuringRun, AtClose };

// Writes the whole record, the three folders taken from CurBmpPath,
// CurJpgPath and CurAviPath. A failure is logged and shown with the file
// and the system's reason; the old file stays as it was.
bool SysInfoUserSet(ProcessState& state, SettingsWrite when = SettingsWrite::DuringRun);

// Writes only the given members into the existing file:
// writeDefDataMembers(state, {&DefDataRecord::AutoSave}).
bool writeDefDataMembers(const ProcessState& state, std::span<const DefDataMember> members);
inline bool writeDefDataMembers(const ProcessState& state,
                                std::initializer_list<DefDataMember> members) {
    return writeDefDataMembers(state,
                               std::span<const DefDataMember>(members.begin(), members.size()));
}

} // namespace app
