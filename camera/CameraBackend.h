#pragma once

// The seam between the camera component and a source of video: the real
// side talks V4L2 to a UVC camera, the simulated side renders the virtual
// microscope. The component never knows which one it has.

#include "camera/DeviceWatcher.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace camera {

// One video capture device as discovery lists it. The component opens the
// device through this record, so the name shown and the node opened can
// never belong to two different devices.
struct DeviceInfo {
    QString name; // friendly name shown to the user
    QString node; // "/dev/video2", or "virtual:0" for the virtual microscope
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString serial;    // USB serial number, may be empty
    QString identity;  // device path text used for identity matching
    QString usbParent; // sysfs path of the USB device (finds the still-button input node)
};

// FOURCC codes as V4L2 spells them.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
inline constexpr uint32_t kFourccMjpg = fourcc('M', 'J', 'P', 'G');
inline constexpr uint32_t kFourccYuyv = fourcc('Y', 'U', 'Y', 'V');

struct FrameInterval {
    uint32_t numerator = 1; // seconds per frame = numerator / denominator
    uint32_t denominator = 30;
    bool operator==(const FrameInterval&) const = default;
};

// One pixel format at one frame size, with the frame intervals offered for it.
struct FormatOption {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    std::vector<FrameInterval> intervals;
};

struct StreamFormat {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    FrameInterval interval;
    bool operator==(const StreamFormat&) const = default;
};

// One choice of a menu control (for example the exposure modes).
struct ControlMenuItem {
    int32_t value = 0;
    QString name;
};

// A picture control in V4L2 terms (ids are V4L2_CID_* values), whatever the
// backend. `autoId` names the control's automatic switch, 0 when it has none.
struct ControlInfo {
    uint32_t id = 0;
    QString name;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t defaultValue = 0;
    bool isBoolean = false;
    uint32_t autoId = 0;
    std::vector<ControlMenuItem> menu; // menu controls: the values the device accepts
};

// A captured frame exactly as the device delivered it, valid only during the
// callback. `bytes` holds `bytesused`, never the whole buffer.
struct RawFrame {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::span<const uint8_t> bytes;
    uint64_t sequence = 0;
};

enum class BackendError {
    None,
    NoDevice,      // the device is gone (unplugged)
    Busy,          // another program holds it
    NoBandwidth,   // USB bandwidth too small for this format
    FormatRefused, // the device will not take the requested format
    Io,            // anything else; see the message
};

struct BackendResult {
    BackendError error = BackendError::None;
    QString message;
    explicit operator bool() const { return error == BackendError::None; }
};

// A camera that exists only in software can be unplugged, plugged back in
// and have its still button pressed from outside (tests, scripts, a person
// trying hot-plug without hardware).
class SimulatedDevice {
public:
    virtual ~SimulatedDevice() = default;
    virtual void unplug() = 0;
    virtual void replug() = 0;
    virtual bool isPlugged() const = 0;
    virtual void pressStillButton() = 0;
};

class CameraBackend {
public:
    using FrameSink = std::function<void(const RawFrame&)>;
    using EventSink = std::function<void()>;

    virtual ~CameraBackend() = default;

    virtual std::vector<DeviceInfo> enumerate() = 0;

    virtual BackendResult open(const DeviceInfo& device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual std::vector<FormatOption> formats() = 0;
    virtual StreamFormat currentFormat() = 0;
    virtual BackendResult setFormat(const StreamFormat& format) = 0;

    virtual std::vector<ControlInfo> controls() = 0;
    virtual bool getControl(uint32_t id, int32_t& value) = 0;
    virtual bool setControl(uint32_t id, int32_t value) = 0;

    // Frames arrive on the backend's own capture thread through `frames`;
    // `unplugged` runs once, on that thread, when the device disappears
    // mid-stream; `stillButton` when the camera's button is pressed.
    virtual BackendResult start(FrameSink frames, EventSink unplugged, EventSink stillButton) = 0;
    // Stops streaming and joins the capture thread before returning.
    virtual void stop() = 0;
    virtual bool isStreaming() const = 0;

    // The watcher that reports changes of this backend's device set; nothing
    // when its devices never come and go.
    virtual std::unique_ptr<DeviceWatcher> makeWatcher() { return nullptr; }
    // The outside controls of a simulated camera; nothing for a real one.
    virtual SimulatedDevice* simulated() { return nullptr; }
};

} // namespace camera
