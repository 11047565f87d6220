/*
 * Checks how the capture format is chosen on connect: decideConnectFormat as a decision table,
 * mjpgPreviewSurvives at its one accepted size, and negotiateFormat against
 * testing_support::FakeCamera, whose default these tests expect to be YUYV 64x48. Each table row
 * is labelled with SCOPED_TRACE, so a failure names its case.
 */
#include "camera/FormatChoice.h"

#include "FakeCamera.h"

#include <gtest/gtest.h>

using namespace camera;

TEST(ConnectFormat, DecisionTable) {
    // The camera's current format, which every camera-default row expects back unchanged.
    const StreamFormat cam{kFourccYuyv, 640, 480, {1, 30}};
    struct Row {
        const char* what;
        bool mjpg;
        RememberedFormat remembered;
        StreamFormat expected;
        FormatSource source;
    };
    // MJPG Preview forces MJPG 1600x1200 whatever is remembered. A remembered format counts only
    // when fourcc, width and height are all nonzero, and each of the last three rows zeroes one of
    // them.
    const Row rows[] = {
        {"MJPG Preview wins over a remembered format",
         true,
         {kFourccYuyv, 1280, 720},
         {kFourccMjpg, 1600, 1200, {1, 30}},
         FormatSource::MjpgPreview},
        {"MJPG Preview with nothing remembered",
         true,
         {},
         {kFourccMjpg, 1600, 1200, {1, 30}},
         FormatSource::MjpgPreview},
        {"remembered format",
         false,
         {kFourccMjpg, 1280, 720},
         {kFourccMjpg, 1280, 720, {1, 30}},
         FormatSource::Remembered},
        {"null subtype means camera default",
         false,
         {0, 1280, 720},
         cam,
         FormatSource::CameraDefault},
        {"zero width means camera default",
         false,
         {kFourccMjpg, 0, 720},
         cam,
         FormatSource::CameraDefault},
        {"zero height means camera default",
         false,
         {kFourccMjpg, 1280, 0},
         cam,
         FormatSource::CameraDefault},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const FormatDecision d = decideConnectFormat(r.mjpg, r.remembered, cam);
        EXPECT_EQ(d.request, r.expected);
        EXPECT_EQ(d.source, r.source);
    }
}

TEST(ConnectFormat, MjpgPreviewSurvivesTheFormatDialogOnlyAtExactly1600x1200) {
    EXPECT_TRUE(mjpgPreviewSurvives(true, 1600, 1200));
    EXPECT_FALSE(mjpgPreviewSurvives(true, 1600, 900));  // same width, other height
    EXPECT_FALSE(mjpgPreviewSurvives(true, 1280, 1200)); // same height, other width
    EXPECT_FALSE(mjpgPreviewSurvives(true, 640, 480));
    EXPECT_FALSE(mjpgPreviewSurvives(false, 1600, 1200));
}

TEST(ConnectFormat, NegotiationRemembersTheCameraDefaultWhenNothingIsRemembered) {
    testing_support::FakeCamera cam;
    // With nothing remembered, the negotiated camera default becomes the remembered format without
    // counting as a fallback.
    const NegotiationResult r = negotiateFormat(cam, false, {});
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.fellBack);
    EXPECT_EQ(r.remembered, (RememberedFormat{kFourccYuyv, 64, 48}));
}

TEST(ConnectFormat, RefusedRememberedOrForcedFormatFallsBackToTheCameraFormat) {
    struct Row {
        const char* what;
        bool mjpg;
        RememberedFormat remembered;
    };
    const Row rows[] = {
        {"remembered size the camera no longer offers", false, {kFourccYuyv, 1024, 768}},
        {"remembered size the camera refuses", false, {kFourccYuyv, 128, 72}},
        {"forced MJPG 1600x1200 refused", true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        testing_support::FakeCamera cam;
        // 128x72 and 1600x1200 are refused, so the second and third rows fail; the 1024x768 of the
        // first row fails as a size not offered.
        cam.refusedSizes = {{128, 72}, {1600, 1200}};
        const NegotiationResult n = negotiateFormat(cam, r.mjpg, r.remembered);
        ASSERT_TRUE(n.ok);
        // Every refusal must end on the camera's own format, replace the remembered one with it,
        // turn MJPG Preview off and explain itself in a non-empty message.
        EXPECT_TRUE(n.fellBack);
        EXPECT_FALSE(n.message.isEmpty());
        EXPECT_EQ(n.format, cam.current);
        EXPECT_EQ(n.remembered, (RememberedFormat{kFourccYuyv, 64, 48})); // old one forgotten
        EXPECT_FALSE(n.mjpgPreview);
    }
}
