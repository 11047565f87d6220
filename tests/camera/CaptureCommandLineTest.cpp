// The headless command as `kq` runs it: arguments in, exit code and file out.
// Its own binary, because the command makes its own application object.

#include "camera/CaptureCommand.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace camera;

namespace {

// Prepends "kq" as the program name and builds a null-terminated argv whose pointers point into
// the strings of args, so args must stay alive until runHeadlessCommand returns; every test here
// requires the result to hold a value.
std::optional<int> run(std::vector<std::string> args) {
    args.insert(args.begin(), "kq");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return runHeadlessCommand(int(args.size()), argv.data());
}

} // namespace

TEST(CaptureCommandLine, SavesJpegAndBmpStillsOfTheAskedFormat) {
    QTemporaryDir dir;
    struct Row {
        const char* format;
        const char* size;
        const char* file;
        QSize expected;
    };
    for (const Row& r : {Row{"MJPG", "1600x1200", "out.jpg", QSize(1600, 1200)},
                         Row{"yuyv", "1280x720", "out.bmp", QSize(1280, 720)}}) {
        SCOPED_TRACE(r.file);
        const std::string path = dir.filePath(QString::fromLatin1(r.file)).toStdString();
        const auto code = run({"--virtual-camera", "--device", "0", "--format", r.format, "--size",
                               r.size, "--capture", path});
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0);
        const QImage still(QString::fromStdString(path));
        EXPECT_EQ(still.size(), r.expected);
        if (std::string(r.file).ends_with(".bmp")) {
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // A BMP stores bits per pixel at byte offset 28 (14-byte file header plus 14 bytes
            // into the info header), so reading 30 bytes covers it and at(28) is the low byte.
            EXPECT_EQ(f.read(30).at(28), 24); // bits per pixel
        }
    }
}

TEST(CaptureCommandLine, BadArgumentsExitNonZero) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("x.jpg")).toStdString();
    struct Row {
        std::vector<std::string> args;
        int code;
    };
    // Malformed size, unsupported format, non-numeric device and unknown option each give
    // kExitUsage; a well-formed device index with no camera behind it gives kExitDevice instead.
    const Row rows[] = {
        {{"--virtual-camera", "--size", "1600", "--capture", path}, kExitUsage},
        {{"--virtual-camera", "--format", "H264", "--capture", path}, kExitUsage},
        {{"--virtual-camera", "--device", "two", "--capture", path}, kExitUsage},
        {{"--virtual-camera", "--no-such-option", "--capture", path}, kExitUsage},
        {{"--virtual-camera", "--device", "7", "--capture", path}, kExitDevice},
    };
    for (const Row& r : rows) {
        const auto code = run(r.args);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, r.code);
    }
    // None of the failing runs may leave a file at the shared path.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // Compares the returned optional with 0 directly, so a missing value also fails.
    EXPECT_EQ(run({"--list-devices", "--virtual-camera"}), 0);
}
