// The layout of a camera-frame fuzz input, shared by the harness and the
// program that writes its seeds: a 6-byte header that stands for what the
// driver negotiated, then the frame's bytes as the device delivered them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzframe {

inline constexpr std::size_t kHeaderSize = 6;
inline constexpr int kMaxWidth = 640;
inline constexpr int kMaxHeight = 480;

// Header byte 0.
inline constexpr std::uint8_t kYuyvFlag = 0x01;       // YUYV, otherwise MJPEG
inline constexpr std::uint8_t kJpegFourccFlag = 0x02; // MJPEG frames under the "JPEG" fourcc

struct Header {
    std::uint8_t flags = 0;
    int width = 1;  // 1..kMaxWidth
    int height = 1; // 1..kMaxHeight
    // Byte 5: 0 leaves the line length to the decoder, anything else is the
    // packed line length plus (byte - 128), so too short lines come up too.
    std::uint8_t strideByte = 0;
};

inline Header readHeader(const std::uint8_t* data) {
    Header h;
    h.flags = data[0];
    h.width = 1 + (data[1] | data[2] << 8) % kMaxWidth;
    h.height = 1 + (data[3] | data[4] << 8) % kMaxHeight;
    h.strideByte = data[5];
    return h;
}

// The inverse of readHeader for a size inside the bounds.
inline void writeHeader(std::uint8_t* out, std::uint8_t flags, int width, int height,
                        std::uint8_t strideByte) {
    out[0] = flags;
    out[1] = std::uint8_t((width - 1) & 0xFF);
    out[2] = std::uint8_t((width - 1) >> 8);
    out[3] = std::uint8_t((height - 1) & 0xFF);
    out[4] = std::uint8_t((height - 1) >> 8);
    out[5] = strideByte;
}

} // namespace fuzzframe
