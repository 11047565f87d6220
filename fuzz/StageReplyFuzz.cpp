// libFuzzer harness for the stage controller's reply handling: the bytes a
// port delivers are cut and terminated as the port reader does, then read as
// a step count and converted to wide text in the C or a UTF-8 locale. The
// number must agree with strtoll saturated to 32 bits; the wide text must stay
// inside its buffer, end in a zero, and give back plain ASCII unchanged.
#include "stagectl/Protocol.h"

#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Byte 0: the locale; byte 1: the wide buffer's capacity.
    const bool utf8 = (data[0] & 1) != 0 && hasUtf8Locale();
    std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
    const std::size_t capacity = 1 + data[1] % (stagectl::kMaxReply + 1);
    data += 2;
    size -= 2;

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
