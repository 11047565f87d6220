#pragma once

// Which video devices count as supported cameras. A device is supported when
// its identity text names one of the vendor/product pairs of the identity
// table, in any letter case ("vid_eb1a" and "pid_5061" both present).

#include "camera/CameraBackend.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace camera {

struct VidPid {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// The identity table holds at most this many entries and a search records at
// most this many devices; further ones are ignored.
inline constexpr int kMaxIdentityEntries = 16;
inline constexpr int kMaxDevices = 16;

inline constexpr std::array<VidPid, 2> kSupportedCameras{{{0xEB1A, 0x5061}, {0xEB1A, 0x5062}}};

// "vid_eb1a" / "pid_5061": the texts looked for in an identity.
QString vidText(uint16_t vendorId);
QString pidText(uint16_t productId);

// The identity text a USB video device gets, in the upper-case form device
// paths commonly use: "usb#vid_EB1A&pid_5061#<where>".
QString usbIdentity(uint16_t vendorId, uint16_t productId, const QString& where);

bool identityMatches(const QString& identity, VidPid entry);

// One search over one enumeration. `devices`, `indexMap` and `selected` all
// index the same list, so the name shown and the device opened can never
// belong to two different devices.
struct DeviceSearch {
    std::vector<DeviceInfo> devices; // in enumeration order, at most kMaxDevices
    std::vector<int> indexMap;       // per device: its own index when supported, else -1
    int selected = -1;               // the last supported device, -1 when none
    bool matched = false;            // at least one supported device
};

DeviceSearch searchDevices(std::vector<DeviceInfo> enumerated,
                           std::span<const VidPid> table = kSupportedCameras);

} // namespace camera
