#pragma once

// What the emulated KQ06 USB camera looks like from both ends of the cable:
// the camera program (Kq06Camera.cpp) serves exactly this, and the tests
// running in the virtual machine check against it. Keeping it in one header means a change
// on one side cannot silently disagree with the other.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kq06emu {

inline constexpr uint16_t kVendorId = 0xEB1A;
inline constexpr uint16_t kProductId = 0x5061;
inline constexpr const char* kManufacturer = "Corvane Technology";
inline constexpr const char* kProduct = "KQ06 USB Microscope";
inline constexpr const char* kSerial = "KQ06EMU0001";

// The emulated camera program writes its process id here; tests unplug it
// with SIGUSR1, plug it back with SIGUSR2 and press its still button with
// SIGHUP.
inline constexpr const char* kPidFile = "/tmp/kq06_camera.pid";
inline constexpr int kUnplugSignal = 10;     // SIGUSR1
inline constexpr int kPlugSignal = 12;       // SIGUSR2
inline constexpr int kStillButtonSignal = 1; // SIGHUP

// Unit and terminal ids in the camera's VideoControl descriptors.
inline constexpr uint8_t kCameraTerminalId = 1;
inline constexpr uint8_t kProcessingUnitId = 2;
inline constexpr uint8_t kExtensionUnitId = 3;
inline constexpr uint8_t kOutputTerminalId = 4;

struct FrameSize {
    int width;
    int height;
};

inline constexpr std::array<FrameSize, 2> kYuyvSizes = {{{320, 240}, {160, 120}}};
inline constexpr std::array<FrameSize, 2> kMjpegSizes = {{{640, 480}, {320, 240}}};
// Frame intervals in 100 ns units (30 and 15 frames per second).
inline constexpr std::array<uint32_t, 2> kIntervals = {333333, 666666};

// Vendor extension unit: GUID and byte-array controls (selector -> length).
inline constexpr std::array<uint8_t, 16> kXuGuid = {0x4b, 0x51, 0x30, 0x36, 0x2d, 0x58, 0x55, 0x2d,
                                                    0x8e, 0x1a, 0x50, 0x61, 0x06, 0x5c, 0xa1, 0x0e};
struct XuControl {
    uint8_t selector;
    uint16_t length;
};
inline constexpr std::array<XuControl, 4> kXuControls = {{{1, 4}, {2, 8}, {3, 16}, {4, 2}}};

// Register contents the extension unit starts with: byte i of control s is
// (s * 16 + i), so a read that returns the wrong control or offset shows.
inline std::vector<uint8_t> initialXuValue(const XuControl& c) {
    std::vector<uint8_t> v(c.length);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(c.selector * 16 + i);
    return v;
}

// YUYV frames: a 16-byte header ("KQ06", counter, width, height, all
// little-endian) followed by bytes that depend on their offset and the
// counter. A frame mixed from two buffers, shifted or cut short fails the
// check.
inline uint8_t yuyvPatternByte(size_t offset, uint32_t counter) {
    return uint8_t((offset * 7 + (offset >> 9) + counter * 13) & 0xff);
}

inline void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void fillYuyvFrame(uint8_t* dst, size_t size, int width, int height, uint32_t counter) {
    for (size_t i = 0; i < size; ++i)
        dst[i] = yuyvPatternByte(i, counter);
    if (size < 16)
        return;
    std::memcpy(dst, "KQ06", 4);
    putLe32(dst + 4, counter);
    putLe32(dst + 8, uint32_t(width));
    putLe32(dst + 12, uint32_t(height));
}

// Returns the frame counter of a well-formed YUYV frame, or nothing, with the
// reason in `why`.
inline std::optional<uint32_t> checkYuyvFrame(std::span<const uint8_t> frame, int width, int height,
                                              std::string& why) {
    const size_t expected = size_t(width) * size_t(height) * 2;
    if (frame.size() != expected) {
        why = "size " + std::to_string(frame.size()) + " != " + std::to_string(expected);
        return std::nullopt;
    }
    if (std::memcmp(frame.data(), "KQ06", 4) != 0) {
        why = "no KQ06 header";
        return std::nullopt;
    }
    const uint32_t counter = getLe32(frame.data() + 4);
    if (getLe32(frame.data() + 8) != uint32_t(width) ||
        getLe32(frame.data() + 12) != uint32_t(height)) {
        why = "header size mismatch";
        return std::nullopt;
    }
    for (size_t i = 16; i < frame.size(); ++i) {
        if (frame[i] != yuyvPatternByte(i, counter)) {
            why = "pattern differs at byte " + std::to_string(i) + " of frame " +
                  std::to_string(counter);
            return std::nullopt;
        }
    }
    return counter;
}

// MJPEG frames: a real JPEG of the test picture with a comment segment right
// after SOI that reads "KQ06 frame=<counter> bytes=<total length>", padded by
// (counter % 23) spaces so consecutive frames differ in length.
inline std::vector<uint8_t> makeMjpegFrame(std::span<const uint8_t> jpeg, uint32_t counter) {
    std::vector<uint8_t> out;
    if (jpeg.size() < 4)
        return out;
    std::string text = "KQ06 frame=" + std::to_string(counter) + " bytes=";
    const size_t pad = counter % 23;
    // The total length depends on its own digit count; a few rounds settle it.
    size_t total = 0;
    for (int round = 0; round < 4; ++round)
        total = jpeg.size() + 4 + text.size() + std::to_string(total).size() + pad;
    const std::string comment = text + std::to_string(total) + std::string(pad, ' ');
    out.reserve(total);
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2); // SOI
    const size_t segLen = comment.size() + 2;
    out.push_back(0xFF);
    out.push_back(0xFE);
    out.push_back(uint8_t(segLen >> 8));
    out.push_back(uint8_t(segLen & 0xff));
    out.insert(out.end(), comment.begin(), comment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

struct MjpegStamp {
    uint32_t counter = 0;
    size_t declaredBytes = 0;
};

// Reads the comment back; nothing when the frame does not start with it.
inline std::optional<MjpegStamp> readMjpegStamp(std::span<const uint8_t> frame) {
    if (frame.size() < 6 || frame[0] != 0xFF || frame[1] != 0xD8 || frame[2] != 0xFF ||
        frame[3] != 0xFE)
        return std::nullopt;
    const size_t segLen = size_t(frame[4]) << 8 | frame[5];
    if (segLen < 2 || 4 + segLen > frame.size())
        return std::nullopt;
    const std::string comment(reinterpret_cast<const char*>(frame.data() + 6), segLen - 2);
    unsigned long counter = 0;
    unsigned long bytes = 0;
    if (std::sscanf(comment.c_str(), "KQ06 frame=%lu bytes=%lu", &counter, &bytes) != 2)
        return std::nullopt;
    return MjpegStamp{uint32_t(counter), size_t(bytes)};
}

} // namespace kq06emu
