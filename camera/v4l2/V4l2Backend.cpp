/*
 * Drives a V4L2 capture node through a VideoIo that can be replaced for tests. open checks the
 * node's capabilities; formats and controls query the driver with bounded enumeration; setFormat
 * applies a format only while idle. start reads the format, requests, maps and queues the buffers,
 * turns streaming on and runs captureLoop on its own thread, which dequeues each frame, hands it
 * to the frame sink and queues it again. stop stops the still button reader, joins the thread,
 * turns streaming off and releases the buffers; close calls stop before dropping the device, and
 * driver errors become BackendResult through resultFromErrno.
 */
#include "camera/v4l2/V4l2Backend.h"

#include "camera/v4l2/Discovery.h"
#include "camera/v4l2/StillButton.h"
#include "platform/DiagnosticLog.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace camera::v4l2 {

namespace {

// The driver may grant a different count; start accepts between 2 and 32.
constexpr uint32_t kBufferCount = 4;
// Bounds on what a driver may list, so a broken one cannot keep us looping.
constexpr uint32_t kMaxFormats = 64;
constexpr uint32_t kMaxSizes = 256;
constexpr uint32_t kMaxIntervals = 64;
constexpr int kMaxControls = 512;
constexpr int kMaxMenuItems = 64;
// Consecutive failed dequeues (about two seconds) after which the device
// counts as lost even without ENODEV.
constexpr int kMaxConsecutiveErrors = 200;

// The decoder turns these into pictures; other formats are not offered.
bool isDecodable(uint32_t code) {
    return code == kFourccMjpg || code == kFourccYuyv || code == fourcc('J', 'P', 'E', 'G');
}

// A manual control and the switch that takes it over when automatic.
struct AutoPair {
    uint32_t control;
    uint32_t autoSwitch;
};
// Used by controls: a control whose switch is present and enabled gets that switch as its autoId.
// Several controls can share a switch, as the three white balance entries do.
constexpr AutoPair kAutoPairs[] = {
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_RED_BALANCE, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_BLUE_BALANCE, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_EXPOSURE, V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
    {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS},
};

// Sizes offered when a driver describes a range instead of a list.
constexpr struct {
    int width, height;
} kCommonSizes[] = {{640, 480},   {800, 600},   {1280, 720},  {1280, 960},
                    {1600, 1200}, {1920, 1080}, {2048, 1536}, {2592, 1944}};

// Driver strings are fixed arrays that need not end in NUL; strnlen stops at `capacity`, so a
// 32-byte name with no terminator yields all 32 bytes and no read goes past the array.
QString nameFrom(const uint8_t* text, size_t capacity) {
    const char* s = reinterpret_cast<const char*>(text);
    return QString::fromUtf8(s, qsizetype(strnlen(s, capacity)));
}

void logLine(const QString& line) {
    platform::DiagnosticLog::append(line);
}

} // namespace

// Error 0 returns a default-constructed result. Missing-device codes become NoDevice, EBUSY
// becomes Busy and ENOSPC becomes NoBandwidth. Permission codes and every unknown code become Io,
// the latter with the system's text for the error, for example "Starting the video stream failed:
// " followed by that text.
BackendResult resultFromErrno(int error, const QString& what) {
    BackendResult r;
    switch (error) {
    case 0:
        return r;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        r.error = BackendError::NoDevice;
        r.message = QStringLiteral("The camera is no longer connected (%1).").arg(what);
        break;
    case EBUSY:
        r.error = BackendError::Busy;
        r.message = QStringLiteral("The camera is in use by another program (%1).").arg(what);
        break;
    case ENOSPC:
        r.error = BackendError::NoBandwidth;
        r.message = QStringLiteral(
            "The USB connection has too little bandwidth for this video format. Choose MJPG "
            "or a lower resolution, or plug the camera into another USB port.");
        break;
    case EACCES:
    case EPERM:
        r.error = BackendError::Io;
        r.message = QStringLiteral("No permission to use the camera (%1). Make sure your user "
                                   "belongs to the \"video\" group.")
                        .arg(what);
        break;
    default:
        r.error = BackendError::Io;
        r.message =
            QStringLiteral("%1 failed: %2").arg(what, QString::fromLocal8Bit(strerror(error)));
        break;
    }
    return r;
}

// One mmap'ed driver buffer, unmapped when it goes.
struct V4l2Backend::Buffer {
    VideoIo* io = nullptr;
    void* data = nullptr;
    size_t length = 0;

    Buffer(VideoIo* owner, void* address, size_t size) : io(owner), data(address), length(size) {}
    // Nulls the source's address, so only the new object unmaps; vector growth in start moves
    // buffers this way.
    Buffer(Buffer&& o) noexcept
        : io(o.io), data(std::exchange(o.data, nullptr)), length(o.length) {}
    Buffer& operator=(Buffer&&) = delete;
    Buffer(const Buffer&) = delete;
    ~Buffer() {
        if (data && io)
            io->unmap(data, length);
    }
};

// Uses the system device access and enumeration, and opens the still button through the device's
// USB parent path.
V4l2Backend::V4l2Backend()
    : V4l2Backend(makeSystemVideoIo, enumerateVideoDevices,
                  [](const DeviceInfo& d) { return openStillButton(d.usbParent); }) {}

V4l2Backend::V4l2Backend(IoFactory io, Enumerator enumerator, StillButtonOpener stillButton)
    : ioFactory_(std::move(io)), enumerator_(std::move(enumerator)),
      stillButtonOpener_(std::move(stillButton)) {}

V4l2Backend::~V4l2Backend() {
    close();
}

std::vector<DeviceInfo> V4l2Backend::enumerate() {
    return enumerator_ ? enumerator_() : std::vector<DeviceInfo>{};
}

// Closes any previous device first, so a failed open leaves the backend closed with no device
// recorded.
BackendResult V4l2Backend::open(const DeviceInfo& device) {
    close();
    if (!ioFactory_)
        return {BackendError::Io, QStringLiteral("No video device access.")};
    io_ = ioFactory_();
    if (!io_)
        return {BackendError::Io, QStringLiteral("No video device access.")};
    // A nonzero return is an errno value; io_ is dropped without close because nothing was opened.
    if (const int rc = io_->open(device.node.toStdString())) {
        io_.reset();
        return resultFromErrno(rc, device.node);
    }
    v4l2_capability cap{};
    if (const int rc = io_->ioctl(VIDIOC_QUERYCAP, &cap)) {
        close();
        return resultFromErrno(rc, device.node);
    }
    // With DEVICE_CAPS set, device_caps describes this node alone, not the whole driver, so a node
    // of the same camera that cannot capture is rejected.
    const uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        close();
        return {BackendError::Io,
                QStringLiteral("%1 is not a video capture device.").arg(device.node)};
    }
    // Recorded only after every check passes; the still button opener and the unplug log read it
    // later.
    device_ = device;
    return {};
}

// Stops streaming first so the thread no longer touches io_ and the buffers are unmapped while io_
// still exists.
void V4l2Backend::close() {
    stop();
    if (io_)
        io_->close();
    io_.reset();
    device_ = DeviceInfo{};
}

bool V4l2Backend::isOpen() const {
    return io_ && io_->isOpen();
}

// Each level of enumeration ends at the first failing ioctl, which is how the driver signals the
// end of its list. Formats the decoder cannot read are skipped entirely.
std::vector<FormatOption> V4l2Backend::formats() {
    std::vector<FormatOption> out;
    if (!isOpen())
        return out;
    for (uint32_t f = 0; f < kMaxFormats; ++f) {
        v4l2_fmtdesc desc{};
        desc.index = f;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (io_->ioctl(VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        if (!isDecodable(desc.pixelformat))
            continue;

        std::vector<std::pair<int, int>> sizes;
        for (uint32_t s = 0; s < kMaxSizes; ++s) {
            v4l2_frmsizeenum size{};
            size.index = s;
            size.pixel_format = desc.pixelformat;
            if (io_->ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
                continue;
            }
            // A range: offer the common sizes inside it, and its largest.
            const auto& sw = size.stepwise;
            // A step of 0 would divide by zero in the modulus below, so it counts as 1.
            const uint32_t stepW = std::max<uint32_t>(sw.step_width, 1);
            const uint32_t stepH = std::max<uint32_t>(sw.step_height, 1);
            for (const auto& c : kCommonSizes) {
                const uint32_t w = uint32_t(c.width), h = uint32_t(c.height);
                if (w >= sw.min_width && w <= sw.max_width && h >= sw.min_height &&
                    h <= sw.max_height && (w - sw.min_width) % stepW == 0 &&
                    (h - sw.min_height) % stepH == 0)
                    sizes.emplace_back(c.width, c.height);
            }
            // The maximum is offered only up to 16384, so the conversion to int stays positive.
            if (sw.max_width <= 16384 && sw.max_height <= 16384)
                sizes.emplace_back(int(sw.max_width), int(sw.max_height));
            // A range is the driver's only answer for this format, so size enumeration ends here.
            break;
        }

        for (const auto& [w, h] : sizes) {
            // Skips zero sizes and sizes too large for int, which convert to negative values.
            if (w <= 0 || h <= 0)
                continue;
            FormatOption option;
            option.fourcc = desc.pixelformat;
            option.width = w;
            option.height = h;
            for (uint32_t i = 0; i < kMaxIntervals; ++i) {
                v4l2_frmivalenum ival{};
                ival.index = i;
                ival.pixel_format = desc.pixelformat;
                ival.width = uint32_t(w);
                ival.height = uint32_t(h);
                if (io_->ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0)
                    break;
                if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    // A zero numerator or denominator is not a usable rate and is dropped.
                    if (ival.discrete.numerator && ival.discrete.denominator)
                        option.intervals.push_back(
                            {ival.discrete.numerator, ival.discrete.denominator});
                    continue;
                }
                // For a range of intervals only its two ends are offered, and enumeration stops.
                for (const v4l2_fract& fr : {ival.stepwise.min, ival.stepwise.max})
                    if (fr.numerator && fr.denominator)
                        option.intervals.push_back({fr.numerator, fr.denominator});
                break;
            }
            // The first entry with a given format and size wins, so the repeated 1920x1080 from a
            // range is dropped here.
            const bool duplicate = std::any_of(out.begin(), out.end(), [&](const FormatOption& o) {
                return o.fourcc == option.fourcc && o.width == w && o.height == h;
            });
            if (!duplicate)
                out.push_back(std::move(option));
        }
    }
    return out;
}

// Returns a default StreamFormat when the device is closed or G_FMT fails. The size is clamped to
// 65535, and the interval is set only when the driver supports TIMEPERFRAME and reports both parts
// nonzero.
StreamFormat V4l2Backend::currentFormat() {
    StreamFormat f;
    if (!isOpen())
        return f;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_->ioctl(VIDIOC_G_FMT, &fmt) != 0)
        return f;
    f.fourcc = fmt.fmt.pix.pixelformat;
    f.width = int(std::min<uint32_t>(fmt.fmt.pix.width, 65535));
    f.height = int(std::min<uint32_t>(fmt.fmt.pix.height, 65535));
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_->ioctl(VIDIOC_G_PARM, &parm) == 0 &&
        (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) &&
        parm.parm.capture.timeperframe.numerator && parm.parm.capture.timeperframe.denominator)
        f.interval = {parm.parm.capture.timeperframe.numerator,
                      parm.parm.capture.timeperframe.denominator};
    return f;
}

BackendResult V4l2Backend::setFormat(const StreamFormat& format) {
    if (!isOpen())
        return {BackendError::NoDevice, QStringLiteral("The camera is not open.")};
    // The format may not change while buffers are allocated or the stream is on.
    if (streaming_ || streamOn_)
        return {BackendError::Busy, QStringLiteral("Stop the preview before changing the format.")};
    if (format.width <= 0 || format.height <= 0 || format.fourcc == 0)
        return {BackendError::FormatRefused, QStringLiteral("No video format given.")};
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.pixelformat = format.fourcc;
    fmt.fmt.pix.width = uint32_t(format.width);
    fmt.fmt.pix.height = uint32_t(format.height);
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (const int rc = io_->ioctl(VIDIOC_S_FMT, &fmt)) {
        BackendResult r = resultFromErrno(rc, QStringLiteral("Setting the video format"));
        // Io errors mean the driver rejected the format; NoDevice, Busy and the other errors pass
        // through unchanged.
        if (r.error == BackendError::Io)
            r.error = BackendError::FormatRefused;
        return r;
    }
    // Drivers adjust what they cannot do instead of failing; an adjusted
    // format is a refusal of the one asked for.
    if (fmt.fmt.pix.pixelformat != format.fourcc || int(fmt.fmt.pix.width) != format.width ||
        int(fmt.fmt.pix.height) != format.height) {
        // Example: asking for 1920x1080 and getting 1280x720 back is refused, although the
        // adjusted format stays set on the device.
        return {BackendError::FormatRefused,
                QStringLiteral("The camera does not offer %1 x %2 in this format.")
                    .arg(format.width)
                    .arg(format.height)};
    }
    // The interval is applied only when both parts are nonzero; a failure here is logged, and
    // setFormat still succeeds.
    if (format.interval.numerator && format.interval.denominator) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (io_->ioctl(VIDIOC_G_PARM, &parm) == 0 &&
            (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
            parm.parm.capture.timeperframe = {format.interval.numerator,
                                              format.interval.denominator};
            // The frame rate is a wish; the camera keeps its own when it cannot.
            if (const int rc = io_->ioctl(VIDIOC_S_PARM, &parm))
                logLine(QStringLiteral("Frame interval not taken: %1").arg(strerror(rc)));
        }
    }
    return {};
}

// Walks the driver's list with NEXT_CTRL, masking the flags off each reply's id and using that id
// as the next starting point.
std::vector<ControlInfo> V4l2Backend::controls() {
    std::vector<ControlInfo> out;
    if (!isOpen())
        return out;
    std::vector<v4l2_queryctrl> found;
    uint32_t nextId = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (int n = 0; n < kMaxControls; ++n) {
        v4l2_queryctrl q{};
        q.id = nextId;
        if (io_->ioctl(VIDIOC_QUERYCTRL, &q) != 0)
            break;
        const uint32_t id = q.id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        // Ids must strictly increase; a repeated or smaller id ends the walk instead of looping.
        if (!found.empty() && id <= found.back().id)
            break; // a driver that does not move on
        q.id = id;
        found.push_back(q);
        nextId = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    if (found.empty()) {
        // Old drivers without NEXT_CTRL: ask for the user and camera classes one by one.
        auto probe = [&](uint32_t first, uint32_t last) {
            for (uint32_t id = first; id < last; ++id) {
                v4l2_queryctrl q{};
                q.id = id;
                if (io_->ioctl(VIDIOC_QUERYCTRL, &q) == 0)
                    found.push_back(q);
            }
        };
        // Probes every id in the user range and the first 64 camera-class ids; failed queries are
        // simply skipped.
        probe(V4L2_CID_BASE, V4L2_CID_LASTP1);
        probe(V4L2_CID_CAMERA_CLASS_BASE, V4L2_CID_CAMERA_CLASS_BASE + 64);
    }

    // A switch counts only when it was found and is not disabled.
    auto present = [&](uint32_t id) {
        return std::any_of(found.begin(), found.end(), [&](const v4l2_queryctrl& q) {
            return q.id == id && !(q.flags & V4L2_CTRL_FLAG_DISABLED);
        });
    };
    for (const v4l2_queryctrl& q : found) {
        if (q.flags & V4L2_CTRL_FLAG_DISABLED)
            continue;
        const bool usable = q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN ||
                            q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU;
        // Only integer, boolean and both menu types are offered; a control whose minimum exceeds
        // its maximum is skipped.
        if (!usable || q.minimum > q.maximum)
            continue;
        ControlInfo c;
        c.id = q.id;
        c.name = nameFrom(q.name, sizeof q.name);
        c.minimum = q.minimum;
        c.maximum = q.maximum;
        // The step is at least 1, and the default is clamped into the control's range.
        c.step = std::max(q.step, 1);
        c.defaultValue = std::clamp(q.default_value, q.minimum, q.maximum);
        c.isBoolean = q.type == V4L2_CTRL_TYPE_BOOLEAN;
        if (q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
            // Menus may have holes (UVC exposure offers 1 and 3 of 0..3).
            const int64_t last = std::min<int64_t>(q.maximum, int64_t(q.minimum) + kMaxMenuItems);
            for (int64_t i = std::max(q.minimum, 0); i <= last; ++i) {
                v4l2_querymenu m{};
                m.id = q.id;
                m.index = uint32_t(i);
                if (io_->ioctl(VIDIOC_QUERYMENU, &m) != 0)
                    continue;
                // Integer menus show each item's value as text, plain menus its name.
                c.menu.push_back({int32_t(i), q.type == V4L2_CTRL_TYPE_MENU
                                                  ? nameFrom(m.name, sizeof m.name)
                                                  : QString::number(m.value)});
            }
        }
        for (const AutoPair& p : kAutoPairs)
            if (p.control == q.id && present(p.autoSwitch))
                c.autoId = p.autoSwitch;
        out.push_back(c);
    }
    return out;
}

// On failure `value` is left unchanged.
bool V4l2Backend::getControl(uint32_t id, int32_t& value) {
    if (!isOpen())
        return false;
    v4l2_control c{};
    c.id = id;
    if (io_->ioctl(VIDIOC_G_CTRL, &c) != 0)
        return false;
    value = c.value;
    return true;
}

bool V4l2Backend::setControl(uint32_t id, int32_t value) {
    if (!isOpen())
        return false;
    v4l2_control c{};
    c.id = id;
    c.value = value;
    int rc = io_->ioctl(VIDIOC_S_CTRL, &c);
    // UVC cameras call their automatic exposure "aperture priority" and
    // refuse plain "auto"; other drivers the other way round. Either means
    // automatic to the caller.
    if (rc != 0 && id == V4L2_CID_EXPOSURE_AUTO &&
        (value == V4L2_EXPOSURE_AUTO || value == V4L2_EXPOSURE_APERTURE_PRIORITY)) {
        // Retries with the other automatic mode. Only the result of the retry is returned, so true
        // means one of the two modes was set.
        c.value =
            value == V4L2_EXPOSURE_AUTO ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_AUTO;
        rc = io_->ioctl(VIDIOC_S_CTRL, &c);
    }
    return rc == 0;
}

// Undoes whatever start has done so far: turns the stream off if it is on and releases any
// buffers. It then logs the message and returns the result unchanged.
BackendResult V4l2Backend::failStart(BackendResult result) {
    if (streamOn_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        io_->ioctl(VIDIOC_STREAMOFF, &type);
        streamOn_ = false;
    }
    releaseBuffers();
    logLine(QStringLiteral("Camera start failed: %1").arg(result.message));
    return result;
}

// Stops any current stream first. The order below is fixed: read the format, request buffers, map
// each, queue each, turn the stream on, then start the thread. The thread uses shape_ and
// buffers_, so both must be complete before it starts.
BackendResult V4l2Backend::start(FrameSink frames, EventSink unplugged, EventSink stillButton) {
    if (!isOpen())
        return {BackendError::NoDevice, QStringLiteral("The camera is not open.")};
    stop();

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int rc = io_->ioctl(VIDIOC_G_FMT, &fmt))
        return failStart(resultFromErrno(rc, QStringLiteral("Reading the video format")));
    shape_.fourcc = fmt.fmt.pix.pixelformat;
    shape_.width = int(std::min<uint32_t>(fmt.fmt.pix.width, 65535));
    shape_.height = int(std::min<uint32_t>(fmt.fmt.pix.height, 65535));
    // bytesPerLine is capped at 1 MiB (1 << 20), and the size at 65535.
    shape_.bytesPerLine = int(std::min<uint32_t>(fmt.fmt.pix.bytesperline, 1u << 20));

    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (const int rc = io_->ioctl(VIDIOC_REQBUFS, &req))
        return failStart(resultFromErrno(rc, QStringLiteral("Requesting video buffers")));
    // Set right after REQBUFS succeeds, so failStart frees the buffers even when the count check
    // below fails.
    buffersRequested_ = true;
    if (req.count < 2 || req.count > 32)
        return failStart({BackendError::Io, QStringLiteral("The camera offers too few buffers.")});

    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (const int rc = io_->ioctl(VIDIOC_QUERYBUF, &buf))
            return failStart(resultFromErrno(rc, QStringLiteral("Querying a video buffer")));
        void* data = io_->map(buf.length, buf.m.offset);
        // A zero-length buffer counts as a failed mapping. Each mapping is owned by a Buffer at
        // once, so a later failure unmaps it through releaseBuffers.
        if (!data || buf.length == 0)
            return failStart({BackendError::Io, QStringLiteral("Mapping a video buffer failed.")});
        buffers_.emplace_back(io_.get(), data, buf.length);
    }
    // All buffers are queued before STREAMON so the driver has somewhere to put the first frames.
    for (uint32_t i = 0; i < buffers_.size(); ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (const int rc = io_->ioctl(VIDIOC_QBUF, &buf))
            return failStart(resultFromErrno(rc, QStringLiteral("Queueing a video buffer")));
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int rc = io_->ioctl(VIDIOC_STREAMON, &type))
        return failStart(resultFromErrno(rc, QStringLiteral("Starting the video stream")));
    streamOn_ = true;

    // Cleared before the thread starts; otherwise a flag left by an earlier stop would end the new
    // loop at once.
    stopRequested_ = false;
    streaming_ = true;
    thread_ = std::thread(&V4l2Backend::captureLoop, this, std::move(frames), std::move(unplugged));

    // The still button is optional. No sink, no opener, a negative descriptor or a reader that
    // fails to start leave stillButton_ empty, and start still succeeds.
    if (stillButton && stillButtonOpener_) {
        const int fd = stillButtonOpener_(device_);
        if (fd >= 0) {
            auto reader = std::make_unique<StillButtonReader>();
            if (reader->start(fd, std::move(stillButton)))
                stillButton_ = std::move(reader);
        }
    }
    return {};
}

// Runs on the capture thread. Each wait lasts at most kPollTimeoutMs, so a stop request is seen
// within about 200 ms even when no frames arrive.
void V4l2Backend::captureLoop(FrameSink frames, EventSink unplugged) {
    bool lost = false;
    int errors = 0;
    uint64_t sequence = 0;
    while (!stopRequested_) {
        const int waited = io_->waitForFrame(kPollTimeoutMs);
        if (waited == ETIMEDOUT)
            continue;
        if (waited == ENODEV) {
            lost = true;
            break;
        }
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        const int rc = io_->ioctl(VIDIOC_DQBUF, &buf);
        if (rc == ENODEV) {
            lost = true;
            break;
        }
        if (rc == EAGAIN && waited == 0)
            continue; // woken without a frame; the next wait blocks again
        // Other failures, and indices outside buffers_, count toward the limit; the 10 ms pause
        // keeps a failing driver from spinning the CPU.
        if (rc != 0 || buf.index >= buffers_.size()) {
            if (++errors > kMaxConsecutiveErrors) {
                lost = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        errors = 0;
        // buffers_ only changes while no capture thread runs, because stop joins before releasing,
        // so this reference stays valid.
        const Buffer& b = buffers_[buf.index];
        // Only `bytesused` bytes hold the frame; the rest of the buffer is
        // whatever an earlier, longer frame left there.
        if (!(buf.flags & V4L2_BUF_FLAG_ERROR) && buf.bytesused > 0 && buf.bytesused <= b.length &&
            frames) {
            RawFrame frame;
            frame.fourcc = shape_.fourcc;
            frame.width = shape_.width;
            frame.height = shape_.height;
            frame.bytesPerLine = shape_.bytesPerLine;
            // Points straight into the mapped buffer. It is valid only during the frames call,
            // since the buffer is queued again right after.
            frame.bytes =
                std::span<const uint8_t>(static_cast<const uint8_t*>(b.data), buf.bytesused);
            // The driver's number is used when nonzero; a driver that always reports 0 yields 0,
            // 1, 2 and so on from the local count.
            frame.sequence = buf.sequence ? buf.sequence : sequence;
            ++sequence;
            try {
                frames(frame);
            } catch (...) {
                logLine(QStringLiteral("Exception Error at CameraFrame"));
            }
        }
        // Every dequeued buffer is queued again, including failed or empty frames, so the driver
        // does not run out of buffers.
        const int requeued = io_->ioctl(VIDIOC_QBUF, &buf);
        if (requeued == ENODEV) {
            lost = true;
            break;
        }
    }
    // Cleared by the thread itself, so isStreaming turns false after an unplug before anyone calls
    // stop.
    streaming_ = false;
    // An unplug is reported only when the loop was not ended by a stop request.
    if (lost && !stopRequested_) {
        logLine(QStringLiteral("Camera unplugged: %1").arg(device_.node));
        if (unplugged) {
            try {
                unplugged();
            } catch (...) {
                logLine(QStringLiteral("Exception Error at CameraUnplugged"));
            }
        }
    }
}

// Stops the still button reader first, then the capture thread. Turning the stream off and
// releasing buffers happen only after the join, because the thread uses both.
void V4l2Backend::stop() {
    if (stillButton_) {
        stillButton_->stop();
        stillButton_.reset();
    }
    if (thread_.joinable()) {
        stopRequested_ = true;
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Called from a frame or unplug callback: the loop ends when the
            // callback returns; the next stop from another thread joins it.
            return;
        }
        thread_.join();
    }
    streaming_ = false;
    if (streamOn_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        io_->ioctl(VIDIOC_STREAMOFF, &type); // fails harmlessly on an unplugged device
        streamOn_ = false;
    }
    releaseBuffers();
}

// Unmaps every buffer first, then frees the driver's buffers with a count of 0. The request is
// sent only when one is outstanding, and only while io_ exists.
void V4l2Backend::releaseBuffers() {
    buffers_.clear();
    if (!buffersRequested_)
        return;
    buffersRequested_ = false;
    v4l2_requestbuffers req{};
    req.count = 0;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (io_)
        io_->ioctl(VIDIOC_REQBUFS, &req);
}

bool V4l2Backend::isStreaming() const {
    return streaming_;
}

std::unique_ptr<DeviceWatcher> V4l2Backend::makeWatcher() {
    return makeUdevDeviceWatcher();
}

} // namespace camera::v4l2
