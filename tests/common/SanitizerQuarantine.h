#pragma once

// Included by one file of a test program that measures memory: freed
// blocks are kept by AddressSanitizer in a quarantine of 256 MB by
// default, which would pass for the memory of the operation measured.
// A small one keeps its checks and leaves the figures honest.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
#endif
