/*
 * Forms the per-user folder and file paths from one base folder, then creates those folders on
 * disk. userFoldersUnder only joins texts and touches nothing. createUserFolders passes each of
 * the seven folders to makeFolderChain, which creates the missing levels one at a time, and keeps
 * one message for each distinct failure.
 */
#include "app/UserFolders.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace app {

UserFolders userFoldersUnder(const QString& userDataDir) {
    QString root = userDataDir;
    // The slash is added once so every child below can be formed by plain joining: "/home/u/App"
    // becomes "/home/u/App/", and "DATA" then gives "/home/u/App/DATA".
    if (!root.endsWith(u'/'))
        root += u'/';
    UserFolders f;
    f.userDataDir = root;
    f.tempImagePath = root + QStringLiteral("Temp.bmp");
    f.settingsFile = root + QStringLiteral("UserSysInfo.ini");
    f.dataDir = root + QStringLiteral("DATA");
    f.imageDir = f.dataDir + QStringLiteral("/Image");
    f.defaultBmpPath = f.imageDir + QStringLiteral("/Bmp");
    f.defaultJpgPath = f.imageDir + QStringLiteral("/Jpg");
    f.defaultAviPath = f.dataDir + QStringLiteral("/Video");
    f.coverDir = f.imageDir + QStringLiteral("/Cover");
    return f;
}

namespace {

// mkdir of each missing level, so the reason of a failure is the system's
// own and names the level that failed.
QString makeFolderChain(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return {};
    const QStringList parts = clean.split(u'/');
    QString current;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // An absolute path splits with an empty first part, which the isEmpty test skips: "/a/b"
        // gives "", "a", "b", so current becomes "", then "/a", then "/a/b".
        current += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        if (current.isEmpty() || QFileInfo(current).isDir())
            continue;
        const QByteArray native = QFile::encodeName(current);
        // EEXIST is not counted as a failure, since the level may have appeared after the isDir
        // check; the check below then tells a folder from a file of that name.
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
            return QStringLiteral("The folder \"%1\" could not be created: %2.")
                .arg(current, QString::fromLocal8Bit(std::strerror(errno)));
        if (!QFileInfo(current).isDir())
            return QStringLiteral("The folder \"%1\" could not be created: a file of that name "
                                  "is in the way.")
                .arg(current);
    }
    return {};
}

} // namespace

QStringList createUserFolders(const UserFolders& folders) {
    QStringList failures;
    for (const QString& path :
         {folders.userDataDir, folders.dataDir, folders.imageDir, folders.defaultBmpPath,
          folders.defaultJpgPath, folders.defaultAviPath, folders.coverDir}) {
        const QString failure = makeFolderChain(path);
        // A failing parent gives the same sentence for every folder under it, so repeats are
        // dropped: a DATA that cannot be made yields one message, not five.
        if (!failure.isEmpty() && !failures.contains(failure))
            failures << failure;
    }
    return failures;
}

} // namespace app
