/*
 * Maps toolbar property numbers to the backend's controls and carries out reads, writes and
 * automatic-switch changes on them. range looks a property up in the control list, fetched once
 * per attach, and read, write and both commands go through it, so with no backend or no matching
 * control they fail before touching the backend. Each successful read or write records value and
 * flags in readings_ under a key that puts camera-control properties 100 above
 * processing-amplifier ones; snapshot copies that map and restore feeds it back through write.
 */
#include "camera/PictureControls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <iterator>

namespace camera {

namespace {

// Indexed by property number. Colour enable and roll have no V4L2 control.
const uint32_t kProcAmpControls[] = {
    V4L2_CID_BRIGHTNESS,
    V4L2_CID_CONTRAST,
    V4L2_CID_HUE,
    V4L2_CID_SATURATION,
    V4L2_CID_SHARPNESS,
    V4L2_CID_GAMMA,
    0,
    V4L2_CID_WHITE_BALANCE_TEMPERATURE,
    V4L2_CID_BACKLIGHT_COMPENSATION,
    V4L2_CID_GAIN,
};
const uint32_t kCameraControls[] = {
    V4L2_CID_PAN_ABSOLUTE,   V4L2_CID_TILT_ABSOLUTE,     0,
    V4L2_CID_ZOOM_ABSOLUTE,  V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_IRIS_ABSOLUTE,
    V4L2_CID_FOCUS_ABSOLUTE,
};

} // namespace

uint32_t controlIdFor(PropertyFamily family, int property) {
    // A negative number returns 0 before the cast to size_t; numbers past a table's end and the
    // table's 0 entries also give 0, one answer for "no control".
    if (property < 0)
        return 0;
    if (family == PropertyFamily::VideoProcAmp)
        return size_t(property) < std::size(kProcAmpControls) ? kProcAmpControls[property] : 0;
    return size_t(property) < std::size(kCameraControls) ? kCameraControls[property] : 0;
}

int32_t autoSwitchOnValue(uint32_t autoId) {
    return autoId == V4L2_CID_EXPOSURE_AUTO ? V4L2_EXPOSURE_APERTURE_PRIORITY : 1;
}

int32_t autoSwitchOffValue(uint32_t autoId) {
    return autoId == V4L2_CID_EXPOSURE_AUTO ? V4L2_EXPOSURE_MANUAL : 0;
}

void PictureControls::attach(CameraBackend* backend) {
    backend_ = backend;
    // Dropping both makes the next controlList call list the new backend's controls, and no
    // earlier camera's readings remain.
    list_.reset();
    readings_.clear();
}

const std::vector<ControlInfo>& PictureControls::controlList() {
    // With no backend an empty list comes back, so range, and everything built on it, finds
    // nothing instead of using a null backend.
    static const std::vector<ControlInfo> kNone;
    if (!backend_)
        return kNone;
    // Every connection attaches afresh, so the list kept is the open device's.
    if (!list_)
        list_ = backend_->controls();
    return *list_;
}

std::optional<ControlInfo> PictureControls::range(PropertyFamily family, int property) {
    const uint32_t id = controlIdFor(family, property);
    if (id == 0)
        return std::nullopt;
    for (const ControlInfo& c : controlList())
        if (c.id == id)
            return c;
    return std::nullopt;
}

std::optional<PictureControls::Reading> PictureControls::readControl(const ControlInfo& info) {
    Reading r;
    // Reached only through range, which finds nothing without a backend, so backend_ is set here.
    if (!backend_->getControl(info.id, r.value))
        return std::nullopt;
    r.flags = kFlagsManual;
    // A failed read of the switch leaves the reading manual rather than failing the whole read.
    if (info.autoId != 0) {
        int32_t sw = 0;
        if (backend_->getControl(info.autoId, sw) && sw == autoSwitchOnValue(info.autoId))
            r.flags = kFlagsAuto;
    }
    return r;
}

std::optional<PictureControls::Reading> PictureControls::read(PropertyFamily family, int property) {
    const auto info = range(family, property);
    if (!info)
        return std::nullopt;
    auto r = readControl(*info);
    if (r)
        readings_[key(family, property)] = *r;
    return r;
}

bool PictureControls::write(PropertyFamily family, int property, int32_t value, int flags) {
    const auto info = range(family, property);
    if (!info)
        return false;
    // Values outside the control's limits are pulled in: 300 against a range of 0..255 is written
    // and kept as 255.
    const int32_t clamped = std::clamp(value, info->minimum, info->maximum);
    bool ok = false;
    if (info->autoId == 0) {
        ok = backend_->setControl(info->id, clamped); // no switch: always manual
        flags = kFlagsManual;
    } else if (flags & kFlagsAuto) {
        // Cameras ignore a value written while automatic; the value is only
        // a starting point, so a refused write does not fail the switch.
        backend_->setControl(info->id, clamped);
        ok = backend_->setControl(info->autoId, autoSwitchOnValue(info->autoId));
    } else {
        // The switch goes off first; the && skips the value write when that fails.
        ok = backend_->setControl(info->autoId, autoSwitchOffValue(info->autoId)) &&
             backend_->setControl(info->id, clamped);
    }
    // What was written is what the camera holds now, to be restored after
    // the camera comes back from an unplug.
    if (ok)
        readings_[key(family, property)] = {clamped, flags};
    return ok;
}

std::optional<PictureControls::Reading> PictureControls::lastReading(PropertyFamily family,
                                                                     int property) const {
    auto it = readings_.find(key(family, property));
    if (it == readings_.end())
        return std::nullopt;
    return it->second;
}

bool PictureControls::trackBarCommand(PropertyFamily family, int property, TrackBar& bar,
                                      int mode) {
    const auto info = range(family, property);
    if (!info)
        return false;
    switch (mode) {
    case 0:
        // Set-up puts the bar at the default; only processing-amplifier properties also write that
        // default to the camera, automatic when the control has a switch, while camera-control
        // properties stay as the camera holds them.
        bar.setRange(info->minimum, info->maximum);
        bar.setPosition(info->defaultValue);
        if (family == PropertyFamily::VideoProcAmp)
            return write(family, property, info->defaultValue,
                         info->autoId ? kFlagsAuto : kFlagsManual);
        return true;
    case 1:
        return write(family, property, bar.position(), kFlagsManual);
    case 2:
        bar.setPosition(info->defaultValue);
        // Reset asks for automatic; write turns that into manual for a control without a switch.
        return write(family, property, info->defaultValue, kFlagsAuto);
    default:
        return false;
    }
}

bool PictureControls::autoCommand(PropertyFamily family, int property, int mode) {
    if (mode == 1) {
        const auto r = read(family, property);
        if (!r)
            return false;
        // Already automatic: nothing is written, and the fresh reading is kept.
        if (r->flags == kFlagsAuto)
            return true;
        return write(family, property, r->value, kFlagsAuto);
    }
    if (mode == 2) {
        // Re-read now: while automatic the camera kept moving the value, and
        // switching to manual must keep where it settled, not an old reading.
        const auto r = read(family, property);
        if (!r)
            return false;
        bool ok = true;
        if (r->flags != kFlagsManual)
            ok = write(family, property, r->value, kFlagsManual);
        // Reads again so the kept reading is what the camera reports after the switch, not the
        // value write stored.
        read(family, property);
        return ok;
    }
    return false;
}

bool PictureControls::restore(const Snapshot& saved) {
    bool all = true;
    for (const auto& [k, reading] : saved.readings) {
        // Keys decode as key() built them: 106 is camera control 6 (focus), 3 is processing
        // amplifier 3.
        const PropertyFamily family =
            k >= 100 ? PropertyFamily::CameraControl : PropertyFamily::VideoProcAmp;
        // write comes before && all so every reading is tried even after one has failed.
        all = write(family, k % 100, reading.value, reading.flags) && all;
    }
    return all;
}

} // namespace camera
