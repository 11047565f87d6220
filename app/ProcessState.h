#pragma once

// The settings side of the process: what the command line asked for, the
// settings record and the per-user folders. Plain data; ProgramState owns
// the one instance and signals the run-time flags beside it.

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
};

} // namespace app
