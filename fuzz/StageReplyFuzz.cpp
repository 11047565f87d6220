// libFuzzer harness for what the stage library reads from outside: the bytes
// a port delivers are cut and terminated as the port reader does, then read
// as a step count and converted to wide text in the C or a UTF-8 locale; the
// same bytes serve as a port list from the environment. The number must agree
// with strtoll saturated to 32 bits; the wide text must stay inside its
// buffer, end in a zero, and give back plain ASCII unchanged; a port path must
// be the list's entry, whole, or nothing.
#include "stagectl/PortTable.h"
#include "stagectl/Protocol.h"

#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::int32_t referenceNumber(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

bool hasUtf8Locale() {
    static const bool have = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    return have;
}

// The `number`-th entry (from 1) of a colon-separated list, when it is usable.
bool referencePortPath(const std::string& list, unsigned number, std::string& entry) {
    if (number == 0)
        return false;
    std::size_t start = 0;
    for (unsigned i = 1; i < number; ++i) {
        start = list.find(':', start);
        if (start == std::string::npos)
            return false;
        ++start;
    }
    const std::size_t end = list.find(':', start);
    entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return !entry.empty() && entry.size() < stagectl::kMaxPortPath;
}

void checkPortList(const uint8_t* data, size_t size, unsigned number) {
    const std::unique_ptr<char[]> list(new char[size + 1]);
    std::memcpy(list.get(), data, size);
    list[size] = '\0';
    const std::unique_ptr<char[]> path(new char[stagectl::kMaxPortPath]);
    std::string want;
    const bool found = stagectl::portPathFromList(list.get(), number, path.get());
    if (found != referencePortPath(list.get(), number, want) || (found && path.get() != want))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Byte 0: the locale (bit 0) and a port number; byte 1: the wide buffer's capacity.
    const unsigned portNumber = (data[0] >> 1) % 40u;
    const bool utf8 = (data[0] & 1) != 0 && hasUtf8Locale();
    std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
    const std::size_t capacity = 1 + data[1] % (stagectl::kMaxReply + 1);
    data += 2;
    size -= 2;
    checkPortList(data, size, portNumber);

    // The port reader drops a reply longer than kMaxReply whole; a shorter
    // one arrives in a buffer of exactly its length plus the zero, so any
    // read past it is caught.
    if (size > stagectl::kMaxReply)
        return 0;
    const std::unique_ptr<char[]> reply(new char[size + 1]);
    std::memcpy(reply.get(), data, size);
    reply[size] = '\0';

    if (stagectl::leadingNumber(reply.get()) != referenceNumber(reply.get()))
        __builtin_trap();

    const std::unique_ptr<wchar_t[]> wide(new wchar_t[capacity]);
    const std::size_t n = stagectl::toWide(reply.get(), size, wide.get(), capacity);
    if (n >= capacity || wide[n] != L'\0')
        __builtin_trap();
    const std::size_t text = std::strlen(reply.get());
    for (std::size_t i = 0; i < n; ++i)
        if (wide[i] == L'\0')
            __builtin_trap();
    // Every byte gives at most one character, and plain ASCII converts one to one.
    if (n > text)
        __builtin_trap();
    bool ascii = true;
    for (std::size_t i = 0; i < text; ++i)
        ascii = ascii && static_cast<unsigned char>(reply[i]) < 0x80;
    if (ascii) {
        if (n != (text < capacity - 1 ? text : capacity - 1))
            __builtin_trap();
        for (std::size_t i = 0; i < n; ++i)
            if (wide[i] != static_cast<wchar_t>(reply[i]))
                __builtin_trap();
    }

    // The frame writer, with numbers taken from the reply, must fit its buffer.
    std::uint16_t numbers[3] = {};
    std::memcpy(numbers, data, size < sizeof numbers ? size : sizeof numbers);
    char frame[stagectl::kFrameBuffer];
    const std::size_t length = stagectl::formatFrame(frame, numbers[0], numbers[1], numbers[2]);
    if (length == 0 || length >= stagectl::kFrameBuffer || std::strlen(frame) != length)
        __builtin_trap();
    return 0;
}
