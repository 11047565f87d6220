// The live view decodes only what it shows; stills, full-frame requests and
// measurements still see the camera's full picture.

#include "camera/LiveDecoder.h"
#include "camera/PictureGeometry.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/FrameEncoder.h"

#include "FakeCamera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace camera;
using testing_support::FakeCamera;
using testing_support::waitFor;

namespace {

// Fine detail everywhere, so a picture decoded from the wrong bytes, at the
// wrong scale or with a shifted row cannot pass for the right one.
QImage detailedPicture(int w, int h) {
    // Red climbs from 0 to 255 across the width (for w = 640, x = 639 gives 639*255/639 = 255),
    // green mixes x and y so no two neighbouring rows match, and blue alternates in 3 by 5 cells;
    // max(1, w - 1) keeps a one-pixel-wide picture from dividing by zero.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 255 / std::max(1, w - 1));
            row[3 * x + 1] = uint8_t((x * 7 + y * 13) & 0xFF);
            row[3 * x + 2] = ((x / 3 + y / 5) & 1) ? 220 : 30;
        }
    }
    return img;
}

// Keeps the encoder's bytes together with the row stride the encoder reported, so one encoding can
// be wrapped into several RawFrames.
struct Encoded {
    std::vector<uint8_t> bytes;
    int bytesPerLine = 0;
    // Every frame made here carries sequence 7, which the decode test expects to find again in the
    // filled slot.
    RawFrame frame(uint32_t code, int w, int h) const {
        RawFrame f;
        f.fourcc = code;
        f.width = w;
        f.height = h;
        f.bytesPerLine = bytesPerLine;
        f.bytes = bytes;
        f.sequence = 7;
        return f;
    }
};

Encoded encode(const QImage& picture, uint32_t code) {
    virt::FrameEncoder encoder;
    Encoded e;
    // The encoder returns the bytes and writes the row stride into bytesPerLine through its third
    // argument.
    const auto bytes = encoder.encode(picture, code, e.bytesPerLine);
    e.bytes.assign(bytes.begin(), bytes.end());
    return e;
}

// The same YUYV frame with every row padded by `pad` bytes of poison.
Encoded padRows(const Encoded& packed, int h, int pad) {
    // New stride is the packed row plus pad; for YUYV at 640 wide, 1280 + 24 = 1304 bytes, so 480
    // rows take 625,920 bytes, all first set to 0xEE so only the copied pixel bytes differ from
    // the poison.
    Encoded e;
    const int row = packed.bytesPerLine;
    e.bytesPerLine = row + pad;
    e.bytes.assign(size_t(e.bytesPerLine) * size_t(h), 0xEE);
    for (int y = 0; y < h; ++y)
        std::copy_n(packed.bytes.begin() + ptrdiff_t(y) * row, row,
                    e.bytes.begin() + ptrdiff_t(y) * e.bytesPerLine);
    return e;
}

// Compares only width*depth/8 bytes of each row, so the unused tail that Qt may add to a scan line
// never counts; size and format must match first, or rows of different length would be compared.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const qsizetype rowBytes = qsizetype(a.width()) * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(rowBytes)) != 0)
            return false;
    return true;
}

} // namespace

// The expected sizes show the two paths: MJPEG lands on a fraction of 640x480 (161 is one pixel
// wider than a quarter, so it gets the half, 320x240), while YUYV is scaled straight to the exact
// view size, padded rows included.
TEST(LiveDecoder, ReducedFramesKeepTheirBytesAndGiveBackTheFullDecode) {
    const QImage picture = detailedPicture(640, 480);
    const Encoded mjpg = encode(picture, kFourccMjpg);
    const Encoded yuyv = encode(picture, kFourccYuyv);
    const Encoded paddedYuyv = padRows(yuyv, 480, 24);
    struct Case {
        const char* what;
        RawFrame frame;
        QSize view;
        QSize shown;
    } cases[] = {
        {"MJPEG at a quarter", mjpg.frame(kFourccMjpg, 640, 480), {160, 120}, {160, 120}},
        {"MJPEG at a half for a view just too big for a quarter",
         mjpg.frame(kFourccMjpg, 640, 480),
         {161, 100},
         {320, 240}},
        {"YUYV straight into the view", yuyv.frame(kFourccYuyv, 640, 480), {150, 113}, {150, 113}},
        {"YUYV with padded rows", paddedYuyv.frame(kFourccYuyv, 640, 480), {200, 150}, {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Plain full-size decode, the yardstick for both the still and the full-frame request
        // below.
        FrameDecoder reference;
        QImage full;
        ASSERT_TRUE(reference.decode(c.frame, full));

        LiveDecoder live;
        FrameSlot slot;
        // Options braced as {view}: no flip, no full-frame request; a view smaller than the
        // picture gives a reduced slot in RGB32.
        ASSERT_TRUE(live.decodeInto(c.frame, {c.view}, slot));
        EXPECT_FALSE(slot.full);
        EXPECT_EQ(slot.picture.size(), c.shown);
        EXPECT_EQ(slot.picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(slot.sequence, 7u);

        FrameDecoder stills;
        QImage still;
        // Rebuilds the full picture from the bytes the reduced slot kept, with a decoder of its
        // own, so a still never comes from the scaled-down pixels.
        ASSERT_TRUE(fullSizePicture(slot, stills, still));
        EXPECT_TRUE(samePixels(still, full)) << "a still is the full decode, bit for bit";

        // Asked for full frames, the same frame decodes as it always did.
        FrameSlot fullSlot;
        // The third option asks for full frames; such a slot holds the full decode itself and
        // keeps no encoded bytes.
        ASSERT_TRUE(live.decodeInto(c.frame, {c.view, kFlipNone, true}, fullSlot));
        EXPECT_TRUE(fullSlot.full);
        EXPECT_TRUE(fullSlot.bytes.empty());
        EXPECT_TRUE(samePixels(fullSlot.picture, full));
    }
}

// A reduced picture is flipped while it is decoded; the view paints only
// what is left, so a flip chosen after the decode still shows at once.
TEST(LiveDecoder, ReducedPicturesComeFlippedAndTheViewDoesTheRest) {
    // Run for MJPEG and for YUYV, since each format has its own reduced-decode path.
    const QImage picture = detailedPicture(640, 480);
    const Encoded mjpg = encode(picture, kFourccMjpg);
    const Encoded yuyv = encode(picture, kFourccYuyv);
    for (const RawFrame& frame :
         {mjpg.frame(kFourccMjpg, 640, 480), yuyv.frame(kFourccYuyv, 640, 480)}) {
        SCOPED_TRACE(frame.fourcc == kFourccMjpg ? "MJPEG" : "YUYV");
        LiveDecoder live;
        FrameSlot straight;
        // Unflipped reduced decode, the reference each flip mode is compared with.
        ASSERT_TRUE(live.decodeInto(frame, {{160, 120}, kFlipNone}, straight));
        for (int mode = 0; mode < kFlipModeCount; ++mode) {
            SCOPED_TRACE(mode);
            const FlipAxes axes = flipAxes(mode);
            FrameSlot slot;
            ASSERT_TRUE(live.decodeInto(frame, {{160, 120}, mode}, slot));
            // The reduced picture for each mode equals the unflipped one mirrored along that
            // mode's axes.
            EXPECT_TRUE(samePixels(slot.picture, straight.picture.mirrored(axes.mirrorLeftRight,
                                                                           axes.mirrorTopBottom)));
            for (int shown = 0; shown < kFlipModeCount; ++shown) {
                // What remains to paint, combined with what the decode already did, must give
                // exactly the flip now chosen; e.g. a slot mirrored left to right shown with a
                // mode that also mirrors left to right leaves no left-right mirror to paint.
                const FlipAxes left = remainingFlip(slot, shown), want = flipAxes(shown);
                EXPECT_EQ(left.mirrorLeftRight != axes.mirrorLeftRight, want.mirrorLeftRight);
                EXPECT_EQ(left.mirrorTopBottom != axes.mirrorTopBottom, want.mirrorTopBottom);
            }
        }
        // Full frames stay as the camera delivered them, whatever the flip.
        FrameSlot full;
        // Mode 1 with full frames requested: the slot reports no flip applied and matches the
        // unflipped reference.
        ASSERT_TRUE(live.decodeInto(frame, {{160, 120}, 1, true}, full));
        EXPECT_FALSE(full.flipped.mirrorLeftRight || full.flipped.mirrorTopBottom);
        FrameDecoder reference;
        QImage expected;
        ASSERT_TRUE(reference.decode(frame, expected));
        EXPECT_TRUE(samePixels(full.picture, expected));
    }
}

// Full frames come for a view as large as the 64x48 picture, for 33x10 (33 is just over half of
// 64), and for an empty or invalid size, where no reduced scale can be chosen.
TEST(LiveDecoder, ViewsAsLargeAsThePictureOrOfUnknownSizeGetFullFrames) {
    const Encoded mjpg = encode(detailedPicture(64, 48), kFourccMjpg);
    const RawFrame frame = mjpg.frame(kFourccMjpg, 64, 48);
    FrameDecoder reference;
    QImage full;
    ASSERT_TRUE(reference.decode(frame, full));
    for (const QSize view : {QSize(64, 48), QSize(33, 10), QSize(), QSize(0, 48)}) {
        SCOPED_TRACE(testing::Message() << view.width() << "x" << view.height());
        LiveDecoder live;
        FrameSlot slot;
        ASSERT_TRUE(live.decodeInto(frame, {view}, slot));
        EXPECT_TRUE(slot.full);
        EXPECT_TRUE(samePixels(slot.picture, full));
    }
}

TEST(LiveDecoder, DamagedFrameIsRefusedAtAnyScale) {
    const Encoded mjpg = encode(detailedPicture(640, 480), kFourccMjpg);
    // Keeping only the first half of the JPEG bytes damages the frame.
    std::vector<uint8_t> truncated(mjpg.bytes.begin(),
                                   mjpg.bytes.begin() + ptrdiff_t(mjpg.bytes.size() / 2));
    RawFrame frame = mjpg.frame(kFourccMjpg, 640, 480);
    frame.bytes = truncated;
    // Covers both a reduced scale and the full size, and a refused frame must leave the slot's
    // picture null.
    for (const QSize view : {QSize(160, 120), QSize(640, 480)}) {
        LiveDecoder live;
        FrameSlot slot;
        EXPECT_FALSE(live.decodeInto(frame, {view}, slot));
        EXPECT_TRUE(slot.picture.isNull());
    }
}

TEST(LiveDecoder, ViewSizeIsCountedInDevicePixels) {
    struct Case {
        QSize logical;
        qreal ratio;
        QSize device;
    } cases[] = {
        {{400, 300}, 1.0, {400, 300}},
        {{400, 300}, 2.0, {800, 600}},
        {{401, 301}, 1.25, {502, 377}}, // partly covered pixels count
        {{400, 300}, 0.0, {}},
        {{400, 300}, std::nan(""), {}},
        {{0, 300}, 1.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceSize(c.logical, c.ratio), c.device)
            << c.logical.width() << "x" << c.logical.height() << " at " << c.ratio;
    // Before any store the shared size reads as 0x0, and a store is returned as it was given.
    SharedViewSize shared;
    EXPECT_EQ(shared.load(), QSize(0, 0));
    shared.store(QSize(2592, 1944));
    EXPECT_EQ(shared.load(), QSize(2592, 1944));
}

namespace {

// Gives each test a TVideoCameraDS driven by a FakeCamera that hands out a different frame each
// time, so the frame on screen can be matched to the exact bytes that were sent.
class LivePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeCamera>();
        // The camera object takes ownership, so only a raw pointer is kept to reach sentFrame
        // later.
        fake = owned.get();
        fake->varyFrames = true;
        fake->picture = detailedPicture(640, 480);
        cam.addBackend(std::move(owned));
    }
    void TearDown() override { cam.DeviceDisConnect(); }
    // The preview format is set before search and connect, and a connection counts only once a
    // fresh frame is on screen.
    bool connect(uint32_t code) {
        cam.SetPreviewFormat(code, 640, 480);
        return cam.SearchDevice() && cam.DeviceConnect() && nextFrame();
    }
    // Waits until a frame decoded after everything done so far is on screen:
    // the view's size reaches the capture thread with the next frame taken,
    // and one more frame may already be on its way.
    bool nextFrame() {
        // The count must pass before + 2, e.g. from 10 to 13, so the frame in flight when called
        // is skipped and the next one carries the view's size.
        const uint64_t before = cam.framesShown();
        return waitFor([&] { return cam.framesShown() > before + 2; });
    }
    // The full decode of the frame on screen, from the bytes the camera sent.
    QImage fullDecodeOfShownFrame(uint32_t code) {
        // Looks up the bytes the fake sent under the sequence of the frame now shown; YUYV rows at
        // 640 wide are 1280 bytes, MJPEG gets 0; the result is null if the fake no longer holds
        // that frame.
        const std::vector<uint8_t> bytes = fake->sentFrame(cam.shownFrameSequence());
        RawFrame f;
        f.fourcc = code;
        f.width = 640;
        f.height = 480;
        f.bytesPerLine = code == kFourccYuyv ? 1280 : 0;
        f.bytes = bytes;
        FrameDecoder decoder;
        QImage out;
        decoder.decode(f, out);
        return out;
    }
    // Declared before cam so the application exists before the camera object is built, since
    // members are constructed in declaration order.
    struct AppFirst {
        AppFirst() { testing_support::ensureApp(); }
    } appFirst_;
    TVideoCameraDS cam;
    FakeCamera* fake = nullptr;
};

} // namespace

TEST_F(LivePathTest, StillsTakenWhileThePreviewRunsReducedAreTheFullFrame) {
    for (const uint32_t code : {kFourccMjpg, kFourccYuyv}) {
        SCOPED_TRACE(code == kFourccMjpg ? "MJPEG" : "YUYV");
        // The view is sized before connecting, so the first frames are already reduced.
        cam.videoView()->resize(160, 120);
        ASSERT_TRUE(connect(code));
        EXPECT_EQ(cam.shownPictureSize(), QSize(160, 120));
        // Measurements keep working in the camera's pixels.
        EXPECT_EQ(cam.pictureSize(), QSize(640, 480));
        // Mode 3 leaves the picture as delivered, 0 mirrors it left to right and 1 turns it half
        // round, as the flip table test pins down.
        for (const int mode : {3, 0, 1}) {
            SCOPED_TRACE(mode);
            ASSERT_TRUE(cam.SetFlipMode(mode));
            ASSERT_TRUE(nextFrame());
            QImage snap;
            ASSERT_TRUE(cam.VideoSnapShot(snap));
            // No events ran since the snapshot: the frame on screen is its frame.
            ASSERT_EQ(cam.shownPictureSize(), QSize(160, 120));
            const QImage full = fullDecodeOfShownFrame(code);
            ASSERT_FALSE(full.isNull()) << "the fake no longer holds the frame";
            QImage flipped;
            // A still is the full decode of the shown frame with the flip applied, at the camera's
            // 640x480 and in RGB888, although the view shows only 160x120.
            ASSERT_TRUE(flipInto(full, mode, flipped));
            EXPECT_EQ(snap.size(), QSize(640, 480));
            EXPECT_EQ(snap.format(), QImage::Format_RGB888);
            EXPECT_TRUE(samePixels(snap, flipped));
            QImage shown;
            // The view's picture is handed back at the camera's size too.
            ASSERT_TRUE(cam.GetStreamImage(shown));
            EXPECT_EQ(shown.size(), QSize(640, 480)) << "the view's picture at the camera's size";
        }
        cam.DeviceDisConnect();
    }
}

TEST_F(LivePathTest, FullFramesWhileRequestedOrWhileTheViewIsAsLargeAsThePicture) {
    cam.videoView()->resize(160, 120);
    ASSERT_TRUE(connect(kFourccMjpg));
    EXPECT_EQ(cam.shownPictureSize(), QSize(160, 120));

    // Two holders: the first release leaves the second one's frames full.
    cam.requestFullFrames();
    cam.requestFullFrames();
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(cam.shownPictureSize(), QSize(640, 480));
    cam.releaseFullFrames();
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(cam.shownPictureSize(), QSize(640, 480));
    cam.releaseFullFrames();
    // The surplus release does not carry over, so the later single request still takes effect.
    cam.releaseFullFrames(); // one release too many cancels nothing later
    EXPECT_FALSE(cam.fullFramesRequested());
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(cam.shownPictureSize(), QSize(160, 120));
    cam.requestFullFrames();
    EXPECT_TRUE(cam.fullFramesRequested());
    cam.releaseFullFrames();

    cam.videoView()->resize(640, 480);
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(cam.shownPictureSize(), QSize(640, 480));
    // 300 is more than a quarter of 640 (160), so the next scale up, half, gives 320x240.
    cam.videoView()->resize(300, 200); // more than a quarter covers: half size
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(cam.shownPictureSize(), QSize(320, 240));
}
