#pragma once

// The USB descriptors the emulated KQ06 camera answers GET_DESCRIPTOR with.

#include "EmulatedKq06.h"

#include <cstdint>
#include <vector>

namespace kq06emu {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kStreamingEndpoint = 0x81; // bulk IN
inline constexpr unsigned kBulkPacket = 512;
inline constexpr uint8_t kStatusEndpoint = 0x82; // interrupt IN
inline constexpr unsigned kStatusPacket = 16;
inline constexpr uint8_t kYuyvFormatIndex = 1;
inline constexpr uint8_t kMjpegFormatIndex = 2;

Bytes deviceDescriptor();
Bytes configurationDescriptor();
// String 0 is the language list; 1..3 manufacturer, product, serial. Empty
// for any other index.
Bytes stringDescriptor(uint8_t index);

} // namespace kq06emu
