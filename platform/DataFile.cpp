#include "platform/DataFile.h"

#include <algorithm>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

DataFileRead refused(const QString& path, FileProblem problem) {
    return {ReadStatus::Refused, {}, fileProblem(path, problem, false)};
}

DataFileRead failed(const QString& path, int code) {
    return {ReadStatus::Failed, {}, systemError(path, code, false)};
}

constexpr qint64 kReadPiece = 64 * 1024;

// Reads to the end, giving up once more than `maxBytes` arrived: the size
// the file claimed need not be the size it has.
bool readUpTo(int fd, qint64 maxBytes, QByteArray& out, bool& tooBig) {
    constexpr qint64 kChunk = kReadPiece;
    tooBig = false;
    for (;;) {
        const qint64 room = std::min(kChunk, maxBytes + 1 - out.size());
        const qsizetype at = out.size();
        out.resize(at + room);
        const ssize_t n = ::read(fd, out.data() + at, size_t(room));
        if (n < 0) {
            out.resize(at);
            if (errno == EINTR)
                continue;
            return false;
        }
        out.resize(at + n);
        if (n == 0)
            return true;
        if (out.size() > maxBytes) {
            tooBig = true;
            out.clear();
            return true;
        }
    }
}

} // namespace

DataFileRead readDataFile(const QString& path, qint64 maxBytes) {
    const QByteArray local = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(local.constData(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {ReadStatus::Missing, {}, {}};
        return failed(path, errno);
    }
    // Checked before opening: opening a device or a pipe can itself block or
    // change the device.
    struct stat file = entry;
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (S_ISLNK(entry.st_mode)) {
        if (::stat(local.constData(), &file) != 0)
            return errno == ENOENT || errno == ELOOP || errno == ENOTDIR
                       ? refused(path, FileProblem::NotRegular)
                       : failed(path, errno);
        if (!S_ISREG(file.st_mode))
            return refused(path, FileProblem::NotRegular);
        if (file.st_uid != entry.st_uid)
            return refused(path, FileProblem::ForeignLink);
    } else if (S_ISREG(entry.st_mode)) {
        flags |= O_NOFOLLOW;
    } else {
        return refused(path, FileProblem::NotRegular);
    }
    if (file.st_size > maxBytes)
        return refused(path, FileProblem::TooBig);

    const int fd = ::open(local.constData(), flags);
    if (fd < 0)
        return errno == ELOOP ? refused(path, FileProblem::NotRegular) : failed(path, errno);
    // What was opened must be what was checked, not something swapped in.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(path, code);
    }
    if (!S_ISREG(opened.st_mode) || opened.st_dev != file.st_dev || opened.st_ino != file.st_ino) {
        ::close(fd);
        return refused(path, FileProblem::NotRegular);
    }
    DataFileRead result{ReadStatus::Ok, {}, {}};
    // Room for what the file says it holds and the last read's piece (which
    // tells whether it grew), so the buffer is not grown, and doubled,
    // piece by piece.
    result.bytes.reserve(qsizetype(std::min<qint64>(opened.st_size, maxBytes) + kReadPiece + 1));
    bool tooBig = false;
    if (!readUpTo(fd, maxBytes, result.bytes, tooBig))
        result = failed(path, errno);
    else if (tooBig)
        result = refused(path, FileProblem::TooBig);
    ::close(fd);
    return result;
}

QString setFileAside(const QString& path, FileError* error) {
    const QString aside = path + QStringLiteral(".damaged");
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        return aside;
    if (error)
        *error = systemError(path, errno, true);
    return {};
}

} // namespace platform
