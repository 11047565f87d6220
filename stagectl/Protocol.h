// Text-line protocol of the stage controller: frames, line pacing and the
// parsing of replies. Pure functions, no port access.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stagectl {

// The line speed of every port the library opens.
inline constexpr unsigned kBaudRate = 115200;

// Longest reply the protocol accepts; buffers hold one more for the zero.
inline constexpr std::size_t kMaxReply = 64;

inline constexpr std::uint16_t kSerialNumberCode = 12;
inline constexpr std::uint16_t kFirmwareVersionCode = 13;
inline constexpr std::uint16_t kMotherBoardVersionCode = 14;

// Room for the longest frame, "#655356553565535", and its zero.
inline constexpr std::size_t kFrameBuffer = 24;

// Writes "#%03u%03u%03u" (no line end) into `out`, which has kFrameBuffer
// bytes. Returns the length.
std::size_t formatFrame(char* out, std::uint16_t first, std::uint16_t second, std::uint16_t third);

// Milliseconds to wait after writing `length` bytes so the controller has
// them before the next command: ceil(ceil(length * 8 / 6) * 8 / (baud / 1000)).
std::uint64_t pacingMilliseconds(std::uint64_t length, unsigned baud);

// The leading decimal number of `text` in the manner of strtol (white space,
// optional sign, digits up to the first non-digit), saturated to int32_t.
// No digits give 0.
std::int32_t leadingNumber(const char* text);

// Converts `count` bytes (stopping early at a zero byte) to wide characters
// with the current locale. Bytes that do not convert become U+FFFD. Writes at
// most `capacity` - 1 characters and always the terminating zero; `capacity`
// must be at least 1. Returns the number of characters written.
std::size_t toWide(const char* bytes, std::size_t count, wchar_t* out, std::size_t capacity);

} // namespace stagectl
