#pragma once

// Turns a raw camera frame into 24-bit RGB. One entry for every backend, so
// the virtual microscope's frames take the same path as a real camera's.

#include "camera/CameraBackend.h"
#include "camera/PictureGeometry.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace camera {

// The size a frame of `frameSize` in format `code` is decoded at for a view of
// `view` device pixels: the smallest size the format gives cheaply that still
// covers the view in both directions (MJPEG: 1/2, 1/4 or 1/8 through the DCT;
// YUYV: the view's own size, area averaged), or the frame's full size when
// nothing smaller covers the view or the view's size is unknown (empty).
QSize reducedDecodeSize(uint32_t code, QSize frameSize, QSize view);

// A YUYV box never spans more pixels than this in either direction (the
// row sums stay inside 16 bits); smaller views get a larger decode.
inline constexpr int kMaxYuyvBox = 128;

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

    // Decodes for the screen at `size` (from reducedDecodeSize) into `out`
    // as QImage::Format_RGB32; the same rules for damaged frames as decode().
    // When `keep` is given it receives the frame's bytes as well (YUYV rows
    // packed to their length, so the kept frame's bytesPerLine is the row
    // length), for a full-size decode of the same frame later; for YUYV the
    // copy is made in the same pass that reads the frame. `flip` mirrors the
    // picture on the way, which costs next to nothing here and spares the
    // screen a transformed paint.
    bool decodeReduced(const RawFrame& frame, QSize size, QImage& out,
                       std::vector<uint8_t>* keep = nullptr, FlipAxes flip = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// YUYV (4:2:2) to RGB24, BT.601 limited range; used by the decoder and by
// the benchmarks. `dst` must hold height rows of `dstStride` bytes.
void yuyvToRgb24(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                 int height);

// YUYV reduced to outWidth x outHeight straight away: each output pixel is the
// average of its box of source pixels (luma per pixel, chroma of each pixel's
// pair), then converted like yuyvToRgb24, as QImage::Format_RGB32 pixels
// (0xFFRRGGBB). Needs 0 < outWidth <= width, 0 < outHeight <= height and boxes
// of at most kMaxYuyvBox pixels each way; returns false otherwise. When `copy`
// is given, each source row's (width + 1) / 2 * 4 bytes are also written there,
// packed, in the same pass. `mirrorRows` writes each output row right to
// left; a negative dstStride (dst at the last row) turns the picture upside
// down.
bool yuyvToRgb32Reduced(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst,
                        int dstStride, int outWidth, int outHeight, uint8_t* copy = nullptr,
                        bool mirrorRows = false);

} // namespace camera
