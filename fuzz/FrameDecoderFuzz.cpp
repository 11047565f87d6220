// libFuzzer harness for the camera frame decoder: a header picks the format
// and the negotiated size, the rest is the frame. A decoded picture must have
// the negotiated size, a refused frame must leave the caller's picture alone,
// decoding the same frame twice must give the same pixels (rows the decoder
// never wrote would differ), a picture handed out must not change when the
// decoder goes on, and YUYV pixels must match the conversion formula. The
// live view's reduced decode of the same frame must give its reduced size or
// be refused, and the bytes it keeps must decode exactly like the frame.
#include "FrameFuzzInput.h"

#include "camera/FrameDecoder.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

uint8_t clampStep(int v) {
    v >>= 8;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// BT.601 limited range in 8.8 fixed point, pixel by pixel.
bool matchesYuyvFormula(const camera::RawFrame& f, const QImage& img) {
    const size_t rowBytes = size_t(f.width + 1) / 2 * 4;
    const size_t stride = f.bytesPerLine > 0 ? size_t(f.bytesPerLine) : rowBytes;
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* s = f.bytes.data() + size_t(y) * stride;
        const uint8_t* d = img.constScanLine(y);
        for (int x = 0; x < f.width; ++x) {
            const uint8_t* m = s + size_t(x / 2) * 4;
            const int luma = 298 * (m[x % 2 == 0 ? 0 : 2] - 16) + 128;
            const int u = m[1] - 128, v = m[3] - 128;
            const uint8_t want[3] = {clampStep(luma + 409 * v), clampStep(luma - 100 * u - 208 * v),
                                     clampStep(luma + 516 * u)};
            for (int c = 0; c < 3; ++c) {
                const int diff = int(d[3 * x + c]) - int(want[c]);
                if (diff < -1 || diff > 1)
                    return false;
            }
        }
    }
    return true;
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const size_t rowBytes = size_t(a.width()) * 3;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

// Decoding for a view a third of the frame's size.
void checkReducedDecode(const camera::RawFrame& frame) {
    const QSize full(frame.width, frame.height);
    const QSize view(std::max(1, frame.width / 3), std::max(1, frame.height / 3));
    const QSize size = camera::reducedDecodeSize(frame.fourcc, full, view);
    if (size == full)
        return; // the full decode, checked below
    camera::FrameDecoder decoder;
    QImage out(1, 1, QImage::Format_RGB32);
    out.fill(Qt::magenta);
    const QImage before = out.copy();
    std::vector<uint8_t> kept;
    if (!decoder.decodeReduced(frame, size, out, &kept)) {
        if (out.size() != before.size() || out.pixel(0, 0) != before.pixel(0, 0))
            __builtin_trap();
        return;
    }
    if (out.format() != QImage::Format_RGB32 || out.size() != size)
        __builtin_trap();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(out.pixel(x, y)) != 255)
                __builtin_trap();
    camera::RawFrame keptFrame = frame;
    keptFrame.bytes = kept;
    if (frame.fourcc == camera::kFourccYuyv)
        keptFrame.bytesPerLine = (frame.width + 1) / 2 * 4;
    QImage fromFrame, fromKept;
    const bool frameOk = decoder.decode(frame, fromFrame);
    const bool keptOk = decoder.decode(keptFrame, fromKept);
    if (frameOk != keptOk || (frameOk && !samePixels(fromFrame, fromKept)))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < fuzzframe::kHeaderSize)
        return 0;
    const fuzzframe::Header h = fuzzframe::readHeader(data);
    const bool yuyv = (h.flags & fuzzframe::kYuyvFlag) != 0;

    camera::RawFrame frame;
    frame.fourcc = yuyv                                     ? camera::kFourccYuyv
                   : (h.flags & fuzzframe::kJpegFourccFlag) ? camera::fourcc('J', 'P', 'E', 'G')
                                                            : camera::kFourccMjpg;
    frame.width = h.width;
    frame.height = h.height;
    if (yuyv && h.strideByte != 0)
        frame.bytesPerLine = int((h.width + 1) / 2 * 4) + int(h.strideByte) - 128;
    frame.bytes =
        std::span<const uint8_t>(data + fuzzframe::kHeaderSize, size - fuzzframe::kHeaderSize);

    checkReducedDecode(frame);

    camera::FrameDecoder decoder;
    QImage out(1, 1, QImage::Format_RGB888);
    out.fill(Qt::magenta);
    const QImage before = out.copy();
    if (!decoder.decode(frame, out)) {
        if (!samePixels(out, before))
            __builtin_trap();
        return 0;
    }
    if (out.format() != QImage::Format_RGB888 || out.width() != h.width || out.height() != h.height)
        __builtin_trap();
    if (yuyv && !matchesYuyvFormula(frame, out))
        __builtin_trap();

    // `held` stands for a picture the view still shows.
    const QImage held = out;
    const QImage heldCopy = held.copy();
    for (int again = 0; again < 2; ++again) {
        if (!decoder.decode(frame, out))
            __builtin_trap();
        if (!samePixels(out, heldCopy) || !samePixels(held, heldCopy))
            __builtin_trap();
    }
    return 0;
}
