// Maps port numbers (1, 2, ...) to device paths.
#pragma once

#include <cstddef>

namespace stagectl {

// Longest device path the table hands out, zero included.
inline constexpr std::size_t kMaxPortPath = 256;

// Ports connectDevice tries when asked to scan.
inline constexpr unsigned kScanPorts = 32;

// Writes the path of port `number` into `out` (kMaxPortPath bytes). Uses the
// colon-separated list in STAGECTL_PORTS when it is set, otherwise the serial
// devices under /dev. False when the table has no such entry, or the entry is
// empty or too long.
bool portPath(unsigned number, char* out);

// The `number`-th entry (from 1) of a colon-separated list.
bool portPathFromList(const char* list, unsigned number, char* out);

// The `number`-th device among `directory`/ttyUSB<n>, then ttyACM<n>, then
// ttyS<n>, each group in numeric order.
bool portPathFromDevices(const char* directory, unsigned number, char* out);

} // namespace stagectl
