// The command line: every option, its value checks, the commands without a
// window and what they print.

#include "AppTestSupport.h"

#include "app/CommandLine.h"
#include "app/ProgramParts.h"
#include "app/parts/CameraCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

using A = app::CommandLineAction;

// The program's own table: the rows the shell and the parts declare.
const app::CommandTable& programTable() {
    // Built once and shared by every test in the file.
    static const app::CommandTable table = app::programCommands();
    return table;
}

app::CommandLineResult parse(QStringList args) {
    // The parser takes the program name first, so tests pass only the options.
    args.prepend(QStringLiteral("kq"));
    return app::parseCommandLine(args, programTable());
}

std::string commandOf(const app::CommandLineResult& r) {
    // An empty name when the result has no command.
    return r.command ? r.command->name : "";
}

struct CommandLine : ::testing::Test {
    // The variable is cleared before and after each test so no setting leaks between tests.
    CommandLine() { qunsetenv("KQ_VIRTUAL_CAMERA"); }
    ~CommandLine() override { qunsetenv("KQ_VIRTUAL_CAMERA"); }
};

TEST_F(CommandLine, WindowOptionsAndTheirEnvironmentTwin) {
    struct Case {
        QStringList args;
        const char* env; // KQ_VIRTUAL_CAMERA
        bool virtualCamera;
        bool verbose;
    };
    // "1" in the environment turns the virtual camera on like the option, "0" leaves it off; every
    // case runs the window.
    const Case cases[] = {
        {{}, nullptr, false, false},
        {{"--virtual-camera"}, nullptr, true, false},
        {{"--verbose", "--virtual-camera"}, nullptr, true, true},
        {{}, "1", true, false},
        {{}, "0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + (c.env ? std::string(" env ") + c.env : ""));
        // Set or cleared per case, since an earlier case may have set it.
        if (c.env)
            qputenv("KQ_VIRTUAL_CAMERA", c.env);
        else
            qunsetenv("KQ_VIRTUAL_CAMERA");
        const app::CommandLineResult r = parse(c.args);
        EXPECT_EQ(r.action, A::Run);
        EXPECT_EQ(r.options.virtualCamera, c.virtualCamera);
        EXPECT_EQ(r.options.verbose, c.verbose);
    }
}

TEST_F(CommandLine, CommandsWithoutAWindowTakeTheirValues) {
    // Every capture value given: device 1, yuyv, 1280x720 in the = form, and the path.
    const app::CommandLineResult r = parse({"--virtual-camera", "--device", "1", "--format", "yuyv",
                                            "--size=1280x720", "--capture", "out.bmp"});
    ASSERT_EQ(r.action, A::Command) << r.message.toStdString();
    EXPECT_EQ(commandOf(r), "capture");
    const camera::CaptureRequest capture = app::captureRequestOf(r);
    EXPECT_EQ(capture.device, 1);
    EXPECT_EQ(capture.fourcc, camera::kFourccYuyv);
    EXPECT_EQ(capture.size, QSize(1280, 720));
    EXPECT_EQ(capture.path, "out.bmp");
    EXPECT_TRUE(r.options.virtualCamera);

    // Unset values come back as device 0, fourcc 0 and an empty size.
    const camera::CaptureRequest plain = app::captureRequestOf(parse({"--capture", "x.jpg"}));
    EXPECT_EQ(plain.device, 0);
    EXPECT_EQ(plain.fourcc, 0u);
    EXPECT_TRUE(plain.size.isEmpty());
    EXPECT_EQ(commandOf(parse({"--list-devices"})), "list-devices");
    // Format names match without regard to case, and MJPEG counts as MJPG.
    EXPECT_EQ(app::captureRequestOf(parse({"--format", "MJPEG", "--capture", "x.jpg"})).fourcc,
              camera::kFourccMjpg);
}

TEST_F(CommandLine, ValuesWithAnythingAroundThemAndConflictingCommandsAreRefused) {
    // Refused: whitespace around values, a zero or missing dimension, a bad device, an unknown
    // format, an empty or missing path, two commands, command options alone, a value on a flag,
    // unknown options and stray words.
    const QStringList refused[] = {
        {"--size", "640x480\n", "--capture", "x.jpg"},
        {"--size", " 640x480", "--capture", "x.jpg"},
        {"--size", "640*480 ", "--capture", "x.jpg"},
        {"--size", "0x480", "--capture", "x.jpg"},
        {"--size", "1600", "--capture", "x.jpg"},
        {"--device", " 0", "--capture", "x.jpg"},
        {"--device", "0 ", "--capture", "x.jpg"},
        {"--device", "two", "--capture", "x.jpg"},
        {"--device", "-1", "--capture", "x.jpg"},
        {"--format", "H264", "--capture", "x.jpg"},
        {"--format", "MJPG\n", "--capture", "x.jpg"},
        {"--capture", ""},
        {"--capture"},
        {"--list-devices", "--capture", "x.jpg"},
        {"--device", "0"},
        {"--size", "640x480", "--list-devices"},
        {"--capture", "a.jpg", "--capture", "b.jpg"},
        {"--verbose=yes"},
        {"--no-such-option"},
        {"stray"},
    };
    for (const QStringList& args : refused) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const app::CommandLineResult r = parse(args);
        EXPECT_EQ(r.action, A::ExitFailure);
        EXPECT_TRUE(r.message.startsWith("kq: ")) << r.message.toStdString();
        // Every refusal is two lines: the reason and advice.
        EXPECT_EQ(r.message.count(u'\n'), 1) << "one line of reason, one of advice";
    }
}

TEST_F(CommandLine, HelpAndVersionComeFromTheOptionTable) {
    EXPECT_EQ(parse({"--version"}).message, "kq 2.5");
    EXPECT_EQ(parse({"-v"}).action, A::ExitSuccess);
    const QString help = parse({"--help"}).message;
    for (const char* option :
         {"--virtual-camera", "--verbose", "--list-devices", "--capture <FILE>", "--device <N>",
          "--format <MJPG|YUYV>", "--size <WxH>", "-h, --help", "-v, --version"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    // -h after other options still answers with help alone.
    EXPECT_EQ(parse({"--capture", "x.jpg", "-h"}).message, help) << "help answers at once";
}

// The commands run as kq runs them, against the virtual microscope.
struct HeadlessCommand : CommandLine {
    // The capture runs through the camera component, as kq --capture
    // does on its offscreen application.
    HeadlessCommand() { apptest::application(); }
    // Bad arguments return kExitBadArguments without running; otherwise out and err are cleared
    // and the command writes into them through text streams.
    int run(QStringList args) {
        const app::CommandLineResult r = parse(args);
        if (r.action == A::ExitFailure)
            return app::kExitBadArguments;
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        return app::runCommand(r, o, e);
    }
    QString out;
    QString err;
    QTemporaryDir dir;
};

TEST_F(HeadlessCommand, SavesJpegAndBmpStillsOfTheAskedFormat) {
    struct Row {
        const char* format;
        const char* size;
        const char* file;
        QSize expected;
    };
    // A JPEG from MJPG at 1600x1200 and a BMP from YUYV at 1280x720; success prints the saved
    // path.
    for (const Row& r : {Row{"MJPG", "1600x1200", "out.jpg", QSize(1600, 1200)},
                         Row{"yuyv", "1280x720", "out.bmp", QSize(1280, 720)}}) {
        SCOPED_TRACE(r.file);
        const QString path = dir.filePath(QString::fromLatin1(r.file));
        EXPECT_EQ(run({"--virtual-camera", "--device", "0", "--format", r.format, "--size", r.size,
                       "--capture", path}),
                  camera::kExitOk)
            << err.toStdString();
        EXPECT_EQ(out.trimmed(), path);
        EXPECT_EQ(QImage(path).size(), r.expected);
    }
}

TEST_F(HeadlessCommand, ListsTheCamerasAndRefusesAMissingOne) {
    EXPECT_EQ(run({"--virtual-camera", "--list-devices"}), camera::kExitOk);
    // Each line is tab-separated: index, name, an id and the node.
    EXPECT_TRUE(out.startsWith("0\tKQ06 Virtual Microscope\tEB1A:5061\tvirtual:0\n"))
        << out.toStdString();
    const QString path = dir.filePath("x.jpg");
    // Device 7 does not exist, giving kExitDevice; a .png path gives kExitUsage; neither writes a
    // file.
    EXPECT_EQ(run({"--virtual-camera", "--device", "7", "--capture", path}), camera::kExitDevice);
    EXPECT_EQ(run({"--virtual-camera", "--capture", dir.filePath("x.png")}), camera::kExitUsage);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
