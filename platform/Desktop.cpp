/*
 * Opens web addresses and existing local paths by URL through the desktop service, or through an
 * opener installed with setDesktopOpener. Both public functions check their input, log refusals to
 * DiagnosticLog and pass a URL to the shared open helper. The opener is one function-local static,
 * so setting it affects every later call.
 */
#include "platform/Desktop.h"

#include "platform/DiagnosticLog.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

namespace {

DesktopOpener& opener() {
    static DesktopOpener o;
    return o;
}

// An installed opener handles the call instead of the desktop service, and its failures are not
// logged here.
bool open(const QUrl& url) {
    if (opener())
        return opener()(url);
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        DiagnosticLog::append(QStringLiteral("The desktop could not open %1").arg(url.toString()));
    return opened;
}

} // namespace

void setDesktopOpener(DesktopOpener o) {
    opener() = std::move(o);
}

bool openWebAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        DiagnosticLog::append(
            QStringLiteral("Not a web address, not opened: %1").arg(address.left(200)));
        return false;
    }
    return open(url);
}

bool openLocalPath(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        DiagnosticLog::append(QStringLiteral("Nothing to open at %1").arg(path.left(200)));
        return false;
    }
    return open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace platform
