#pragma once

// The camera's own snapshot button arrives as KEY_CAMERA on an evdev node
// that the kernel creates under the same USB device as the video node.

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace camera::v4l2 {

// Reads key events from an input node on a thread of its own and calls
// `pressed` on every KEY_CAMERA press (not on release or auto-repeat).
class StillButtonReader {
public:
    StillButtonReader() = default;
    ~StillButtonReader();
    StillButtonReader(const StillButtonReader&) = delete;
    StillButtonReader& operator=(const StillButtonReader&) = delete;

    // Takes ownership of `fd` (any readable descriptor delivering struct
    // input_event records). False when the reader cannot be started.
    bool start(int fd, std::function<void()> pressed);
    // Wakes the thread and joins it.
    void stop();
    bool isRunning() const { return thread_.joinable(); }

private:
    void run(std::function<void()> pressed);

    int fd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
};

// The /dev/input/event* node that shares `usbParent` (a sysfs path) and can
// send KEY_CAMERA; empty when there is none.
QString findStillButtonNode(const QString& usbParent);

// Opens that node for reading; -1 when there is none or it cannot be opened
// (input nodes are often readable only by the "input" group).
int openStillButton(const QString& usbParent);

} // namespace camera::v4l2
