#pragma once

// Picture settings in the property numbering the toolbar and settings use
// (processing amplifier: brightness 0 ... gain 9; camera control: pan 0 ...
// focus 6), carried out on the backend's V4L2-style controls and their
// automatic switches. Each property keeps its own last reading.

#include "camera/CameraBackend.h"

#include <map>
#include <optional>
#include <vector>

namespace camera {

enum class PropertyFamily { VideoProcAmp, CameraControl };

// Flag values of a reading: the property runs automatically or manually.
inline constexpr int kFlagsAuto = 1;
inline constexpr int kFlagsManual = 2;

// The V4L2 control behind a property number, 0 when there is none.
uint32_t controlIdFor(PropertyFamily family, int property);

// Values that turn an automatic switch on and off (exposure's switch is a
// menu, the others are booleans).
int32_t autoSwitchOnValue(uint32_t autoId);
int32_t autoSwitchOffValue(uint32_t autoId);

// What a track bar must offer the controls: range and position.
class TrackBar {
public:
    virtual ~TrackBar() = default;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual int position() const = 0;
};

class PictureControls {
public:
    void attach(CameraBackend* backend); // nullptr when disconnected

    // Track bar operations: mode 0 set up, 1 moved, 2 reset to default.
    bool trackBarCommand(PropertyFamily family, int property, TrackBar& bar, int mode);
    // Automatic switch: mode 1 to automatic, 2 to manual keeping the value
    // the camera arrived at.
    bool autoCommand(PropertyFamily family, int property, int mode);

    struct Reading {
        int32_t value = 0;
        int flags = kFlagsManual;
    };
    std::optional<ControlInfo> range(PropertyFamily family, int property);
    std::optional<Reading> read(PropertyFamily family, int property);
    bool write(PropertyFamily family, int property, int32_t value, int flags);

    // The last reading kept for a property, if any.
    std::optional<Reading> lastReading(PropertyFamily family, int property) const;

    // Every reading kept, to be written to the same camera once it is back
    // after an unplug.
    struct Snapshot {
        std::map<int, Reading> readings;
    };
    Snapshot snapshot() const { return {readings_}; }
    // Writes the kept readings to the attached camera; false when one of
    // them was refused.
    bool restore(const Snapshot& saved);

private:
    static int key(PropertyFamily family, int property) {
        return (family == PropertyFamily::VideoProcAmp ? 0 : 100) + property;
    }
    std::optional<Reading> readControl(const ControlInfo& info);
    const std::vector<ControlInfo>& controlList();

    CameraBackend* backend_ = nullptr;
    // The backend's controls, asked for once per attach: listing them
    // walks every control and menu item of the driver.
    std::optional<std::vector<ControlInfo>> list_;
    std::map<int, Reading> readings_;
};

} // namespace camera
