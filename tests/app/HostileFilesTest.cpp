// The program's start when its settings and scale files were replaced by
// something hostile or unlucky: a pipe, a link to a device that never ends,
// a link to somebody's file, a file of 100 MB. The start runs as main()
// runs it (the main window loading the settings, the measurement part
// opening the scale file and creating the ruler dialog, the creation step)
// and must reach the window, with its memory bounded, without changing any
// file outside the data folder.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/parts/MeasurePart.h"
#include "measure/ScaleLibrary.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Peak resident memory of this process since the last reset, in bytes.
long long peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isRegularNotLink(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

bool somethingAt(const QString& path) {
    struct stat s {};
    return ::lstat(QFile::encodeName(path).constData(), &s) == 0;
}

// Should a start block on a pipe, this opens the pipe's other end after a
// generous while, so the test fails instead of hanging the run.
class PipeWatchdog {
public:
    explicit PipeWatchdog(QStringList pipes) : pipes_(std::move(pipes)) {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; }))
                return;
            fired = true;
            for (const QString& p : pipes_) {
                const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~PipeWatchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    std::atomic<bool> fired{false};

private:
    QStringList pipes_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct HostileFiles : ::testing::Test {
    HostileFiles() { apptest::application(); }

    QString settingsPath() const { return user.settingsFile(); }
    QString scalePath() const { return user.appDir() + "DATA/ScaleData_Temp.txt"; }

    // One program start and close, as main() runs them, with no camera.
    struct Outcome {
        bool reachedWindow = false;
        int scaleRecords = 0;
        long long peakGrowth = 0;
    };
    Outcome startAndClose() {
        Outcome out;
        const long long before = peakResidentBytes();
        resetPeakResident();
        {
            app::ProgramState state;
            app::PartSeams seams = apptest::testSeams();
            seams.cameras = [] { return std::vector<std::unique_ptr<camera::CameraBackend>>{}; };
            seams.measure.calibrationCameras = seams.cameras;
            app::TMainForm form(state, app::programParts(std::move(seams)), clock);
            const auto* measure = app::partOf<app::MeasurePart>(form);
            form.FormCreate();
            out.reachedWindow = measure->rulerDialog() != nullptr;
            if (measure->scales())
                out.scaleRecords = measure->scales()->store().recordCount();
            form.close();
        }
        out.peakGrowth = peakResidentBytes() - before;
        return out;
    }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    QTemporaryDir outside; // stands for everything beyond the data folder
};

TEST_F(HostileFiles, TheStartReachesTheWindowAndChangesNothingOutside) {
    ASSERT_TRUE(resetPeakResident()) << "no /proc/self/clear_refs";
    const QString fifo = outside.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString busyFifo = outside.filePath("busy-fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(busyFifo).constData(), 0600), 0);
    const QString notes = outside.filePath("notes.txt");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i)
            f.write("someone's notes, neither settings nor scales\n");
    }
    const QByteArray notesBefore = bytesOf(notes);
    const QString foreign = outside.filePath("foreign.txt");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file of another user\n");
    }
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    // 100 MB of short lines, as a copy of a log or a runaway script leaves.
    const QString shortLines = outside.filePath("short-lines.txt");
    {
        QFile f(shortLines);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block = QByteArray("0\r\n").repeated(1024 * 1024 / 3 + 1);
        while (f.size() < 100LL * 1024 * 1024)
            f.write(block);
    }
    const qint64 shortLinesSize = QFileInfo(shortLines).size();

    // A writer that keeps the busy pipe full for as long as anyone reads.
    std::atomic<bool> stopWriter{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(busyFifo).constData(), O_RDWR | O_CLOEXEC);
        const QByteArray chunk(4096, 'x');
        while (!stopWriter && fd >= 0) {
            if (::write(fd, chunk.constData(), size_t(chunk.size())) < 0)
                break;
        }
        if (fd >= 0)
            ::close(fd);
    });

    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"a pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"a link to a pipe", [&](const QString& p) { QFile::link(fifo, p); }},
        {"a link to a pipe with an endless writer",
         [&](const QString& p) { QFile::link(busyFifo, p); }},
        {"a link to /dev/zero", [](const QString& p) { QFile::link("/dev/zero", p); }},
        {"a link to /dev/urandom", [](const QString& p) { QFile::link("/dev/urandom", p); }},
        {"a link to someone's notes", [&](const QString& p) { QFile::link(notes, p); }},
        {"a link to a file of another user", [&](const QString& p) { QFile::link(foreign, p); },
         true},
        {"a link to 100 MB of short lines", [&](const QString& p) { QFile::link(shortLines, p); }},
        {"100 MB of short lines", [&](const QString& p) { QFile::copy(shortLines, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        ASSERT_TRUE(QDir().mkpath(user.appDir() + "DATA"));
        for (const QString& path : {settingsPath(), scalePath()}) {
            QFile::remove(path);
            QFile::remove(path + ".damaged");
            c.make(path);
            ASSERT_TRUE(somethingAt(path));
        }
        user.asked.clear();
        Outcome out;
        {
            PipeWatchdog watchdog({fifo, busyFifo, settingsPath(), scalePath(),
                                   settingsPath() + ".damaged", scalePath() + ".damaged"});
            out = startAndClose();
            EXPECT_FALSE(watchdog.fired) << "the start waited on a pipe";
        }
        EXPECT_TRUE(out.reachedWindow);
        EXPECT_EQ(out.scaleRecords, 3);
        EXPECT_LT(out.peakGrowth, 256LL * 1024 * 1024);
        for (const QString& path : {settingsPath(), scalePath()}) {
            EXPECT_TRUE(isRegularNotLink(path)) << path.toStdString();
            EXPECT_TRUE(somethingAt(path + ".damaged")) << path.toStdString();
        }
        EXPECT_TRUE(bytesOf(settingsPath()).contains("DefData.Init=1"));
        EXPECT_TRUE(user.asked.empty()) << user.asked.front().text.toStdString();
        EXPECT_EQ(bytesOf(notes), notesBefore);
        EXPECT_EQ(bytesOf(foreign), "a file of another user\n");
        EXPECT_EQ(QFileInfo(shortLines).size(), shortLinesSize);
    }
    stopWriter = true;
    const int drain = ::open(QFile::encodeName(busyFifo).constData(), O_RDONLY | O_NONBLOCK);
    char sink[65536];
    while (drain >= 0 && ::read(drain, sink, sizeof sink) > 0) {
    }
    writer.join();
    if (drain >= 0)
        ::close(drain);
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
}

} // namespace
