#pragma once

// "The set of video devices changed": plug and unplug reports for the
// component, which then searches again. The real side listens to udev; tests
// and the virtual microscope use their own.

#include <functional>
#include <memory>

namespace camera {

class DeviceWatcher {
public:
    using Changed = std::function<void()>;
    virtual ~DeviceWatcher() = default;

    // `changed` runs on the watcher's own thread for every device added or
    // removed; a Qt caller hands it to its thread with a queued call.
    virtual bool start(Changed changed) = 0;
    // Returns once no further call of `changed` can happen.
    virtual void stop() = 0;
};

// The system watcher for video4linux devices.
std::unique_ptr<DeviceWatcher> makeUdevDeviceWatcher();

} // namespace camera
