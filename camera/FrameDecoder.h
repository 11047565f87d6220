#pragma once

// Turns a raw camera frame into 24-bit RGB. One entry for every backend, so
// the virtual microscope's frames take the same path as a real camera's.

#include "camera/CameraBackend.h"

#include <QImage>

namespace camera {

class FrameDecoder {
public:
    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Decodes into `out` (QImage::Format_RGB888, reallocated only when the
    // size changes). MJPG frames without Huffman tables get the standard
    // tables. Returns false, leaving `out` as it was, for a corrupt,
    // truncated or unsupported frame.
    bool decode(const RawFrame& frame, QImage& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// YUYV (4:2:2) to RGB24, BT.601 limited range; used by the decoder and by
// the benchmarks. `dst` must hold height rows of `dstStride` bytes.
void yuyvToRgb24(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                 int height);

} // namespace camera
