/*
 * Works out the program's folders from the environment, the executable's location and the password
 * database. assetDir and assetPath resolve the read-only data, profileDir the home folder, and
 * userDataDir the per-user data folder under it.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

QString envPath(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object (engine tests): ask the kernel.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

} // namespace

QString assetDirFor(const QString& executableFolder) {
    // A build tree keeps the data beside the executable; an installed
    // program keeps it in <prefix>/share/kq next to <prefix>/bin.
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/kq"));
    // The installed folder is used only when the executable's folder has no Lang and the installed
    // one does; /usr/bin then maps to /usr/share/kq.
    if (!QFileInfo::exists(executableFolder + QStringLiteral("/Lang")) &&
        QFileInfo::exists(installed + QStringLiteral("/Lang")))
        return installed;
    return executableFolder;
}

QString assetDir() {
    const QString forced = envPath("KQ_DATA_DIR");
    return forced.isEmpty() ? assetDirFor(executableDir()) : forced;
}

QString assetPath(const QString& relative) {
    return assetDir() + u'/' + relative;
}

QString profileDir() {
    const QString home = envPath("HOME");
    if (!home.isEmpty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it sets no limit; 16384 bytes is used then.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return QString::fromLocal8Bit(found->pw_dir);
    return {};
}

QString userDataDir() {
    QString base = envPath("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = profileDir() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Corvane Technology/KQ12-CAM/");
}

} // namespace platform
