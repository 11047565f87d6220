// The V4L2 backend, discovery and device watcher against real kernel
// drivers: vivid (a virtual capture driver) and uvcvideo bound to the
// emulated KQ06 USB camera (Kq06Camera.cpp). Runs only inside the test
// virtual machine, where both exist; run-vm-tests.sh boots it.

#include "EmulatedKq06.h"

#include "camera/DeviceIdentity.h"
#include "camera/DeviceWatcher.h"
#include "camera/FrameDecoder.h"
#include "camera/v4l2/Discovery.h"
#include "camera/v4l2/StillButton.h"
#include "camera/v4l2/V4l2Backend.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using camera::BackendError;
using camera::DeviceInfo;
using camera::RawFrame;
using camera::StreamFormat;
using camera::v4l2::V4l2Backend;

// Polls done every 50 ms until it returns true or the deadline has passed, and returns false only
// on timeout. done is always called at least once, so a zero timeout amounts to a single check.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Each poll enumerates the video devices afresh. When several devices match, the last one in
// enumeration order is kept. With the default zero timeout this is a one-shot lookup that returns
// nullopt if nothing matches right now.
std::optional<DeviceInfo> findDevice(const std::function<bool(const DeviceInfo&)>& match,
                                     std::chrono::milliseconds timeout = 0ms) {
    std::optional<DeviceInfo> found;
    waitUntil(
        [&] {
            for (const DeviceInfo& d : camera::v4l2::enumerateVideoDevices())
                if (match(d))
                    found = d;
            return found.has_value();
        },
        timeout);
    return found;
}

// vivid is recognised only by a case-insensitive "vivid" in its name.
bool isVivid(const DeviceInfo& d) {
    return d.name.contains(QLatin1String("vivid"), Qt::CaseInsensitive);
}
// The emulated camera is matched by USB vendor and product ID, so a renamed product string still
// matches.
bool isKq06(const DeviceInfo& d) {
    return d.vendorId == kq06emu::kVendorId && d.productId == kq06emu::kProductId;
}

// Collects what the capture thread delivers; the check runs on that thread
// so the frame is looked at while it is valid.
class Collector {
public:
    using Check = std::function<std::optional<std::string>(const RawFrame&)>;
    // An empty check makes every frame count with no errors recorded.
    explicit Collector(Check check = {}) : check_(std::move(check)) {}

    // The check runs before the lock is taken, so a slow check does not block waitFrames or the
    // getters. Frames with errors are still counted. Only the first five error texts are kept,
    // which keeps a failing stream from flooding the test output.
    camera::CameraBackend::FrameSink sink() {
        return [this](const RawFrame& f) {
            std::optional<std::string> error;
            if (check_)
                error = check_(f);
            std::lock_guard lock(mutex_);
            ++frames_;
            if (error && errors_.size() < 5)
                errors_.push_back(*error);
            cv_.notify_all();
        };
    }
    // Counts every unplug report. The unplug test expects exactly one per unplug.
    camera::CameraBackend::EventSink unplugSink() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++unplugs_;
            cv_.notify_all();
        };
    }
    // Returns false on timeout. The predicate makes spurious wakeups and frames that arrived
    // before the wait harmless.
    bool waitFrames(int n, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return frames_ >= n; });
    }
    bool waitUnplug(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return unplugs_ > 0; });
    }
    int frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    int unplugs() {
        std::lock_guard lock(mutex_);
        return unplugs_;
    }
    std::vector<std::string> errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    // Set once in the constructor and read from the capture thread without the lock.
    Check check_;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Both counters and errors_ are guarded by mutex_, because the sinks write them from the
    // backend's threads.
    int frames_ = 0;
    int unplugs_ = 0;
    std::vector<std::string> errors_;
};

// Unpacks a fourcc from its low byte upward. For example, camera::kFourccYuyv prints as "YUYV",
// matching the strings in OffersExactlyItsFormatsAndSizes.
std::string fourccText(uint32_t code) {
    return std::string{char(code & 0xff), char((code >> 8) & 0xff), char((code >> 16) & 0xff),
                       char(code >> 24)};
}

// Stop must come back even when the device vanished under it; a hang here
// would otherwise only show as the machine's hard time limit.
void stopWithin(V4l2Backend& backend, std::chrono::seconds limit) {
    // stop() runs on its own thread so the wait can time out. Returning normally is not an option:
    // the std::async future's destructor would block on the hung call. _exit(3) leaves at once,
    // skipping destructors and test teardown.
    auto done = std::async(std::launch::async, [&] { backend.stop(); });
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "FATAL: stop() did not return within %lld s\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        _exit(3);
    }
}

// ---------------------------------------------------------------- vivid

class VividTest : public ::testing::Test {
protected:
    // No wait here, since vivid is expected to be loaded before the tests run.
    void SetUp() override {
        const auto d = findDevice(isVivid);
        ASSERT_TRUE(d) << "vivid is not loaded";
        device_ = *d;
        ASSERT_TRUE(backend_.open(device_)) << "open " << device_.node.toStdString();
    }
    // stop() comes before close() so streaming is stopped before the device is closed. Tests that
    // already stopped go through the same order.
    void TearDown() override {
        backend_.stop();
        backend_.close();
    }

    // One frame's statistics with the controls as they are now.
    struct Stats {
        double lumaMean = 0, lumaSpread = 0, chromaSpread = 0;
    };
    // Statistics come from the third frame delivered after start. For YUYV, even bytes are luma
    // and odd bytes alternate U and V, so pixels is half the byte count. lumaSpread is the
    // standard deviation, computed as the square root of mean(x²) − mean², clamped at zero against
    // rounding. chromaSpread is the mean distance of U/V from 128. For example, a flat grey frame
    // with every byte 128 gives mean 128, spread 0, chroma 0. If fewer than three frames arrive,
    // the EXPECT fails and all-zero stats come back.
    Stats grabStats() {
        std::mutex m;
        Stats stats;
        int seen = 0;
        Collector c([&](const RawFrame& f) -> std::optional<std::string> {
            std::lock_guard lock(m);
            if (++seen != 3) // let the pattern settle after the control change
                return std::nullopt;
            double sum = 0, sum2 = 0, chroma = 0;
            const size_t pixels = f.bytes.size() / 2;
            for (size_t i = 0; i + 1 < f.bytes.size(); i += 2) {
                sum += f.bytes[i];
                sum2 += double(f.bytes[i]) * f.bytes[i];
                chroma += std::abs(int(f.bytes[i + 1]) - 128);
            }
            stats.lumaMean = sum / double(pixels);
            stats.lumaSpread =
                std::sqrt(std::max(0.0, sum2 / double(pixels) - stats.lumaMean * stats.lumaMean));
            stats.chromaSpread = chroma / double(pixels);
            return std::nullopt;
        });
        EXPECT_TRUE(backend_.start(c.sink(), {}, {}));
        EXPECT_TRUE(c.waitFrames(3, 20s));
        backend_.stop();
        // The lock pairs with the capture-thread writes above before stats is read.
        std::lock_guard lock(m);
        return stats;
    }

    DeviceInfo device_;
    V4l2Backend backend_;
};

// Every listed size must be positive and carry at least one frame interval. YUYV must appear at
// two or more sizes.
TEST_F(VividTest, ListsYuyvAtSeveralSizesWithFrameRates) {
    int yuyvSizes = 0;
    for (const camera::FormatOption& f : backend_.formats()) {
        EXPECT_GT(f.width, 0);
        EXPECT_GT(f.height, 0);
        EXPECT_FALSE(f.intervals.empty()) << fourccText(f.fourcc) << " " << f.width;
        if (f.fourcc == camera::kFourccYuyv)
            ++yuyvSizes;
    }
    EXPECT_GE(yuyvSizes, 2);
}

TEST_F(VividTest, Streams60FramesOfTheFormatSet) {
    // 640x360 YUYV at 1/30 s is set, then read back to confirm the driver kept it and did not
    // substitute another size.
    const StreamFormat format{camera::kFourccYuyv, 640, 360, {1, 30}};
    ASSERT_TRUE(backend_.setFormat(format));
    const StreamFormat current = backend_.currentFormat();
    EXPECT_EQ(current.fourcc, format.fourcc);
    EXPECT_EQ(current.width, 640);
    EXPECT_EQ(current.height, 360);

    std::mutex m;
    std::optional<uint64_t> lastSequence;
    // Each frame must have the set shape and be 640·360·2 = 460800 bytes with 1280 bytes per line,
    // since YUYV packs 2 bytes per pixel. Sequence numbers must strictly increase.
    Collector c([&](const RawFrame& f) -> std::optional<std::string> {
        std::lock_guard lock(m);
        if (f.fourcc != camera::kFourccYuyv || f.width != 640 || f.height != 360)
            return "frame shape " + fourccText(f.fourcc) + " " + std::to_string(f.width);
        if (f.bytes.size() != 640u * 360u * 2u || f.bytesPerLine != 1280)
            return "frame of " + std::to_string(f.bytes.size()) + " bytes";
        if (lastSequence && f.sequence <= *lastSequence)
            return "sequence went back";
        lastSequence = f.sequence;
        return std::nullopt;
    });
    ASSERT_TRUE(backend_.start(c.sink(), {}, {}));
    EXPECT_TRUE(backend_.isStreaming());
    // A generous timeout, because vivid may run slowly inside the test machine.
    EXPECT_TRUE(c.waitFrames(60, 60s)) << c.frames() << " frames";
    backend_.stop();
    EXPECT_FALSE(backend_.isStreaming());
    EXPECT_EQ(c.errors(), std::vector<std::string>{});
}

TEST_F(VividTest, PictureControlsRoundTripAndChangeThePicture) {
    ASSERT_TRUE(backend_.setFormat({camera::kFourccYuyv, 640, 360, {1, 30}}));
    struct Row {
        uint32_t id;
        const char* name;
        // A pointer to a Stats member, so one loop can measure a different statistic for each
        // control.
        double Stats::*measure; // what the control visibly changes
    };
    const Row rows[] = {
        {V4L2_CID_BRIGHTNESS, "brightness", &Stats::lumaMean},
        {V4L2_CID_CONTRAST, "contrast", &Stats::lumaSpread},
        {V4L2_CID_SATURATION, "saturation", &Stats::chromaSpread},
    };
    const std::vector<camera::ControlInfo> controls = backend_.controls();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto info =
            std::find_if(controls.begin(), controls.end(),
                         [&](const camera::ControlInfo& c) { return c.id == row.id; });
        ASSERT_NE(info, controls.end());
        ASSERT_LT(info->minimum, info->maximum);
        // Minimum, maximum and default must each read back exactly as written.
        for (int32_t value : {info->minimum, info->maximum, info->defaultValue}) {
            ASSERT_TRUE(backend_.setControl(row.id, value)) << value;
            int32_t back = -1;
            ASSERT_TRUE(backend_.getControl(row.id, back));
            EXPECT_EQ(back, value);
        }
        ASSERT_TRUE(backend_.setControl(row.id, info->minimum));
        // Each grabStats call starts and stops its own stream, so the control value set just
        // before applies to the whole capture.
        const double low = grabStats().*row.measure;
        ASSERT_TRUE(backend_.setControl(row.id, info->maximum));
        const double high = grabStats().*row.measure;
        // The maximum setting must move its statistic by more than 5 over the minimum, proving the
        // control reaches the picture and not just the stored value.
        EXPECT_GT(high, low + 5.0) << "low " << low << " high " << high;
        // Restores the default so the next row's measurement, and later tests, start from a
        // neutral picture.
        backend_.setControl(row.id, info->defaultValue);
    }
}

// The count includes ".", "..", and the fd opendir itself holds. Callers only compare two counts,
// so this constant offset cancels out.
int countOpenFds() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}
// Counts /proc/self/maps lines that mention the node path, i.e. mmap'd capture buffers of that
// device still mapped in this process.
int countMappings(const std::string& node) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find(node) != std::string::npos)
            ++n;
    return n;
}

// Eight start/stop cycles. After each stop, no buffer of the node may stay mapped, and a second
// opener must be able to allocate buffers. At the end the fd count must equal the count before the
// first cycle.
TEST_F(VividTest, StartStopRepeatedlyReleasesBuffers) {
    ASSERT_TRUE(backend_.setFormat({camera::kFourccYuyv, 640, 360, {1, 30}}));
    const std::string node = device_.node.toStdString();
    const int fdsBefore = countOpenFds();
    for (int cycle = 0; cycle < 8; ++cycle) {
        SCOPED_TRACE(cycle);
        Collector c;
        ASSERT_TRUE(backend_.start(c.sink(), {}, {}));
        EXPECT_TRUE(c.waitFrames(2, 20s));
        backend_.stop();
        EXPECT_EQ(countMappings(node), 0);
        // Buffers still held by the backend would make the queue busy for
        // every other opener of the node.
        const int other = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        v4l2_requestbuffers req{};
        req.count = 2;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // REQBUFS only succeeds if no buffers are still allocated on the queue, so this checks
        // that stop released them.
        EXPECT_EQ(ioctl(other, VIDIOC_REQBUFS, &req), 0) << std::strerror(errno);
        // A count of 0 frees the two buffers just taken, so the next cycle's start is not blocked
        // by this second opener.
        req.count = 0;
        ioctl(other, VIDIOC_REQBUFS, &req);
        ::close(other);
    }
    EXPECT_EQ(countOpenFds(), fdsBefore);
}

// ---------------------------------------------------------------- KQ06

class Kq06Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The camera plugs itself in while the machine starts.
        const auto d = findDevice(isKq06, 60s);
        ASSERT_TRUE(d) << "the emulated KQ06 never appeared";
        device_ = *d;
    }
    void TearDown() override {
        backend_.stop();
        backend_.close();
    }

    DeviceInfo device_;
    V4l2Backend backend_;
};

TEST_F(Kq06Test, DiscoveryFindsItByVendorAndProductAndIgnoresVivid) {
    const std::vector<DeviceInfo> devices = camera::v4l2::enumerateVideoDevices();
    // The search must select exactly the emulated camera. Name and serial come from the string
    // descriptors, and the identity text carries the vendor and product IDs.
    const camera::DeviceSearch search = camera::searchDevices(devices);
    ASSERT_TRUE(search.matched);
    ASSERT_GE(search.selected, 0);
    const DeviceInfo& found = search.devices[size_t(search.selected)];
    EXPECT_EQ(found.node, device_.node);
    EXPECT_EQ(found.name.toStdString(), kq06emu::kProduct);
    EXPECT_EQ(found.serial.toStdString(), kq06emu::kSerial);
    EXPECT_TRUE(found.identity.contains(QLatin1String("vid_eb1a"), Qt::CaseInsensitive));
    EXPECT_TRUE(found.identity.contains(QLatin1String("pid_5061"), Qt::CaseInsensitive));

    // The node is the camera's capture node, not its metadata node.
    const int fd = ::open(found.node.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    v4l2_capability cap{};
    ASSERT_EQ(ioctl(fd, VIDIOC_QUERYCAP, &cap), 0);
    ::close(fd);
    EXPECT_STREQ(reinterpret_cast<const char*>(cap.driver), "uvcvideo");
    EXPECT_TRUE(cap.device_caps & V4L2_CAP_VIDEO_CAPTURE);

    // USB parent read from sysfs: the real vendor and product files.
    std::ifstream vendor(found.usbParent.toStdString() + "/idVendor");
    std::string v;
    vendor >> v;
    EXPECT_EQ(v, "eb1a");

    bool sawVivid = false;
    for (size_t i = 0; i < search.devices.size(); ++i) {
        if (isVivid(search.devices[i])) {
            sawVivid = true;
            // An indexMap entry of -1 means that listed device is not counted as a supported
            // camera.
            EXPECT_EQ(search.indexMap[i], -1) << "vivid counted as a supported camera";
        }
    }
    EXPECT_TRUE(sawVivid);
}

TEST_F(Kq06Test, OffersExactlyItsFormatsAndSizes) {
    ASSERT_TRUE(backend_.open(device_));
    std::vector<std::string> offered;
    for (const camera::FormatOption& f : backend_.formats()) {
        offered.push_back(fourccText(f.fourcc) + " " + std::to_string(f.width) + "x" +
                          std::to_string(f.height));
        // Every format and size must carry exactly two frame intervals. The first must be 1/30 s:
        // for example, {1, 30} gives 1·30 == 30.
        ASSERT_EQ(f.intervals.size(), 2u) << offered.back();
        EXPECT_EQ(f.intervals[0].numerator * 30, f.intervals[0].denominator);
    }
    // Sorted so that the comparison does not depend on the order the driver lists formats.
    std::sort(offered.begin(), offered.end());
    const std::vector<std::string> expected = {"MJPG 320x240", "MJPG 640x480", "YUYV 160x120",
                                               "YUYV 320x240"};
    EXPECT_EQ(offered, expected);
}

// For each format and size in turn, 12 frames must arrive with the set shape and a strictly
// increasing frame counter. A fresh decoder and counter are used per row.
TEST_F(Kq06Test, StreamsThePatternInOrder) {
    struct Row {
        uint32_t fourcc;
        kq06emu::FrameSize size;
    };
    const Row rows[] = {
        {camera::kFourccYuyv, kq06emu::kYuyvSizes[0]},
        {camera::kFourccYuyv, kq06emu::kYuyvSizes[1]},
        {camera::kFourccMjpg, kq06emu::kMjpegSizes[0]},
        {camera::kFourccMjpg, kq06emu::kMjpegSizes[1]},
    };
    ASSERT_TRUE(backend_.open(device_));
    for (const Row& row : rows) {
        SCOPED_TRACE(fourccText(row.fourcc) + " " + std::to_string(row.size.width));
        ASSERT_TRUE(backend_.setFormat({row.fourcc, row.size.width, row.size.height, {1, 30}}));
        std::optional<uint32_t> last;
        camera::FrameDecoder decoder;
        QImage picture;
        Collector c([&](const RawFrame& f) -> std::optional<std::string> {
            std::string why;
            std::optional<uint32_t> counter;
            if (f.width != row.size.width || f.height != row.size.height)
                return "frame shape " + std::to_string(f.width) + "x" + std::to_string(f.height);
            if (row.fourcc == camera::kFourccYuyv) {
                // checkYuyvFrame returns the frame counter, or nullopt with the reason in why.
                counter = kq06emu::checkYuyvFrame(f.bytes, row.size.width, row.size.height, why);
            } else if (const auto stamp = kq06emu::readMjpegStamp(f.bytes)) {
                // The stamp records how many bytes the camera sent. A mismatch means the frame was
                // truncated or merged on the way through the bulk endpoint.
                if (stamp->declaredBytes != f.bytes.size())
                    return "MJPEG frame of " + std::to_string(f.bytes.size()) + " bytes, sent " +
                           std::to_string(stamp->declaredBytes);
                if (!decoder.decode(f, picture) || picture.width() != row.size.width)
                    return std::string("MJPEG frame does not decode");
                counter = stamp->counter;
            } else {
                why = "no frame stamp";
            }
            if (!counter)
                return why;
            // Counters only need to increase, so dropped frames are allowed but reordered or
            // repeated ones are not.
            if (last && *counter <= *last)
                return "frame " + std::to_string(*counter) + " after " + std::to_string(*last);
            last = counter;
            return std::nullopt;
        });
        ASSERT_TRUE(backend_.start(c.sink(), {}, {}));
        EXPECT_TRUE(c.waitFrames(12, 60s)) << c.frames() << " frames";
        backend_.stop();
        EXPECT_EQ(c.errors(), std::vector<std::string>{});
    }
}

TEST_F(Kq06Test, PictureControlsCarryTheRangesTheCameraDeclares) {
    ASSERT_TRUE(backend_.open(device_));
    struct Row {
        uint32_t id;
        int32_t minimum, maximum, defaultValue;
    };
    // The processing unit's answers in Kq06Camera.cpp, read through uvcvideo.
    const Row rows[] = {
        {V4L2_CID_BRIGHTNESS, 0, 255, 128},
        {V4L2_CID_CONTRAST, 0, 100, 50},
        {V4L2_CID_SATURATION, 0, 200, 64},
    };
    // Each control's range and default must match exactly, and the current value must start at the
    // default. Writing maximum − 1, e.g. 254 for brightness, must read back unchanged before the
    // default is restored.
    const std::vector<camera::ControlInfo> controls = backend_.controls();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const auto info =
            std::find_if(controls.begin(), controls.end(),
                         [&](const camera::ControlInfo& c) { return c.id == row.id; });
        ASSERT_NE(info, controls.end());
        EXPECT_EQ(info->minimum, row.minimum);
        EXPECT_EQ(info->maximum, row.maximum);
        EXPECT_EQ(info->defaultValue, row.defaultValue);
        int32_t value = -1;
        ASSERT_TRUE(backend_.getControl(row.id, value));
        EXPECT_EQ(value, row.defaultValue);
        ASSERT_TRUE(backend_.setControl(row.id, row.maximum - 1));
        ASSERT_TRUE(backend_.getControl(row.id, value));
        EXPECT_EQ(value, row.maximum - 1);
        backend_.setControl(row.id, row.defaultValue);
    }
}

// Returns 0 on success or the ioctl's errno. The declared size is always data.size(), which lets a
// caller pass a deliberately wrong-sized buffer.
int queryXu(int fd, uint8_t selector, uint8_t query, std::vector<uint8_t>& data) {
    uvc_xu_control_query q{};
    q.unit = kq06emu::kExtensionUnitId;
    q.selector = selector;
    q.query = query;
    q.size = uint16_t(data.size());
    q.data = data.data();
    return ioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0 ? 0 : errno;
}

// The extension unit is queried through a raw fd rather than the backend, for each control the
// camera declares.
TEST_F(Kq06Test, ExtensionUnitRoundTripsBytes) {
    const int fd = ::open(device_.node.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const kq06emu::XuControl& c : kq06emu::kXuControls) {
        SCOPED_TRACE(int(c.selector));
        std::vector<uint8_t> len(2);
        ASSERT_EQ(queryXu(fd, c.selector, UVC_GET_LEN, len), 0);
        // GET_LEN answers with the control's length as two little-endian bytes.
        EXPECT_EQ(len[0] | len[1] << 8, c.length);

        std::vector<uint8_t> written(c.length);
        for (size_t i = 0; i < written.size(); ++i)
            written[i] = uint8_t(0x5A ^ (c.selector << 4) ^ i);
        ASSERT_EQ(queryXu(fd, c.selector, UVC_SET_CUR, written), 0);
        std::vector<uint8_t> back(c.length);
        ASSERT_EQ(queryXu(fd, c.selector, UVC_GET_CUR, back), 0);
        EXPECT_EQ(back, written);

        // A buffer of the wrong size never reaches the device.
        std::vector<uint8_t> wrong(c.length + 1u);
        // A length one larger than the control's must be refused with an error.
        EXPECT_NE(queryXu(fd, c.selector, UVC_GET_CUR, wrong), 0);
    }
    ::close(fd);
}

// Reads the camera program's pid from its pid file and signals it. A failed ASSERT here returns
// only from this helper, so the calling test keeps running.
void signalCamera(int sig) {
    std::ifstream pidFile(kq06emu::kPidFile);
    long pid = 0;
    ASSERT_TRUE(pidFile >> pid) << "camera program not running";
    ASSERT_EQ(kill(pid_t(pid), sig), 0);
}

TEST_F(Kq06Test, UnplugMidStreamIsCleanAndReplugReconnects) {
    std::atomic<int> changes{0};
    // The watcher's callback runs on another thread, hence the atomic counter.
    std::unique_ptr<camera::DeviceWatcher> watcher = camera::makeUdevDeviceWatcher();
    ASSERT_TRUE(watcher->start([&] { ++changes; }));

    ASSERT_TRUE(backend_.open(device_));
    const kq06emu::FrameSize size = kq06emu::kYuyvSizes[1];
    ASSERT_TRUE(backend_.setFormat({camera::kFourccYuyv, size.width, size.height, {1, 30}}));
    Collector c;
    ASSERT_TRUE(backend_.start(c.sink(), c.unplugSink(), {}));
    ASSERT_TRUE(c.waitFrames(5, 30s));

    // The unplug must be reported through the unplug sink while streaming, and stop() must still
    // return within 20 s. After that, the watcher must see a change, the camera must drop out of
    // enumeration, and reopening the old record must fail with NoDevice.
    signalCamera(kq06emu::kUnplugSignal);
    EXPECT_TRUE(c.waitUnplug(20s)) << "no unplug report";
    stopWithin(backend_, 20s);
    EXPECT_FALSE(backend_.isStreaming());
    EXPECT_EQ(c.unplugs(), 1);
    backend_.close();
    EXPECT_TRUE(waitUntil([&] { return changes > 0; }, 20s)) << "watcher missed the unplug";
    EXPECT_TRUE(waitUntil([] { return !findDevice(isKq06); }, 20s))
        << "camera still listed after unplug";
    // Opening the stale record fails cleanly.
    const camera::BackendResult stale = backend_.open(device_);
    EXPECT_FALSE(stale);
    EXPECT_EQ(stale.error, BackendError::NoDevice);

    // Baseline so the plug is counted separately from events caused by the unplug.
    const int changesAfterUnplug = changes;
    signalCamera(kq06emu::kPlugSignal);
    EXPECT_TRUE(waitUntil([&] { return changes > changesAfterUnplug; }, 60s))
        << "watcher missed the plug";
    const auto again = findDevice(isKq06, 60s);
    ASSERT_TRUE(again) << "camera not found after plugging it back";
    watcher->stop();

    // The replugged camera is opened from its new record and must stream valid YUYV frames again.
    ASSERT_TRUE(backend_.open(*again));
    ASSERT_TRUE(backend_.setFormat({camera::kFourccYuyv, size.width, size.height, {1, 30}}));
    Collector after([&](const RawFrame& f) -> std::optional<std::string> {
        std::string why;
        if (!kq06emu::checkYuyvFrame(f.bytes, size.width, size.height, why))
            return why;
        return std::nullopt;
    });
    ASSERT_TRUE(backend_.start(after.sink(), {}, {}));
    EXPECT_TRUE(after.waitFrames(5, 30s));
    backend_.stop();
    EXPECT_EQ(after.errors(), std::vector<std::string>{});
}

// Finding the input node can take a moment after the camera appears, hence the wait before
// opening.
TEST_F(Kq06Test, StillButtonPressesReachTheBackendOncePerPress) {
    // uvcvideo turns the camera's button status packets into KEY_CAMERA on
    // an input node under the same USB device.
    ASSERT_TRUE(waitUntil(
        [&] { return !camera::v4l2::findStillButtonNode(device_.usbParent).isEmpty(); }, 20s))
        << "no input node for the still button under " << device_.usbParent.toStdString();

    ASSERT_TRUE(backend_.open(device_));
    const kq06emu::FrameSize size = kq06emu::kYuyvSizes[1];
    ASSERT_TRUE(backend_.setFormat({camera::kFourccYuyv, size.width, size.height, {1, 30}}));
    std::atomic<int> presses{0};
    Collector c;
    // The third sink receives still-button presses, counted on the backend's thread.
    ASSERT_TRUE(backend_.start(c.sink(), {}, [&] { ++presses; }));
    ASSERT_TRUE(c.waitFrames(2, 30s));
    for (int press = 1; press <= 2; ++press) {
        signalCamera(kq06emu::kStillButtonSignal);
        EXPECT_TRUE(waitUntil([&] { return presses >= press; }, 10s)) << "press " << press;
        // The release that follows must not count as another press.
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(presses, press);
    }
    backend_.stop();
}

// After an unplug with the device open but idle, setFormat and start must fail with NoDevice,
// control calls must fail, and close must still leave the backend closed.
TEST_F(Kq06Test, UnplugWhileIdleMakesEveryCallFailAsNoDevice) {
    ASSERT_TRUE(backend_.open(device_));
    signalCamera(kq06emu::kUnplugSignal);
    ASSERT_TRUE(waitUntil([] { return !findDevice(isKq06); }, 20s));

    const kq06emu::FrameSize size = kq06emu::kYuyvSizes[0];
    const camera::BackendResult format =
        backend_.setFormat({camera::kFourccYuyv, size.width, size.height, {1, 30}});
    EXPECT_EQ(format.error, BackendError::NoDevice) << format.message.toStdString();
    Collector c;
    const camera::BackendResult started = backend_.start(c.sink(), c.unplugSink(), {});
    EXPECT_EQ(started.error, BackendError::NoDevice) << started.message.toStdString();
    EXPECT_FALSE(backend_.isStreaming());
    int32_t value = 0;
    EXPECT_FALSE(backend_.getControl(V4L2_CID_BRIGHTNESS, value));
    EXPECT_FALSE(backend_.setControl(V4L2_CID_BRIGHTNESS, 10));
    backend_.close();
    EXPECT_FALSE(backend_.isOpen());

    // The camera is plugged back in so tests that run afterwards, whose SetUp waits for it, find
    // it again.
    signalCamera(kq06emu::kPlugSignal);
    EXPECT_TRUE(findDevice(isKq06, 60s)) << "camera not back after plugging it in";
}

} // namespace
