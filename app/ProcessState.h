#pragma once

// Process-wide state of the user-interface thread: the command-line
// choices, the settings record and the shared flags every window reads.

#include "app/DefData.h"

#include <QString>

namespace app {

// What the command line (and its environment twins) asked for.
struct CommandLineOptions {
    bool virtualCamera = false; // --virtual-camera or KQ_VIRTUAL_CAMERA=1
    bool verbose = false;       // --verbose: diagnostics mirrored to stderr
};

struct ProcessState {
    CommandLineOptions options;

    DefDataRecord DefData;

    QString UserDataDir; // ends with "/"
    QString TempImagePath;
    QString SettingsFile;
    QString DefaultBmpPath;
    QString DefaultJpgPath;
    QString DefaultAviPath;
    QString CoverPath;
    QString CurBmpPath;
    QString CurJpgPath;
    QString CurAviPath;

    bool DeviceFound = false;
    bool DeviceConnected = false;
    bool VideoRecording = false;
    bool VideoPlaying = false;
    bool AppClosing = false;
    bool IsKQ05 = false;
    bool IsKQ06 = false;
    bool IsKQ12 = false;
    bool AutoSaveOn = false; // run-time copy of the "Auto Save" menu check
    bool VmrAvailable = true;
    int WorkMode = 0;
    int WindowSizeMode = 0;
};

ProcessState& processState();

// Back to a fresh process (tests).
void resetProcessState();

} // namespace app
