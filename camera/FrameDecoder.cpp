#include "camera/FrameDecoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace camera {

namespace {

// Many UVC cameras send MJPEG frames that carry no Huffman tables and rely on
// the decoder knowing the standard ones (JPEG Annex K.3). This is the DHT
// segment with those four tables, inserted in front of the scan when a frame
// lacks its own.
// clang-format off
constexpr uint8_t kStandardDht[] = {
    0xFF, 0xC4, 0x01, 0xA2,
    // luminance DC
    0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // chrominance DC
    0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // luminance AC
    0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01,
    0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1,
    0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27,
    0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
    0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4,
    0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,
    0xF8, 0xF9, 0xFA,
    // chrominance AC
    0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02,
    0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52,
    0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A,
    0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47,
    0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67,
    0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86,
    0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4,
    0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2,
    0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9,
    0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,
    0xF8, 0xF9, 0xFA,
};
// clang-format on
static_assert(sizeof(kStandardDht) == 2 + 0x01A2);

// Frames larger than this in either direction are treated as corrupt headers
// rather than allocated.
constexpr int kMaxSide = 16384;

struct JpegLayout {
    bool valid = false;
    bool hasHuffmanTables = false;
    size_t scanOffset = 0; // where the SOS marker starts
};

// Walks the marker segments up to the start of the scan. Every step moves
// forward, so a damaged length cannot loop.
JpegLayout scanJpegMarkers(std::span<const uint8_t> data) {
    JpegLayout layout;
    const size_t size = data.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return layout;
    size_t pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF)
            return layout;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA) {
            layout.valid = true;
            layout.scanOffset = pos;
            return layout;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || pos + 4 > size)
            return layout;
        const size_t length = size_t(data[pos + 2]) << 8 | data[pos + 3];
        if (length < 2)
            return layout;
        if (marker == 0xC4)
            layout.hasHuffmanTables = true;
        pos += 2 + length;
    }
    return layout;
}

// Warnings about a frame whose picture is nevertheless complete: some
// cameras pad the entropy-coded data before the end marker, others write
// scan parameters a sequential decoder ignores. Every other warning (a
// truncated frame, a bad Huffman code, a missing restart marker) means rows
// of the picture are made up, and the frame is dropped.
constexpr const char* kHarmlessWarnings[] = {
    "extraneous bytes before marker 0xd9",
    "Invalid SOS parameters for sequential JPEG",
};

bool isHarmlessWarning(tjhandle handle) {
    const char* text = tjGetErrorStr2(handle);
    if (!text)
        return false;
    for (const char* harmless : kHarmlessWarnings)
        if (std::strstr(text, harmless))
            return true;
    return false;
}

// The smallest DCT scale (1/2, 1/4, 1/8) whose result covers the view, as a
// divisor; 1 when none does.
int jpegDivisor(QSize frameSize, QSize view) {
    int best = 1;
    for (int divisor : {2, 4, 8}) {
        const tjscalingfactor factor{1, divisor};
        if (TJSCALED(frameSize.width(), factor) < view.width() ||
            TJSCALED(frameSize.height(), factor) < view.height())
            break;
        best = divisor;
    }
    return best;
}

// Mirrors a 32-bit picture left to right in place.
void mirrorRows(QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        std::reverse(row, row + picture.width());
    }
}

size_t yuyvRowBytes(int width) {
    return size_t(width + 1) / 2 * 4;
}

} // namespace

QSize reducedDecodeSize(uint32_t code, QSize frameSize, QSize view) {
    if (frameSize.width() <= 0 || frameSize.height() <= 0 || view.width() <= 0 ||
        view.height() <= 0)
        return frameSize;
    if (code == kFourccYuyv) {
        if (view.width() >= frameSize.width() || view.height() >= frameSize.height())
            return frameSize;
        // Round the box size up so no box spans more than kMaxYuyvBox pixels.
        const auto atLeast = [](int side) { return (side + kMaxYuyvBox - 1) / kMaxYuyvBox; };
        return QSize(std::max(view.width(), atLeast(frameSize.width())),
                     std::max(view.height(), atLeast(frameSize.height())));
    }
    if (code == kFourccMjpg || code == fourcc('J', 'P', 'E', 'G')) {
        const int divisor = jpegDivisor(frameSize, view);
        const tjscalingfactor factor{1, divisor};
        return QSize(TJSCALED(frameSize.width(), factor), TJSCALED(frameSize.height(), factor));
    }
    return frameSize;
}

struct FrameDecoder::Impl {
    tjhandle jpeg = nullptr;
    std::vector<uint8_t> patched; // frame with the standard tables inserted
    QImage scratch;               // decode target, swapped with the caller's image on success

    // A target of the given size whose pixels nobody else shares, so writing
    // into it can never change a picture handed out earlier.
    uint8_t* prepareScratch(int width, int height, QImage::Format format) {
        if (scratch.width() != width || scratch.height() != height || scratch.format() != format ||
            !scratch.isDetached())
            scratch = QImage(width, height, format);
        if (scratch.isNull())
            return nullptr;
        return scratch.bits();
    }

    // Decodes `frame` at width x height (the full size or one of the DCT
    // scales of it) in `pixelFormat` into the scratch picture, upside down
    // with `flags` TJFLAG_BOTTOMUP.
    bool decodeMjpeg(const RawFrame& frame, QSize size, int pixelFormat, QImage::Format format,
                     int flags = 0) {
        if (!jpeg)
            return false;
        const JpegLayout layout = scanJpegMarkers(frame.bytes);
        if (!layout.valid)
            return false;
        std::span<const uint8_t> data = frame.bytes;
        if (!layout.hasHuffmanTables) {
            patched.clear();
            patched.reserve(data.size() + sizeof(kStandardDht));
            patched.insert(patched.end(), data.begin(), data.begin() + layout.scanOffset);
            patched.insert(patched.end(), std::begin(kStandardDht), std::end(kStandardDht));
            patched.insert(patched.end(), data.begin() + layout.scanOffset, data.end());
            data = patched;
        }
        if (data.size() > std::numeric_limits<unsigned long>::max())
            return false;
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (tjDecompressHeader3(jpeg, data.data(), static_cast<unsigned long>(data.size()), &width,
                                &height, &subsampling, &colorspace) != 0)
            return false;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            return false;
        // A header that disagrees with the negotiated format is a damaged frame.
        if ((frame.width > 0 && frame.width != width) ||
            (frame.height > 0 && frame.height != height))
            return false;
        if (size.isEmpty())
            size = QSize(width, height);
        // Only the full size or a size the decoder itself picks for it.
        const int divisor = jpegDivisor(QSize(width, height), size);
        const tjscalingfactor factor{1, divisor};
        if (size != QSize(TJSCALED(width, factor), TJSCALED(height, factor)))
            return false;
        uint8_t* dst = prepareScratch(size.width(), size.height(), format);
        if (!dst)
            return false;
        const int rc = tjDecompress2(jpeg, data.data(), static_cast<unsigned long>(data.size()),
                                     dst, size.width(), static_cast<int>(scratch.bytesPerLine()),
                                     size.height(), pixelFormat, flags);
        if (rc == 0)
            return true;
        // A truncated frame decodes with a warning and grey rows where the
        // data ran out: never show that.
        return tjGetErrorCode(jpeg) == TJERR_WARNING && isHarmlessWarning(jpeg);
    }

    // The frame's row length, or 0 when its shape or length is not a
    // picture of its size.
    static size_t yuyvStride(const RawFrame& frame) {
        const int width = frame.width, height = frame.height;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            return 0;
        const size_t rowBytes = yuyvRowBytes(width);
        const size_t stride = frame.bytesPerLine > 0 ? size_t(frame.bytesPerLine) : rowBytes;
        if (stride < rowBytes || frame.bytes.size() < stride * size_t(height - 1) + rowBytes)
            return 0;
        return stride;
    }

    bool decodeYuyv(const RawFrame& frame) {
        const size_t stride = yuyvStride(frame);
        if (stride == 0)
            return false;
        uint8_t* dst = prepareScratch(frame.width, frame.height, QImage::Format_RGB888);
        if (!dst)
            return false;
        yuyvToRgb24(frame.bytes.data(), static_cast<int>(stride), dst,
                    static_cast<int>(scratch.bytesPerLine()), frame.width, frame.height);
        return true;
    }

    bool decodeYuyvReduced(const RawFrame& frame, QSize size, std::vector<uint8_t>* keep,
                           FlipAxes flip) {
        const size_t stride = yuyvStride(frame);
        if (stride == 0 || size.width() <= 0 || size.height() <= 0 || size.width() > frame.width ||
            size.height() > frame.height)
            return false;
        uint8_t* copy = nullptr;
        if (keep) {
            keep->resize(yuyvRowBytes(frame.width) * size_t(frame.height));
            copy = keep->data();
        }
        uint8_t* dst = prepareScratch(size.width(), size.height(), QImage::Format_RGB32);
        if (!dst)
            return false;
        int dstStride = static_cast<int>(scratch.bytesPerLine());
        if (flip.mirrorTopBottom) { // written from the last row up
            dst += ptrdiff_t(size.height() - 1) * dstStride;
            dstStride = -dstStride;
        }
        return yuyvToRgb32Reduced(frame.bytes.data(), static_cast<int>(stride), frame.width,
                                  frame.height, dst, dstStride, size.width(), size.height(), copy,
                                  flip.mirrorLeftRight);
    }
};

FrameDecoder::FrameDecoder() : impl_(std::make_unique<Impl>()) {
    impl_->jpeg = tjInitDecompress();
}

FrameDecoder::~FrameDecoder() {
    if (impl_->jpeg)
        tjDestroy(impl_->jpeg);
}

bool FrameDecoder::decode(const RawFrame& frame, QImage& out) {
    bool ok = false;
    if (frame.fourcc == kFourccMjpg || frame.fourcc == fourcc('J', 'P', 'E', 'G'))
        ok = impl_->decodeMjpeg(frame, QSize(), TJPF_RGB, QImage::Format_RGB888);
    else if (frame.fourcc == kFourccYuyv)
        ok = impl_->decodeYuyv(frame);
    if (ok)
        std::swap(out, impl_->scratch);
    return ok;
}

bool FrameDecoder::decodeReduced(const RawFrame& frame, QSize size, QImage& out,
                                 std::vector<uint8_t>* keep, FlipAxes flip) {
    bool ok = false;
    if (frame.fourcc == kFourccMjpg || frame.fourcc == fourcc('J', 'P', 'E', 'G')) {
        if (keep)
            keep->assign(frame.bytes.begin(), frame.bytes.end());
        // BGRA with its opaque alpha is QImage's RGB32 in memory, the
        // screen's own format, so painting it needs no conversion.
        ok = !size.isEmpty() && impl_->decodeMjpeg(frame, size, TJPF_BGRA, QImage::Format_RGB32,
                                                   flip.mirrorTopBottom ? TJFLAG_BOTTOMUP : 0);
        if (ok && flip.mirrorLeftRight)
            mirrorRows(impl_->scratch);
    } else if (frame.fourcc == kFourccYuyv) {
        ok = impl_->decodeYuyvReduced(frame, size, keep, flip);
    }
    if (ok)
        std::swap(out, impl_->scratch);
    return ok;
}

} // namespace camera
