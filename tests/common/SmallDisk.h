#pragma once

// A tmpfs of a few pages mounted for one test, for faults that only a file
// system that really runs out of space shows: a writer that trusts a
// buffered write, a flush whose failure goes unseen. Mounting needs root,
// as in CI; elsewhere the test is skipped with the reason.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024) {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("needs root to mount a small tmpfs");
            return;
        }
        if (!mountPoint_.isValid()) {
            why_ = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("kq-test", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            why_ = QStringLiteral("mounting a tmpfs failed: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString path() const { return mountPoint_.path(); }

    // Takes every free byte with a filler file, then gives `leave` bytes
    // back, so a write can start and then run out of space half-way. True
    // once a write was refused for lack of space.
    bool fill(qint64 leave = 0) {
        const QByteArray filler = QFile::encodeName(path() + QStringLiteral("/.filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'f');
        bool full = false;
        off_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
            size += n; // a short write took the last bytes; the next one is refused
        }
        if (full && leave > 0)
            full = ::ftruncate(fd, size > leave ? size - leave : 0) == 0;
        ::close(fd);
        return full;
    }
    void release() { ::unlink(QFile::encodeName(path() + QStringLiteral("/.filler")).constData()); }

private:
    QTemporaryDir mountPoint_;
    bool mounted_ = false;
    QString why_;
};

} // namespace testing_support

#define KQ_REQUIRE_SMALL_DISK(disk)                                                                \
    do {                                                                                           \
        if (!(disk).mounted())                                                                     \
            GTEST_SKIP() << (disk).why().toStdString();                                            \
    } while (0)
