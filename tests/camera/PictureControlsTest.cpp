/*
 * Tests how PictureControls turns numbered picture properties into V4L2 controls on a FakeCamera.
 * A track bar command takes a code: 0 sets the bar's range and position and writes the default, 1
 * writes the bar's position clamped to the range, 2 puts the bar back to its default and switches
 * to automatic. An auto command takes 1 for automatic and 2 for manual, and manual has to come
 * before any manual value is written. The driver's control list is read once per attach and reused
 * by every command until the next attach, and the last reading of each property is kept.
 */
#include "camera/PictureControls.h"

#include "FakeCamera.h"

#include <gtest/gtest.h>

using namespace camera;

namespace {

// Records the range and position PictureControls gives it, and reports back whatever position the
// test sets.
struct Bar : TrackBar {
    int lo = 0, hi = 0, pos = 0;
    void setRange(int a, int b) override { lo = a, hi = b; }
    void setPosition(int p) override { pos = p; }
    int position() const override { return pos; }
};

// Property numbers as used by the mapping table below: brightness 0 and white balance 7 in the
// VideoProcAmp family, exposure 4 in CameraControl.
constexpr int kBrightness = 0, kWhiteBalance = 7, kExposure = 4;

} // namespace

TEST(PictureControls, PropertyNumbersMapOntoV4l2Controls) {
    struct Row {
        PropertyFamily family;
        int property;
        uint32_t id;
    };
    // Numbers with no matching V4L2 control, including 6, 10, -1 and CameraControl 7, map to id 0.
    const Row rows[] = {
        {PropertyFamily::VideoProcAmp, 0, V4L2_CID_BRIGHTNESS},
        {PropertyFamily::VideoProcAmp, 1, V4L2_CID_CONTRAST},
        {PropertyFamily::VideoProcAmp, 2, V4L2_CID_HUE},
        {PropertyFamily::VideoProcAmp, 3, V4L2_CID_SATURATION},
        {PropertyFamily::VideoProcAmp, 4, V4L2_CID_SHARPNESS},
        {PropertyFamily::VideoProcAmp, 5, V4L2_CID_GAMMA},
        {PropertyFamily::VideoProcAmp, 6, 0},
        {PropertyFamily::VideoProcAmp, 7, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
        {PropertyFamily::VideoProcAmp, 8, V4L2_CID_BACKLIGHT_COMPENSATION},
        {PropertyFamily::VideoProcAmp, 9, V4L2_CID_GAIN},
        {PropertyFamily::VideoProcAmp, 10, 0},
        {PropertyFamily::VideoProcAmp, -1, 0},
        {PropertyFamily::CameraControl, 3, V4L2_CID_ZOOM_ABSOLUTE},
        {PropertyFamily::CameraControl, 4, V4L2_CID_EXPOSURE_ABSOLUTE},
        {PropertyFamily::CameraControl, 6, V4L2_CID_FOCUS_ABSOLUTE},
        {PropertyFamily::CameraControl, 7, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(controlIdFor(r.family, r.property), r.id) << r.property;
}

TEST(PictureControls, TrackBarSetUpMoveAndReset) {
    testing_support::FakeCamera cam;
    // Brightness starts at 20, so writing the default on set-up can be seen as the change to 0.
    cam.ctrls[V4L2_CID_BRIGHTNESS].value = 20;
    PictureControls pc;
    pc.attach(&cam);
    Bar bar;
    ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 0));
    // Range and position come from the fake's brightness control, here -64 to 64 with default 0.
    EXPECT_EQ(bar.lo, -64);
    EXPECT_EQ(bar.hi, 64);
    EXPECT_EQ(bar.pos, 0);
    EXPECT_EQ(cam.ctrls[V4L2_CID_BRIGHTNESS].value, 0); // set up writes the default

    bar.pos = 33;
    ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 1));
    EXPECT_EQ(cam.ctrls[V4L2_CID_BRIGHTNESS].value, 33);

    // 500 is past the upper end, so the written value is the range's maximum, 64.
    bar.pos = 500; // beyond the range: clamped, never passed on raw
    ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 1));
    EXPECT_EQ(cam.ctrls[V4L2_CID_BRIGHTNESS].value, 64);
}

// Dragging a track bar sends a command per step; listing the driver's
// controls each time would make every step walk all of them.
TEST(PictureControls, ControlsAreListedOncePerAttach) {
    testing_support::FakeCamera cam;
    PictureControls pc;
    pc.attach(&cam);
    Bar bar;
    ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 0));
    for (int step = 1; step <= 5; ++step) {
        bar.pos = step;
        ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 1));
    }
    // Auto commands use the same cached list, so the count is still one after setup, five moves
    // and this call.
    ASSERT_TRUE(pc.autoCommand(PropertyFamily::CameraControl, kExposure, 1));
    EXPECT_EQ(cam.controlListings, 1);
    EXPECT_EQ(cam.ctrls[V4L2_CID_BRIGHTNESS].value, 5);

    // Attaching again drops the cached list, so the next query reads the controls anew.
    pc.attach(&cam); // a new connection lists them again
    ASSERT_TRUE(pc.range(PropertyFamily::VideoProcAmp, kBrightness));
    EXPECT_EQ(cam.controlListings, 2);

    // With no camera attached, queries fail instead of using the old list.
    pc.attach(nullptr);
    EXPECT_FALSE(pc.range(PropertyFamily::VideoProcAmp, kBrightness));
}

TEST(PictureControls, ExposureManualFromTheTrackBarThenResetToAutomatic) {
    testing_support::FakeCamera cam;
    PictureControls pc;
    pc.attach(&cam);
    Bar bar;
    // Pressed: manual. Moving the bar sets the value; the camera would refuse
    // it while automatic, so the switch must go first.
    ASSERT_TRUE(pc.autoCommand(PropertyFamily::CameraControl, kExposure, 2));
    EXPECT_EQ(cam.ctrls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
    bar.pos = 900;
    ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::CameraControl, kExposure, bar, 1));
    EXPECT_EQ(cam.ctrls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 900);
    // Released: bar to default, then automatic.
    ASSERT_TRUE(pc.trackBarCommand(PropertyFamily::CameraControl, kExposure, bar, 2));
    EXPECT_EQ(bar.pos, 156);
    EXPECT_EQ(cam.ctrls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 156);
    EXPECT_EQ(cam.ctrls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_APERTURE_PRIORITY);
    ASSERT_TRUE(pc.autoCommand(PropertyFamily::CameraControl, kExposure, 1)); // already automatic
    // An auto command that changes nothing still succeeds and records the reading as automatic.
    EXPECT_EQ(pc.lastReading(PropertyFamily::CameraControl, kExposure)->flags, kFlagsAuto);
}

TEST(PictureControls, OnePushWhiteBalanceKeepsTheValueTheCameraSettledOn) {
    testing_support::FakeCamera cam;
    cam.ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value = 0; // starts manual at 4000
    PictureControls pc;
    pc.attach(&cam);
    // Automatic white balance on; the temperature reading taken now is the 4000 it started at.
    ASSERT_TRUE(pc.autoCommand(PropertyFamily::VideoProcAmp, kWhiteBalance, 1));
    EXPECT_EQ(cam.ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value, 1);
    // The camera keeps adjusting while automatic.
    int32_t v = 0;
    // Each read of the temperature while automatic lets the fake's value drift, standing in for a
    // camera that keeps adjusting.
    for (int i = 0; i < 5; ++i)
        cam.getControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, v);
    const int32_t beforeManual = cam.ctrls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value;
    ASSERT_GT(beforeManual, 4000);

    // Switching to manual must write back the value reached just before the switch, not the value
    // read when automatic was turned on.
    ASSERT_TRUE(pc.autoCommand(PropertyFamily::VideoProcAmp, kWhiteBalance, 2));
    EXPECT_EQ(cam.ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value, 0);
    const int32_t kept = cam.ctrls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value;
    // Not the reading taken when automatic was switched on (4000), but the
    // value reached just before switching to manual.
    EXPECT_GT(kept, beforeManual - 1);
    EXPECT_NE(kept, 4000);
    const auto last = pc.lastReading(PropertyFamily::VideoProcAmp, kWhiteBalance);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->flags, kFlagsManual);
    EXPECT_EQ(last->value, kept);
}

TEST(PictureControls, ReadingsAreKeptPerProperty) {
    testing_support::FakeCamera cam;
    PictureControls pc;
    pc.attach(&cam);
    // Readings are stored per family and property; property 1 was never read, so it has none.
    pc.read(PropertyFamily::VideoProcAmp, kBrightness);
    pc.read(PropertyFamily::CameraControl, kExposure);
    EXPECT_EQ(pc.lastReading(PropertyFamily::VideoProcAmp, kBrightness)->value, 0);
    EXPECT_EQ(pc.lastReading(PropertyFamily::CameraControl, kExposure)->value, 156);
    EXPECT_FALSE(pc.lastReading(PropertyFamily::VideoProcAmp, 1));
}

// With no camera every command fails; with one, a property the fake lacks (gain, 9) and an unknown
// command code (3) fail too.
TEST(PictureControls, EverythingFailsCleanlyWithoutADeviceOrControl) {
    PictureControls pc;
    Bar bar;
    EXPECT_FALSE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 0));
    EXPECT_FALSE(pc.autoCommand(PropertyFamily::VideoProcAmp, kWhiteBalance, 1));
    testing_support::FakeCamera cam;
    pc.attach(&cam);
    EXPECT_FALSE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, 9, bar, 0)); // no gain control
    EXPECT_FALSE(pc.trackBarCommand(PropertyFamily::VideoProcAmp, kBrightness, bar, 3));
}
