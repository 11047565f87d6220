#pragma once

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Writes `data` to a new temporary file in the same folder, syncs it to the
// disk and renames it over `path`, so a reader never sees a half-written
// file and a failed write leaves the old file byte for byte as it was. Every
// failed write, sync, close and rename is reported: false and, when `error`
// is given, the file and the system's reason.
//
// What is at `path` decides where the bytes go:
// - nothing, or a regular file: the file at `path`;
// - a symbolic link to a regular file of the link's owner: that file is
//   replaced, through a temporary file in its own folder, and the link stays
//   as it is (a user who links the file elsewhere keeps the link);
// - anything else (a folder, a pipe, a device, a socket, a link to one of
//   these, to nothing, or to a file of another user): nothing is written.
// After the rename the folder is synced too; should that fail the new file
// is in place but the write is still reported as failed, since it might not
// survive a power cut. The first write into a folder in a run also removes
// the stale temporary files of killed writers there
// (removeStaleTemporaryFiles).
bool writeFileAtomically(const QString& path, const QByteArray& data, FileError* error = nullptr);

// Part of every temporary file name of the writer: "." + the file's name +
// this marker + the writing process's id + "-" + random letters.
inline constexpr char kTemporaryFileMarker[] = ".kq-save-";

// Removes the temporary files the writer left in `folder` (not below it)
// when a process was killed between writing and renaming: only regular files
// named by the writer, owned by this user, whose process is gone (no
// process has its id, or the one that has it started after the file was
// last written). Returns the paths removed.
QStringList removeStaleTemporaryFiles(const QString& folder);

} // namespace platform
