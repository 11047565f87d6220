// The library's exported functions. Everything here reports failure through
// its result: no exceptions (the library is built without them), no output.
#pragma GCC visibility push(default)
#include "stagectl.h"
#pragma GCC visibility pop

#include "stagectl/PortTable.h"
#include "stagectl/Protocol.h"
#include "stagectl/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <cwchar>

using namespace stagectl;

namespace {

// The only serial number snSearch hands out, for identity index 0. It is matched exactly against
// the controller's reply.
constexpr wchar_t kExpectedSerialNumber[] = L"QD47TW01";
constexpr long long kReplyWaitMs = 100;
constexpr int kStepQueryAttempts = 2;

void sleepMilliseconds(std::uint64_t ms) {
    // nanosleep writes the time still left into `left`, so an interrupted sleep resumes for the
    // remainder instead of starting over.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool sendPaced(int port, const char* text, std::size_t length) {
    if (!writeLine(port, text, length))
        return false;
    // Bounded like the write itself: a long text must not hold the caller
    // for minutes after it was written either.
    const std::uint64_t pacing = pacingMilliseconds(length + 2, kBaudRate);
    sleepMilliseconds(std::min<std::uint64_t>(pacing, kMaxWriteMilliseconds));
    return true;
}

// Why connectDevice found nothing, for a host that asks errno: a port held
// by another program matters most, then one the user may not open.
int noControllerReason(bool sawBusy, bool sawDenied) {
    if (sawBusy)
        return EBUSY;
    if (sawDenied)
        return EACCES;
    return ENODEV;
}

bool sendFrame(int port, std::uint16_t first, std::uint16_t second, std::uint16_t third) {
    char frame[kFrameBuffer];
    // With fields below 1000 the frame is 10 characters; wider values only widen their field.
    const std::size_t length = formatFrame(frame, first, second, third);
    return sendPaced(port, frame, length);
}

enum class Answer { NotSent, Silent, Replied };

// One request (code, 0, 0) and the reply queued 100 ms later.
Answer ask(int port, std::uint16_t code, char (&reply)[kMaxReply + 1], std::size_t& length) {
    std::memset(reply, 0, sizeof reply);
    length = 0;
    // Stale bytes are dropped first so that they cannot be read as this request's reply.
    discardInput(port);
    if (!sendFrame(port, code, 0, 0))
        return Answer::NotSent;
    sleepMilliseconds(kReplyWaitMs);
    // A reply whose first byte is zero counts as silence, like no reply at all.
    if (readQueued(port, reply, kMaxReply, &length) != ReadResult::Data || reply[0] == '\0')
        return Answer::Silent;
    return Answer::Replied;
}

bool askText(int port, std::uint16_t code, wchar_t* text) {
    if (text == nullptr)
        return false;
    char reply[kMaxReply + 1];
    std::size_t length = 0;
    if (ask(port, code, reply, length) != Answer::Replied)
        return false;
    // `text` must hold kMaxReply + 1 wide characters; the conversion always ends it with a zero.
    toWide(reply, length, text, kMaxReply + 1);
    return true;
}

} // namespace

extern "C" {

bool connectDevice(int* port, std::uint16_t identityIndex, std::uint16_t portNumber) {
    if (port == nullptr)
        return false;
    const wchar_t* expected = snSearch(identityIndex);
    if (expected == nullptr)
        return false;
    // Any handle already in `*port` is closed first, so a failed connect always leaves 0 there.
    if (*port != 0)
        closePort(*port);
    *port = 0;

    // Port number 0 scans ports 1 to kScanPorts. Any other value tries just that port.
    const unsigned first = portNumber == 0 ? 1 : portNumber;
    const unsigned last = portNumber == 0 ? kScanPorts : portNumber;
    bool sawBusy = false;
    bool sawDenied = false;
    for (unsigned n = first; n <= last; ++n) {
        char path[kMaxPortPath];
        if (!portPath(n, path))
            continue;
        int why = 0;
        const int candidate = openPort(path, &why);
        if (candidate == 0) {
            // Reasons are gathered across all ports so that errno can say why the scan found
            // nothing.
            sawBusy = sawBusy || why == EBUSY;
            sawDenied = sawDenied || why == EACCES || why == EPERM;
            continue;
        }
        wchar_t serialNumber[kMaxReply + 1];
        // An open port is kept only when it answers with exactly the expected serial number;
        // silence or any other text closes it.
        if (askText(candidate, kSerialNumberCode, serialNumber) &&
            std::wcscmp(serialNumber, expected) == 0) {
            *port = candidate;
            return true;
        }
        // A port that is not the controller must not stay locked.
        closePort(candidate);
    }
    errno = noControllerReason(sawBusy, sawDenied);
    return false;
}

bool disconnectDevice(int* port) {
    if (port == nullptr)
        return false;
    if (*port == 0)
        return true;
    // On failure the handle stays in `*port`, so the caller still sees what it holds.
    if (!closePort(*port))
        return false;
    *port = 0;
    return true;
}

bool sendDataToUSART(int port, const char* text) {
    if (text == nullptr)
        return false;
    return sendPaced(port, text, std::strlen(text));
}

bool receiveDataFromUSART(int port, char* reply) {
    if (reply == nullptr)
        return false;
    char received[kMaxReply + 1];
    std::size_t length = 0;
    // At most kMaxReply bytes and their zero are copied, so `reply` needs kMaxReply + 1 bytes.
    if (readQueued(port, received, kMaxReply, &length) != ReadResult::Data || received[0] == '\0')
        return false;
    std::memcpy(reply, received, length + 1);
    return true;
}

bool getSerialNumber(int port, wchar_t* text) {
    return askText(port, kSerialNumberCode, text);
}

bool getFirmwareVersion(int port, wchar_t* text) {
    return askText(port, kFirmwareVersionCode, text);
}

bool getMotherBoardVersion(int port, wchar_t* text) {
    return askText(port, kMotherBoardVersionCode, text);
}

bool motorMotion(int port, std::uint16_t first, std::uint16_t second, std::uint16_t third) {
    return sendFrame(port, first, second, third);
}

const wchar_t* snSearch(std::uint16_t identityIndex) {
    return identityIndex == 0 ? kExpectedSerialNumber : nullptr;
}

std::int32_t getStepsQuantity(int port, std::uint16_t code) {
    // Silence is retried once. A failed send ends at once, because resending would fail the same
    // way. The result is 0 both when no reply came and when the reply's leading number is 0.
    for (int attempt = 0; attempt < kStepQueryAttempts; ++attempt) {
        char reply[kMaxReply + 1];
        std::size_t length = 0;
        const Answer answer = ask(port, code, reply, length);
        if (answer == Answer::NotSent)
            return 0;
        if (answer == Answer::Replied)
            return leadingNumber(reply);
    }
    return 0;
}

} // extern "C"
