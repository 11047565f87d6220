#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's hidden list of diagnostic lines ("Connect Error",
// "Exception Error at ..."). Nothing reads it back in normal use; with
// --verbose each line is mirrored to stderr. Safe to call from any thread.
class DiagnosticLog {
public:
    static void append(const QString& line);
    static void setMirrorToStderr(bool on);
    static QStringList lines();
    static void clear();
};

} // namespace platform
