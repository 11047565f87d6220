#include "platform/AtomicFile.h"

#include "tests/common/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

mode_t modeOf(const QString& path, bool follow = false) {
    struct stat s {};
    const QByteArray p = QFile::encodeName(path);
    if ((follow ? ::stat(p.constData(), &s) : ::lstat(p.constData(), &s)) != 0)
        return 0;
    return s.st_mode;
}

} // namespace

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    ASSERT_TRUE(platform::writeFileAtomically(path, "old"));
    ASSERT_TRUE(platform::writeFileAtomically(path, "new content"));
    EXPECT_EQ(bytesOf(path), "new content");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"f.bin"});
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    ASSERT_TRUE(platform::writeFileAtomically(path, "old"));

    // A file size limit makes the write itself fail half-way, whatever the
    // rights of the user running the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    platform::FileError error;
    const bool ok = platform::writeFileAtomically(path, QByteArray(64 * 1024, 'n'), &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_TRUE(error.message().startsWith("Unable to write to " + path + ": "))
        << error.message().toStdString();
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"f.bin"}) << "temporary file left behind";
}

// The fault a size limit cannot show: on a file system that is really full a
// buffered writer may learn of the lost bytes only when it flushes, and must
// not rename an empty file over the old one then.
TEST(AtomicFile, OnAFullDiskTheOldFileStaysByteForByteAndTheReasonIsNoSpace) {
    testing_support::SmallDisk disk;
    KQ_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + "/f.bin";
    const QByteArray old("[Initial]\nDefData.Init=1\n");
    ASSERT_TRUE(platform::writeFileAtomically(path, old));
    ASSERT_TRUE(disk.fill());

    for (const QByteArray& next : {QByteArray(3000, 'n'), QByteArray("x")}) {
        SCOPED_TRACE(next.size());
        platform::FileError error;
        EXPECT_FALSE(platform::writeFileAtomically(path, next, &error));
        EXPECT_EQ(error.problem, platform::FileProblem::System);
        EXPECT_EQ(error.code, ENOSPC);
        EXPECT_EQ(error.reason(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_TRUE(error.message().contains("f.bin"));
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(entriesOf(disk.path()), (QStringList{".filler", "f.bin"}));
    }
    // Room for part of the new content only: the write stops half-way.
    disk.release();
    ASSERT_TRUE(disk.fill(8 * 1024));
    platform::FileError error;
    EXPECT_FALSE(platform::writeFileAtomically(path, QByteArray(64 * 1024, 'h'), &error));
    EXPECT_EQ(error.code, ENOSPC);
    EXPECT_EQ(bytesOf(path), old);
    EXPECT_EQ(entriesOf(disk.path()), (QStringList{".filler", "f.bin"}));

    disk.release();
    EXPECT_TRUE(platform::writeFileAtomically(path, "room again"));
    EXPECT_EQ(bytesOf(path), "room again");
}

TEST(AtomicFile, MissingFolderFails) {
    platform::FileError error;
    EXPECT_FALSE(platform::writeFileAtomically("/nonexistent/folder/f.bin", "x", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(AtomicFile, TheReplacedFileKeepsItsRights) {
    QTemporaryDir dir;
    const QString path = dir.filePath("private.ini");
    writePlain(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(platform::writeFileAtomically(path, "new"));
    EXPECT_EQ(modeOf(path) & 0777, 0640u);
}

// Where the bytes go is decided by what is at the path. A link to a regular
// file of the link's owner leads the write to that file, replaced in its own
// folder, and stays a link; nothing else is written through.
TEST(AtomicFile, WhatIsAtThePathDecidesWhereTheBytesGo) {
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const QString path = data.filePath("UserSysInfo.ini");

    // Linked to a regular file of the same owner: that file takes the bytes.
    const QString target = elsewhere.filePath("kept-in-dotfiles.ini");
    writePlain(target, "old");
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(platform::writeFileAtomically(path, "through the link"));
    EXPECT_TRUE(S_ISLNK(modeOf(path)));
    EXPECT_EQ(bytesOf(target), "through the link");
    EXPECT_EQ(entriesOf(elsewhere.path()), QStringList{"kept-in-dotfiles.ini"});
    QFile::remove(path);

    const QString fifo = elsewhere.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = elsewhere.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString nowhere = elsewhere.filePath("not-there");

    struct Case {
        const char* what;
        std::function<void()> make;
        QString untouched; // must keep its kind and content
        platform::FileProblem problem;
    };
    const std::vector<Case> cases{
        {"a link to a pipe", [&] { QFile::link(fifo, path); }, fifo,
         platform::FileProblem::NotRegular},
        {"a link to a device", [&] { QFile::link("/dev/null", path); }, "/dev/null",
         platform::FileProblem::NotRegular},
        {"a link to a folder", [&] { QFile::link(folder, path); }, folder,
         platform::FileProblem::NotRegular},
        {"a link to nothing", [&] { QFile::link(nowhere, path); }, nowhere,
         platform::FileProblem::NotRegular},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); }, path,
         platform::FileProblem::NotRegular},
        {"a folder", [&] { QDir().mkpath(path); }, path, platform::FileProblem::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const mode_t before = modeOf(c.untouched, true);
        platform::FileError error;
        EXPECT_FALSE(platform::writeFileAtomically(path, "must not land", &error));
        EXPECT_EQ(error.problem, c.problem);
        EXPECT_EQ(modeOf(c.untouched, true), before);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_EQ(entriesOf(data.path()), QStringList{"UserSysInfo.ini"});
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

TEST(AtomicFile, ALinkToAFileOfAnotherUserIsNotWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("someone-elses.txt");
    writePlain(target, "theirs");
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    const QString path = data.filePath("ScaleData_Temp.txt");
    ASSERT_TRUE(QFile::link(target, path));

    platform::FileError error;
    EXPECT_FALSE(platform::writeFileAtomically(path, "defaults", &error));
    EXPECT_EQ(error.problem, platform::FileProblem::ForeignLink);
    EXPECT_EQ(bytesOf(target), "theirs");
    EXPECT_TRUE(S_ISLNK(modeOf(path)));
}

// A save killed between writing and renaming leaves a temporary file; the
// next start takes away only the writer's own, once their process is gone.
TEST(AtomicFile, StrayTemporaryFilesOfGoneProcessesAreRemoved) {
    QTemporaryDir dir;
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QString deadPid = QString::number(gone);
    const QString livePid = QString::number(::getppid());

    struct Case {
        QString name;
        bool removed;
    };
    const std::vector<Case> cases{
        {".UserSysInfo.ini.kq-save-" + deadPid + "-Ab3dEf9h", true},
        {".Jpg_20261212_00001.jpg.kq-save-" + deadPid + "-zzzzzzzz", true},
        {".UserSysInfo.ini.kq-save-" + livePid + "-Ab3dEf9h", false}, // a save in progress
        {"UserSysInfo.ini.kq-save-" + deadPid + "-Ab3dEf9h", false},  // not hidden: not ours
        {".UserSysInfo.ini.kq-save-" + deadPid + "-short", false},
        {".UserSysInfo.ini.kq-save-x" + deadPid + "-Ab3dEf9h", false},
        {".UserSysInfo.ini.Xy12Ab", false}, // another program's temporary file
        {"UserSysInfo.ini", false},
    };
    for (const Case& c : cases)
        writePlain(dir.filePath(c.name), "partial");
    // Named like ours but not a regular file: left alone.
    const QString linkName = ".ScaleData_Temp.txt.kq-save-" + deadPid + "-Ab3dEf9h";
    ASSERT_TRUE(QFile::link(dir.filePath("UserSysInfo.ini"), dir.filePath(linkName)));

    const QStringList removed = platform::removeStaleTemporaryFiles(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(!QFileInfo::exists(dir.filePath(c.name)), c.removed);
        EXPECT_EQ(removed.contains(dir.filePath(c.name)), c.removed);
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(linkName)).isSymLink());

    // A live process id goes when that process started after the file was
    // last written: the writer is gone and its id was taken again.
    const QString old = dir.filePath(".UserSysInfo.ini.kq-save-" + livePid + "-Ab3dEf9h");
    const timespec times[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0), 0);
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), QStringList{old});
}

TEST(AtomicFile, AWriterKilledHalfWayLeavesTheOldFileAndAStrayTheSweepRecognises) {
    QTemporaryDir dir;
    const QString path = dir.filePath("UserSysInfo.ini");
    writePlain(path, "old");
    // The child dies of SIGXFSZ in the middle of its write, as a process
    // killed between writing and renaming would.
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit tight{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &tight);
        std::signal(SIGXFSZ, SIG_DFL);
        platform::writeFileAtomically(path, QByteArray(64 * 1024, 'n'));
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);

    EXPECT_EQ(bytesOf(path), "old");
    const QStringList left = entriesOf(dir.path());
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    const QString stray = dir.filePath(left.filter(platform::kTemporaryFileMarker).value(0));
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), QStringList{stray});
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"UserSysInfo.ini"});
}

// A capture killed before its rename leaves ".still.bmp.kq-save-<pid>-..."
// in whatever folder it wrote to, the user's own ones too. The next write
// into that folder removes it; a later capture to the same path used to
// leave it there for good.
TEST(AtomicFile, TheNextWriteIntoAFolderRemovesWhatAKilledWriterLeftThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath("still.bmp");
    // A real writer, really killed half-way through its write.
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit tight{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &tight);
        std::signal(SIGXFSZ, SIG_DFL);
        platform::writeFileAtomically(path, QByteArray(256 * 1024, 'b'));
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList stray = entriesOf(dir.path()).filter(platform::kTemporaryFileMarker);
    ASSERT_EQ(stray.size(), 1);
    ASSERT_TRUE(stray[0].startsWith(".still.bmp.kq-save-" + QString::number(child) + "-"));

    // Alongside: the temporary of a writer that is still at work (a live
    // process that started before its file), one of another user, and a
    // file that only looks similar.
    const pid_t busy = ::fork();
    if (busy == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(busy, 0);
    ::usleep(100 * 1000);
    const QString working = ".other.jpg.kq-save-" + QString::number(busy) + "-Ab3dEf9h";
    writePlain(dir.filePath(working), "in progress");
    const QString foreign = ".notes.txt.kq-save-" + QString::number(child) + "-Ab3dEf9h";
    writePlain(dir.filePath(foreign), "theirs");
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(foreign)).constData(), 4242, 4242), 0);
    const QString lookalike = ".still.bmp.kq-save-" + QString::number(child) + "-tooLongToBeOurs";
    writePlain(dir.filePath(lookalike), "keep");

    EXPECT_TRUE(platform::writeFileAtomically(path, "BM new still"));
    EXPECT_EQ(bytesOf(path), "BM new still");
    const QStringList left = entriesOf(dir.path());
    EXPECT_FALSE(left.contains(stray[0])) << left.join(' ').toStdString();
    EXPECT_TRUE(left.contains(working));
    EXPECT_TRUE(left.contains(lookalike));
    if (root) {
        EXPECT_TRUE(left.contains(foreign));
    }
    ::kill(busy, SIGKILL);
    ::waitpid(busy, nullptr, 0);
}
