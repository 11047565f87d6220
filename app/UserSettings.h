#pragma once

// The settings part of the program's start (folders, "UserSysInfo.ini",
// profile and language checks) and the writes of the record. Failures are
// logged and shown through the message box seam; none stops the start.

#include "app/ProcessState.h"

#include <QStringList>

namespace platform {
class Clock;
}

namespace app {

struct SettingsStartReport {
    bool fileExisted = false;
    bool fileDamaged = false;   // existed but held no settings; a copy was kept
    QStringList folderFailures; // folders that could not be created
    QStringList problems;       // damaged values that were replaced
};

// Forms the per-user folder tree in `state`, creates the folders and loads
// the settings record, creating the file on a first start.
SettingsStartReport loadUserSettings(ProcessState& state, const platform::Clock& clock);

// A file written under another profile starts over for folders and
// language; then the stored folders and language are taken, or the locale
// language on a first start. Returns the language to apply.
QString applyProfileAndLanguage(ProcessState& state);

// Writes the whole record, the three folders taken from CurBmpPath,
// CurJpgPath and CurAviPath. A failure is logged and shown; the old file
// stays as it was.
bool SysInfoUserSet(ProcessState& state);

// Writes only the named members into the existing file.
bool writeDefDataKeys(const ProcessState& state, const QStringList& members);

} // namespace app
