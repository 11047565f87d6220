#include "platform/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace platform {

namespace {

// A temporary name must stay within NAME_MAX once the marker, the process
// id and the random part are added.
constexpr int kMaxNameInTemporary = 200;
constexpr int kRandomLetters = 8;
constexpr int kNameAttempts = 100;
// The kernel gives a process's start to the clock tick and the boot time
// to the second: a process that started within this much of a file's last
// write may have written it.
constexpr double kStartUncertaintySeconds = 1.5;

struct Target {
    QByteArray file;   // the file to replace: the path itself or the end of its link
    QByteArray folder; // its folder, where the temporary file goes
    QByteArray name;   // its name within the folder
    bool exists = false;
    struct stat status {};
};

QByteArray folderOf(const QByteArray& file) {
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return file.left(slash);
}

// Decides where the bytes of `path` go (see the header). Fills `error` and
// returns false when nothing may be written there.
bool resolveTarget(const QString& path, Target& target, FileError& error) {
    const QByteArray local = QFile::encodeName(path);
    target.file = local;
    struct stat link {};
    if (::lstat(local.constData(), &link) != 0) {
        if (errno != ENOENT) {
            error = systemError(path, errno, true);
            return false;
        }
    } else if (S_ISREG(link.st_mode)) {
        target.exists = true;
        target.status = link;
    } else if (S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(local.constData(), nullptr);
        if (!resolved) {
            const int code = errno;
            error = code == ENOENT || code == ELOOP || code == ENOTDIR
                        ? fileProblem(path, FileProblem::NotRegular, true)
                        : systemError(path, code, true);
            return false;
        }
        target.file = QByteArray(resolved);
        std::free(resolved);
        if (::stat(target.file.constData(), &target.status) != 0) {
            error = systemError(path, errno, true);
            return false;
        }
        if (!S_ISREG(target.status.st_mode)) {
            error = fileProblem(path, FileProblem::NotRegular, true);
            return false;
        }
        if (target.status.st_uid != link.st_uid) {
            error = fileProblem(path, FileProblem::ForeignLink, true);
            return false;
        }
        target.exists = true;
    } else {
        error = fileProblem(path, FileProblem::NotRegular, true);
        return false;
    }
    target.folder = folderOf(target.file);
    target.name = target.file.mid(target.file.lastIndexOf('/') + 1);
    return true;
}

QByteArray temporaryName(const Target& target) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray random(kRandomLetters, '\0');
    for (char& c : random)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return target.folder + "/." + target.name.left(kMaxNameInTemporary) + kTemporaryFileMarker +
           QByteArray::number(qint64(::getpid())) + '-' + random;
}

// Creates the temporary file exclusively, so nothing that is already there
// (another writer's file, a link planted under the name) is ever opened.
int createTemporary(const Target& target, QByteArray& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = temporaryName(target);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                   target.exists ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size > size_t(INT_MAX) ? size_t(INT_MAX) : size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The replaced file keeps its owner where we may set it, and its rights.
void takeOverOwnerAndRights(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        (void)::fchown(fd, old.st_uid, old.st_gid); // refused unless privileged: keep ours
    (void)::fchmod(fd, old.st_mode & 0777);
}

bool syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int code = errno;
    ::close(fd);
    errno = code;
    return synced;
}

// The first write into a folder takes away what killed writers left there:
// the writer writes wherever the user points it, not only into the folders
// the start sweeps.
void sweepFolderOnce(const QByteArray& folder) {
    static std::mutex lock;
    static std::set<QByteArray> swept;
    {
        std::lock_guard guard(lock);
        if (!swept.insert(folder).second)
            return;
    }
    removeStaleTemporaryFiles(QFile::decodeName(folder));
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, FileError* error) {
    FileError failure;
    auto fail = [&](const FileError& why) {
        if (error)
            *error = why;
        return false;
    };
    Target target;
    if (!resolveTarget(path, target, failure))
        return fail(failure);
    sweepFolderOnce(target.folder);

    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return fail(systemError(path, errno, true));
    if (target.exists)
        takeOverOwnerAndRights(fd, target.status);
    bool ok = writeAll(fd, data.constData(), size_t(data.size()));
    int code = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    // close reports what a network file system could not write back.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.constData(), target.file.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(systemError(path, code, true));
    }
    if (!syncFolder(target.folder))
        return fail(systemError(path, errno, true));
    return true;
}

namespace {

// The process id in a temporary file name, or 0 when it is not one of ours.
pid_t writerOf(const char* name) {
    if (name[0] != '.')
        return 0;
    const char* marker = std::strstr(name + 1, kTemporaryFileMarker);
    if (!marker || marker == name + 1)
        return 0;
    const char* digits = marker + sizeof kTemporaryFileMarker - 1;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '-' || pid <= 0 || pid > INT_MAX)
        return 0;
    if (std::strlen(end + 1) != size_t(kRandomLetters))
        return 0;
    return pid_t(pid);
}

// When the process `pid` started, in seconds since the epoch; 0 when it
// cannot be told.
double processStart(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile machine(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !machine.open(QIODevice::ReadOnly))
        return 0;
    // The name in parentheses may hold anything; the fields follow the last ')'.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the line, the 20th after the name.
    constexpr int kStartTimeField = 19;
    bool ok = false;
    const qulonglong ticks = fields.value(kStartTimeField).toULongLong(&ok);
    if (!ok)
        return 0;
    qulonglong boot = 0;
    for (const QByteArray& l : machine.read(1 << 16).split('\n'))
        if (l.startsWith("btime "))
            boot = l.mid(6).trimmed().toULongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || boot == 0 || perSecond <= 0)
        return 0;
    return double(boot) + double(ticks) / double(perSecond);
}

// Whether the process that wrote a temporary file (last written at
// `written`) is gone: no process has its id, or the one that has it now
// started after the file was written, so it took the id over.
bool writerIsGone(pid_t pid, const struct stat& file) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const double started = processStart(pid);
    const double written = double(file.st_mtim.tv_sec) + double(file.st_mtim.tv_nsec) / 1e9;
    return started > 0 && started > written + kStartUncertaintySeconds;
}

} // namespace

QStringList removeStaleTemporaryFiles(const QString& folder) {
    QStringList removed;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = writerOf(entry->d_name);
        if (pid == 0 || pid == ::getpid())
            continue;
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        if (status.st_uid != ::geteuid() || !writerIsGone(pid, status))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) {
            QString base = folder;
            if (!base.endsWith(u'/'))
                base += u'/';
            removed << base + QFile::decodeName(entry->d_name);
        }
    }
    ::closedir(dir);
    return removed;
}

} // namespace platform
