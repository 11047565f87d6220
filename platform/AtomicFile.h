#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `data` to a temporary file in the same folder and renames it over
// `path`, so a reader never sees a half-written file and a failed write
// leaves the old file as it was. On failure returns false and, when `error`
// is given, a sentence naming the file and the reason.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace platform
