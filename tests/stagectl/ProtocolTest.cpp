/*
 * Unit tests for the framing, pacing, reply-parsing and port-lookup helpers of the stagectl
 * library. Each test walks a table of cases, so a failing row is reported with its own input. The
 * port tests build their inputs themselves: a colon-separated list, a temporary directory of plain
 * files, and the STAGECTL_PORTS variable, which they set and unset again.
 */
#include "stagectl/Protocol.h"
#include "stagectl/PortTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace stagectl;

// Each number is zero-padded to at least three digits, and wider numbers are written in full, so
// 1, 1000, 7 gives 001, 1000 and 007 run together after the hash. The returned length must equal
// the length of the text.
TEST(StageFrame, ThreeNumbersWithAtLeastThreeDigitsEach) {
    struct Case {
        uint16_t a, b, c;
        const char* frame;
    };
    const Case cases[] = {
        {12, 0, 0, "#012000000"},
        {1, 1000, 7, "#0011000007"},
        {65535, 65535, 65535, "#655356553565535"},
    };
    for (const Case& c : cases) {
        // The test relies on kFrameBuffer holding the widest frame, sixteen characters for three
        // five-digit numbers, plus its terminator.
        char frame[kFrameBuffer];
        EXPECT_EQ(formatFrame(frame, c.a, c.b, c.c), std::strlen(c.frame));
        EXPECT_STREQ(frame, c.frame);
    }
}

TEST(StagePacing, MillisecondsPerWrittenLength) {
    struct Case {
        uint64_t length;
        unsigned baud;
        uint64_t ms;
    };
    // Expected values are the symbol counts in the row comments times eight bits, divided by baud
    // per millisecond and always rounded up. So 1.11 ms becomes 2, and any nonzero length waits at
    // least 1 ms. A baud of 0 expects the same result as 115200.
    const Case cases[] = {
        {12, 115200, 2},      // 16 symbols * 8 / 115.2 = 1.11
        {1, 115200, 1},       // 2 symbols
        {0, 115200, 0},       // nothing written, nothing to wait for
        {100, 115200, 10},    // 134 symbols * 8 / 115.2 = 9.31
        {10000, 115200, 926}, // 13334 symbols * 8 / 115.2 = 925.97
        {12, 9600, 14},       // 128 / 9.6 = 13.3
        {12, 0, 2},           // no line settings yet: the library's own speed
    };
    for (const Case& c : cases)
        EXPECT_EQ(pacingMilliseconds(c.length, c.baud), c.ms) << c.length << " at " << c.baud;
    // Comparing with a 2^30-byte length checks that UINT64_MAX does not overflow into a small
    // wait.
    EXPECT_GT(pacingMilliseconds(UINT64_MAX, 115200), pacingMilliseconds(1u << 30, 115200))
        << "huge lengths saturate instead of wrapping round";
}

TEST(StageReply, LeadingNumber) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Parsing skips leading whitespace, takes one optional sign and stops at the first non-digit.
    // Text with no digits gives 0, and values past the int32 range clamp to INT32_MAX or INT32_MIN
    // instead of wrapping.
    const Case cases[] = {
        {"1234abc", 1234},
        {"0", 0},
        {"-56", -56},
        {"+78", 78},
        {" \t\r\n42", 42},
        {"12 34", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"--5", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(StageReply, WideConversionIsBoundedAndStopsAtZero) {
    const std::string full(64, 'x');
    // The last argument of toWide is the output capacity in wide characters, including the
    // terminator; the return value counts the characters written without it.
    wchar_t out[kMaxReply + 1];
    EXPECT_EQ(toWide(full.data(), full.size(), out, kMaxReply + 1), 64u);
    EXPECT_EQ(std::wstring(out), std::wstring(64, L'x'));

    const std::string tooLong(100, 'y');
    wchar_t small[5];
    // With room for five, four characters fit and the fifth slot holds the terminator.
    EXPECT_EQ(toWide(tooLong.data(), tooLong.size(), small, 5), 4u);
    EXPECT_STREQ(small, L"yyyy");

    // The given length is only an upper bound: conversion ends at an embedded zero byte, so 'c' is
    // never reached.
    const char withZero[] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(toWide(withZero, sizeof withZero, out, kMaxReply + 1), 2u);
    EXPECT_STREQ(out, L"ab");

    // A one-slot buffer fits only the terminator, so nothing is converted, but the output is still
    // terminated.
    wchar_t one[1];
    EXPECT_EQ(toWide("abc", 3, one, 1), 0u);
    EXPECT_EQ(one[0], L'\0');
}

TEST(StageReply, CutOffMultibyteSequenceBecomesReplacement) {
    // Conversion follows the thread's LC_CTYPE, so the test installs a UTF-8 locale for this
    // thread only, and skips where the system has none.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 == static_cast<locale_t>(0))
        GTEST_SKIP() << "no C.UTF-8 locale";
    const locale_t previous = uselocale(utf8);
    wchar_t out[kMaxReply + 1];
    // Each byte of the incomplete trailing sequence becomes its own U+FFFD, giving 4 characters
    // from 4 bytes; the complete three-byte sequence below yields one character.
    EXPECT_EQ(toWide("ok\xE2\x82", 4, out, kMaxReply + 1), 4u);
    EXPECT_STREQ(out, L"ok\uFFFD\uFFFD");
    EXPECT_EQ(toWide("\xE2\x82\xAC", 3, out, kMaxReply + 1), 1u);
    EXPECT_STREQ(out, L"\u20AC");
    // EXPECT failures do not return early, so the previous locale is always restored before the
    // UTF-8 one is freed.
    uselocale(previous);
    freelocale(utf8);
}

namespace {

std::string entry(const char* list, unsigned number) {
    char out[kMaxPortPath];
    return portPathFromList(list, number, out) ? std::string(out) : std::string("<none>");
}

// Strips the directory and its slash so that cases compare bare device names.
std::string device(const std::string& dir, unsigned number) {
    char out[kMaxPortPath];
    return portPathFromDevices(dir.c_str(), number, out) ? std::string(out).substr(dir.size() + 1)
                                                         : std::string("<none>");
}

} // namespace

TEST(StagePortTable, EnvironmentListEntries) {
    struct Case {
        const char* list;
        unsigned number;
        const char* path;
    };
    // An entry of exactly kMaxPortPath characters leaves no room for a terminator in a
    // kMaxPortPath buffer. So it must be rejected while the entry before it still resolves.
    const std::string longEntry(kMaxPortPath, 'p');
    const std::string longList = "/dev/a:" + longEntry;
    // Numbers are 1-based and count entries between colons. Number 0, or a number past the last
    // entry, finds nothing, and an empty entry takes up a number without resolving.
    const Case cases[] = {
        {"/dev/pts/3:/dev/ttyUSB1:/dev/x", 1, "/dev/pts/3"},
        {"/dev/pts/3:/dev/ttyUSB1:/dev/x", 3, "/dev/x"},
        {"/dev/pts/3:/dev/ttyUSB1:/dev/x", 4, "<none>"},
        {"/dev/pts/3:/dev/ttyUSB1:/dev/x", 0, "<none>"},
        {"/dev/a::/dev/c", 2, "<none>"}, // an empty entry keeps its number
        {"/dev/a::/dev/c", 3, "/dev/c"},
        {"", 1, "<none>"},
        {":", 1, "<none>"},
        {longList.c_str(), 1, "/dev/a"},
        {longList.c_str(), 2, "<none>"}, // too long to be a device path
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry(c.list, c.number), c.path) << '"' << c.list << "\" #" << c.number;
}

TEST(StagePortTable, DevicesByGroupThenNumber) {
    char dir[] = "/tmp/stagectl-dev-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The names mix accepted device names with ones to be skipped: no number, a trailing letter, a
    // non-numeric suffix, or another prefix.
    const std::vector<std::string> names = {"ttyS10",  "ttyUSB10", "ttyS1",   "ttyACM0",
                                            "ttyUSB2", "ttyS0",    "ttyUSB",  "ttyUSBx1",
                                            "ttyAMA0", "tty5",     "console", "ttyS1a"};
    // Plain empty files are enough, so the expected order rests on the names alone.
    for (const std::string& name : names)
        close(open((std::string(dir) + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600));

    // USB adapters come first, then ACM, then ttyS ports, each group in numeric order, so ttyUSB2
    // precedes ttyUSB10.
    const std::vector<std::string> expected = {"ttyUSB2", "ttyUSB10", "ttyACM0",
                                               "ttyS0",   "ttyS1",    "ttyS10"};
    for (unsigned n = 1; n <= expected.size(); ++n)
        EXPECT_EQ(device(dir, n), expected[n - 1]) << "port " << n;
    EXPECT_EQ(device(dir, expected.size() + 1), "<none>");
    EXPECT_EQ(device(dir, 0), "<none>");
    // A missing directory finds nothing instead of failing.
    EXPECT_EQ(device("/nonexistent-stagectl-dir", 1), "<none>");

    for (const std::string& name : names)
        unlink((std::string(dir) + "/" + name).c_str());
    rmdir(dir);
}

TEST(StagePortTable, EnvironmentReplacesTheDeviceScan) {
    char out[kMaxPortPath];
    setenv("STAGECTL_PORTS", "/dev/pts/9", 1);
    ASSERT_TRUE(portPath(1, out));
    EXPECT_STREQ(out, "/dev/pts/9");
    EXPECT_FALSE(portPath(2, out));
    // A variable that is set but empty still overrides the scan.
    setenv("STAGECTL_PORTS", "", 1);
    EXPECT_FALSE(portPath(1, out)) << "set but empty means no ports, not the /dev scan";
    unsetenv("STAGECTL_PORTS");
}
