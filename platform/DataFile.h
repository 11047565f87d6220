#pragma once

// Reading the files the program keeps in its data folder, which anyone with
// access to that folder may have replaced by something else: a pipe that
// never delivers, a link to a device that never ends, a file of gigabytes.

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>

namespace platform {

enum class ReadStatus {
    Ok,
    Missing, // nothing at the path
    Refused, // something that is not a file of ours: `error` says what
    Failed,  // a regular file the system would not let us read
};

struct DataFileRead {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    FileError error;
};

// Reads the regular file at `path`, at most `maxBytes` of it. A symbolic
// link is followed only to a regular file of the link's owner. Anything
// else (a pipe, a device, a folder, a socket, a link to nothing or to a
// file of another user) is refused without reading a byte or waiting, and
// so is a file larger than `maxBytes`.
DataFileRead readDataFile(const QString& path, qint64 maxBytes);

// Moves whatever is at `path` (a link itself, not what it leads to) to
// `path` + ".damaged", replacing an older one, so a fresh file can start
// while the old bytes stay for the user to look at. Returns the new path,
// or an empty text with `error` filled.
QString setFileAside(const QString& path, FileError* error = nullptr);

} // namespace platform
