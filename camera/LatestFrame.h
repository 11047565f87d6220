#pragma once

// Newest-frame-wins hand-off from the capture thread to the user-interface
// thread through three frame slots: the capture thread fills one, one waits
// ready, one is on screen. A slow screen only ever skips frames; no queue
// builds up and no buffer is allocated once the size is steady.

#include "camera/CameraBackend.h"
#include "camera/PictureGeometry.h"

#include <QImage>

#include <atomic>
#include <mutex>
#include <vector>

namespace camera {

// One frame on its way to the screen: the picture the view paints and, when
// that picture is reduced to the view's size, the frame's bytes as the
// camera delivered them, so the same frame can still be decoded at full size.
struct FrameSlot {
    QImage picture;
    bool full = true; // picture is the full-size decode; the bytes are not kept
    FlipAxes flipped; // the mirrors already applied to a reduced picture
    std::vector<uint8_t> bytes;
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    uint64_t sequence = 0;

    // The kept frame, valid while the slot is not written again.
    RawFrame keptFrame() const;
};

class LatestFrame {
public:
    // Capture thread: the slot to decode the next frame into.
    FrameSlot& writeSlot() { return slots_[write_]; }
    QImage& writeBuffer() { return slots_[write_].picture; }
    // Capture thread: makes the write slot the ready one. Returns true when
    // the user-interface thread has to be told (it was not told already).
    bool publish();

    // User-interface thread: takes the ready frame, if a new one arrived.
    bool take();
    // User-interface thread: the frame on screen (null picture before the first).
    const FrameSlot& currentSlot() const { return slots_[shown_]; }
    const QImage& current() const { return slots_[shown_].picture; }
    bool hasFrame() const { return !slots_[shown_].picture.isNull(); }

    // Drops every frame (on disconnect), keeping the byte buffers' memory.
    void clear();

private:
    std::mutex mutex_;
    FrameSlot slots_[3];
    int write_ = 0;
    int ready_ = 1;
    int shown_ = 2;
    bool fresh_ = false;
    std::atomic<bool> notifyPending_{false};
};

} // namespace camera
