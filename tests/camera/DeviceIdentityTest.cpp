/*
 * Tests how device identities are matched against the supported cameras, how the device search
 * table is built, and how a FOURCC is converted to and from media-subtype GUID text.
 * identityMatches is checked against kSupportedCameras entries 0 and 1, which the cases expect to
 * mean vendor EB1A with products 5061 and 5062. searchDevices turns a DeviceInfo list into an
 * index map and a selected position. The two subtype conversions must round-trip and must give 0
 * for any malformed text.
 */
#include "camera/DeviceIdentity.h"
#include "camera/MediaSubtype.h"

#include <gtest/gtest.h>

using namespace camera;

namespace {

// Only name, identity and a /dev/ node are set; everything else keeps its default.
DeviceInfo device(const QString& name, const QString& identity) {
    DeviceInfo d;
    d.name = name;
    d.identity = identity;
    d.node = "/dev/" + name;
    return d;
}

} // namespace

TEST(DeviceIdentity, IdentityTextsMatchEitherPairInAnyCase) {
    struct Case {
        const char* identity;
        bool matches5061;
        // Matching ignores case in both the prefixes and the hex digits and needs vendor and
        // product to agree; non-USB text and the empty string match nothing.
        bool matches5062;
    } cases[] = {
        {"usb#vid_eb1a&pid_5061#1-1:1.0", true, false},
        {"usb#VID_EB1A&PID_5061#1-1:1.0", true, false},
        {"USB#Vid_Eb1A&Pid_5062#2-3:1.0", false, true},
        {"usb#vid_046d&pid_0825#1-2:1.0", false, false},
        {"usb#vid_eb1a&pid_5063#1-2:1.0", false, false}, // right vendor, other product
        {"usb#vid_1234&pid_5061#1-2:1.0", false, false}, // right product, other vendor
        {"platform:vivid-000", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identityMatches(c.identity, kSupportedCameras[0]), c.matches5061) << c.identity;
        EXPECT_EQ(identityMatches(c.identity, kSupportedCameras[1]), c.matches5062) << c.identity;
    }
}

TEST(DeviceIdentity, UsbIdentityIsUpperCaseYetMatches) {
    const QString id = usbIdentity(0xEB1A, 0x5061, "1-1.4:1.0");
    // usbIdentity writes the IDs in upper-case hex after lower-case prefixes, while vidText and
    // pidText give lower-case, zero-padded four-digit text, so 0x0A becomes "vid_000a".
    EXPECT_EQ(id, "usb#vid_EB1A&pid_5061#1-1.4:1.0");
    EXPECT_TRUE(identityMatches(id, kSupportedCameras[0]));
    EXPECT_EQ(vidText(0x0A), "vid_000a");
    EXPECT_EQ(pidText(0xEB1A), "pid_eb1a");
}

TEST(DeviceSearchTable, SupportedDevicesAreMappedAndTheLastOneSelected) {
    const DeviceSearch s = searchDevices({
        device("video0", "platform:vivid-000"),
        device("video2", "usb#VID_EB1A&PID_5062#1-1:1.0"),
        device("video4", "usb#vid_046d&pid_0825#1-2:1.0"),
        device("video6", "usb#vid_eb1a&pid_5061#1-3:1.0"),
    });
    EXPECT_TRUE(s.matched);
    // The map holds a device's own position when it is supported and -1 otherwise, and the last
    // supported position (video6 at 3) is selected.
    EXPECT_EQ(s.indexMap, (std::vector<int>{-1, 1, -1, 3}));
    EXPECT_EQ(s.selected, 3);
    ASSERT_EQ(s.devices.size(), 4u);
    EXPECT_EQ(s.devices[size_t(s.selected)].name, "video6");
}

TEST(DeviceSearchTable, NoSupportedDeviceLeavesNothingSelected) {
    const DeviceSearch s = searchDevices({device("video0", "usb#vid_046d&pid_0825#1-2:1.0")});
    EXPECT_FALSE(s.matched);
    // A single unsupported device gives a one-entry map of -1 and no selection; an empty list is
    // not matched either.
    EXPECT_EQ(s.indexMap, std::vector<int>{-1});
    EXPECT_EQ(s.selected, -1);
    EXPECT_FALSE(searchDevices({}).matched);
}

TEST(DeviceSearchTable, AtMostSixteenDevicesAreRecorded) {
    std::vector<DeviceInfo> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(device(QString("video%1").arg(i),
                              i == 17 ? "usb#vid_eb1a&pid_5061#x" : "usb#vid_1111&pid_2222#x"));
    many[5].identity = "usb#vid_eb1a&pid_5062#y";
    // Only the first kMaxDevices of the 20 are kept, so the 5062 camera at position 5 is the last
    // supported device that remains.
    const DeviceSearch s = searchDevices(many);
    ASSERT_EQ(s.devices.size(), size_t(kMaxDevices));
    ASSERT_EQ(s.indexMap.size(), size_t(kMaxDevices));
    EXPECT_EQ(s.selected, 5); // the supported device at 17 is past the limit
    EXPECT_EQ(s.devices[5].name, "video5");
}

TEST(MediaSubtypeText, FourccRoundTripsThroughTheGuidText) {
    struct Case {
        uint32_t code;
        const char* text;
        uint32_t readBack;
    } cases[] = {
        {kFourccMjpg, "{47504A4D-0000-0010-8000-00AA00389B71}", kFourccMjpg},
        {kFourccYuyv, "{32595559-0000-0010-8000-00AA00389B71}", kFourccYuyv},
        {fourcc('N', 'V', '1', '2'), "{3231564E-0000-0010-8000-00AA00389B71}",
         fourcc('N', 'V', '1', '2')},
        {0, "{00000000-0000-0000-0000-000000000000}", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fourccToSubtypeText(c.code), c.text);
        // The text is always 38 characters: 36 for the GUID plus the two braces.
        EXPECT_EQ(fourccToSubtypeText(c.code).size(), 38);
        EXPECT_EQ(subtypeTextToFourcc(c.text), c.readBack) << c.text;
    }
    // Parsing accepts lower-case hex as well.
    EXPECT_EQ(subtypeTextToFourcc("{47504a4d-0000-0010-8000-00aa00389b71}"), kFourccMjpg);
}

TEST(MediaSubtypeText, MalformedTextsGiveTheNullFormat) {
    const char* texts[] = {
        "",
        "MJPG",
        "47504A4D-0000-0010-8000-00AA00389B71",    // no braces
        "{47504A4D-0000-0010-8000-00AA00389B71",   // one brace
        "{47504A4D-0000-0010-8000-00AA00389B72}",  // not a FOURCC GUID
        "{47504A4G-0000-0010-8000-00AA00389B71}",  // not hexadecimal
        "{+7504A4D-0000-0010-8000-00AA00389B71}",  // sign accepted by number parsers
        "{ 7504A4D-0000-0010-8000-00AA00389B71}",  // space inside
        "{47504A4D-0000-0010-8000-00AA00389B71}x", // trailing text
        "{e7f7c2c8-1a7f-4b55-8e0e-6b3ac5e9d1a4}",  // some other GUID
    };
    // Every malformed text reads back as 0, the null format.
    for (const char* t : texts)
        EXPECT_EQ(subtypeTextToFourcc(t), 0u) << t;
    // The first digit is a full-width Unicode digit, which must be rejected even though
    // Unicode-aware digit checks would accept it.
    EXPECT_EQ(subtypeTextToFourcc(QString::fromUtf8("{４7504A4D-0000-0010-8000-00AA00389B71}")),
              0u);
}
