#pragma once

// Packs a rendered RGB picture into the bytes a UVC camera would deliver,
// so the virtual microscope's frames go through the same decoder as real
// ones. Buffers are sized once per format and reused for every frame.

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace camera::virt {

class FrameEncoder {
public:
    FrameEncoder();
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // Encodes `rgb` (RGB888) as `fourcc` (MJPG or YUYV). The returned bytes
    // stay valid until the next call. Empty on failure.
    std::span<const uint8_t> encode(const QImage& rgb, uint32_t fourcc, int& bytesPerLine);

private:
    void* compressor_ = nullptr;
    uint8_t* jpegBuffer_ = nullptr;
    unsigned long jpegCapacity_ = 0;
    std::vector<uint8_t> yuyv_;
};

// RGB24 to YUYV 4:2:2, BT.601 limited range (the inverse of the decoder's
// conversion). `width` must be even.
void rgb24ToYuyv(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                 int height);

} // namespace camera::virt
