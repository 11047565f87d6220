// stagectl-tool: drive a stage controller from a terminal through the
// library's public functions only.
#include "stagectl.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>

namespace {

// Exit statuses: 0 for success, 1 when no controller was found or a command failed, 2 for a bad
// command line, which is refused before any port is opened.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Matches the range connectDevice scans for port 0 and sizes the busy and denied lists in connect,
// so a full scan can record every port it tried.
constexpr unsigned kScanPorts = 32;

const char kUsage[] =
    "usage: stagectl-tool [--port N] COMMAND\n"
    "\n"
    "commands:\n"
    "  scan          find the controller and say on which port it answers\n"
    "  info          show its serial number, firmware and motherboard versions\n"
    "  move A B C    send the command frame for three numbers (0 to 65535)\n"
    "  query CODE    send the command frame (CODE, 0, 0) and print the number it answers\n"
    "                (0 when it does not answer)\n"
    "  send TEXT     send TEXT and CR LF, then print what the controller answers\n"
    "\n"
    "--port N uses port N only; without it ports 1 to 32 are scanned.\n"
    "Port N is the N-th entry of STAGECTL_PORTS (device paths separated by ':')\n"
    "when it is set, otherwise of /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* in that order.\n";

// Accepts only a whole unsigned decimal up to `max`. The first-character test refuses what strtoul
// would otherwise take: leading spaces, a sign ("-1" would wrap to a huge value) and empty text.
// errno is cleared first so that an ERANGE overflow is seen, and `*end` must be the terminator.
// For max 65535, "65535" passes, while "65536", "12x" and "" fail.
bool parseNumber(const char* text, unsigned long max, unsigned long& value) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && value <= max;
}

// Controller replies are outside input: show control bytes as escapes so they
// cannot move the cursor or change the terminal.
void printEscaped(const char* bytes) {
    // Bytes are read as unsigned so that values 0x80 and above compare as large and print as \xNN;
    // printable ASCII passes through, so a reply "OK\r\n" prints as OK\r\n on one line.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p) {
        if (*p == '\r')
            std::fputs("\\r", stdout);
        else if (*p == '\n')
            std::fputs("\\n", stdout);
        else if (*p == '\\')
            std::fputs("\\\\", stdout);
        else if (*p < 0x20 || *p >= 0x7F)
            std::printf("\\x%02X", *p);
        else
            std::putchar(*p);
    }
}

void printEscaped(const wchar_t* text) {
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\r')
            std::fputs("\\r", stdout);
        else if (*p == L'\n')
            std::fputs("\\n", stdout);
        else if (*p == L'\\')
            std::fputs("\\\\", stdout);
        else if (!std::iswprint(static_cast<wint_t>(*p)) || *p > 0x10FFFF)
            std::printf("\\u{%X}", static_cast<unsigned>(*p));
        else
            std::printf("%lc", static_cast<wint_t>(*p));
    }
}

// Lists port numbers as "3" or "3, 5 and 9".
void printPortList(FILE* out, const unsigned* ports, unsigned count) {
    // Each entry after the first gets ", " before it, or " and " when it is the last. For {3, 5,
    // 9} this prints "3", ", 5", " and 9". Two entries give "3 and 5", and a count of 0 prints
    // nothing.
    for (unsigned i = 0; i < count; ++i)
        std::fprintf(out, "%s%u", i == 0 ? "" : (i + 1 == count ? " and " : ", "), ports[i]);
}

// Opens the controller on `portNumber`, or on the first port that answers
// when it is 0. Reports the port it found on `found`.
bool connect(int& handle, unsigned portNumber, unsigned& found) {
    // Port 0 becomes the range 1 to 32, and any other number becomes a range of one port, so the
    // same loop serves a scan and a single port.
    const unsigned first = portNumber == 0 ? 1 : portNumber;
    const unsigned last = portNumber == 0 ? kScanPorts : portNumber;
    // Ports that another program holds, or that the user may not open: the
    // cable and the power are not what to check for those.
    unsigned busy[kScanPorts] = {};
    unsigned denied[kScanPorts] = {};
    unsigned busyCount = 0;
    unsigned deniedCount = 0;
    // One port at a time (rather than connectDevice's own scan) so the
    // user learns which port answered, or why one could not be asked.
    for (unsigned n = first; n <= last; ++n) {
        // connectDevice closes whatever the handle holds before it tries and leaves the handle 0
        // on failure, so the same handle goes to the next port. Identity index 0 is the only one
        // it knows.
        if (connectDevice(&handle, 0, static_cast<uint16_t>(n))) {
            found = n;
            return true;
        }
        // errno is read right after the failed call, which leaves EBUSY, EACCES or ENODEV in it;
        // ports that gave ENODEV are not listed. The count checks keep the writes inside the
        // arrays.
        if (errno == EBUSY && busyCount < kScanPorts)
            busy[busyCount++] = n;
        else if (errno == EACCES && deniedCount < kScanPorts)
            denied[deniedCount++] = n;
    }
    // With one named port, a busy or denied result explains everything, so a specific message
    // replaces the generic "no controller" text.
    if (portNumber != 0 && busyCount > 0) {
        std::fprintf(stderr,
                     "stagectl-tool: port %u is in use by another program.\n"
                     "Close that program (or its connection to the port) and try again.\n",
                     portNumber);
        return false;
    }
    if (portNumber != 0 && deniedCount > 0) {
        std::fprintf(stderr,
                     "stagectl-tool: no permission to open port %u.\n"
                     "On Debian, add yourself to the dialout group and log in again.\n",
                     portNumber);
        return false;
    }
    if (portNumber == 0)
        std::fprintf(stderr, "stagectl-tool: no stage controller answered on ports 1 to %u.\n",
                     kScanPorts);
    else
        std::fprintf(stderr, "stagectl-tool: no stage controller answered on port %u.\n",
                     portNumber);
    // Reached with busy or denied ports only after a scan, because a single port returned above.
    // An example line is "In use by another program, so not asked: ports 3 and 7."
    if (busyCount > 0) {
        std::fprintf(stderr, "In use by another program, so not asked: port%s ",
                     busyCount > 1 ? "s" : "");
        printPortList(stderr, busy, busyCount);
        std::fprintf(stderr, ".\n");
    }
    if (deniedCount > 0) {
        std::fprintf(stderr, "No permission to open port%s ", deniedCount > 1 ? "s" : "");
        printPortList(stderr, denied, deniedCount);
        std::fprintf(stderr, " (on Debian: join the dialout group).\n");
    }
    std::fprintf(stderr, "Check the cable and power, or point STAGECTL_PORTS at the device.\n");
    return false;
}

void sleepMilliseconds(long ms) {
    // Splits milliseconds into seconds and nanoseconds: 100 gives {0, 100000000} and 1500 gives
    // {1, 500000000}.
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    // A signal cuts nanosleep short and leaves the remainder in `left`, so the loop sleeps only
    // what is left; any other error ends the wait.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Runs the three identity queries in order and prints each one after its label, padded to 20
// columns. A query without a reply prints "(no reply)" and makes the status 1, but the later
// queries still run.
int runIdentity(int handle) {
    struct Query {
        const char* label;
        bool (*get)(int, wchar_t*);
    };
    static constexpr Query kQueries[] = {{"serial number", getSerialNumber},
                                         {"firmware version", getFirmwareVersion},
                                         {"motherboard version", getMotherBoardVersion}};
    int result = kExitOk;
    for (const Query& q : kQueries) {
        wchar_t text[STAGECTL_REPLY_BUFFER] = {};
        std::printf("%-20s ", q.label);
        if (q.get(handle, text)) {
            printEscaped(text);
            std::putchar('\n');
        } else {
            std::printf("(no reply)\n");
            result = kExitFailed;
        }
    }
    return result;
}

// argv starts at the command word. validCommand has already checked the argument count and the
// numbers, so every argument read here exists and parses.
int runCommand(int handle, char** argv) {
    const char* command = argv[0];
    // Nothing is left to do for scan: main printed the port before calling here.
    if (std::strcmp(command, "scan") == 0)
        return kExitOk;
    if (std::strcmp(command, "info") == 0)
        return runIdentity(handle);
    if (std::strcmp(command, "move") == 0) {
        unsigned long n[3] = {};
        for (int i = 0; i < 3; ++i)
            parseNumber(argv[i + 1], 65535, n[i]);
        if (!motorMotion(handle, static_cast<uint16_t>(n[0]), static_cast<uint16_t>(n[1]),
                         static_cast<uint16_t>(n[2]))) {
            std::fprintf(stderr, "stagectl-tool: the command could not be written: %s.\n",
                         std::strerror(errno));
            return kExitFailed;
        }
        std::printf("sent #%03lu%03lu%03lu\n", n[0], n[1], n[2]);
        return kExitOk;
    }
    if (std::strcmp(command, "query") == 0) {
        unsigned long code = 0;
        parseNumber(argv[1], 65535, code);
        // getStepsQuantity gives 0 after two empty replies, so 0 is printed both for an answer of
        // zero and for no answer at all.
        std::printf("%ld\n",
                    static_cast<long>(getStepsQuantity(handle, static_cast<uint16_t>(code))));
        return kExitOk;
    }
    // send
    if (!sendDataToUSART(handle, argv[1])) {
        std::fprintf(stderr, "stagectl-tool: the text could not be written: %s.\n",
                     std::strerror(errno));
        return kExitFailed;
    }
    // receiveDataFromUSART never waits, so the tool waits 100 ms, the delay the library's own
    // queries use, before taking what is queued.
    sleepMilliseconds(100);
    char reply[STAGECTL_REPLY_BUFFER] = {};
    // An empty reply is reported but not treated as a failure: the status stays 0.
    if (!receiveDataFromUSART(handle, reply)) {
        std::printf("(no reply)\n");
        return kExitOk;
    }
    printEscaped(reply);
    std::putchar('\n');
    return kExitOk;
}

// Checks the command and its arguments before any port is touched.
bool validCommand(int argc, char** argv) {
    // Counts start at the command word. Each command needs exactly its own arguments: scan and
    // info none, query one number, send one text, and move three numbers up to 65535. Any other
    // word is refused.
    if (argc < 1)
        return false;
    const char* command = argv[0];
    unsigned long n = 0;
    if (std::strcmp(command, "scan") == 0 || std::strcmp(command, "info") == 0)
        return argc == 1;
    if (std::strcmp(command, "move") == 0)
        return argc == 4 && parseNumber(argv[1], 65535, n) && parseNumber(argv[2], 65535, n) &&
               parseNumber(argv[3], 65535, n);
    if (std::strcmp(command, "query") == 0)
        return argc == 2 && parseNumber(argv[1], 65535, n);
    if (std::strcmp(command, "send") == 0)
        return argc == 2;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Takes the locale from the environment, so the library's conversion of replies to wide
    // characters and the %lc printing use the user's character set.
    std::setlocale(LC_ALL, "");
    int at = 1;
    unsigned long portNumber = 0;
    // --help is recognised only as the first argument.
    if (at < argc && (std::strcmp(argv[at], "-h") == 0 || std::strcmp(argv[at], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    // --port must come before the command. 0 is refused because the library reads port 0 as "scan
    // every port".
    if (at < argc && std::strcmp(argv[at], "--port") == 0) {
        if (!parseNumber(at + 1 < argc ? argv[at + 1] : nullptr, 65535, portNumber) ||
            portNumber == 0) {
            std::fprintf(stderr, "stagectl-tool: --port needs a number from 1 to 65535.\n");
            return kExitUsage;
        }
        at += 2;
    }
    // Checking before connecting means a bad command line never opens a port.
    if (!validCommand(argc - at, argv + at)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    int handle = 0;
    unsigned found = 0;
    if (!connect(handle, static_cast<unsigned>(portNumber), found))
        return kExitFailed;
    if (std::strcmp(argv[at], "scan") == 0)
        std::printf("stage controller found on port %u\n", found);
    const int result = runCommand(handle, argv + at);
    // The port is closed whatever the command's result.
    disconnectDevice(&handle);
    return result;
}
