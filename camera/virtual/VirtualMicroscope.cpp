/*
 * Stands in for a camera backend with one simulated device. It is listed and can be opened only
 * while plugged, offers a fixed set of formats, and maps a table of V4L2 controls onto
 * SensorSettings fields. start launches a capture thread that paces frames by the format's
 * interval, drifts any automatic controls, renders with SlideRenderer, encodes with FrameEncoder
 * and passes each RawFrame to the sink. mutex_ guards settings_, format_, open_ and the automatic
 * switches, and wake_ lets stop and unplug cut short the wait between frames. Plug changes reach a
 * listener under its own mutex, which the watcher installs and clears.
 */
#include "camera/virtual/VirtualMicroscope.h"

#include "camera/virtual/FrameEncoder.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace camera::virt {

namespace {

// field points at the SensorSettings member a control reads and writes; autoId names the automatic
// switch that can take the control over, or 0.
struct ControlRow {
    uint32_t id;
    const char* name;
    int32_t minimum, maximum, step, defaultValue;
    int SensorSettings::*field; // nullptr for the automatic switches
    uint32_t autoId;
};

// Ranges follow what common UVC microscope cameras report.
const ControlRow kControls[] = {
    {V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0, &SensorSettings::brightness, 0},
    {V4L2_CID_CONTRAST, "Contrast", 0, 100, 1, 50, &SensorSettings::contrast, 0},
    {V4L2_CID_SATURATION, "Saturation", 0, 100, 1, 50, &SensorSettings::saturation, 0},
    {V4L2_CID_HUE, "Hue", -180, 180, 1, 0, &SensorSettings::hue, 0},
    {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Auto", 0, 1, 1, 1, nullptr, 0},
    {V4L2_CID_GAMMA, "Gamma", 72, 500, 1, 100, &SensorSettings::gamma, 0},
    {V4L2_CID_GAIN, "Gain", 0, 100, 1, 0, &SensorSettings::gain, 0},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", 2800, 6500, 10, 4600,
     &SensorSettings::whiteBalance, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_SHARPNESS, "Sharpness", 0, 7, 1, 3, &SensorSettings::sharpness, 0},
    {V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", 0, 2, 1, 1,
     &SensorSettings::backlight, 0},
    {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY, nullptr, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 1, 5000, 1, kReferenceExposure,
     &SensorSettings::exposure, V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_FOCUS_AUTO, "Focus, Auto", 0, 1, 1, 0, nullptr, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, "Focus (absolute)", 0, 1000, 1, kBestFocus, &SensorSettings::focus,
     V4L2_CID_FOCUS_AUTO},
    {V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute", 100, 1000, 1, 100, &SensorSettings::zoom, 0},
};

// Linear search of kControls; an unknown id yields nullptr.
const ControlRow* findControl(uint32_t id) {
    for (const auto& row : kControls)
        if (row.id == id)
            return &row;
    return nullptr;
}

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 720}, {1600, 1200}, {2592, 1944}};
constexpr uint32_t kFourccs[] = {kFourccMjpg, kFourccYuyv};

// Accepts any listed fourcc with any listed size; the interval is not checked here.
bool offered(const StreamFormat& f) {
    const bool fourccOk =
        std::find(std::begin(kFourccs), std::end(kFourccs), f.fourcc) != std::end(kFourccs);
    const bool sizeOk = std::any_of(std::begin(kSizes), std::end(kSizes), [&](const Size& s) {
        return s.width == f.width && s.height == f.height;
    });
    return fourccOk && sizeOk;
}

// Moves `value` a tenth of the way to `target` per frame, at least one
// step, so automatic controls visibly settle within a second or two.
int driftTowards(int value, int target) {
    // Example: 4600 toward 5200 steps by 60 to 4660; once the gap is under 20 each step is 1.
    if (value == target)
        return value;
    const int step = std::max(1, std::abs(target - value) / 10);
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

} // namespace

VirtualMicroscope::VirtualMicroscope() {
    // Starts as MJPG 640x480 at 1/30 s.
    format_ = {kFourccMjpg, 640, 480, {1, 30}};
    // The lamp has not been measured yet: automatic white balance and
    // exposure start away from their settled values and drift there.
    settings_.whiteBalance = 4600;
    // 120 against the reference 156; 4600 matches the white-balance control's reported default.
    settings_.exposure = 120;
}

VirtualMicroscope::~VirtualMicroscope() {
    stop();
}

std::vector<DeviceInfo> VirtualMicroscope::enumerate() {
    // While unplugged no device is listed.
    if (!plugged_)
        return {};
    DeviceInfo d;
    d.name = QString::fromLatin1(kVirtualName);
    d.node = QString::fromLatin1(kVirtualNode);
    d.vendorId = kVirtualVendorId;
    d.productId = kVirtualProductId;
    d.serial = QStringLiteral("VKQ06-0001");
    d.identity = QStringLiteral("virtual#vid_eb1a&pid_5061#KQ06");
    return {d};
}

BackendResult VirtualMicroscope::open(const DeviceInfo& device) {
    // Only the virtual node is accepted, whatever the other DeviceInfo fields say.
    if (device.node != QLatin1String(kVirtualNode))
        return {BackendError::NoDevice, QStringLiteral("No virtual camera at %1").arg(device.node)};
    if (!plugged_)
        return {BackendError::NoDevice, QStringLiteral("The virtual camera is unplugged")};
    std::lock_guard lock(mutex_);
    // Opening only sets the flag; nothing else is acquired.
    open_ = true;
    return {};
}

void VirtualMicroscope::close() {
    // The capture thread is stopped and joined before the device is marked closed.
    stop();
    std::lock_guard lock(mutex_);
    open_ = false;
}

bool VirtualMicroscope::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::vector<FormatOption> VirtualMicroscope::formats() {
    std::vector<FormatOption> out;
    // Two fourccs times four sizes give eight options, each offering 1/30 and 1/15 s.
    for (uint32_t fourcc : kFourccs)
        for (const Size& s : kSizes)
            out.push_back({fourcc, s.width, s.height, {{1, 30}, {1, 15}}});
    return out;
}

StreamFormat VirtualMicroscope::currentFormat() {
    std::lock_guard lock(mutex_);
    return format_;
}

BackendResult VirtualMicroscope::setFormat(const StreamFormat& format) {
    if (!plugged_)
        return {BackendError::NoDevice, QStringLiteral("The virtual camera is unplugged")};
    // The capture thread reads the format only once when it starts, so a change now would not
    // reach the stream.
    if (streaming_)
        return {BackendError::Busy, QStringLiteral("The format cannot change while streaming")};
    if (!offered(format))
        return {BackendError::FormatRefused,
                QStringLiteral("The virtual camera does not offer %1x%2 in this pixel format")
                    .arg(format.width)
                    .arg(format.height)};
    std::lock_guard lock(mutex_);
    format_ = format;
    // A zero in either part of the interval falls back to 1/30 s.
    if (format_.interval.numerator == 0 || format_.interval.denominator == 0)
        format_.interval = {1, 30};
    return {};
}

std::vector<ControlInfo> VirtualMicroscope::controls() {
    std::vector<ControlInfo> out;
    for (const auto& row : kControls) {
        ControlInfo c;
        c.id = row.id;
        c.name = QString::fromLatin1(row.name);
        c.minimum = row.minimum;
        c.maximum = row.maximum;
        c.step = row.step;
        c.defaultValue = row.defaultValue;
        // Only automatic switches with a maximum of 1 count as boolean, so auto exposure (0..3)
        // does not.
        c.isBoolean = row.field == nullptr && row.maximum == 1;
        c.autoId = row.autoId;
        out.push_back(c);
    }
    return out;
}

bool VirtualMicroscope::getControl(uint32_t id, int32_t& value) {
    const ControlRow* row = findControl(id);
    if (!row || !plugged_)
        return false;
    std::lock_guard lock(mutex_);
    // The three automatic switches keep their state in flags rather than in SensorSettings, since
    // their rows have no field.
    switch (id) {
    case V4L2_CID_AUTO_WHITE_BALANCE:
        value = autoWhiteBalance_ ? 1 : 0;
        return true;
    case V4L2_CID_EXPOSURE_AUTO:
        // Reported as aperture priority when automatic, otherwise manual, the only two values
        // setControl accepts.
        value = autoExposure_ ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_MANUAL;
        return true;
    case V4L2_CID_FOCUS_AUTO:
        value = autoFocus_ ? 1 : 0;
        return true;
    default:
        // All rows other than the three switches handled above have a non-null field.
        value = settings_.*(row->field);
        return true;
    }
}

bool VirtualMicroscope::setControl(uint32_t id, int32_t value) {
    const ControlRow* row = findControl(id);
    if (!row || !plugged_)
        return false;
    std::lock_guard lock(mutex_);
    switch (id) {
    case V4L2_CID_AUTO_WHITE_BALANCE:
        // Any non-zero value turns the switch on.
        autoWhiteBalance_ = value != 0;
        return true;
    case V4L2_CID_EXPOSURE_AUTO:
        // Like UVC cameras: manual (1) and aperture priority (3) only.
        if (value != V4L2_EXPOSURE_MANUAL && value != V4L2_EXPOSURE_APERTURE_PRIORITY)
            return false;
        autoExposure_ = value == V4L2_EXPOSURE_APERTURE_PRIORITY;
        return true;
    case V4L2_CID_FOCUS_AUTO:
        autoFocus_ = value != 0;
        return true;
    default:
        break;
    }
    // A value under automatic control is the camera's to choose, as the
    // UVC driver answers for such controls.
    if ((row->autoId == V4L2_CID_AUTO_WHITE_BALANCE && autoWhiteBalance_) ||
        (row->autoId == V4L2_CID_EXPOSURE_AUTO && autoExposure_) ||
        (row->autoId == V4L2_CID_FOCUS_AUTO && autoFocus_))
        return false;
    // Clamped to the row's range, so 9000 for white balance is stored as 6500.
    settings_.*(row->field) = std::clamp(value, row->minimum, row->maximum);
    return true;
}

// Called once per frame; the copy it returns lets rendering run without holding the lock.
SensorSettings VirtualMicroscope::advanceAutomatics() {
    std::lock_guard lock(mutex_);
    if (autoWhiteBalance_)
        settings_.whiteBalance = driftTowards(settings_.whiteBalance, kSettledWhiteBalance);
    if (autoExposure_) {
        const int led = std::max(1, settings_.ledLevel);
        // Aims for a constant exposure times light: LED 30 gives 312 and LED 100 gives 93, while
        // LED 0 counts as 1, giving 9360, which is clamped to 5000.
        const int target = std::clamp(kReferenceExposure * kReferenceLed / led, 1, 5000);
        settings_.exposure = driftTowards(settings_.exposure, target);
    }
    if (autoFocus_)
        settings_.focus = driftTowards(settings_.focus, kBestFocus);
    return settings_;
}

BackendResult VirtualMicroscope::start(FrameSink frames, EventSink unplugged,
                                       EventSink stillButton) {
    if (!plugged_)
        return {BackendError::NoDevice, QStringLiteral("The virtual camera is unplugged")};
    if (!isOpen())
        return {BackendError::Io, QStringLiteral("The virtual camera is not open")};
    if (streaming_)
        return {BackendError::Busy, QStringLiteral("The virtual camera is already streaming")};
    stop(); // joins a thread that ended on its own (after an unplug)
    // stop() has just set the stop flag, so it must be cleared before the new thread first checks
    // it.
    stopRequested_ = false;
    // Set before the thread exists, so isStreaming is true as soon as start returns.
    streaming_ = true;
    // A press made before this stream started is discarded.
    stillPressed_ = false;
    thread_ = std::thread(&VirtualMicroscope::captureLoop, this, std::move(frames),
                          std::move(unplugged), std::move(stillButton));
    return {};
}

void VirtualMicroscope::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ so the capture thread cannot check the predicate, miss the flag and
        // then sleep.
        stopRequested_ = true;
    }
    wake_.notify_all();
    // The capture thread can reach stop through a sink; joining itself would throw, so that case
    // skips the join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    streaming_ = false;
}

bool VirtualMicroscope::isStreaming() const {
    return streaming_;
}

// Runs on thread_, and every sink is called on this thread.
void VirtualMicroscope::captureLoop(FrameSink frames, EventSink unplugged, EventSink stillButton) {
    using clock = std::chrono::steady_clock;
    FrameEncoder encoder;
    QImage picture;
    // The format is fixed for the stream's whole life.
    StreamFormat format = currentFormat();
    // 1/30 s gives 33333 microseconds; the max(1) guards keep a zero in the interval from dividing
    // by zero.
    const auto period = std::chrono::microseconds(
        int64_t(1'000'000) * std::max<uint32_t>(1, format.interval.numerator) /
        std::max<uint32_t>(1, format.interval.denominator));
    uint64_t sequence = 0;
    // The deadline starts at now, so the first frame is produced at once.
    auto next = clock::now();
    while (true) {
        {
            std::unique_lock lock(mutex_);
            // Wakes at the frame deadline, on stop or on unplug; the predicate also covers
            // spurious wakeups.
            wake_.wait_until(lock, next, [&] { return stopRequested_.load() || !plugged_; });
            // A stop request wins over an unplug seen at the same time, and then no unplug is
            // reported.
            if (stopRequested_)
                break;
        }
        if (!plugged_) {
            // The thread ends by itself here and is left joinable; the stop() in start joins it
            // after a replug.
            streaming_ = false;
            if (unplugged)
                unplugged();
            return;
        }
        // exchange consumes the press, so each press is reported at most once; with no still sink
        // it is dropped.
        if (stillPressed_.exchange(false) && stillButton)
            stillButton();
        const SensorSettings s = advanceAutomatics();
        renderer_.render(s, format.width, format.height, picture);
        RawFrame raw;
        raw.fourcc = format.fourcc;
        raw.width = format.width;
        raw.height = format.height;
        // The span points into encoder's buffers and stays valid only until the next encode.
        raw.bytes = encoder.encode(picture, format.fourcc, raw.bytesPerLine);
        raw.sequence = sequence++;
        // A frame that failed to encode is not delivered, but its sequence number is still used.
        if (!raw.bytes.empty() && frames)
            frames(raw);
        // Deadlines advance from the previous deadline rather than from now, so the frame rate
        // does not drift.
        next += period;
        const auto now = clock::now();
        if (next < now)
            next = now; // fell behind: skip rather than burst
    }
}

// Also advances the automatic controls by one step. While streaming, renderer_ belongs to the
// capture thread, so a separate renderer is used.
QImage VirtualMicroscope::renderOnce() {
    const StreamFormat format = currentFormat();
    const SensorSettings s = advanceAutomatics();
    QImage out;
    if (!streaming_)
        renderer_.render(s, format.width, format.height, out);
    else {
        SlideRenderer own;
        own.render(s, format.width, format.height, out);
    }
    return out;
}

void VirtualMicroscope::setMagnification(double magnification) {
    if (!std::isfinite(magnification))
        return;
    std::lock_guard lock(mutex_);
    // 2.5 becomes zoom 250; values outside 1..10 are clamped first.
    settings_.zoom = int(std::lround(std::clamp(magnification, 1.0, 10.0) * 100));
}

double VirtualMicroscope::magnification() const {
    std::lock_guard lock(mutex_);
    return settings_.zoom / 100.0;
}

void VirtualMicroscope::setFocusPosition(int position) {
    std::lock_guard lock(mutex_);
    settings_.focus = std::clamp(position, 0, 1000);
}

int VirtualMicroscope::focusPosition() const {
    std::lock_guard lock(mutex_);
    return settings_.focus;
}

void VirtualMicroscope::setLedLevel(int level) {
    std::lock_guard lock(mutex_);
    settings_.ledLevel = std::clamp(level, 0, 100);
}

int VirtualMicroscope::ledLevel() const {
    std::lock_guard lock(mutex_);
    return settings_.ledLevel;
}

double VirtualMicroscope::pixelsPerMm() const {
    std::lock_guard lock(mutex_);
    // From the current width and zoom: 1280 wide at x2 gives 320.
    return pixelsPerMillimetre(format_.width, settings_.zoom / 100.0);
}

void VirtualMicroscope::pressStillButton() {
    // Picked up by the capture thread before its next frame.
    stillPressed_ = true;
}

void VirtualMicroscope::unplug() {
    {
        std::lock_guard lock(mutex_);
        // A second unplug does nothing and calls no listener.
        if (!plugged_)
            return;
        plugged_ = false;
    }
    // Wakes the capture thread so it reports the unplug without waiting for its next frame
    // deadline.
    wake_.notify_all();
    // The listener is called after mutex_ is released.
    reportPlugChange();
}

void VirtualMicroscope::replug() {
    {
        std::lock_guard lock(mutex_);
        if (plugged_)
            return;
        plugged_ = true;
        open_ = false; // a replugged device must be opened again
    }
    reportPlugChange();
}

void VirtualMicroscope::setPlugListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    // An empty function removes the listener.
    plugListener_ = std::move(listener);
}

void VirtualMicroscope::reportPlugChange() {
    // listenerMutex_ is held during the call, so the listener must not call setPlugListener
    // itself.
    std::lock_guard lock(listenerMutex_);
    if (plugListener_)
        plugListener_();
}

namespace {

// "The set of devices changed" for the virtual microscope: its plug and
// unplug, reported as a real camera's would be.
class VirtualDeviceWatcher final : public DeviceWatcher {
public:
    // Holds a reference, so the camera must outlive the watcher.
    explicit VirtualDeviceWatcher(VirtualMicroscope& camera) : camera_(camera) {}
    ~VirtualDeviceWatcher() override { stop(); }
    // Reports every plug and unplug through `changed`; this start always succeeds.
    bool start(Changed changed) override {
        camera_.setPlugListener(std::move(changed));
        return true;
    }
    // Also run by the destructor, so no callback arrives after the watcher is gone.
    void stop() override { camera_.setPlugListener({}); }

private:
    VirtualMicroscope& camera_;
};

} // namespace

std::unique_ptr<DeviceWatcher> VirtualMicroscope::makeWatcher() {
    return std::make_unique<VirtualDeviceWatcher>(*this);
}

bool VirtualMicroscope::isPlugged() const {
    return plugged_;
}

} // namespace camera::virt
