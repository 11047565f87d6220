/*
 * Rotates three slot indices under one mutex: publish swaps write and ready, take swaps ready and
 * shown, so each thread touches only its own slot's buffers.
 */
#include "camera/LatestFrame.h"

#include <utility>

namespace camera {

RawFrame FrameSlot::keptFrame() const {
    RawFrame f;
    f.fourcc = fourcc;
    f.width = width;
    f.height = height;
    f.bytesPerLine = bytesPerLine;
    f.bytes = bytes;
    f.sequence = sequence;
    return f;
}

bool LatestFrame::publish() {
    {
        std::lock_guard lock(mutex_);
        std::swap(write_, ready_);
        fresh_ = true;
    }
    // Only the first publish since the last take returns true.
    return !notifyPending_.exchange(true);
}

bool LatestFrame::take() {
    std::lock_guard lock(mutex_);
    notifyPending_ = false;
    if (!fresh_)
        return false;
    std::swap(ready_, shown_);
    fresh_ = false;
    return true;
}

void LatestFrame::clear() {
    std::lock_guard lock(mutex_);
    for (FrameSlot& s : slots_) {
        s.picture = QImage();
        // A cleared slot has a null picture, so fullSizePicture returns false for it.
        s.full = true;
        s.flipped = {};
        s.bytes.clear();
    }
    fresh_ = false;
    notifyPending_ = false;
}

} // namespace camera
