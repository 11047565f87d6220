// Serial ports behind small integer handles. A handle is never a raw file
// descriptor: it names a slot of this library's table together with a
// generation, so 0, a stale handle or a made-up value reaches no descriptor.
#pragma once

#include <cstddef>

namespace stagectl {

// Opens `path` exclusively and sets it up for the controller's line (115200
// 8N1, raw, no flow control, RTS cleared). Returns the handle, or 0 with
// `*why` (when given) an errno value: EBUSY when another process holds the
// port (its exclusive mode or its lock), otherwise the system's reason.
int openPort(const char* path, int* why = nullptr);

// Closes the port. False for a handle this table does not hold.
bool closePort(int handle);

// However long a text, no write waits longer than this for the line.
inline constexpr long long kMaxWriteMilliseconds = 2000;

// Writes `length` bytes of `text` and then CR LF, giving up after 50 ms plus
// 10 ms per byte, and never later than kMaxWriteMilliseconds: a controller
// that stopped reading must not hold the caller for minutes. Output left
// unsent after a time-out is discarded and errno is ETIMEDOUT.
bool writeLine(int handle, const char* text, std::size_t length);

enum class ReadResult { Data, Empty, Discarded, Failed };

// Reads what is queued at the port without waiting. More than `capacity`
// queued bytes are all discarded. `out` receives the bytes and a zero byte,
// so it needs `capacity` + 1 bytes; `*count` the number of bytes.
ReadResult readQueued(int handle, char* out, std::size_t capacity, std::size_t* count);

// Drops bytes that arrived before a request so they cannot pass for its reply.
void discardInput(int handle);

} // namespace stagectl
