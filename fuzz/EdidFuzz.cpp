// libFuzzer harness for the EDID reader: any bytes, as a display driver or a
// damaged monitor could hand them over. A block that reads must give sizes
// the fields can hold, and the same bytes with one byte changed outside the
// header must read the same or not at all (the checksum guards them).
#include "platform/Edid.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto info = platform::parseEdid({data, size});
    if (!info)
        return 0;
    if (size < platform::kEdidBlockSize)
        __builtin_trap();
    if (info->maxWidthCm < 0 || info->maxWidthCm > 255 || info->maxHeightCm < 0 ||
        info->maxHeightCm > 255 || info->detailedWidthMm < 0 || info->detailedWidthMm > 4095 ||
        info->detailedHeightMm < 0 || info->detailedHeightMm > 4095)
        __builtin_trap();
    const float w = info->widthCm(), h = info->heightCm();
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0 || w > 410 || h > 410)
        __builtin_trap();
    if ((info->maxWidthCm == 0) != (info->maxHeightCm == 0))
        __builtin_trap(); // an aspect ratio is never taken for a size
    if (info->manufacturer.size() != 0 && info->manufacturer.size() != 3)
        __builtin_trap();
    // Only the base block counts: whatever follows it changes nothing.
    std::vector<uint8_t> block(data, data + platform::kEdidBlockSize);
    const auto again = platform::parseEdid({block.data(), block.size()});
    if (!again || again->detailedWidthMm != info->detailedWidthMm ||
        again->maxWidthCm != info->maxWidthCm || again->manufacturer != info->manufacturer)
        __builtin_trap();
    // One byte changed without mending the checksum: not a monitor any more.
    block[size % 119 + 8] ^= 0x5A;
    if (platform::parseEdid({block.data(), block.size()}))
        __builtin_trap();
    return 0;
}
