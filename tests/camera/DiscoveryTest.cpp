/*
 * Tests the Linux discovery helpers and the still-button reader. buildDeviceList turns per-node
 * NodeFacts into DeviceInfo entries, and its output goes into searchDevices. StillButtonReader
 * counts camera-key presses read from a file descriptor; a pipe stands in for the input device, so
 * the record parsing runs without hardware. The udev watcher must stop promptly, tolerate repeated
 * stops and restart.
 */
#include "camera/v4l2/Discovery.h"
#include "camera/DeviceIdentity.h"
#include "camera/DeviceWatcher.h"
#include "camera/v4l2/StillButton.h"

#include <linux/input.h>
#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace camera;
using namespace camera::v4l2;

namespace {

// A fully described USB node; deviceCaps decides whether it acts as a capture or a metadata node,
// and vendor and product are hex text as they would be read.
NodeFacts usbNode(int n, const char* vendor, const char* product, uint32_t deviceCaps) {
    NodeFacts f;
    f.sysname = QString("video%1").arg(n);
    f.node = "/dev/" + f.sysname;
    f.sysfsName = "1-1:1.0";
    f.driverName = "USB2.0 Camera: USB2.0 Camera";
    f.capsKnown = true;
    f.capabilities =
        V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    f.deviceCaps = deviceCaps;
    f.usbParent = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";
    f.vendorText = vendor;
    f.productText = product;
    f.serial = "SN01";
    return f;
}

// Per-node capability sets: a streaming capture node and a streaming metadata node.
constexpr uint32_t kCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
constexpr uint32_t kMeta = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;

} // namespace

TEST(Discovery, CaptureNodesOnlyInNodeOrderWithIdentityFromTheUsbParent) {
    std::vector<NodeFacts> nodes = {
        usbNode(11, "eb1a", "5062", kMeta), usbNode(10, "eb1a", "5062", kCapture),
        usbNode(2, "EB1A", "5061", kCapture),
        usbNode(3, "eb1a", "5061", kMeta), // the metadata node of the same camera
    };
    NodeFacts vivid;
    vivid.sysname = "video0";
    vivid.node = "/dev/video0";
    vivid.sysfsName = "vivid.0";
    vivid.capsKnown = true;
    vivid.capabilities = kCapture; // no per-node capabilities reported
    nodes.push_back(vivid);
    NodeFacts unknown = usbNode(4, "eb1a", "5061", kCapture);
    unknown.capsKnown = false; // neither the node nor udev said what it is
    nodes.push_back(unknown);

    // Metadata nodes and the node with unknown caps are dropped; vivid stays on its overall
    // capabilities; the result is sorted by node number, so video10 comes after video2.
    const std::vector<DeviceInfo> devices = buildDeviceList(nodes);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].node, "/dev/video0");
    EXPECT_EQ(devices[1].node, "/dev/video2");
    EXPECT_EQ(devices[2].node, "/dev/video10");

    // A node with no USB parent gets the generic name and zero IDs.
    EXPECT_EQ(devices[0].name, "USB Video Device");
    EXPECT_EQ(devices[0].vendorId, 0);
    EXPECT_TRUE(devices[0].usbParent.isEmpty());
    EXPECT_EQ(devices[1].vendorId, 0xEB1A);
    EXPECT_EQ(devices[1].productId, 0x5061);
    EXPECT_EQ(devices[1].serial, "SN01");
    EXPECT_EQ(devices[1].name, "USB2.0 Camera: USB2.0 Camera");
    EXPECT_FALSE(devices[1].identity.contains("SN01")) << "a serial is not trusted as identity";

    const DeviceSearch s = searchDevices(devices);
    // Over the three kept devices: vivid is -1, the 5061 camera is at 1 and the 5062 camera at 2,
    // which is selected as the last supported.
    EXPECT_EQ(s.indexMap, (std::vector<int>{-1, 1, 2}));
    EXPECT_EQ(s.selected, 2);
}

TEST(Discovery, MalformedUsbIdsMatchNothing) {
    // IDs that are too short, too long, not hex or empty still give a listed device, but it never
    // matches.
    const char* bad[][2] = {{"eb1", "5061"}, {"eb1a0", "5061"}, {"zz1a", "5061"}, {"", ""}};
    for (const auto& ids : bad) {
        const auto devices = buildDeviceList({usbNode(0, ids[0], ids[1], kCapture)});
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_FALSE(searchDevices(devices).matched) << ids[0];
    }
}

namespace {

// Writes one whole input_event record into the pipe in a single write.
void writeEvent(int fd, uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    ASSERT_EQ(::write(fd, &e, sizeof e), ssize_t(sizeof e));
}

} // namespace

TEST(StillButton, OnlyCameraKeyPressesCount) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<int> presses{0};
    StillButtonReader reader;
    // presses is atomic because the callback may run on the reader's thread while the test polls
    // it.
    ASSERT_TRUE(reader.start(fds[0], [&] { ++presses; }));

    // Only KEY_CAMERA with value 1 counts; the sync report, the repeat (2), the release (0) and
    // other keys are ignored.
    writeEvent(fds[1], EV_KEY, KEY_CAMERA, 1); // press
    writeEvent(fds[1], EV_SYN, SYN_REPORT, 0);
    writeEvent(fds[1], EV_KEY, KEY_CAMERA, 2); // auto-repeat
    writeEvent(fds[1], EV_KEY, KEY_CAMERA, 0); // release
    writeEvent(fds[1], EV_KEY, KEY_ENTER, 1);  // another key
    // A record split across two writes still counts once.
    input_event e{};
    e.type = EV_KEY;
    e.code = KEY_CAMERA;
    e.value = 1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
    // Sends the first 5 bytes, pauses, then sends the rest, so the reader must join partial
    // records before decoding them.
    ASSERT_EQ(::write(fds[1], bytes, 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::write(fds[1], bytes + 5, sizeof e - 5), ssize_t(sizeof e - 5));

    // Polls for up to about five seconds until both presses arrive.
    for (int i = 0; i < 1000 && presses < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    reader.stop();
    // Exactly two: the first press and the split one.
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(reader.isRunning());
    ::close(fds[1]);
}

TEST(StillButton, ReaderEndsWhenTheNodeGoesAway) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    StillButtonReader reader;
    ASSERT_TRUE(reader.start(fds[0], [] {}));
    ::close(fds[1]); // like an unplugged input device
    reader.stop();   // must not hang
    EXPECT_FALSE(reader.isRunning());
    // Starting on an invalid descriptor is refused.
    EXPECT_FALSE(reader.start(-1, [] {}));
}

TEST(StillButton, NoUsbParentMeansNoButton) {
    // An empty USB parent finds no node, and a parent path that does not exist opens nothing (-1).
    EXPECT_TRUE(findStillButtonNode("").isEmpty());
    EXPECT_EQ(openStillButton("/sys/devices/nowhere"), -1);
}

TEST(DeviceWatcher, StopsPromptlyWhetherOrNotAnythingHappened) {
    auto watcher = makeUdevDeviceWatcher();
    std::atomic<int> calls{0};
    // Without a udev monitor there is nothing to test, so the test is skipped rather than failed.
    if (!watcher->start([&] { ++calls; }))
        GTEST_SKIP() << "no udev monitor in this environment";
    watcher->stop(); // must return although no event ever arrives
    // A second stop must do no harm.
    watcher->stop();
    EXPECT_TRUE(watcher->start([&] { ++calls; })); // restartable
    watcher.reset();                               // and destroyed while running
}
