#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The per-user data folder tree. Folder texts carry no trailing slash,
// except `userDataDir` itself.
struct UserFolders {
    QString userDataDir; // ".../Corvane Technology/KQ12-CAM/"
    QString tempImagePath;
    QString settingsFile;
    QString dataDir;
    QString imageDir;
    QString defaultBmpPath;
    QString defaultJpgPath;
    QString defaultAviPath;
    QString coverDir;
};

UserFolders userFoldersUnder(const QString& userDataDir);

// Creates whatever is missing, parents first. Returns one sentence per
// folder that could not be created (empty when all exist).
QStringList createUserFolders(const UserFolders& folders);

} // namespace app
