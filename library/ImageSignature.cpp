/*
 * Opens library files as descriptors that must be regular files and reads them from offset zero.
 * Three entry points share this: a head of a few bytes for sniffing, a whole file under a byte
 * limit for decoding, and a plain stat test. sniffStillFormat tells BMP from JPEG by two bytes
 * alone.
 */
#include "library/ImageSignature.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {

namespace {

// A descriptor of a regular file, or -1. O_NONBLOCK keeps the open of a
// pipe without a writer from waiting; the type is checked on the open
// descriptor, so a swap between a check and the open cannot slip through.
class RegularFile {
public:
    RegularFile(const QString& path, QString* error) {
        const QByteArray name = QFile::encodeName(path);
        // O_CLOEXEC keeps the descriptor out of child processes. O_NOCTTY keeps a terminal device
        // from becoming the controlling terminal.
        fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        // On failure the descriptor is closed and set to -1, so ok() is false and the destructor
        // closes nothing twice.
        if (::fstat(fd_, &stat_) != 0 || !S_ISREG(stat_.st_mode)) {
            if (error)
                *error = QStringLiteral("not a regular file");
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RegularFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    qint64 size() const { return qint64(stat_.st_size); }

    // Reads up to `length` bytes from the start; the count read, or -1.
    qint64 readInto(char* buffer, qint64 length) const {
        qint64 done = 0;
        while (done < length) {
            // pread at offset done reads from the start whatever was read before, and retries a
            // call interrupted by a signal. n == 0 is end of file, so a short file gives fewer
            // bytes than asked.
            const ssize_t n = ::pread(fd_, buffer + done, size_t(length - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

private:
    int fd_ = -1;
    struct stat stat_ {};
};

} // namespace

std::optional<StillFormat> sniffStillFormat(const QByteArray& head) {
    if (head.size() < 2)
        return std::nullopt;
    const auto b0 = uint8_t(head[0]), b1 = uint8_t(head[1]);
    if (b0 == 'B' && b1 == 'M')
        return StillFormat::Bmp;
    if (b0 == 0xFF && b1 == 0xD8)
        return StillFormat::Jpeg;
    return std::nullopt;
}

QByteArray readFileHead(const QString& path, int bytes) {
    const RegularFile file(path, nullptr);
    // A zero or negative count gives an empty head, the same as a file that cannot be opened.
    if (!file.ok() || bytes <= 0)
        return {};
    QByteArray head(bytes, Qt::Uninitialized);
    const qint64 n = file.readInto(head.data(), bytes);
    if (n < 0)
        return {};
    head.truncate(qsizetype(n));
    return head;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* error) {
    const RegularFile file(path, error);
    if (!file.ok())
        return std::nullopt;
    // The limit is checked against the size fstat measured. With kMaxStillFileBytes the message
    // reads "larger than 512 MB".
    if (file.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("the file is larger than %1 MB").arg(maxBytes >> 20);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
    const qint64 n = file.readInto(bytes.data(), bytes.size());
    if (n < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // Reading stops at the measured size, so a file that grew in the meantime gives only its first
    // bytes.
    bytes.truncate(qsizetype(n)); // shrunk since it was measured
    return bytes;
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, and an empty path is false without a system call.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

} // namespace library
