// Serial ports behind small integer handles. A handle is never a raw file
// descriptor: it names a slot of this library's table together with a
// generation, so 0, a stale handle or a made-up value reaches no descriptor.
#pragma once

#include <cstddef>

namespace stagectl {

// Opens `path` exclusively and sets it up for the controller's line (115200
// 8N1, raw, no flow control, RTS cleared). Returns the handle, or 0.
int openPort(const char* path);

// Closes the port. False for a handle this table does not hold.
bool closePort(int handle);

// Writes `length` bytes of `text` and then CR LF, giving up after 50 ms plus
// 10 ms per byte; output left unsent after a time-out is discarded.
bool writeLine(int handle, const char* text, std::size_t length);

enum class ReadResult { Data, Empty, Discarded, Failed };

// Reads what is queued at the port without waiting. More than `capacity`
// queued bytes are all discarded. `out` receives the bytes and a zero byte,
// so it needs `capacity` + 1 bytes; `*count` the number of bytes.
ReadResult readQueued(int handle, char* out, std::size_t capacity, std::size_t* count);

// Drops bytes that arrived before a request so they cannot pass for its reply.
void discardInput(int handle);

} // namespace stagectl
