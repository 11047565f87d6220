// Reading the data folder's files when something else stands in their place.

#include "platform/DataFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::FileProblem;
using platform::ReadStatus;

namespace {

// A failed open ends only this helper, since gtest's ASSERT returns from the function it is in;
// the calling test goes on and fails later on what it reads.
void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sparse: the size costs no disk.
void makeSparse(const QString& path, qint64 size) {
    // Resizing the new empty file extends it without writing data, so its size reads as the full
    // amount while the reader has to refuse it from the size alone.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.resize(size);
}

// stat follows links, and its result is ignored: on failure the struct stays zeroed, so st_mode is
// 0 and no S_IS check passes.
struct stat statusOf(const QString& path) {
    struct stat s {};
    ::stat(QFile::encodeName(path).constData(), &s);
    return s;
}

} // namespace

TEST(DataFile, RegularFilesAndLinksToOwnFilesAreRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("UserSysInfo.ini");
    // A missing file and a missing folder both count as Missing, not Refused, so absence stays
    // apart from a refusal.
    EXPECT_EQ(platform::readDataFile(path, 1024).status, ReadStatus::Missing);
    EXPECT_EQ(platform::readDataFile(dir.filePath("no/such/folder/f"), 1024).status,
              ReadStatus::Missing);

    writePlain(path, "[Initial]\n");
    platform::DataFileRead read = platform::readDataFile(path, 1024);
    EXPECT_EQ(read.status, ReadStatus::Ok);
    EXPECT_EQ(read.bytes, "[Initial]\n");

    // A link to a file of the same user is read as that file.
    const QString link = dir.filePath("linked.ini");
    ASSERT_TRUE(QFile::link(path, link));
    read = platform::readDataFile(link, 1024);
    EXPECT_EQ(read.status, ReadStatus::Ok);
    EXPECT_EQ(read.bytes, "[Initial]\n");

    // Exactly at the limit is still read; one byte more is refused unread.
    EXPECT_EQ(platform::readDataFile(path, 10).status, ReadStatus::Ok);
    // "[Initial]\n" is 10 bytes: a limit of 10 reads it, 9 refuses it, and the empty bytes show
    // that nothing partial comes back.
    read = platform::readDataFile(path, 9);
    EXPECT_EQ(read.status, ReadStatus::Refused);
    EXPECT_EQ(read.error.problem, FileProblem::TooBig);
    EXPECT_TRUE(read.bytes.isEmpty());
}

// Each of these once hung the start, ate the memory or got written through.
// None may block, be read whole, or change.
TEST(DataFile, WhatIsNotARegularFileIsRefusedWithoutWaitingOrReading) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath("UserSysInfo.ini");
    const QString fifo = elsewhere.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = elsewhere.filePath("huge");
    // The link case below reads this 100 MB target against a limit of 1 MiB at the call, a hundred
    // times over.
    makeSparse(huge, 100LL * 1024 * 1024);

    struct Case {
        const char* what;
        std::function<void()> make;
        FileProblem problem;
    };
    // Each case builds the path afresh, and the loop removes it afterwards, so no case sees
    // another's leftovers.
    const std::vector<Case> cases{
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         FileProblem::NotRegular},
        {"a link to a pipe", [&] { QFile::link(fifo, path); }, FileProblem::NotRegular},
        {"a link to an endless device", [&] { QFile::link("/dev/zero", path); },
         FileProblem::NotRegular},
        {"a link to a random device", [&] { QFile::link("/dev/urandom", path); },
         FileProblem::NotRegular},
        {"a link to a terminal", [&] { QFile::link("/dev/tty", path); }, FileProblem::NotRegular},
        {"a folder", [&] { QDir().mkpath(path); }, FileProblem::NotRegular},
        {"a link to nothing", [&] { QFile::link(elsewhere.filePath("gone"), path); },
         FileProblem::NotRegular},
        {"a link to itself", [&] { QFile::link(path, path); }, FileProblem::NotRegular},
        {"a 100 MB file", [&] { makeSparse(path, 100LL * 1024 * 1024); }, FileProblem::TooBig},
        {"a link to a 100 MB file", [&] { QFile::link(huge, path); }, FileProblem::TooBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Every case must come back here without blocking; a pipe or an endless device read whole
        // would never reach its end.
        const platform::DataFileRead read = platform::readDataFile(path, 1024 * 1024);
        EXPECT_EQ(read.status, ReadStatus::Refused);
        EXPECT_EQ(read.error.problem, c.problem);
        EXPECT_TRUE(read.bytes.isEmpty());
        EXPECT_TRUE(read.error.message().startsWith("Unable to read " + path));
        // QFileInfo::isDir follows links, so the isSymLink check keeps a link from being treated
        // as the folder it leads to.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // The pipe a link led to is still a pipe: refusing it neither replaced nor removed it.
    EXPECT_TRUE(S_ISFIFO(statusOf(fifo).st_mode));
}

// A pipe whose writer never stops is not read at all, so it cannot fill the
// memory either.
TEST(DataFile, APipeWithAnEndlessWriterIsNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ScaleData_Temp.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Opening with O_RDWR makes the thread both ends of the pipe, so on Linux the open does
        // not wait for a reader.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        const QByteArray chunk(4096, 'x');
        // The writer goes on until stop is set or a write fails, blocking whenever the pipe is
        // full.
        while (!stop && fd >= 0)
            if (::write(fd, chunk.constData(), size_t(chunk.size())) < 0)
                break;
        ::close(fd);
    });
    const platform::DataFileRead read = platform::readDataFile(path, 1024 * 1024);
    EXPECT_EQ(read.status, ReadStatus::Refused);
    EXPECT_EQ(read.error.problem, FileProblem::NotRegular);
    // stop is set before the drain, so once its blocked write finishes the writer leaves its loop
    // and join returns.
    stop = true;
    // Unblocks the writer should the pipe be full.
    const int drain = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    char sink[8192];
    // The read loop ends when read returns 0 or fails, as a non-blocking read of an empty pipe
    // does.
    while (drain >= 0 && ::read(drain, sink, sizeof sink) > 0) {
    }
    writer.join();
    ::close(drain);
}

TEST(DataFile, ALinkToAFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("secret");
    writePlain(target, "not for copying into the data folder");
    // The chown leaves the target owned by a user other than the link's owner, root.
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    const QString path = dir.filePath("UserSysInfo.ini");
    ASSERT_TRUE(QFile::link(target, path));
    const platform::DataFileRead read = platform::readDataFile(path, 1024);
    EXPECT_EQ(read.status, ReadStatus::Refused);
    EXPECT_EQ(read.error.problem, FileProblem::ForeignLink);
    EXPECT_TRUE(read.bytes.isEmpty());
}

TEST(DataFile, SettingAsideMovesTheLinkNotWhatItLeadsTo) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("their-notes.txt");
    writePlain(target, "notes");
    const QString path = dir.filePath("ScaleData_Temp.txt");
    ASSERT_TRUE(QFile::link(target, path));
    writePlain(path + ".damaged", "an older damaged file");

    platform::FileError error;
    // The link itself is renamed to the ".damaged" name, replacing the older damaged file there;
    // the file it leads to keeps its place and content.
    EXPECT_EQ(platform::setFileAside(path, &error), path + ".damaged");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(path + ".damaged").isSymLink());
    EXPECT_EQ(QFileInfo(path + ".damaged").symLinkTarget(), target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "notes");

    // Nothing is left at the path, so the second call returns an empty name and reports ENOENT.
    EXPECT_TRUE(platform::setFileAside(path, &error).isEmpty());
    EXPECT_EQ(error.code, ENOENT);
}
