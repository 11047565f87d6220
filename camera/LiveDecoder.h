#pragma once

// What the capture thread does with each frame for the live view: decode
// only what the view shows. At the Normal window size a 1600x1200 MJPEG
// frame is decoded at a quarter of its size through the DCT, and a YUYV
// frame is averaged straight down to the view's size while it is converted;
// the frame's bytes are kept beside the reduced picture so a still of the
// same frame is still a full-size decode. Whenever full frames are wanted
// (a recording, the pattern search) or the view is as large as the picture,
// frames are decoded at full size exactly as before.

#include "camera/FrameDecoder.h"
#include "camera/LatestFrame.h"

#include <QSize>

#include <atomic>
#include <cstdint>

namespace camera {

// What the screen wants of the next frame.
struct LiveRequest {
    QSize viewSize;           // device pixels; empty: unknown, decode at full size
    int flipMode = kFlipNone; // applied to reduced pictures while decoding
    bool fullFrames = false;  // someone needs every frame at full size
};

class LiveDecoder {
public:
    // Capture thread. Decodes `frame` into `slot` as `request` asks: reduced
    // to what the view shows and already flipped, keeping the frame's bytes,
    // or at full size and as delivered, exactly as FrameDecoder::decode gives
    // it. False for a damaged frame: the slot must then not be published
    // (its picture is kept, its bytes may not match it).
    bool decodeInto(const RawFrame& frame, const LiveRequest& request, FrameSlot& slot);

private:
    FrameDecoder decoder_;
};

// The slot's frame at the camera's full size (QImage::Format_RGB888): its
// picture when that is the full decode, otherwise a full decode of its kept
// bytes with `decoder`, pixel for pixel what decoding it at full size on the
// capture thread would have given.
bool fullSizePicture(const FrameSlot& slot, FrameDecoder& decoder, QImage& out);

// A view's size in device pixels, which is what a decode has to cover.
QSize deviceSize(QSize logical, qreal devicePixelRatio);

// The flip a view still has to apply to a slot's picture for `flipMode`.
FlipAxes remainingFlip(const FrameSlot& slot, int flipMode);

// The view size as the capture thread reads it: written by the user-interface
// thread, read by the capture thread, both sides at once.
class SharedViewSize {
public:
    void store(QSize size);
    QSize load() const;

private:
    std::atomic<uint64_t> packed_{0};
};

} // namespace camera
