// Passes the kernel's device events on to libudev listeners inside the test
// virtual machine, which has no udev daemon. libudev monitors (the program's
// device watcher among them) only listen to events the daemon re-broadcasts
// after processing, in libudev's own message format; this program does that
// re-broadcast without any rules, so a plug or unplug in the machine reaches
// the watcher the way it does on a desktop.

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <string>
#include <vector>

namespace {

// The header libudev puts in front of the properties. Its filter fields let
// listeners drop uninteresting events in the kernel, so they must be right.
struct MonitorHeader {
    char prefix[8];
    uint32_t magic; // network order
    uint32_t headerSize;
    uint32_t propertiesOffset;
    uint32_t propertiesLength;
    uint32_t subsystemHash; // network order
    uint32_t devtypeHash;   // network order
    uint32_t tagBloomHigh;
    uint32_t tagBloomLow;
};
static_assert(sizeof(MonitorHeader) == 40);

constexpr uint32_t kMonitorMagic = 0xfeedcafe;
constexpr uint32_t kKernelGroup = 1;
constexpr uint32_t kUdevGroup = 2;

// MurmurHash2 (32-bit, seed 0), the string hash libudev filters on.
uint32_t murmur2(const std::string& s) {
    const uint32_t m = 0x5bd1e995;
    uint32_t h = uint32_t(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t len = s.size();
    while (len >= 4) {
        uint32_t k =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        len -= 4;
    }
    switch (len) {
    case 3:
        h ^= uint32_t(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= p[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

} // namespace

int main() {
    const int in = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    const int out = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl listen{};
    listen.nl_family = AF_NETLINK;
    listen.nl_groups = kKernelGroup;
    sockaddr_nl self{};
    self.nl_family = AF_NETLINK;
    if (in < 0 || out < 0 || bind(in, reinterpret_cast<sockaddr*>(&listen), sizeof listen) < 0 ||
        bind(out, reinterpret_cast<sockaddr*>(&self), sizeof self) < 0) {
        std::perror("kq_uevent_relay: netlink");
        return 1;
    }
    const int big = 1 << 20;
    setsockopt(in, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);

    std::vector<char> buf(16384);
    for (;;) {
        const ssize_t n = recv(in, buf.data(), buf.size() - 1, 0);
        if (n <= 0)
            continue;
        buf[size_t(n)] = '\0';
        // "action@devpath" then KEY=value strings, each ending in NUL.
        std::string properties, subsystem, devtype;
        bool hasAction = false;
        for (size_t at = std::strlen(buf.data()) + 1; at < size_t(n);) {
            std::string kv(buf.data() + at);
            at += kv.size() + 1;
            if (kv.empty())
                continue;
            if (kv.rfind("DEVNAME=", 0) == 0 && kv.size() > 8 && kv[8] != '/')
                kv = "DEVNAME=/dev/" + kv.substr(8);
            if (kv.rfind("SUBSYSTEM=", 0) == 0)
                subsystem = kv.substr(10);
            if (kv.rfind("DEVTYPE=", 0) == 0)
                devtype = kv.substr(8);
            hasAction = hasAction || kv.rfind("ACTION=", 0) == 0;
            properties += kv;
            properties.push_back('\0');
        }
        if (!hasAction || subsystem.empty())
            continue;

        MonitorHeader h{};
        std::memcpy(h.prefix, "libudev", 8);
        h.magic = htobe32(kMonitorMagic);
        h.headerSize = sizeof h;
        h.propertiesOffset = sizeof h;
        h.propertiesLength = uint32_t(properties.size());
        h.subsystemHash = htobe32(murmur2(subsystem));
        h.devtypeHash = devtype.empty() ? 0 : htobe32(murmur2(devtype));
        std::string message(reinterpret_cast<const char*>(&h), sizeof h);
        message += properties;

        sockaddr_nl group{};
        group.nl_family = AF_NETLINK;
        group.nl_groups = kUdevGroup;
        if (sendto(out, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&group),
                   sizeof group) < 0 &&
            errno != ECONNREFUSED)
            std::perror("kq_uevent_relay: send");
    }
}
