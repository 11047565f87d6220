#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Line files: UTF-16LE with byte order mark and CR LF line ends. Reading
// also accepts UTF-8 and any of CR LF, LF or CR, so a file that passed
// through another editor still loads.
std::optional<QStringList> readLineFile(const QString& path, QString* error = nullptr);

// Splits decoded text into lines; a final line end does not make an extra
// empty line.
QStringList splitLines(const QString& text);

// Writes the lines atomically, each ended by CR LF.
bool writeLineFile(const QString& path, const QStringList& lines, QString* error = nullptr);

} // namespace platform
