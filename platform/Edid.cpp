/*
 * Checks a monitor's base EDID block and pulls out its maker letters, product code and picture
 * size. parseEdid checks the length, the fixed header and the checksum before it reads any field.
 * It then fills an EdidInfo, whose widthCm and heightCm choose between the millimetre size of the
 * first detailed timing and the whole-centimetre maximum size.
 */
#include "platform/Edid.h"

#include <array>
#include <numeric>

namespace platform {

namespace {

constexpr std::array<uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kFirstDescriptor = 54;

// Example: high 0x04 and low 0x43 give id 0x0443, whose three fields 1, 2 and 3 read "ABC". Any
// field of 0 or above 26 makes the whole name empty.
QString manufacturerOf(uint8_t high, uint8_t low) {
    // Three letters of five bits each, 1 = 'A', big-endian, top bit 0.
    const unsigned id = (unsigned(high) << 8) | low;
    QString name;
    for (int shift : {10, 5, 0}) {
        const unsigned letter = (id >> shift) & 0x1F;
        if (letter < 1 || letter > 26)
            return {};
        name += QChar(char('A' + letter - 1));
    }
    return name;
}

} // namespace

float EdidInfo::widthCm() const {
    // Both sides must be known, so a detailed size with only one side set falls through to the
    // maximum size.
    if (detailedWidthMm > 0 && detailedHeightMm > 0)
        return static_cast<float>(detailedWidthMm * 0.1L);
    if (maxWidthCm > 0 && maxHeightCm > 0)
        return static_cast<float>(maxWidthCm);
    return 0;
}

float EdidInfo::heightCm() const {
    if (detailedWidthMm > 0 && detailedHeightMm > 0)
        return static_cast<float>(detailedHeightMm * 0.1L);
    if (maxWidthCm > 0 && maxHeightCm > 0)
        return static_cast<float>(maxHeightCm);
    return 0;
}

std::optional<EdidInfo> parseEdid(std::span<const uint8_t> bytes) {
    if (bytes.size() < kEdidBlockSize)
        return std::nullopt;
    const std::span<const uint8_t> block = bytes.first(kEdidBlockSize);
    if (!std::equal(kHeader.begin(), kHeader.end(), block.begin()))
        return std::nullopt;
    // The 128 bytes, the checksum byte included, must add up to a multiple of 256.
    const unsigned sum = std::accumulate(block.begin(), block.end(), 0u);
    if (sum % 256 != 0)
        return std::nullopt;

    EdidInfo info;
    info.manufacturer = manufacturerOf(block[8], block[9]);
    info.productCode = static_cast<uint16_t>(block[10] | (block[11] << 8));
    // Both or neither: a single zero makes the other byte an aspect ratio.
    if (block[21] != 0 && block[22] != 0) {
        info.maxWidthCm = block[21];
        info.maxHeightCm = block[22];
    }
    const std::span<const uint8_t> d = block.subspan(kFirstDescriptor, 18);
    const bool isTiming = (d[0] | d[1]) != 0; // a pixel clock of 0 marks another descriptor
    if (isTiming) {
        // The low eight bits come from byte 12 and the high four from the upper nibble of byte 14.
        // For example, 0x0F with 0x21 gives 15 + 512 = 527 mm, which is 52.7 cm.
        const int w = d[12] | ((d[14] & 0xF0) << 4);
        const int h = d[13] | ((d[14] & 0x0F) << 8);
        if (w > 0 && h > 0) {
            info.detailedWidthMm = w;
            info.detailedHeightMm = h;
        }
    }
    return info;
}

} // namespace platform
