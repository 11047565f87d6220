#include "stagectl/Protocol.h"

#include <climits>
#include <cstdio>
#include <cwchar>

namespace stagectl {

std::size_t formatFrame(char* out, std::uint16_t first, std::uint16_t second, std::uint16_t third) {
    const int n = std::snprintf(out, kFrameBuffer, "#%03u%03u%03u", unsigned{first},
                                unsigned{second}, unsigned{third});
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::uint64_t pacingMilliseconds(std::uint64_t length, unsigned baud) {
    if (baud == 0)
        baud = kBaudRate;
    // Past this the products below would overflow; no real write is that long.
    constexpr std::uint64_t kLongest = UINT64_MAX / 8000;
    if (length > kLongest)
        length = kLongest;
    const std::uint64_t symbols = (length * 8 + 5) / 6;
    // symbols * 8 / (baud / 1000) computed exactly in integers.
    return (symbols * 8 * 1000 + baud - 1) / baud;
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::int32_t leadingNumber(const char* text) {
    const char* p = text;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate as a negative number so INT32_MIN is reachable without overflow.
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT32_MAX) + 1;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 - (*p - '0');
        if (value < -kLimit)
            value = -kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(value);
    return -value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(-value);
}

std::size_t toWide(const char* bytes, std::size_t count, wchar_t* out, std::size_t capacity) {
    std::mbstate_t state{};
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < count && bytes[at] != '\0' && written + 1 < capacity) {
        wchar_t wc = 0;
        const std::size_t used = std::mbrtowc(&wc, bytes + at, count - at, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
            used == 0) {
            // An invalid or cut-off sequence: show it, skip one byte, start afresh.
            wc = L'\uFFFD';
            state = std::mbstate_t{};
            at += 1;
        } else {
            at += used;
        }
        out[written++] = wc;
    }
    out[written] = L'\0';
    return written;
}

} // namespace stagectl
