#pragma once

#include <QString>

namespace platform {

// Why a file could not be read or written.
enum class FileProblem {
    None,
    System,      // the system refused: `code` holds its errno value
    NotRegular,  // a folder, device, pipe or socket, or a link to one or to nothing
    ForeignLink, // a link to a file that belongs to another user than the link
    TooBig,      // larger than any real file of its kind
};

struct FileError {
    QString path;
    FileProblem problem = FileProblem::None;
    int code = 0;
    bool writing = true;

    explicit operator bool() const { return problem != FileProblem::None; }
    // The system's own text for `code` ("No space left on device"), or a
    // plain English sentence for the problems the system has no code for.
    QString reason() const;
    // "Unable to write to <path>: <reason>" (or "Unable to read <path>: ...").
    QString message() const;
};

FileError systemError(const QString& path, int code, bool writing);
FileError fileProblem(const QString& path, FileProblem problem, bool writing);

// strerror in the user's language, safe from any thread.
QString systemErrorText(int code);

} // namespace platform
