/*
 * Decodes each live frame into a slot at the size the view needs, keeping the raw bytes of a
 * reduced frame so it can later be decoded at full size, and records which mirrors are already
 * applied. SharedViewSize packs width and height into one atomic word so a size is always read
 * whole.
 */
#include "camera/LiveDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace camera {

bool LiveDecoder::decodeInto(const RawFrame& frame, const LiveRequest& request, FrameSlot& slot) {
    const QSize fullSize(frame.width, frame.height);
    const QSize reduced =
        request.fullFrames ? fullSize : reducedDecodeSize(frame.fourcc, fullSize, request.viewSize);
    const bool full = reduced == fullSize;
    // Mirrors are applied only in reduced decodes; after a full decode remainingFlip returns the
    // whole wanted flip.
    const FlipAxes flip = full ? FlipAxes{} : flipAxes(request.flipMode);
    if (full) {
        if (!decoder_.decode(frame, slot.picture))
            return false;
        slot.bytes.clear(); // the picture is the frame: nothing to keep
    } else if (!decoder_.decodeReduced(frame, reduced, slot.picture, &slot.bytes, flip)) {
        return false;
    }
    slot.full = full;
    slot.flipped = flip;
    slot.fourcc = frame.fourcc;
    slot.width = frame.width;
    slot.height = frame.height;
    // Kept YUYV rows are packed to their length.
    slot.bytesPerLine = frame.fourcc == kFourccYuyv ? (frame.width + 1) / 2 * 4 : 0;
    slot.sequence = frame.sequence;
    return true;
}

bool fullSizePicture(const FrameSlot& slot, FrameDecoder& decoder, QImage& out) {
    if (slot.picture.isNull())
        return false;
    if (slot.full) {
        out = slot.picture;
        return true;
    }
    // The kept frame points at the slot's bytes, so the slot must not be written during this
    // decode.
    return decoder.decode(slot.keptFrame(), out);
}

FlipAxes remainingFlip(const FrameSlot& slot, int flipMode) {
    const FlipAxes wanted = flipAxes(flipMode);
    // Per axis, the mirror still to apply is wanted XOR done: wanted left-right on a picture
    // already mirrored left-right leaves none.
    return FlipAxes{wanted.mirrorLeftRight != slot.flipped.mirrorLeftRight,
                    wanted.mirrorTopBottom != slot.flipped.mirrorTopBottom};
}

QSize deviceSize(QSize logical, qreal devicePixelRatio) {
    if (logical.isEmpty() || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        return QSize();
    const auto side = [&](int n) {
        // Rounds up so the decode covers the view: 101 logical pixels at ratio 1.5 give
        // ceil(151.5) = 152; the clamp keeps each side between 1 and the int range.
        const double v = std::ceil(double(n) * devicePixelRatio);
        return int(std::clamp(v, 1.0, double(std::numeric_limits<int>::max())));
    };
    return QSize(side(logical.width()), side(logical.height()));
}

void SharedViewSize::store(QSize size) {
    // Negative sides become 0; width goes in the high 32 bits, height in the low.
    const uint32_t w = uint32_t(std::max(0, size.width()));
    const uint32_t h = uint32_t(std::max(0, size.height()));
    packed_.store(uint64_t(w) << 32 | h, std::memory_order_relaxed);
}

QSize SharedViewSize::load() const {
    const uint64_t v = packed_.load(std::memory_order_relaxed);
    return QSize(int(uint32_t(v >> 32)), int(uint32_t(v)));
}

} // namespace camera
