#pragma once

#include <QString>

namespace platform {

// Folder of the running executable, where the program's data lives
// ("Lang/", "Bitmap/", "Sys/"). KQ_DATA_DIR overrides it, so test binaries
// built elsewhere find the same files.
QString assetDir();
// The data folder for an executable in `executableFolder`: that folder
// itself, or "../share/kq" beside it when the program is installed.
QString assetDirFor(const QString& executableFolder);
QString assetPath(const QString& relative);

// The user's profile folder: $HOME, or the password database entry when
// HOME is unset or empty. Empty only when neither exists.
QString profileDir();

// $XDG_DATA_HOME (default: profile + "/.local/share") + "/Corvane Technology/KQ12-CAM/".
QString userDataDir();

} // namespace platform
