/*
 * Turns an RGB888 QImage into the bytes of one YUYV or MJPG frame. YUYV goes through rgb24ToYuyv
 * into a vector resized for each frame. MJPG goes through the turbojpeg compressor made in the
 * constructor, writing into a buffer that is replaced only when tjBufSize asks for more than it
 * holds. The returned span points into these members, so it lasts until the next encode or the
 * encoder's destruction.
 */
#include "camera/virtual/FrameEncoder.h"

#include "camera/CameraBackend.h"

#include <turbojpeg.h>

#include <algorithm>

namespace camera::virt {

namespace {
constexpr int kCameraJpegQuality = 85;
}

FrameEncoder::FrameEncoder() : compressor_(tjInitCompress()) {}

FrameEncoder::~FrameEncoder() {
    if (jpegBuffer_)
        tjFree(jpegBuffer_);
    if (compressor_)
        tjDestroy(compressor_);
}

std::span<const uint8_t> FrameEncoder::encode(const QImage& rgb, uint32_t fourcc,
                                              int& bytesPerLine) {
    // Any other pixel format, or a null image, yields an empty span.
    if (rgb.format() != QImage::Format_RGB888 || rgb.isNull())
        return {};
    const int w = rgb.width();
    const int h = rgb.height();
    if (fourcc == kFourccYuyv) {
        // Two bytes per pixel: 640 wide gives 1280 bytes per line, and 614400 bytes for 640x480.
        bytesPerLine = w * 2;
        yuyv_.resize(size_t(bytesPerLine) * size_t(h));
        rgb24ToYuyv(rgb.constBits(), int(rgb.bytesPerLine()), yuyv_.data(), bytesPerLine, w, h);
        return {yuyv_.data(), yuyv_.size()};
    }
    if (fourcc != kFourccMjpg || !compressor_)
        return {};
    // tjBufSize is the library's worst-case output size for these dimensions at 4:2:2.
    const unsigned long needed = tjBufSize(w, h, TJSAMP_422);
    if (needed > jpegCapacity_) {
        if (jpegBuffer_)
            tjFree(jpegBuffer_);
        jpegBuffer_ = tjAlloc(int(needed));
        jpegCapacity_ = jpegBuffer_ ? needed : 0;
        if (!jpegBuffer_)
            return {};
    }
    // size goes in as the buffer's capacity and comes back as the JPEG's real length;
    // TJFLAG_NOREALLOC stops the library from replacing jpegBuffer_.
    unsigned long size = jpegCapacity_;
    if (tjCompress2(compressor_, rgb.constBits(), w, int(rgb.bytesPerLine()), h, TJPF_RGB,
                    &jpegBuffer_, &size, TJSAMP_422, kCameraJpegQuality,
                    TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0)
        return {};
    // Zero marks compressed data, which has no fixed line length.
    bytesPerLine = 0;
    return {jpegBuffer_, size_t(size)};
}

void rgb24ToYuyv(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                 int height) {
    auto luma = [](int r, int g, int b) {
        // Integer BT.601 luma: white (255,255,255) gives 235 and black gives 16.
        return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + size_t(y) * size_t(srcStride);
        uint8_t* d = dst + size_t(y) * size_t(dstStride);
        // Works on pixel pairs, so with an odd width the last pixel of each row gets no output.
        for (int x = 0; x + 1 < width; x += 2) {
            const int r0 = s[0], g0 = s[1], b0 = s[2], r1 = s[3], g1 = s[4], b1 = s[5];
            // Both pixels of a pair share one U and one V, taken from their rounded average
            // colour.
            const int r = (r0 + r1 + 1) >> 1, g = (g0 + g1 + 1) >> 1, b = (b0 + b1 + 1) >> 1;
            d[0] = luma(r0, g0, b0);
            d[1] = uint8_t(std::clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 0, 255));
            d[2] = luma(r1, g1, b1);
            d[3] = uint8_t(std::clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 0, 255));
            s += 6;
            d += 4;
        }
    }
}

} // namespace camera::virt
