/*
 * Exercises the V4L2 camera backend against a scripted fake driver. Each test builds a Rig whose
 * backend creates fake::VideoIo objects that all share one DeviceState. A test sets driver errors,
 * formats, controls or a frame script on that state before open, and reads the fake's counters
 * afterwards. The tests cover open refusals, format enumeration and setting, control listing and
 * values, and the capture thread's delivery, unplug and stop paths, with Sink used to wait for
 * callbacks. The last test uses the backend's default constructor against real device nodes.
 */
#include "camera/v4l2/V4l2Backend.h"
#include "FakeVideoDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>

using namespace camera;
using camera::v4l2::V4l2Backend;

namespace {

// The fake camera offers this code, but formats() must leave it out: the enumeration test checks
// that no option carries it.
constexpr uint32_t kNv12 = fourcc('N', 'V', '1', '2');

// A UVC-like camera: MJPG at two sizes, YUYV at one, and a format the
// decoder cannot read.
std::shared_ptr<fake::DeviceState> uvcCamera() {
    auto s = std::make_shared<fake::DeviceState>();
    // Each entry is a pixel code with its sizes, and each size with its frame intervals. MJPG has
    // 640x480 at 1/30 and 1/15, and 1600x1200 at 1/15. Skipping NV12 therefore leaves three format
    // options.
    s->formats = {
        {kFourccMjpg, {{640, 480, {{1, 30}, {1, 15}}}, {1600, 1200, {{1, 15}}}}},
        {kNv12, {{640, 480, {{1, 30}}}}},
        {kFourccYuyv, {{640, 480, {{1, 30}}}}},
    };
    // The driver's starting format is YUYV 640x480. YUYV takes two bytes per pixel, so a line is
    // 640 * 2 = 1280 bytes.
    s->current.pixelformat = kFourccYuyv;
    s->current.width = 640;
    s->current.height = 480;
    s->current.bytesperline = 1280;
    return s;
}

// Members initialise in declaration order, so state exists before the backend's factory lambda
// captures it. Every VideoIo the backend creates then shares the state the test edits. The second
// lambda reports no devices.
struct Rig {
    std::shared_ptr<fake::DeviceState> state = uvcCamera();
    V4l2Backend backend{[s = state] { return std::make_unique<fake::VideoIo>(s); },
                        [] { return std::vector<DeviceInfo>{}; }};

    // Only the node path is filled in; the fake does not look at it.
    BackendResult open() {
        DeviceInfo d;
        d.node = "/dev/video0";
        return backend.open(d);
    }
};

// Collects what the capture thread delivers and lets the test wait for it.
struct Sink {
    // Guards frames and unplugs, which the capture thread writes through the callbacks below while
    // the test thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint8_t>> frames;
    int unplugs = 0;

    // Copies the frame's bytes under the lock and wakes any waiter, so a test can compare whole
    // frames after streaming stops.
    CameraBackend::FrameSink frameSink() {
        return [this](const RawFrame& f) {
            std::lock_guard lock(mutex);
            frames.emplace_back(f.bytes.begin(), f.bytes.end());
            changed.notify_all();
        };
    }
    CameraBackend::EventSink unplugSink() {
        return [this] {
            std::lock_guard lock(mutex);
            ++unplugs;
            changed.notify_all();
        };
    }
    // The predicate runs under the mutex. After ten seconds this returns false, which the callers'
    // ASSERT turns into a failure rather than a hang.
    template <typename Pred> bool waitFor(Pred pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), pred);
    }
};

} // namespace

// Table-driven: openError is the errno the fake's open returns, and deviceCaps are the
// capabilities its query reports. Lacking either VIDEO_CAPTURE or STREAMING makes the node
// unusable. An empty messagePart passes the contains check for any message, so the "gone" row
// checks only the error kind.
TEST(V4l2BackendOpen, DriverRefusalsBecomeResults) {
    struct Case {
        const char* what;
        int openError;
        uint32_t deviceCaps;
        BackendError expected;
        const char* messagePart;
    } cases[] = {
        {"gone", ENOENT, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, BackendError::NoDevice, ""},
        {"busy", EBUSY, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, BackendError::Busy,
         "another program"},
        {"no permission", EACCES, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, BackendError::Io,
         "\"video\" group"},
        {"metadata node", 0, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, BackendError::Io,
         "not a video capture device"},
        {"no streaming", 0, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, BackendError::Io,
         "not a video capture device"},
    };
    // A fresh Rig per case keeps one case's injected error from reaching the next.
    for (const Case& c : cases) {
        Rig rig;
        rig.state->openError = c.openError;
        rig.state->deviceCaps = c.deviceCaps;
        const BackendResult r = rig.open();
        EXPECT_EQ(r.error, c.expected) << c.what;
        EXPECT_TRUE(r.message.contains(c.messagePart)) << c.what << ": " << r.message.toStdString();
        EXPECT_FALSE(rig.backend.isOpen()) << c.what;
    }
    // A device with the default state opens, which shows that the refusals above came from the
    // fields each case set.
    Rig ok;
    EXPECT_TRUE(ok.open());
    EXPECT_TRUE(ok.backend.isOpen());
}

// Options come out in the fake's order, one per format and size, with NV12 skipped. intervals[1]
// is the second interval of MJPG 640x480, that is 1/15.
TEST(V4l2BackendFormats, EnumeratesDecodableFormatsSizesAndIntervals) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    const std::vector<FormatOption> formats = rig.backend.formats();
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].fourcc, kFourccMjpg);
    EXPECT_EQ(formats[0].width, 640);
    ASSERT_EQ(formats[0].intervals.size(), 2u);
    EXPECT_EQ(formats[0].intervals[1].denominator, 15u);
    EXPECT_EQ(formats[1].fourcc, kFourccMjpg);
    EXPECT_EQ(formats[1].width, 1600);
    EXPECT_EQ(formats[1].height, 1200);
    EXPECT_EQ(formats[2].fourcc, kFourccYuyv);
    for (const FormatOption& f : formats)
        EXPECT_NE(f.fourcc, kNv12);
}

// The trailing true marks the format as a size range from 320x240 to 1920x1080. The backend offers
// only common sizes inside it: the upper bound is included, the lower bound 320x240 is not.
TEST(V4l2BackendFormats, SizeRangeOffersCommonSizesInsideIt) {
    Rig rig;
    rig.state->formats = {{kFourccYuyv, {{320, 240, {}}, {1920, 1080, {}}}, true}};
    ASSERT_TRUE(rig.open());
    std::vector<std::pair<int, int>> sizes;
    for (const FormatOption& f : rig.backend.formats())
        sizes.emplace_back(f.width, f.height);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{
                         {640, 480}, {800, 600}, {1280, 720}, {1280, 960}, {1920, 1080}}));
}

// MJPG 1600x1200 at 1/15 is offered, so it is set as asked and currentFormat reports it unchanged.
TEST(V4l2BackendFormats, SetFormatTakesOfferedFormatsAndRefusesAdjustedOnes) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    const StreamFormat wanted{kFourccMjpg, 1600, 1200, {1, 15}};
    EXPECT_TRUE(rig.backend.setFormat(wanted));
    EXPECT_EQ(rig.backend.currentFormat(), wanted);

    // The driver answers a size it lacks with another format.
    const BackendResult refused = rig.backend.setFormat({kFourccYuyv, 1600, 1200, {1, 30}});
    // YUYV exists only at 640x480. The fake answers with a different size, and the backend reports
    // that as a refusal with a message rather than accepting the adjusted format.
    EXPECT_EQ(refused.error, BackendError::FormatRefused);
    EXPECT_FALSE(refused.message.isEmpty());

    // An all-zero format is refused the same way.
    EXPECT_EQ(rig.backend.setFormat({0, 0, 0, {}}).error, BackendError::FormatRefused);
}

TEST(V4l2BackendControls, QueryListsUsableControlsWithTheirAutoSwitches) {
    Rig rig;
    // Arguments are id, name, type, minimum, maximum, step, default and optional flags. Three of
    // the eleven should vanish: the button, the disabled control and the class heading. The
    // inactive temperature control stays.
    rig.state->controls = {
        fake::control(V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0),
        fake::control(V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 95, 1, 32),
        fake::control(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic",
                      V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1),
        fake::control(V4L2_CID_DO_WHITE_BALANCE, "Do White Balance", V4L2_CTRL_TYPE_BUTTON, 0, 0, 0,
                      0),
        fake::control(V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, 0, 100, 1, 0),
        fake::control(V4L2_CID_SHARPNESS, "Sharpness", V4L2_CTRL_TYPE_INTEGER, 0, 7, 1, 2,
                      V4L2_CTRL_FLAG_DISABLED),
        fake::control(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature",
                      V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10, 4600, V4L2_CTRL_FLAG_INACTIVE),
        fake::control(V4L2_CID_CAMERA_CLASS, "Camera Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0,
                      0),
        fake::control(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 0, 3, 1, 3),
        fake::control(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", V4L2_CTRL_TYPE_INTEGER,
                      3, 2047, 1, 250),
        fake::control(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", V4L2_CTRL_TYPE_INTEGER, 0, 250, 5,
                      0),
    };
    // The menu range is 0..3, but the driver names only 1 and 3, so only those two should appear
    // as menu items.
    rig.state->menus[V4L2_CID_EXPOSURE_AUTO] = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    ASSERT_TRUE(rig.open());
    const std::vector<ControlInfo> controls = rig.backend.controls();
    std::map<uint32_t, ControlInfo> byId;
    for (const ControlInfo& c : controls)
        byId[c.id] = c;

    EXPECT_EQ(byId.count(V4L2_CID_DO_WHITE_BALANCE), 0u) << "buttons have no value";
    EXPECT_EQ(byId.count(V4L2_CID_SHARPNESS), 0u) << "disabled";
    EXPECT_EQ(byId.count(V4L2_CID_CAMERA_CLASS), 0u) << "class heading";
    // Eleven declared controls minus the three excluded gives eight.
    ASSERT_EQ(controls.size(), 8u);

    struct Expect {
        uint32_t id;
        uint32_t autoId;
    } pairs[] = {
        {V4L2_CID_BRIGHTNESS, 0}, // no automatic brightness on this camera
        {V4L2_CID_CONTRAST, 0},
        {V4L2_CID_GAIN, 0},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
        {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO},
        {V4L2_CID_FOCUS_ABSOLUTE, 0}, // its switch is missing
    };
    // Temperature pairs with automatic white balance, and absolute exposure pairs with the
    // exposure mode. Focus gets 0 because no automatic focus control is declared.
    for (const Expect& e : pairs)
        EXPECT_EQ(byId[e.id].autoId, e.autoId) << byId[e.id].name.toStdString();

    const ControlInfo& temp = byId[V4L2_CID_WHITE_BALANCE_TEMPERATURE];
    EXPECT_EQ(temp.name, "White Balance Temperature");
    EXPECT_EQ(temp.minimum, 2800);
    EXPECT_EQ(temp.maximum, 6500);
    EXPECT_EQ(temp.step, 10);
    EXPECT_EQ(temp.defaultValue, 4600);
    EXPECT_TRUE(byId[V4L2_CID_AUTO_WHITE_BALANCE].isBoolean);
    EXPECT_FALSE(byId[V4L2_CID_EXPOSURE_AUTO].isBoolean);
    const std::vector<ControlMenuItem>& modes = byId[V4L2_CID_EXPOSURE_AUTO].menu;
    ASSERT_EQ(modes.size(), 2u) << "only the modes the camera accepts";
    EXPECT_EQ(modes[0].value, 1);
    EXPECT_EQ(modes[1].value, 3);
    EXPECT_EQ(modes[1].name, "Aperture Priority Mode");
    EXPECT_TRUE(byId[V4L2_CID_BRIGHTNESS].menu.empty());
}

// Only brightness and the exposure mode have values in the fake, so hue is unknown and both its
// set and its get fail.
TEST(V4l2BackendControls, ValuesRoundTripAndAutoExposureFallsBackToTheOtherAutoMode) {
    Rig rig;
    rig.state->values = {{V4L2_CID_BRIGHTNESS, 0}, {V4L2_CID_EXPOSURE_AUTO, 1}};
    rig.state->refusedExposureModes = {V4L2_EXPOSURE_AUTO}; // as UVC cameras do
    ASSERT_TRUE(rig.open());
    int32_t v = 0;
    EXPECT_TRUE(rig.backend.setControl(V4L2_CID_BRIGHTNESS, 17));
    EXPECT_TRUE(rig.backend.getControl(V4L2_CID_BRIGHTNESS, v));
    EXPECT_EQ(v, 17);
    EXPECT_FALSE(rig.backend.setControl(V4L2_CID_HUE, 1));
    EXPECT_FALSE(rig.backend.getControl(V4L2_CID_HUE, v));

    // The automatic mode is refused, yet setControl still succeeds: the backend falls back to
    // aperture priority, which the read-back shows.
    EXPECT_TRUE(rig.backend.setControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO));
    EXPECT_TRUE(rig.backend.getControl(V4L2_CID_EXPOSURE_AUTO, v));
    EXPECT_EQ(v, V4L2_EXPOSURE_APERTURE_PRIORITY);

    // Manual mode has no fallback, so refusing it makes setControl fail.
    rig.state->refusedExposureModes = {V4L2_EXPOSURE_MANUAL};
    EXPECT_FALSE(rig.backend.setControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL));
}

TEST(V4l2BackendStream, DeliversOnlyTheBytesUsedAndDropsErrorBuffers) {
    Rig rig;
    // Entries are an errno, the bytes used, the fill byte and buffer flags. Only the 100-byte and
    // 300-byte buffers should reach the sink; the error-flagged, empty and oversized buffers are
    // dropped.
    rig.state->script = {{0, 100, 0x11, 0},
                         {0, 50, 0x22, V4L2_BUF_FLAG_ERROR},
                         {0, 0, 0x33, 0},
                         {0, 100000, 0x44, 0}, // more than the buffer holds
                         {0, 300, 0x55, 0}};
    ASSERT_TRUE(rig.open());
    Sink sink;
    ASSERT_TRUE(rig.backend.start(sink.frameSink(), sink.unplugSink(), {}));
    EXPECT_TRUE(rig.backend.isStreaming());
    ASSERT_TRUE(sink.waitFor([&] { return sink.frames.size() >= 2; }));
    // Polls for up to about two seconds. Stopping before the fake records four queued buffers
    // would make the queued check after stop fail.
    for (int i = 0; i < 1000; ++i) { // the last buffer goes back after its callback
        {
            std::lock_guard lock(rig.state->mutex);
            if (rig.state->queued == 4)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stopping must turn the stream off once, unmap every mapping and release the buffers once, as
    // the counters below check.
    rig.backend.stop();
    EXPECT_FALSE(rig.backend.isStreaming());
    ASSERT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(sink.frames[0], std::vector<uint8_t>(100, 0x11));
    EXPECT_EQ(sink.frames[1], std::vector<uint8_t>(300, 0x55));
    EXPECT_EQ(sink.unplugs, 0);
    EXPECT_EQ(rig.state->queued, 4) << "every dequeued buffer goes back to the driver";
    EXPECT_EQ(rig.state->streamOffCalls, 1);
    EXPECT_EQ(rig.state->mapped, rig.state->unmapped);
    EXPECT_EQ(rig.state->releaseCalls, 1);
}

TEST(V4l2BackendStream, UnplugMidStreamStopsCleanlyAndReportsOnce) {
    Rig rig;
    // Two frames arrive, then ENODEV. The later frame and the second ENODEV must never be read,
    // which keeps frames at 2 and unplugs at 1.
    rig.state->script = {{0, 10, 1, 0}, {0, 10, 2, 0}, {ENODEV}, {0, 10, 3, 0}, {ENODEV}};
    ASSERT_TRUE(rig.open());
    Sink sink;
    ASSERT_TRUE(rig.backend.start(sink.frameSink(), sink.unplugSink(), {}));
    ASSERT_TRUE(sink.waitFor([&] { return sink.unplugs > 0; }));
    // Streaming ends by itself after the unplug report, with no stop call.
    ASSERT_TRUE(sink.waitFor([&] { return !rig.backend.isStreaming(); }));
    EXPECT_EQ(sink.frames.size(), 2u);
    // Repeated stop and a close after the thread has already ended must not report again or unmap
    // twice.
    rig.backend.stop();
    rig.backend.stop();
    rig.backend.close();
    EXPECT_EQ(sink.unplugs, 1);
    EXPECT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(rig.state->mapped, rig.state->unmapped);
}

TEST(V4l2BackendStream, StopDuringSilenceReturnsWithoutAnUnplugReport) {
    // An empty script means no buffer ever becomes ready, so stop has to interrupt the wait
    // without treating it as an unplug.
    Rig rig; // no frames ever arrive
    ASSERT_TRUE(rig.open());
    Sink sink;
    ASSERT_TRUE(rig.backend.start(sink.frameSink(), sink.unplugSink(), {}));
    rig.backend.stop();
    EXPECT_FALSE(rig.backend.isStreaming());
    EXPECT_EQ(sink.unplugs, 0);
    // and it starts again after a stop
    rig.state->script = {{0, 8, 7, 0}};
    ASSERT_TRUE(rig.backend.start(sink.frameSink(), sink.unplugSink(), {}));
    ASSERT_TRUE(sink.waitFor([&] { return sink.frames.size() == 1; }));
    rig.backend.close();
    // Both starts count, and close stops a running stream.
    EXPECT_EQ(rig.state->streamOnCalls, 2);
}

TEST(V4l2BackendStream, NoBandwidthGetsItsOwnMessageAndReleasesTheBuffers) {
    Rig rig;
    // Turning on the stream fails with ENOSPC. The result must carry its own error kind and a hint
    // toward MJPG or a lower resolution.
    rig.state->streamOnError = ENOSPC;
    ASSERT_TRUE(rig.open());
    Sink sink;
    const BackendResult r = rig.backend.start(sink.frameSink(), sink.unplugSink(), {});
    EXPECT_EQ(r.error, BackendError::NoBandwidth);
    EXPECT_TRUE(r.message.contains("MJPG"));
    EXPECT_TRUE(r.message.contains("lower resolution"));
    EXPECT_FALSE(rig.backend.isStreaming());
    // The buffers set up before the failure are all unmapped and released, which leaves the device
    // free for setFormat.
    EXPECT_EQ(rig.state->mapped, rig.state->unmapped);
    EXPECT_EQ(rig.state->releaseCalls, 1);
    // the format can still be changed afterwards
    EXPECT_TRUE(rig.backend.setFormat({kFourccMjpg, 640, 480, {1, 30}}));
}

// Nothing was opened, so start reports NoDevice.
TEST(V4l2BackendStream, StartOnAClosedDeviceFails) {
    Rig rig;
    Sink sink;
    EXPECT_EQ(rig.backend.start(sink.frameSink(), sink.unplugSink(), {}).error,
              BackendError::NoDevice);
}

TEST(V4l2BackendSystem, RealDeviceAccessRefusesWhatIsNotACamera) {
    // One backend is reused across both cases, so each failed open must also leave formats and
    // controls empty.
    V4l2Backend backend; // the real system calls
    struct Case {
        const char* node;
        BackendError expected;
    } cases[] = {
        {"/dev/video-that-does-not-exist", BackendError::NoDevice},
        {"/dev/null", BackendError::Io}, // opens, but answers no V4L2 query
    };
    for (const Case& c : cases) {
        DeviceInfo d;
        d.node = c.node;
        const BackendResult r = backend.open(d);
        EXPECT_EQ(r.error, c.expected) << c.node;
        EXPECT_FALSE(r.message.isEmpty()) << c.node;
        EXPECT_FALSE(backend.isOpen()) << c.node;
        EXPECT_TRUE(backend.formats().empty());
        EXPECT_TRUE(backend.controls().empty());
    }
}
