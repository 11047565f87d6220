/*
 * Resolves a port number, counted from 1, into a device path. It takes the path either from a
 * colon-separated list in STAGECTL_PORTS or from a scan of a directory for serial device names.
 * The scan keeps each prefix's numbers sorted and unique in a fixed array, then counts through the
 * groups in prefix order. Every failure returns false and leaves no partial promise about `out`.
 */
#include "stagectl/PortTable.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stagectl {

bool portPathFromList(const char* list, unsigned number, char* out) {
    if (number == 0)
        return false;
    const char* entry = list;
    // Each pass moves past one colon. For example, "a:b:c" with number 2 leaves entry at "b:c",
    // which yields "b".
    for (unsigned i = 1; i < number; ++i) {
        entry = std::strchr(entry, ':');
        if (entry == nullptr)
            return false;
        ++entry;
    }
    const char* end = std::strchr(entry, ':');
    const std::size_t length = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
    // An empty entry, such as the middle of "a::c", is refused, and so is one that would not fit
    // with its zero.
    if (length == 0 || length >= kMaxPortPath)
        return false;
    std::memcpy(out, entry, length);
    out[length] = '\0';
    return true;
}

namespace {

// More devices than this in one group are beyond any port number a host uses.
constexpr std::size_t kMaxPerGroup = 256;

struct DeviceGroup {
    const char* prefix;
    unsigned numbers[kMaxPerGroup];
    std::size_t count;
};

// The numeric suffix of `name` after `prefix`, or -1 when it is not all digits.
long deviceNumber(const char* name, const char* prefix) {
    const std::size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0)
        return -1;
    const char* digits = name + prefixLength;
    // At most nine digits, so the value stays below 10^9 and cannot overflow.
    if (*digits == '\0' || std::strlen(digits) > 9)
        return -1;
    long value = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// Keeps the group sorted and, when full, keeps its lowest numbers.
void insertSorted(DeviceGroup& group, unsigned number) {
    // Walks back from the end to the insertion point. A duplicate stops at the next check, and a
    // number above everything in a full group is dropped.
    std::size_t at = group.count;
    while (at > 0 && group.numbers[at - 1] > number)
        --at;
    if (at > 0 && group.numbers[at - 1] == number)
        return;
    if (at == kMaxPerGroup)
        return;
    // When the group is full, the shift starts at the last slot, so its highest number falls off.
    const std::size_t last = group.count < kMaxPerGroup ? group.count : kMaxPerGroup - 1;
    for (std::size_t i = last; i > at; --i)
        group.numbers[i] = group.numbers[i - 1];
    group.numbers[at] = number;
    if (group.count < kMaxPerGroup)
        ++group.count;
}

} // namespace

bool portPathFromDevices(const char* directory, unsigned number, char* out) {
    if (number == 0)
        return false;
    static constexpr const char* kPrefixes[] = {"ttyUSB", "ttyACM", "ttyS"};
    DeviceGroup groups[3];
    for (std::size_t g = 0; g < 3; ++g) {
        groups[g].prefix = kPrefixes[g];
        groups[g].count = 0;
    }
    DIR* dir = opendir(directory);
    if (dir == nullptr)
        return false;
    // readdir gives names in no set order, which is why each number is inserted sorted into the
    // first group whose prefix it matches.
    while (const dirent* entry = readdir(dir)) {
        for (DeviceGroup& group : groups) {
            const long n = deviceNumber(entry->d_name, group.prefix);
            if (n >= 0) {
                insertSorted(group, static_cast<unsigned>(n));
                break;
            }
        }
    }
    closedir(dir);

    // For example, with ttyUSB0, ttyUSB1 and ttyACM0 present, number 3 leaves 2, passes the two
    // USB entries and picks ttyACM0.
    unsigned remaining = number - 1;
    for (const DeviceGroup& group : groups) {
        if (remaining < group.count) {
            const int n = std::snprintf(out, kMaxPortPath, "%s/%s%u", directory, group.prefix,
                                        group.numbers[remaining]);
            // snprintf returns the length it wanted, so kMaxPortPath or more means the path was
            // cut off.
            return n > 0 && static_cast<std::size_t>(n) < kMaxPortPath;
        }
        remaining -= static_cast<unsigned>(group.count);
    }
    return false;
}

bool portPath(unsigned number, char* out) {
    if (const char* list = std::getenv("STAGECTL_PORTS"))
        return portPathFromList(list, number, out);
    return portPathFromDevices("/dev", number, out);
}

} // namespace stagectl
