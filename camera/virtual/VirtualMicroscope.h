#pragma once

// The built-in virtual microscope: a CameraBackend that renders a specimen
// of known size at 30 frames per second on its own thread and delivers real
// MJPG or YUYV bytes. It lists itself like a KQ06 and can be unplugged,
// replugged and have its still button pressed from tests.

#include "camera/CameraBackend.h"
#include "camera/DeviceWatcher.h"
#include "camera/virtual/SlideRenderer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace camera::virt {

inline constexpr uint16_t kVirtualVendorId = 0xEB1A;
inline constexpr uint16_t kVirtualProductId = 0x5061;
inline constexpr const char* kVirtualNode = "virtual:0";
inline constexpr const char* kVirtualName = "KQ06 Virtual Microscope";

class VirtualMicroscope : public CameraBackend, public SimulatedDevice {
public:
    VirtualMicroscope();
    ~VirtualMicroscope() override;

    std::vector<DeviceInfo> enumerate() override;
    BackendResult open(const DeviceInfo& device) override;
    void close() override;
    bool isOpen() const override;

    std::vector<FormatOption> formats() override;
    StreamFormat currentFormat() override;
    BackendResult setFormat(const StreamFormat& format) override;

    std::vector<ControlInfo> controls() override;
    bool getControl(uint32_t id, int32_t& value) override;
    bool setControl(uint32_t id, int32_t value) override;

    BackendResult start(FrameSink frames, EventSink unplugged, EventSink stillButton) override;
    void stop() override;
    bool isStreaming() const override;
    // Reports its own plug and unplug, as a real camera's watcher would.
    std::unique_ptr<DeviceWatcher> makeWatcher() override;
    SimulatedDevice* simulated() override { return this; }

    // The inputs the KQ06 controller drives: magnification (x1..x10), the
    // focus motor position (0..1000, sharp at 500) and the LED ring
    // (0..100). Safe from any thread; the next frame shows the change.
    void setMagnification(double magnification);
    double magnification() const;
    void setFocusPosition(int position);
    int focusPosition() const;
    void setLedLevel(int level);
    int ledLevel() const;
    // Pixels per millimetre of the current format at the current zoom.
    double pixelsPerMm() const;

    // Test hooks (tests, and the program's own plug and still-button
    // signals when it runs with the virtual camera).
    void pressStillButton() override;
    void unplug() override;
    void replug() override;
    bool isPlugged() const override;
    // Told of every unplug and replug, on the thread that caused it.
    void setPlugListener(std::function<void()> listener);

    // Renders one frame of the current settings synchronously, advancing the
    // automatic controls by one frame exactly as the stream would.
    QImage renderOnce();

private:
    void captureLoop(FrameSink frames, EventSink unplugged, EventSink stillButton);
    void reportPlugChange();
    SensorSettings advanceAutomatics(); // one frame of auto exposure/white balance/focus

    mutable std::mutex mutex_;
    SensorSettings settings_;
    bool autoExposure_ = true;
    bool autoWhiteBalance_ = true;
    bool autoFocus_ = false;
    StreamFormat format_;
    bool open_ = false;

    std::atomic<bool> plugged_{true};
    std::atomic<bool> stillPressed_{false};
    std::atomic<bool> streaming_{false};
    std::atomic<bool> stopRequested_{false};
    std::condition_variable wake_;
    std::thread thread_;

    SlideRenderer renderer_; // used only by the capture thread (or renderOnce when idle)

    std::mutex listenerMutex_;
    std::function<void()> plugListener_;
};

} // namespace camera::virt
