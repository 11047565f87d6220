/*
 * Checks the virtual microscope end to end. It must enumerate as one device, and each offered
 * format must survive FrameEncoder and then the common FrameDecoder. The drawn specimen must keep
 * its true millimetre sizes, each control must move the picture the expected way, and streaming
 * must run on a capture thread through unplug and replug. The helpers measure brightness,
 * sharpness and the blue ink of the specimen's large circle. FrameCounter lets the test thread
 * wait on frames counted by the capture callbacks.
 */
#include "camera/FrameDecoder.h"
#include "camera/virtual/FrameEncoder.h"
#include "camera/virtual/SlideRenderer.h"
#include "camera/virtual/VirtualMicroscope.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace camera;
using namespace camera::virt;

namespace {

// Samples every fourth pixel in both directions and divides by (height/4)*(width/4). For 640 x 480
// that is 160 x 120 = 19200 grey levels of 0..255 each.
double meanLuma(const QImage& img) {
    double sum = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            sum += qGray(img.pixel(x, y));
    return sum / ((img.height() / 4) * (img.width() / 4));
}

// Sum of absolute horizontal differences: high for a sharp picture.
double edgeEnergy(const QImage& img) {
    double sum = 0;
    for (int y = 0; y < img.height(); y += 2) {
        // Reads raw bytes, so the image must be 3 bytes per pixel (Format_RGB888). Byte x - 3 is
        // the same channel of the pixel to the left, and x runs over all width*3 bytes of the row.
        const uint8_t* r = img.constScanLine(y);
        for (int x = 3; x < img.width() * 3; ++x)
            sum += std::abs(int(r[x]) - int(r[x - 3]));
    }
    return sum;
}

// Any grey pixel fails, since its red and blue are equal, so only the coloured ink of the circle
// passes, even after lossy encoding.
bool isCircleInk(QRgb p) {
    return qBlue(p) > qRed(p) + 40;
}

// Waits on the capture thread's frames.
struct FrameCounter {
    // Guards every field below: the capture thread's callbacks write them and the test thread
    // reads them.
    std::mutex m;
    std::condition_variable cv;
    int frames = 0;
    bool unplugged = false;
    int stillPresses = 0;
    // Returns false if n frames have not arrived within 5 seconds, so a stalled stream fails the
    // test instead of hanging it.
    bool waitFrames(int n) {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(5), [&] { return frames >= n; });
    }
};

} // namespace

TEST(VirtualMicroscope, ListsItselfAsAKq06) {
    VirtualMicroscope cam;
    const auto devices = cam.enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, QStringLiteral("KQ06 Virtual Microscope"));
    EXPECT_EQ(devices[0].vendorId, 0xEB1A);
    EXPECT_EQ(devices[0].productId, 0x5061);
    EXPECT_EQ(devices[0].node, QStringLiteral("virtual:0"));
    EXPECT_TRUE(devices[0].identity.contains(QStringLiteral("KQ06")));
}

TEST(VirtualMicroscope, EveryOfferedFormatDecodesToItsSizeThroughTheCommonDecoder) {
    VirtualMicroscope cam;
    ASSERT_TRUE(cam.open(cam.enumerate()[0]));
    const auto formats = cam.formats();
    // Each offered format is rendered, encoded into that format's bytes and decoded through the
    // same decoder real devices use. The circle point is (w/2 + 2.5 mm, h/2 - 1.2 mm): at 640 x
    // 480 with 80 px/mm that is (520, 144).
    ASSERT_EQ(formats.size(), 8u);
    FrameDecoder decoder;
    FrameEncoder encoder;
    for (const FormatOption& f : formats) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2 %3").arg(f.width).arg(f.height).arg(f.fourcc).toStdString());
        ASSERT_TRUE(cam.setFormat({f.fourcc, f.width, f.height, {1, 30}}));
        const QImage rgb = cam.renderOnce();
        RawFrame raw;
        raw.fourcc = f.fourcc;
        raw.width = f.width;
        raw.height = f.height;
        raw.bytes = encoder.encode(rgb, f.fourcc, raw.bytesPerLine);
        ASSERT_FALSE(raw.bytes.empty());
        QImage out;
        ASSERT_TRUE(decoder.decode(raw, out));
        EXPECT_EQ(out.size(), QSize(f.width, f.height));
        // Lossy, but the same picture: a pixel of the big circle stays blue.
        const double ppm = pixelsPerMillimetre(f.width, 1.0);
        const QPoint c(int(f.width / 2 + 2.5 * ppm), int(f.height / 2 - 1.2 * ppm));
        EXPECT_TRUE(isCircleInk(out.pixel(c))) << qRed(out.pixel(c)) << "," << qBlue(out.pixel(c));
    }
    // Sizes and codecs outside the eight offered are refused, not adjusted.
    EXPECT_EQ(cam.setFormat({kFourccMjpg, 1024, 768, {1, 30}}).error, BackendError::FormatRefused);
    EXPECT_EQ(cam.setFormat({fourcc('H', '2', '6', '4'), 640, 480, {1, 30}}).error,
              BackendError::FormatRefused);
}

TEST(VirtualMicroscope, SpecimenHasItsTrueSizeAtEveryMagnification) {
    // The 2 mm circle, measured along the row through its centre, at two
    // resolutions and two magnifications.
    struct Row {
        int w, h;
        double zoom;
    };
    // At 1600 wide and x1.0, ppm is 200, the centre sits at 800 + 500 = 1300 and the 200 px radius
    // ends at 1500. At x1.2, ppm is 240, the centre is at 1400 and the circle would end at 1640,
    // past the last column 1599.
    for (const Row& r : {Row{1600, 1200, 1.0}, Row{640, 480, 1.0}, Row{1600, 1200, 1.2}}) {
        SCOPED_TRACE(r.w * r.zoom);
        const int w = r.w, h = r.h;
        const double ppm = pixelsPerMillimetre(w, r.zoom);
        EXPECT_DOUBLE_EQ(ppm, w / 8.0 * r.zoom);
        QImage img(w, h, QImage::Format_RGB888);
        drawSpecimen(img, ppm);
        const int cy = int(std::lround(h / 2 - 1.2 * ppm));
        const int cx = int(std::lround(w / 2 + 2.5 * ppm));
        ASSERT_LT(cx, w);
        // Walks outward from the centre along row cy while pixels stay blue, giving the inclusive
        // span left..right.
        int left = cx, right = cx;
        while (left > 0 && isCircleInk(img.pixel(left - 1, cy)))
            --left;
        while (right < w - 1 && isCircleInk(img.pixel(right + 1, cy)))
            ++right;
        if (right < w - 1) { // at x1.2 the circle runs off the picture
            EXPECT_NEAR(right - left + 1, 2.0 * ppm, 3.0);
        }
        // The left half is checked at every size, because the left side stays inside the picture
        // even when the right side runs off.
        EXPECT_NEAR(cx - left, 1.0 * ppm, 2.0);
    }
}

TEST(VirtualMicroscope, MicrometerDivisionsAreAHundredthOfAMillimetre) {
    const int w = 1600, h = 1200;
    const double ppm = pixelsPerMillimetre(w, 4.0); // 800 px/mm: divisions 8 px apart
    QImage img(w, h, QImage::Format_RGB888);
    drawSpecimen(img, ppm);
    // Just above the baseline only the ticks are ink.
    const int y = h / 2 - 10;
    std::vector<int> ticks;
    bool inTick = false;
    for (int x = 0; x < w; ++x) {
        // A tick is counted at each rising edge of dark pixels (grey below 120), so a tick several
        // pixels wide counts once.
        const bool ink = qGray(img.pixel(x, y)) < 120;
        if (ink && !inTick)
            ticks.push_back(x);
        inTick = ink;
    }
    ASSERT_GE(ticks.size(), 100u); // 1 mm is 800 of the 1600 pixels
    // Averages over the whole run from the first tick to the last, so a pixel of rounding at
    // either end is spread over 99 or more intervals.
    const double spacing = double(ticks.back() - ticks.front()) / double(ticks.size() - 1);
    EXPECT_NEAR(spacing, 0.01 * ppm, 0.2);
}

TEST(VirtualMicroscope, ControlsChangeThePicture) {
    VirtualMicroscope cam;
    ASSERT_TRUE(cam.open(cam.enumerate()[0]));
    // Automatic exposure and white balance go off first: the drift of automatic white balance
    // would change the picture between renders, and manual white balance writes are refused while
    // it is on.
    ASSERT_TRUE(cam.setControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL));
    ASSERT_TRUE(cam.setControl(V4L2_CID_AUTO_WHITE_BALANCE, 0));
    ASSERT_TRUE(cam.setControl(V4L2_CID_EXPOSURE_ABSOLUTE, kReferenceExposure));
    ASSERT_TRUE(cam.setControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, kSettledWhiteBalance));
    const QImage base = cam.renderOnce();

    struct Row {
        uint32_t id;
        int32_t value;
        int brighter; // +1 brighter, -1 darker
    };
    for (const Row& r : {Row{V4L2_CID_BRIGHTNESS, 40, +1}, Row{V4L2_CID_BRIGHTNESS, -40, -1},
                         Row{V4L2_CID_EXPOSURE_ABSOLUTE, 60, -1}, Row{V4L2_CID_GAIN, 50, +1},
                         Row{V4L2_CID_GAMMA, 200, +1}}) {
        SCOPED_TRACE(r.id);
        // Each row saves the control's value and puts it back afterwards, so every render differs
        // from base by that one control only.
        int32_t old = 0;
        ASSERT_TRUE(cam.getControl(r.id, old));
        ASSERT_TRUE(cam.setControl(r.id, r.value));
        const double diff = meanLuma(cam.renderOnce()) - meanLuma(base);
        EXPECT_GT(diff * r.brighter, 5.0);
        cam.setControl(r.id, old);
    }
    // Colder white balance setting than the lamp: the picture turns blue.
    cam.setControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3000);
    const QImage cold = cam.renderOnce();
    const QRgb bg = cold.pixel(5, 5);
    EXPECT_GT(qBlue(bg), qRed(bg));
    cam.setControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, kSettledWhiteBalance);

    // Saturation 0 leaves grey; half a turn of hue makes the blue disc warm.
    const double ppm = pixelsPerMillimetre(640, 1.0);
    // Assumes the default format is 640 x 480: at 80 px/mm the disc point is (520, 144).
    const QPoint disc(int(320 + 2.5 * ppm), int(240 - 1.2 * ppm));
    ASSERT_TRUE(isCircleInk(base.pixel(disc)));
    cam.setControl(V4L2_CID_SATURATION, 0);
    const QRgb grey = cam.renderOnce().pixel(disc);
    EXPECT_NEAR(qRed(grey), qBlue(grey), 2);
    EXPECT_NEAR(qGreen(grey), qBlue(grey), 2);
    // Saturation goes to 50 before the hue turns, so the disc has colour again for the hue to act
    // on.
    cam.setControl(V4L2_CID_SATURATION, 50);
    cam.setControl(V4L2_CID_HUE, 180);
    const QRgb turned = cam.renderOnce().pixel(disc);
    EXPECT_GT(qRed(turned), qBlue(turned));
    cam.setControl(V4L2_CID_HUE, 0);

    // Away from best focus the picture is softer; the LED ring lights it.
    cam.setFocusPosition(kBestFocus + 250);
    // A defocus of 250 steps must bring the edge energy below 70% of the sharp base picture.
    EXPECT_LT(edgeEnergy(cam.renderOnce()), 0.7 * edgeEnergy(base));
    cam.setFocusPosition(kBestFocus);
    cam.setLedLevel(20);
    EXPECT_LT(meanLuma(cam.renderOnce()), meanLuma(base) - 20);
    cam.setLedLevel(kReferenceLed);
    // Magnification 3.0 must read back as zoom 300 and as 640 / 8 * 3 = 240 px/mm.
    cam.setMagnification(3.0);
    EXPECT_DOUBLE_EQ(cam.pixelsPerMm(), pixelsPerMillimetre(640, 3.0));
    int32_t zoom = 0;
    cam.getControl(V4L2_CID_ZOOM_ABSOLUTE, zoom);
    EXPECT_EQ(zoom, 300);
}

TEST(VirtualMicroscope, AutomaticWhiteBalanceDriftsToItsSettledValueAndRefusesManualWrites) {
    VirtualMicroscope cam;
    ASSERT_TRUE(cam.open(cam.enumerate()[0]));
    int32_t first = 0, later = 0;
    // The value read right after the first render must not be settled yet. The 60 further renders
    // must bring it there.
    cam.renderOnce();
    cam.getControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, first);
    EXPECT_NE(first, kSettledWhiteBalance);
    EXPECT_FALSE(cam.setControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3000)); // automatic
    for (int i = 0; i < 60; ++i)
        cam.renderOnce();
    cam.getControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, later);
    EXPECT_EQ(later, kSettledWhiteBalance);
    EXPECT_FALSE(cam.setControl(V4L2_CID_EXPOSURE_AUTO, 2)); // shutter priority not offered
}

TEST(VirtualMicroscope, StreamsOnItsOwnThreadAndSurvivesUnplugMidStream) {
    VirtualMicroscope cam;
    ASSERT_TRUE(cam.open(cam.enumerate()[0]));
    FrameCounter fc;
    // The three callbacks (frame, unplug, still button) run on the capture thread. Each takes
    // fc.m, and the frame and unplug callbacks wake waiters.
    ASSERT_TRUE(cam.start(
        [&](const RawFrame& f) {
            EXPECT_EQ(f.fourcc, kFourccMjpg);
            std::lock_guard l(fc.m);
            ++fc.frames;
            fc.cv.notify_all();
        },
        [&] {
            std::lock_guard l(fc.m);
            fc.unplugged = true;
            fc.cv.notify_all();
        },
        [&] {
            std::lock_guard l(fc.m);
            ++fc.stillPresses;
        }));
    // While streaming, a format change is refused as Busy.
    EXPECT_EQ(cam.setFormat({kFourccYuyv, 640, 480, {1, 30}}).error, BackendError::Busy);
    ASSERT_TRUE(fc.waitFrames(3));
    cam.pressStillButton();
    ASSERT_TRUE(fc.waitFrames(fc.frames + 2));
    {
        std::lock_guard l(fc.m);
        EXPECT_EQ(fc.stillPresses, 1);
    }
    // The unplug comes mid-stream, and its callback must fire within 5 seconds.
    cam.unplug();
    {
        std::unique_lock l(fc.m);
        ASSERT_TRUE(fc.cv.wait_for(l, std::chrono::seconds(5), [&] { return fc.unplugged; }));
    }
    // After unplug and stop, the device must be neither streaming, listed nor openable until
    // replug.
    cam.stop();
    EXPECT_FALSE(cam.isStreaming());
    EXPECT_TRUE(cam.enumerate().empty());
    DeviceInfo d;
    d.node = QStringLiteral("virtual:0");
    EXPECT_EQ(cam.open(d).error, BackendError::NoDevice);
    // After replug the device is listed again and streams with empty unplug and still callbacks.
    cam.replug();
    ASSERT_EQ(cam.enumerate().size(), 1u);
    ASSERT_TRUE(cam.open(cam.enumerate()[0]));
    const int before = fc.frames;
    ASSERT_TRUE(cam.start(
        [&](const RawFrame&) {
            std::lock_guard l(fc.m);
            ++fc.frames;
            fc.cv.notify_all();
        },
        {}, {}));
    EXPECT_TRUE(fc.waitFrames(before + 2));
    // close is called while still streaming, so it must end the stream itself.
    cam.close();
}
