#pragma once

// Newest-frame-wins hand-off from the capture thread to the user-interface
// thread through three picture buffers: the capture thread fills one, one
// waits ready, one is on screen. A slow screen only ever skips frames; no
// queue builds up and no buffer is allocated once the size is steady.

#include <QImage>

#include <atomic>
#include <mutex>

namespace camera {

class LatestFrame {
public:
    // Capture thread: the buffer to decode the next frame into.
    QImage& writeBuffer() { return slots_[write_]; }
    // Capture thread: makes the write buffer the ready one. Returns true when
    // the user-interface thread has to be told (it was not told already).
    bool publish();

    // User-interface thread: takes the ready frame, if a new one arrived.
    bool take();
    // User-interface thread: the frame on screen (null before the first).
    const QImage& current() const { return slots_[shown_]; }
    bool hasFrame() const { return !slots_[shown_].isNull(); }

    // Drops every frame (on disconnect), keeping the buffers' memory.
    void clear();

private:
    std::mutex mutex_;
    QImage slots_[3];
    int write_ = 0;
    int ready_ = 1;
    int shown_ = 2;
    bool fresh_ = false;
    std::atomic<bool> notifyPending_{false};
};

} // namespace camera
