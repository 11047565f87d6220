// The library through its exported functions, against simulated controllers
// on pseudo-terminals.
#include "SimulatedStage.h"

#include "stagectl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace stagetest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The frame the library sends to each port it tries while connecting, CR LF included; it has the
// shape motorMotion(12, 0, 0) writes, and its 12 bytes are the offset after which later writes are
// checked.
const std::string kSerialRequest = "#012000000\r\n";

// A handle that is closed however the test ends.
struct Port {
    // 0 means no port; disconnectDevice returns true for a zero handle, so the destructor is
    // harmless after an explicit disconnect.
    int handle = 0;
    ~Port() { disconnectDevice(&handle); }
};

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Frames as the simulator recorded them, without line ends; the last entry is the latest request.
std::vector<std::string> framesOf(const SimulatedStage& stage) {
    std::vector<std::string> frames;
    for (const Request& r : stage.requests())
        frames.push_back(r.frame);
    return frames;
}

// Connects to a single simulated controller on port 1.
struct StageOnePort : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the port list needs the stage's
    // path, and Port closes its handle before the list and the simulated controller go.
    SimulatedStage stage{controller()};
    PortList ports{{stage.path()}};
    Port port;

    void SetUp() override {
        // Identity index 0 and port number 1, the first path of the list; port 0 would scan
        // instead.
        ASSERT_TRUE(connectDevice(&port.handle, 0, 1));
        ASSERT_NE(port.handle, 0);
        // Waiting for the serial request fixes the offset that later byte counts start from.
        ASSERT_TRUE(stage.waitForReceived(kSerialRequest.size(), 1s));
    }

    // What the library wrote after identifying the controller.
    std::string sentSinceConnect() const { return stage.received().substr(kSerialRequest.size()); }
};

} // namespace

TEST(StageIdentity, OnlyIndexZeroNamesTheController) {
    ASSERT_NE(snSearch(0), nullptr);
    // Only index 0 has an identity; every other index, up to 65535, gives null.
    EXPECT_STREQ(snSearch(0), L"QD47TW01");
    for (uint16_t index : {1, 2, 255, 65535})
        EXPECT_EQ(snSearch(index), nullptr) << index;
}

// The scan rejects a silent port, a reply carrying a line end and a reply differing only in case,
// connects to the first exact match and never asks the controller after it.
TEST(StageConnect, ScanStopsAtTheFirstPortWhoseSerialNumberMatchesExactly) {
    SimulatedStage silentPort{silent()};
    SimulatedStage withLineEnd{answersSerial("QD47TW01\r\n")};
    SimulatedStage otherCase{answersSerial("qd47tw01")};
    SimulatedStage first{controller()};
    SimulatedStage second{controller()};
    const std::vector<const SimulatedStage*> stages = {&silentPort, &withLineEnd, &otherCase,
                                                       &first, &second};
    std::vector<std::string> paths;
    for (const SimulatedStage* s : stages)
        paths.push_back(s->path());
    PortList ports{paths};

    Port port;
    ASSERT_TRUE(connectDevice(&port.handle, 0, 0));
    EXPECT_NE(port.handle, 0);

    int previousOrder = -1;
    // Each of the four ports up to the match got one serial request, and the simulator's order
    // counter must rise from port to port.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::vector<Request> requests = stages[i]->requests();
        ASSERT_EQ(requests.size(), 1u) << "port " << i + 1;
        EXPECT_EQ(requests[0].frame, "#012000000");
        EXPECT_GT(requests[0].order, previousOrder) << "ports are tried in ascending order";
        previousOrder = requests[0].order;
    }
    EXPECT_EQ(silentPort.received(), kSerialRequest);
    EXPECT_TRUE(second.received().empty()) << "the scan goes on after a match";
    // Rejected ports are closed again; only the matching one stays opened by the library.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(stages[i]->openedByLibrary(), 0) << "port " << i + 1 << " left open";
    EXPECT_EQ(first.openedByLibrary(), 1);

    // 1, 2, 3 gives the frame #001002003 plus CR LF, which must reach the matched controller.
    ASSERT_TRUE(motorMotion(port.handle, 1, 2, 3));
    EXPECT_TRUE(first.waitForReceived(kSerialRequest.size() + 12, 1s))
        << "the handle drives the port that matched";
}

TEST(StageConnect, AGivenPortIsTheOnlyOneTried) {
    // Port numbers count from 1 into the path list, so number n picks stages[n - 1]; every other
    // controller must see neither an open nor a request.
    for (uint16_t number : {1, 3, 5}) {
        std::vector<std::unique_ptr<SimulatedStage>> stages;
        std::vector<std::string> paths;
        for (int i = 0; i < 5; ++i) {
            stages.push_back(std::make_unique<SimulatedStage>(controller()));
            paths.push_back(stages.back()->path());
        }
        PortList ports{paths};
        Port port;
        ASSERT_TRUE(connectDevice(&port.handle, 0, number)) << number;
        for (int i = 0; i < 5; ++i) {
            const bool chosen = i + 1 == number;
            EXPECT_EQ(stages[i]->requests().size(), chosen ? 1u : 0u) << "port " << i + 1;
            EXPECT_EQ(stages[i]->openedByLibrary(), chosen ? 1 : 0) << "port " << i + 1;
        }
        ASSERT_TRUE(disconnectDevice(&port.handle));
        EXPECT_EQ(stages[number - 1]->openedByLibrary(), 0);
    }
}

TEST(StageConnect, PortBeyondTheTableIsNotFound) {
    SimulatedStage stage{controller()};
    PortList ports{{stage.path()}};
    Port port;
    // Number 2 with a one-entry list fails without sending anything.
    EXPECT_FALSE(connectDevice(&port.handle, 0, 2));
    EXPECT_EQ(port.handle, 0);
    EXPECT_TRUE(stage.received().empty());
}

TEST(StageConnect, NothingFoundLeavesNoPortOpenAndTheHandleZero) {
    std::vector<std::unique_ptr<SimulatedStage>> stages;
    stages.push_back(std::make_unique<SimulatedStage>(silent()));
    stages.push_back(std::make_unique<SimulatedStage>(answersSerial(std::string(80, 'Q'))));
    // The right serial number arriving after 300 ms counts as no reply, like the overlong,
    // line-ended and chattering ones.
    stages.push_back(std::make_unique<SimulatedStage>(answersSerial("QD47TW01", 300ms)));
    stages.push_back(std::make_unique<SimulatedStage>(answersSerial("QD47TW01\r\n")));
    Behaviour chatter;
    chatter.chatter = true;
    stages.push_back(std::make_unique<SimulatedStage>(chatter));

    // mkstemp replaces the XXXXXX and creates an empty regular file: a path that opens but is not
    // a terminal.
    char regularFile[] = "/tmp/stagectl-not-a-tty-XXXXXX";
    const int fd = mkstemp(regularFile);
    ASSERT_GE(fd, 0);
    close(fd);

    // An empty path, a missing device and the regular file come first, then the five simulated
    // ports.
    std::vector<std::string> paths = {"", "/nonexistent/ttyUSB0", regularFile};
    for (auto& s : stages)
        paths.push_back(s->path());
    PortList ports{paths};

    Port port;
    EXPECT_FALSE(connectDevice(&port.handle, 0, 0));
    EXPECT_EQ(port.handle, 0);
    // Every simulated port must have been asked, then closed and released from exclusive use.
    for (std::size_t i = 0; i < stages.size(); ++i) {
        EXPECT_EQ(stages[i]->openedByLibrary(), 0) << "simulated port " << i;
        EXPECT_FALSE(stages[i]->exclusive()) << "simulated port " << i;
        // The chattering port echoes its own chatter until the library sets the line up.
        EXPECT_NE(stages[i]->received().find(kSerialRequest), std::string::npos)
            << "simulated port " << i << " was asked";
    }

    struct stat info {};
    ASSERT_EQ(stat(regularFile, &info), 0);
    EXPECT_EQ(info.st_size, 0) << "a file that is not a terminal is never written";
    unlink(regularFile);
}

TEST(StageConnect, ConnectFirstReleasesThePortTheHandleHeld) {
    SimulatedStage stage{controller()};
    SimulatedStage silentPort{silent()};
    PortList ports{{stage.path(), silentPort.path()}};
    Port port;
    ASSERT_TRUE(connectDevice(&port.handle, 0, 1));
    // The failing second connect still releases port 1 and leaves the handle at 0.
    EXPECT_FALSE(connectDevice(&port.handle, 0, 2));
    EXPECT_EQ(port.handle, 0);
    EXPECT_EQ(stage.openedByLibrary(), 0);
    EXPECT_EQ(silentPort.openedByLibrary(), 0);
}

TEST(StageConnect, UnknownIdentityIndexTouchesNoPort) {
    SimulatedStage stage{controller()};
    PortList ports{{stage.path()}};
    for (uint16_t index : {1, 7, 65535}) {
        int handle = 0;
        // A nonzero identity index fails before any port is opened, both when scanning and for a
        // given port.
        EXPECT_FALSE(connectDevice(&handle, index, 0)) << index;
        EXPECT_FALSE(connectDevice(&handle, index, 1)) << index;
        EXPECT_EQ(handle, 0);
    }
    EXPECT_TRUE(stage.received().empty());
    EXPECT_EQ(stage.openedByLibrary(), 0);

    Port port;
    ASSERT_TRUE(connectDevice(&port.handle, 0, 1));
    const int held = port.handle;
    // With a port held, a bad index leaves the handle and its port as they were, so motorMotion
    // still works on it.
    EXPECT_FALSE(connectDevice(&port.handle, 1, 1));
    EXPECT_EQ(port.handle, held) << "the open port is not touched either";
    EXPECT_EQ(stage.requests().size(), 1u);
    EXPECT_TRUE(motorMotion(port.handle, 1, 2, 3));
}

// A port another program holds is not written to, and the host can tell it
// from a port where no controller answered.
TEST(StageConnect, APortHeldByAnotherProgramIsReportedBusy) {
    SimulatedStage held{controller()};
    SimulatedStage silentPort{silent()};
    PortHolder other{held.path()};
    ASSERT_TRUE(other.holding());

    PortList heldOnly{{held.path()}};
    Port port;
    // errno is cleared first so the checks see only what connectDevice set: EBUSY for a port
    // another program holds, ENODEV where no controller answered.
    errno = 0;
    EXPECT_FALSE(connectDevice(&port.handle, 0, 1));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(port.handle, 0);
    EXPECT_TRUE(held.received().empty()) << "nothing is sent to a port in use";

    // Scanning past a silent port and the held one: busy tells the most.
    PortList both{{silentPort.path(), held.path()}};
    errno = 0;
    // With both a silent and a held port in the scan, EBUSY wins over ENODEV.
    EXPECT_FALSE(connectDevice(&port.handle, 0, 0));
    EXPECT_EQ(errno, EBUSY);

    PortList silentOnly{{silentPort.path()}};
    errno = 0;
    EXPECT_FALSE(connectDevice(&port.handle, 0, 1));
    EXPECT_EQ(errno, ENODEV);
}

TEST(StageConnect, NullHandlePointerIsRefused) {
    SimulatedStage stage{controller()};
    PortList ports{{stage.path()}};
    EXPECT_FALSE(connectDevice(nullptr, 0, 1));
    EXPECT_TRUE(stage.received().empty());
}

TEST_F(StageOnePort, PortIsExclusiveAndSetUpFor115200RawLine) {
    EXPECT_TRUE(stage.exclusive());
    // The line must run at 115200 baud both ways, 8 data bits, no parity, one stop bit, no
    // hardware or software flow control, no CR/NL translation or stripping, non-canonical with no
    // echo or signals, and no output processing.
    const termios t = stage.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    Port second;
    // Exclusive use makes a second open of the same port fail.
    EXPECT_FALSE(connectDevice(&second.handle, 0, 1)) << "a port in use is not opened twice";
    EXPECT_EQ(second.handle, 0);

    ASSERT_TRUE(disconnectDevice(&port.handle));
    EXPECT_EQ(port.handle, 0);
    EXPECT_EQ(stage.openedByLibrary(), 0);
    EXPECT_FALSE(stage.exclusive());
    EXPECT_TRUE(connectDevice(&second.handle, 0, 1)) << "a closed port opens again";
}

TEST_F(StageOnePort, ClosedOrMadeUpHandlesReachNoPort) {
    // The stale value is kept to be tried after its port is closed.
    const int stale = port.handle;
    ASSERT_TRUE(disconnectDevice(&port.handle));
    // The new port may well get the same descriptor number as the old one.
    ASSERT_TRUE(connectDevice(&port.handle, 0, 1));
    ASSERT_TRUE(stage.waitForReceived(2 * kSerialRequest.size(), 1s));
    // The handle value must differ from the stale one even if the descriptor number is reused.
    EXPECT_NE(port.handle, stale);

    char reply[STAGECTL_REPLY_BUFFER] = {};
    wchar_t text[STAGECTL_REPLY_BUFFER] = {};
    // Zero, the closed handle, a negative, the largest int and the live handle's neighbour must
    // each be refused by every call, sending nothing.
    for (int handle : {0, stale, -1, INT_MAX, port.handle + 1}) {
        EXPECT_FALSE(sendDataToUSART(handle, "#001002003")) << handle;
        EXPECT_FALSE(motorMotion(handle, 1, 2, 3)) << handle;
        EXPECT_FALSE(receiveDataFromUSART(handle, reply)) << handle;
        EXPECT_FALSE(getSerialNumber(handle, text)) << handle;
        EXPECT_EQ(getStepsQuantity(handle, 20), 0) << handle;
    }
    EXPECT_EQ(stage.requests().size(), 2u) << "only the two serial number requests";
}

TEST(StageDisconnect, ResultsForEachKindOfHandle) {
    // A null pointer fails; a zero handle counts as already disconnected and succeeds; an unknown
    // value fails and is kept; a real handle closes to 0, after which its copy fails.
    EXPECT_FALSE(disconnectDevice(nullptr));

    int none = 0;
    EXPECT_TRUE(disconnectDevice(&none));
    EXPECT_EQ(none, 0);

    int madeUp = 12345;
    EXPECT_FALSE(disconnectDevice(&madeUp));
    EXPECT_EQ(madeUp, 12345) << "a handle that did not close keeps its value";

    SimulatedStage stage{controller()};
    PortList ports{{stage.path()}};
    int handle = 0;
    ASSERT_TRUE(connectDevice(&handle, 0, 1));
    int copy = handle;
    EXPECT_TRUE(disconnectDevice(&handle));
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(disconnectDevice(&copy)) << "closing twice";
}

TEST_F(StageOnePort, SendWritesTheTextAndCrLfWithoutWritingToTheCallersString) {
    // Exactly the string's size: any byte written past it is a heap overflow.
    const char text[] = "#001002003";
    // A heap block of exactly the string's size, so a memory checker catches any write past its
    // terminator.
    std::unique_ptr<char[]> exact(new char[sizeof text]);
    std::memcpy(exact.get(), text, sizeof text);

    const auto start = Clock::now();
    ASSERT_TRUE(sendDataToUSART(port.handle, exact.get()));
    EXPECT_GE(millisecondsSince(start), 2) << "12 bytes at 115200 baud are paced for 2 ms";
    // The caller's text is unchanged: the CR LF is added on the way out, not appended in place.
    EXPECT_STREQ(exact.get(), text);

    ASSERT_TRUE(stage.waitForReceived(kSerialRequest.size() + 12, 1s));
    EXPECT_EQ(sentSinceConnect(), "#001002003\r\n");

    EXPECT_TRUE(sendDataToUSART(port.handle, "")) << "an empty text is a bare line end";
    EXPECT_FALSE(sendDataToUSART(port.handle, nullptr));
    // 12 + 2 bytes: the empty text adds a bare CR LF, while the null pointer is refused and adds
    // nothing.
    ASSERT_TRUE(stage.waitForReceived(kSerialRequest.size() + 14, 1s));
    EXPECT_EQ(sentSinceConnect(), "#001002003\r\n\r\n");
}

TEST_F(StageOnePort, MotorMotionWritesOneFrame) {
    struct Case {
        uint16_t a, b, c;
        const char* bytes;
    };
    // Each value is written after # as at least three zero-padded decimal digits: 1, 1000, 7 gives
    // 001, 1000, 007, and 65535 keeps all five digits.
    const Case cases[] = {
        {1, 1000, 7, "#0011000007\r\n"},
        {0, 0, 0, "#000000000\r\n"},
        {12, 5, 999, "#012005999\r\n"},
        {65535, 65535, 65535, "#655356553565535\r\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(motorMotion(port.handle, c.a, c.b, c.c)) << c.bytes;
        expected += c.bytes;
    }
    ASSERT_TRUE(stage.waitForReceived(kSerialRequest.size() + expected.size(), 1s));
    EXPECT_EQ(sentSinceConnect(), expected);
}

// 50 ms plus 10 ms per byte made a 20,000-byte text wait 200 s on a
// controller that stopped reading; the wait has a fixed bound now.
TEST_F(StageOnePort, ALongTextGivesUpWithinAFixedBoundWhenTheLineTakesNothing) {
    // stopOutput makes the simulated line accept nothing, so the write can only time out.
    stage.stopOutput();
    const std::string text(20000, 'a');
    const auto start = Clock::now();
    errno = 0;
    EXPECT_FALSE(sendDataToUSART(port.handle, text.c_str()));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_LT(millisecondsSince(start), 10000) << "the bound is 2 s whatever the length";
    // The handle still closes normally after a timed-out write.
    EXPECT_TRUE(disconnectDevice(&port.handle));
}

TEST_F(StageOnePort, WriteGivesUpWhenTheLineTakesNothing) {
    stage.stopOutput();
    const auto start = Clock::now();
    // Both a plain send and motorMotion must fail rather than block.
    EXPECT_FALSE(sendDataToUSART(port.handle, "#001002003"));
    EXPECT_FALSE(motorMotion(port.handle, 1, 2, 3));
    EXPECT_LT(millisecondsSince(start), 10000) << "a stuck line must not hang the caller";
    EXPECT_TRUE(disconnectDevice(&port.handle));
}

TEST_F(StageOnePort, ReceiveCopiesWhatIsQueuedUpTo64Bytes) {
    struct Case {
        std::string queued;
        bool result;
    };
    const Case cases[] = {
        {"", false},
        {"ok", true},
        {"line\r\n", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'b'), false},
        {std::string(200, 'c'), false},
    };
    for (const Case& c : cases) {
        // Each case queues fresh bytes; the second read of the loop shows the case before left
        // nothing behind.
        ASSERT_TRUE(stage.queue(c.queued));
        // Exactly the documented size, filled with a marker to see what changes.
        std::unique_ptr<char[]> reply(new char[STAGECTL_REPLY_BUFFER]);
        std::memset(reply.get(), '#', STAGECTL_REPLY_BUFFER);
        // Up to 64 queued bytes are copied whole; 65 or more fail and are discarded rather than
        // left for later, and an empty queue fails too.
        EXPECT_EQ(receiveDataFromUSART(port.handle, reply.get()), c.result) << c.queued.size();
        if (c.result)
            EXPECT_EQ(std::string(reply.get()), c.queued);
        else
            EXPECT_EQ(reply[0], '#') << "a failed read leaves the caller's buffer alone";
        EXPECT_FALSE(receiveDataFromUSART(port.handle, reply.get()))
            << "nothing is left queued after " << c.queued.size() << " bytes";
    }
    EXPECT_FALSE(receiveDataFromUSART(port.handle, nullptr));
}

TEST_F(StageOnePort, ChatteringPortNeverHangsACallOrOverflowsItsBuffer) {
    // The simulator keeps sending unasked-for bytes; reads every 3 ms must each return at most 64
    // characters, and the queries after them must finish on a line that never falls silent.
    stage.startChatter();
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<char[]> reply(new char[STAGECTL_REPLY_BUFFER]);
        if (receiveDataFromUSART(port.handle, reply.get())) {
            EXPECT_LE(std::strlen(reply.get()), 64u);
        }
        std::this_thread::sleep_for(3ms);
    }
    std::unique_ptr<wchar_t[]> text(new wchar_t[STAGECTL_REPLY_BUFFER]);
    getSerialNumber(port.handle, text.get());
    // A step query drowned in chatter gives 0.
    EXPECT_EQ(getStepsQuantity(port.handle, 30), 0);
    EXPECT_LT(millisecondsSince(start), 10000);
}

TEST_F(StageOnePort, IdentityQueriesReturnTheRepliesAsWideText) {
    struct Case {
        bool (*query)(int, wchar_t*);
        const wchar_t* text;
        const char* frame;
    };
    // Command numbers 12, 13 and 14 in the first field select the serial number, firmware and
    // mother-board queries.
    const Case cases[] = {
        {getSerialNumber, L"QD47TW01", "#012000000"},
        {getFirmwareVersion, L"FW 2.07", "#013000000"},
        {getMotherBoardVersion, L"MB-C3", "#014000000"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<wchar_t[]> text(new wchar_t[STAGECTL_REPLY_BUFFER]);
        ASSERT_TRUE(c.query(port.handle, text.get())) << c.frame;
        EXPECT_STREQ(text.get(), c.text);
        // The latest frame the controller saw is this query's, so each call sends its own request.
        EXPECT_EQ(framesOf(stage).back(), c.frame);
    }
    EXPECT_FALSE(getSerialNumber(port.handle, nullptr));
}

TEST(StageQueries, OverlongOrMissingRepliesAreNoReply) {
    Behaviour b = controller();
    // The firmware reply is one byte over the 64-byte limit, and the board query gets no reply at
    // all.
    b.replies["#013000000"] = std::string(65, 'v');
    b.replies.erase("#014000000");
    SimulatedStage stage{b};
    PortList ports{{stage.path()}};
    Port port;
    ASSERT_TRUE(connectDevice(&port.handle, 0, 1));

    wchar_t text[STAGECTL_REPLY_BUFFER] = L"unchanged";
    EXPECT_FALSE(getFirmwareVersion(port.handle, text));
    EXPECT_FALSE(getMotherBoardVersion(port.handle, text));
    EXPECT_STREQ(text, L"unchanged");
    // A following serial query still gets its exact reply, so no tail of the 65 bytes stayed in
    // the input.
    EXPECT_TRUE(getSerialNumber(port.handle, text)) << "the overlong reply was discarded whole";
    EXPECT_STREQ(text, L"QD47TW01");
}

TEST(StageQueries, RepliesConvertWithTheCurrentLocale) {
    Behaviour b = controller();
    b.replies["#013000000"] = "\xC2\xB5m";
    b.replies["#014000000"] = "A\xFF";
    SimulatedStage stage{b};
    PortList ports{{stage.path()}};
    Port port;
    ASSERT_TRUE(connectDevice(&port.handle, 0, 1));

    // Conversion follows the calling thread's locale, set with uselocale and restored afterwards;
    // without a C.UTF-8 locale there is nothing to test.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 == static_cast<locale_t>(0))
        GTEST_SKIP() << "no C.UTF-8 locale";
    const locale_t previous = uselocale(utf8);
    wchar_t text[STAGECTL_REPLY_BUFFER] = {};
    // A two-byte UTF-8 sequence must become one wide character, and a lone 0xFF must become
    // U+FFFD.
    EXPECT_TRUE(getFirmwareVersion(port.handle, text));
    EXPECT_STREQ(text, L"\u00B5m");
    EXPECT_TRUE(getMotherBoardVersion(port.handle, text));
    EXPECT_STREQ(text, L"A\uFFFD") << "a byte that does not convert is shown, not dropped";
    uselocale(previous);
    freelocale(utf8);
}

TEST(StageSteps, LeadingNumberOfTheReply) {
    struct Case {
        const char* reply;
        int32_t steps;
    };
    // The reply's leading signed number is read after optional spaces and a sign, up to the first
    // non-digit; a reply with no number gives 0.
    const Case cases[] = {{"1234abc", 1234}, {"-56\r\n", -56}, {" +78 steps", 78}, {"steps", 0}};
    for (const Case& c : cases) {
        SimulatedStage stage{controller(c.reply)};
        PortList ports{{stage.path()}};
        Port port;
        ASSERT_TRUE(connectDevice(&port.handle, 0, 1));
        EXPECT_EQ(getStepsQuantity(port.handle, 20), c.steps) << c.reply;
        // Steps query 20 sends #020000000 after the connect's serial request, and an answered
        // first try sends nothing more.
        EXPECT_EQ(framesOf(stage), (std::vector<std::string>{"#012000000", "#020000000"}))
            << "one request when the first is answered";
    }
}

TEST_F(StageOnePort, StepQueryAsksTwiceThenGivesZero) {
    const auto start = Clock::now();
    // Command 21 gets no reply here, so the query sends twice, waiting about 100 ms each time,
    // then returns 0, the same value a real count of zero gives.
    EXPECT_EQ(getStepsQuantity(port.handle, 21), 0);
    EXPECT_GE(millisecondsSince(start), 200) << "each try waits 100 ms for the reply";
    EXPECT_EQ(framesOf(stage),
              (std::vector<std::string>{"#012000000", "#021000000", "#021000000"}));
}
