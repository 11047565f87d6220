#pragma once

// What a still file is, by its first bytes rather than its name, and the
// reading of files from the picture library: regular files only, opened so
// that a pipe or device carrying a picture's name can never block the
// program, and never more than a set size.

#include "library/NamingRules.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace library {

// "BM" is a BMP, FF D8 a JPEG; anything else is neither.
std::optional<StillFormat> sniffStillFormat(const QByteArray& head);

// Up to `bytes` first bytes of a regular file; empty for anything else
// (missing, a folder, a pipe, a device) or when it cannot be read.
QByteArray readFileHead(const QString& path, int bytes);

// The whole of a regular file of at most `maxBytes`; nothing, with the
// reason in `error`, for anything else.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                          QString* error = nullptr);

// Whether `path` names a regular file (following a symbolic link).
bool isRegularFile(const QString& path);

} // namespace library
