#pragma once

#include "platform/DataFile.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Line files: UTF-16LE with byte order mark and CR LF line ends. Reading
// also accepts UTF-8 and any of CR LF, LF or CR, so a file that passed
// through another editor still loads. The file is read as readDataFile
// does, at most `maxBytes` of it.
inline constexpr qint64 kMaxLineFileBytes = 16 * 1024 * 1024;
std::optional<QStringList> readLineFile(const QString& path, FileError* error = nullptr,
                                        qint64 maxBytes = kMaxLineFileBytes);

// Splits decoded text into lines; a final line end does not make an extra
// empty line.
QStringList splitLines(const QString& text);

// Writes the lines atomically, each ended by CR LF.
bool writeLineFile(const QString& path, const QStringList& lines, FileError* error = nullptr);

} // namespace platform
