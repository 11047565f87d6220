#pragma once

// The desktop's own programs: open a web address in the browser, a file in
// the program the desktop associates with it, a folder in the file manager.
// Always by URL through the desktop service, never through a shell command,
// so no file name can become a command. Tests install a recorder instead.

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// Opens `url`; false when the desktop could not.
using DesktopOpener = std::function<bool(const QUrl& url)>;
void setDesktopOpener(DesktopOpener opener);

// Only http and https addresses; anything else is refused (and logged).
bool openWebAddress(const QString& address);
// A file or folder that exists on this machine, as a file:// URL.
bool openLocalPath(const QString& path);

} // namespace platform
