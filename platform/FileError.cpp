/*
 * Turns a FileError into the text shown to the user. That is the system's own wording for an errno
 * value, or a fixed English sentence for problems that have no code, placed inside a read or write
 * message that names the path.
 */
#include "platform/FileError.h"

#include <cstring>

namespace platform {

namespace {

// The GNU strerror_r returns the text; the POSIX one fills the buffer.
[[maybe_unused]] const char* errorTextOf(const char* gnuResult, const char*) {
    // Only the overload that matches the return type of the platform's strerror_r gets called; the
    // other stays unused, which is why both are marked maybe_unused.
    return gnuResult;
}
[[maybe_unused]] const char* errorTextOf(int posixResult, const char* buffer) {
    return posixResult == 0 ? buffer : "Unknown error";
}

} // namespace

QString systemErrorText(int code) {
    char buffer[256] = {};
    return QString::fromLocal8Bit(errorTextOf(strerror_r(code, buffer, sizeof buffer), buffer));
}

QString FileError::reason() const {
    switch (problem) {
    case FileProblem::None:
        return {};
    case FileProblem::System:
        return systemErrorText(code);
    case FileProblem::NotRegular:
        return QStringLiteral("Not a regular file");
    case FileProblem::ForeignLink:
        return QStringLiteral("A link to a file of another user");
    case FileProblem::TooBig:
        return QStringLiteral("Too large for a file of this kind");
    }
    // Reached only by a value outside the listed enumerators.
    return {};
}

QString FileError::message() const {
    return (writing ? QStringLiteral("Unable to write to %1: %2")
                    : QStringLiteral("Unable to read %1: %2"))
        .arg(path, reason());
}

FileError systemError(const QString& path, int code, bool writing) {
    return FileError{path, FileProblem::System, code, writing};
}

FileError fileProblem(const QString& path, FileProblem problem, bool writing) {
    // The code is 0 here; only System problems carry an errno value.
    return FileError{path, problem, 0, writing};
}

} // namespace platform
