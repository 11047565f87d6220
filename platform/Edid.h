#pragma once

// The monitor's own description of itself (VESA EDID, base block of 128
// bytes): who made it and how large its picture is. Only the base block is
// read; extension blocks may follow and are ignored. The bytes come from
// outside (a monitor, a driver, a file), so every length is checked and
// nothing is trusted that the block's header and checksum do not vouch for.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

constexpr size_t kEdidBlockSize = 128;

struct EdidInfo {
    QString manufacturer; // three letters, "DEL", "SAM", ...
    uint16_t productCode = 0;
    // Maximum image size in whole centimetres (bytes 21 and 22); 0 when the
    // monitor does not tell, or tells an aspect ratio instead (one of the
    // two 0, as projectors and EDID 1.4 may).
    int maxWidthCm = 0;
    int maxHeightCm = 0;
    // Image size of the first detailed timing (the preferred mode), in
    // millimetres; 0 when the first descriptor is no timing or has no size.
    int detailedWidthMm = 0;
    int detailedHeightMm = 0;

    // The width the program uses: the detailed size when there is one (it
    // is the more precise), else the maximum image size; 0 when neither.
    float widthCm() const;
    float heightCm() const;
};

// Nothing for fewer than 128 bytes, a wrong fixed header or a base block
// whose bytes do not sum to 0 modulo 256: such a monitor counts as not
// detected.
std::optional<EdidInfo> parseEdid(std::span<const uint8_t> bytes);

} // namespace platform
