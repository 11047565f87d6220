// stagectl-tool as a person at a terminal runs it.
#include "SimulatedStage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the tool inherits STAGECTL_PORTS as PortList set it.
extern char** environ;

using namespace stagetest;
using namespace std::chrono_literals;

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Collects the tool's exit status, stdout and stderr. The status stays -1 when spawning fails or
// the tool does not exit normally.
ToolRun runTool(const std::vector<std::string>& args) {
    ToolRun run;
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the tool; the dup2 copies on descriptors 1 and 2 lose
    // that flag and survive the exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> argv;
    std::string tool = STAGECTL_TOOL;
    argv.push_back(tool.data());
    // argv needs non-const char pointers, so the arguments are copied into strings that outlive
    // the spawn.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed, or the read ends would never report end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned == 0) {
        // Both pipes are read together, so the tool cannot stall on a full stderr pipe while
        // stdout is being read. A read of 0 or an error retires that pipe, and 20 s without
        // activity ends the loop.
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&run.out, &run.err};
        int open = 2;
        while (open > 0 && poll(fds, 2, 20000) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                char buffer[512];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(StageTool, InfoShowsTheIdentityOfTheControllerItFinds) {
    // The silent first port must be passed over; the identity comes from the second.
    SimulatedStage silentPort{silent()};
    SimulatedStage stage{controller()};
    PortList ports{{silentPort.path(), stage.path()}};
    const ToolRun run = runTool({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "QD47TW01")) << run.out;
    EXPECT_TRUE(contains(run.out, "FW 2.07")) << run.out;
    EXPECT_TRUE(contains(run.out, "MB-C3")) << run.out;
}

TEST(StageTool, ScanNamesThePortThatAnswered) {
    SimulatedStage silentPort{silent()};
    SimulatedStage stage{controller()};
    PortList ports{{silentPort.path(), stage.path()}};
    const ToolRun run = runTool({"scan"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "found on port 2")) << run.out;
}

TEST(StageTool, CommandsWriteTheirFrames) {
    struct Case {
        std::vector<std::string> args;
        std::string written; // after the serial number request
        std::string printed;
    };
    // Each run first sends the serial number request, then the command's frame with CR LF. Numbers
    // are padded as formatFrame pads them, send writes its text unchanged, and control characters
    // in a reply are printed escaped.
    const Case cases[] = {
        {{"move", "1", "1000", "7"}, "#0011000007\r\n", "sent #0011000007"},
        {{"query", "20"}, "#020000000\r\n", "1234\n"},
        {{"--port", "1", "send", "#001002003"}, "#001002003\r\n", "ok\\r\\n\n"},
        {{"send", "hello"}, "hello\r\n", "(no reply)"},
    };
    for (const Case& c : cases) {
        Behaviour b = controller();
        // Gives the raw frame below a reply, so the tool prints ok followed by an escaped CR LF.
        b.replies["#001002003"] = "ok\r\n";
        // A fresh stage for each case keeps received() to that run's bytes.
        SimulatedStage stage{b};
        PortList ports{{stage.path()}};
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << ": " << run.err;
        EXPECT_TRUE(contains(run.out, c.printed)) << c.args[0] << ": " << run.out;
        EXPECT_EQ(stage.received(), "#012000000\r\n" + c.written) << c.args[0];
    }
}

TEST(StageTool, ControllerRepliesCannotReachTheTerminalRaw) {
    Behaviour b = controller();
    // The version reply carries an escape sequence and a bell; neither may reach stdout.
    b.replies["#013000000"] = "\x1b[2J\x07";
    SimulatedStage stage{b};
    PortList ports{{stage.path()}};
    const ToolRun run = runTool({"info"});
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
}

TEST(StageTool, NoControllerIsReportedClearly) {
    SimulatedStage silentPort{silent()};
    PortList ports{{silentPort.path()}};
    // Scanning, asking for identity and using an explicit port must all end with status 1 and the
    // same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan"}, {"info"}, {"--port", "1", "move", "1", "2", "3"}}) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_TRUE(contains(run.err, "no stage controller answered")) << run.err;
        EXPECT_TRUE(contains(run.err, "STAGECTL_PORTS")) << run.err;
    }
}

TEST(StageTool, APortInUseIsReportedAsSuchNotAsAMissingController) {
    SimulatedStage held{controller()};
    SimulatedStage silentPort{silent()};
    // The child locks the port and sets exclusive mode; the ASSERT stops the test if that hold
    // failed.
    PortHolder other{held.path()};
    ASSERT_TRUE(other.holding());
    PortList ports{{silentPort.path(), held.path()}};

    ToolRun run = runTool({"--port", "2", "info"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "port 2 is in use by another program")) << run.err;
    EXPECT_FALSE(contains(run.err, "cable")) << run.err;

    // The scan lists the held port apart from the silent one and never writes to it, as the empty
    // received() shows.
    run = runTool({"scan"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "no stage controller answered on ports 1 to 32")) << run.err;
    EXPECT_TRUE(contains(run.err, "In use by another program, so not asked: port 2.")) << run.err;
    EXPECT_TRUE(held.received().empty());
}

TEST(StageTool, BadArgumentsShowUsageAndTouchNoPort) {
    SimulatedStage stage{controller()};
    PortList ports{{stage.path()}};
    // Every case is malformed: too few or extra arguments, 65536 beyond 16 bits, a negative
    // number, a non-numeric query, port 0, or --port without a number.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"move", "1", "2"},
        {"move", "1", "2", "65536"},
        {"move", "1", "-2", "3"},
        {"query", "x"},
        {"send"},
        {"info", "extra"},
        {"--port", "0", "info"},
        {"--port", "info"},
    };
    for (const auto& args : cases) {
        const ToolRun run = runTool(args);
        // Status 2 marks a usage error, apart from 1 for a missing or busy controller.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(run.err.empty());
    }
    // No case may write to the port, not even the serial number request.
    EXPECT_TRUE(stage.received().empty());
    // --help is not an error: usage goes to stdout with status 0.
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "usage: stagectl-tool")) << help.out;
}
