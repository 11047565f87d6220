/*
 * Tests TVideoCameraDS with fake and virtual backends. The component lists devices, connects one,
 * shows frames in its view, takes snapshots, flips, overlays layers, runs format and source
 * dialogs and saves stills. ComponentTest creates the application before the component and
 * captures message boxes in messages. It resets the format chooser and the message handler after
 * each test. Most tests add backends, call SearchDevice then DeviceConnect, wait until framesShown
 * grows, and end with DeviceDisConnect.
 */
#include "camera/VideoCameraDS.h"

#include "camera/CameraDialogs.h"
#include "camera/virtual/VirtualMicroscope.h"

#include "FakeCamera.h"

#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

#include "tests/common/SmallDisk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace camera;
using testing_support::FakeCamera;
using testing_support::waitFor;

namespace {

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ensureApp();
        // Records each message box text and answers Ok at once. No modal box blocks the test, and
        // tests can count and read what the user would see.
        platform::setMessageBoxHandler(
            [this](const QString& text, const QString&, platform::MsgButtons, platform::MsgIcon) {
                messages.push_back(text);
                return platform::MsgResult::Ok;
            });
    }
    // Both hooks are process-wide, so they are cleared to keep one test's chooser or handler out
    // of the next.
    void TearDown() override {
        setFormatChooser({});
        platform::setMessageBoxHandler({});
    }
    // The component owns the backend. The raw pointer stays valid only while cam lives and lets
    // the test drive the fake directly.
    FakeCamera* addFake() {
        auto fake = std::make_unique<FakeCamera>();
        FakeCamera* raw = fake.get();
        cam.addBackend(std::move(fake));
        return raw;
    }
    virt::VirtualMicroscope* addVirtual() {
        auto v = std::make_unique<virt::VirtualMicroscope>();
        auto* raw = v.get();
        cam.addBackend(std::move(v));
        return raw;
    }
    // Succeeds only once a frame newer than those shown before connecting has been shown. Returns
    // false if search, connect or the wait fails.
    bool connectAndWait() {
        if (!cam.SearchDevice() || !cam.DeviceConnect())
            return false;
        const uint64_t before = cam.framesShown();
        return waitFor([&] { return cam.framesShown() > before; });
    }
    // Declared before cam, so it is built first. SetUp runs only after the fixture's members
    // exist, which is too late for the component's widget.
    struct AppFirst {
        AppFirst() { testing_support::ensureApp(); }
    } appFirst_; // the widget below needs the application object
    std::vector<QString> messages;
    TVideoCameraDS cam;
};

// Coordinates are fractions of the image. For example, 0.9 on a width of 64 gives x = 57.
QColor colourAt(const QImage& img, double fx, double fy) {
    return img.pixelColor(int(fx * img.width()), int(fy * img.height()));
}

// Which quadrant colour (see quadrants()) lies at a point, by its strongest channel.
char quadrantAt(const QImage& img, double fx, double fy) {
    // The 150 thresholds separate full channels from weak ones. Anything without a strong red or
    // green, dark pixels included, counts as 'B'.
    const QColor c = colourAt(img, fx, fy);
    if (c.red() > 150 && c.green() > 150)
        return 'Y';
    if (c.red() > 150)
        return 'R';
    if (c.green() > 150)
        return 'G';
    return 'B';
}

} // namespace

TEST_F(ComponentTest, DeviceListComesFromOneRecordListAndSelectsTheLastSupportedDevice) {
    // Backends are listed in the order they were added: virtual at index 0, fake at index 1.
    addVirtual();
    addFake();
    ASSERT_TRUE(cam.SearchDevice());
    EXPECT_EQ(cam.deviceCount(), 2);
    std::array<QString, TVideoCameraDS::kSlots> names;
    std::array<int, TVideoCameraDS::kSlots> map{};
    cam.GetDeviceIndexName(names, map);
    EXPECT_EQ(names[0], QStringLiteral("KQ06 Virtual Microscope"));
    EXPECT_EQ(names[1], QStringLiteral("Fake KQ"));
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    // The third slot has no device, so its map entry is -1 and it is not supported.
    EXPECT_EQ(map[2], -1);
    EXPECT_TRUE(cam.isSupported(1));
    EXPECT_FALSE(cam.isSupported(2));
    // With nothing chosen yet, the last supported device is selected.
    EXPECT_EQ(cam.selectedDevice(), 1);
    EXPECT_EQ(cam.deviceInfo(1).node, QStringLiteral("fake:0"));
    // The device opened is the one listed at the selected index.
    cam.SetDeviceIndex(0);
    // Connecting after SetDeviceIndex(0) must open backend 0 and leave backend 1 closed.
    ASSERT_TRUE(cam.DeviceConnect());
    EXPECT_EQ(cam.backendOf(0)->isOpen(), true);
    EXPECT_EQ(cam.backendOf(1)->isOpen(), false);
    cam.DeviceDisConnect();
}

TEST_F(ComponentTest, NoDevicesMeansNoSearchSuccessAndNoConnect) {
    EXPECT_FALSE(cam.SearchDevice());
    EXPECT_EQ(cam.deviceCount(), 0);
    EXPECT_FALSE(cam.DeviceConnect());
    EXPECT_FALSE(cam.isConnected());
}

TEST_F(ComponentTest, ConnectShowsLiveFramesAndSetsThePictureSize) {
    addVirtual();
    // The preview format set before connecting decides the picture size, and the snapshot comes
    // back at full size in RGB888.
    cam.SetPreviewFormat(kFourccYuyv, 1280, 720);
    ASSERT_TRUE(connectAndWait());
    EXPECT_TRUE(cam.isConnected());
    EXPECT_EQ(cam.pictureSize(), QSize(1280, 720));
    QImage snap;
    ASSERT_TRUE(cam.VideoSnapShot(snap));
    EXPECT_EQ(snap.size(), QSize(1280, 720));
    EXPECT_EQ(snap.format(), QImage::Format_RGB888);
    cam.DeviceDisConnect();
    EXPECT_FALSE(cam.isConnected());
    // With no connection, snapshots fail.
    EXPECT_FALSE(cam.VideoSnapShot(snap));
}

// A snapshot that takes a frame the screen has not had yet shows it and
// counts it, like the hand-off from the capture thread does.
TEST_F(ComponentTest, SnapshotOfAnUnshownFrameCountsItAsShown) {
    // The test thread sleeps without handling events, so frames from the capture thread stay
    // unshown. The snapshot shows the newest one and raises the count by exactly one.
    addFake();
    ASSERT_TRUE(connectAndWait());
    // No events are handled meanwhile, so newer frames wait unshown.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uint64_t before = cam.framesShown();
    QImage snap;
    ASSERT_TRUE(cam.VideoSnapShot(snap));
    EXPECT_EQ(cam.framesShown(), before + 1);
    cam.DeviceDisConnect();
}

TEST_F(ComponentTest, RefusedRememberedFormatFallsBackAndStillConnects) {
    FakeCamera* fake = addFake();
    // The fake refuses 128x72. Connecting must fall back to 64x48, remember that size as the
    // preview format and log "SetFormat Error".
    fake->refusedSizes = {{128, 72}};
    cam.SetPreviewFormat(kFourccYuyv, 128, 72);
    // Cleared so the log check sees only this connect's lines.
    platform::DiagnosticLog::clear();
    ASSERT_TRUE(connectAndWait());
    EXPECT_EQ(cam.pictureSize().width(), 64);
    uint32_t fourcc = 0;
    int w = 0, h = 0;
    cam.GetPreviewFormat(fourcc, w, h);
    EXPECT_EQ(fourcc, kFourccYuyv);
    EXPECT_EQ(w, 64); // the refused one is forgotten
    EXPECT_EQ(h, 48);
    EXPECT_TRUE(
        platform::DiagnosticLog::lines().join('\n').contains(QStringLiteral("SetFormat Error")));
    cam.DeviceDisConnect();
}

// At any decode scale: the small picture is decoded whole, the larger ones
// are reduced to what the 200x150 view shows.
TEST_F(ComponentTest, SnapshotAndScreenAgreeForEveryFlipMode) {
    addFake();
    struct Format {
        uint32_t code;
        int w, h;
        QSize shown;
    };
    // Snapshots always keep the full size. The shown size depends on the view: 64x48 fits whole,
    // MJPG 640x480 is decoded at half size (320x240), and YUYV 640x480 is reduced to the 200x150
    // view.
    for (const Format& f :
         {Format{kFourccYuyv, 64, 48, {64, 48}}, Format{kFourccMjpg, 640, 480, {320, 240}},
          Format{kFourccYuyv, 640, 480, {200, 150}}}) {
        SCOPED_TRACE(f.w);
        // Resized before each connect because the shown size follows the view size.
        cam.videoView()->resize(200, 150);
        cam.SetPreviewFormat(f.code, f.w, f.h);
        ASSERT_TRUE(connectAndWait());
        struct Row {
            int mode;
            const char* corners; // top-left, top-right, bottom-left, bottom-right
        };
        // Corner letters give top-left, top-right, bottom-left and bottom-right per mode. Mode 3
        // puts red at top-left, which later tests rely on after SetFlipMode(3).
        for (const Row& r : {Row{0, "GRYB"}, Row{1, "YBGR"}, Row{2, "BYRG"}, Row{3, "RGBY"}}) {
            SCOPED_TRACE(r.mode);
            ASSERT_TRUE(cam.SetFlipMode(r.mode));
            const uint64_t before = cam.framesShown();
            // More than two new frames ensures the snapshot and the grab come from frames decoded
            // after the mode changed.
            ASSERT_TRUE(waitFor([&] { return cam.framesShown() > before + 2; }));
            QImage snap;
            ASSERT_TRUE(cam.VideoSnapShot(snap));
            EXPECT_EQ(snap.size(), QSize(f.w, f.h));
            EXPECT_EQ(cam.shownPictureSize(), f.shown);
            const QImage screen = cam.videoView()->grab().toImage();
            const double at[4][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(quadrantAt(snap, at[i][0], at[i][1]), r.corners[i]) << "snapshot " << i;
                EXPECT_EQ(quadrantAt(screen, at[i][0], at[i][1]), r.corners[i]) << "screen " << i;
            }
        }
        // Mode 4 is out of range: it is rejected and the mode set last (3) stays.
        EXPECT_FALSE(cam.SetFlipMode(4));
        EXPECT_EQ(cam.flipMode(), 3);
        cam.DeviceDisConnect();
    }
}

TEST_F(ComponentTest, LayersUsePureWhiteAsTheTransparentKey) {
    addFake();
    ASSERT_TRUE(connectAndWait());
    cam.SetFlipMode(3);
    QImage drawing(64, 48, QImage::Format_RGB888);
    // Pure white is the key that lets the video show through. The right half uses 255,255,254,
    // which must stay visible, so only the exact key is transparent.
    drawing.fill(QColor(255, 255, 255)); // transparent
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            drawing.setPixelColor(x, y, QColor(255, 255, 254)); // chosen white: visible
    PictureLayer still{false, true};
    PictureLayer drawn{true};
    const auto stillHandle = cam.layers().add(still, LayerOrder::Still);
    const auto drawnHandle = cam.layers().add(drawn, LayerOrder::Drawing);
    drawn.setPicture(drawing);
    drawn.setVisible(true);
    // The component is resized so the grabbed view matches the 64x48 layers and the quadrant
    // fractions.
    cam.resize(64, 48);
    QImage shown = cam.videoView()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(quadrantAt(shown, 0.1, 0.1), 'R');                 // video through the key
    EXPECT_EQ(colourAt(shown, 0.9, 0.1), QColor(255, 255, 254)); // 0xFFFFFE stays
    // A frozen still covers the video completely, white included.
    QImage white(64, 48, QImage::Format_RGB888);
    white.fill(Qt::white);
    still.setPicture(white);
    still.setVisible(true);
    drawn.clear();
    ASSERT_TRUE(cam.GetStreamImage(shown));
    EXPECT_EQ(colourAt(shown, 0.1, 0.1), QColor(Qt::white));
    cam.DeviceDisConnect();
}

// A still is the picture: the frozen or loaded still over the video, but
// never the ruler, the shapes and labels or the search marks drawn over it
// on screen.
TEST_F(ComponentTest, StillsHoldThePictureButNotTheDrawingOrTheSearchMarks) {
    addFake();
    ASSERT_TRUE(connectAndWait());
    cam.SetFlipMode(3);
    PictureLayer drawn{true};
    PictureLayer marks{true};
    const auto drawnHandle = cam.layers().add(drawn, LayerOrder::Drawing);
    const auto marksHandle = cam.layers().add(marks, LayerOrder::Marks);
    // Both overlays cover the whole frame in green and in blue. Red at top-left therefore shows
    // that neither reached the still.
    QImage mark(64, 48, QImage::Format_RGB888);
    mark.fill(QColor(10, 200, 10));
    drawn.setPicture(mark);
    drawn.setVisible(true);
    mark.fill(QColor(10, 10, 200));
    marks.setPicture(mark);
    marks.setVisible(true);
    QImage still;
    ASSERT_TRUE(cam.GetStreamImage(still));
    EXPECT_EQ(quadrantAt(still, 0.1, 0.1), 'R');
    EXPECT_EQ(quadrantAt(still, 0.9, 0.1), 'G');
    EXPECT_EQ(quadrantAt(still, 0.1, 0.9), 'B');
    EXPECT_EQ(quadrantAt(still, 0.9, 0.9), 'Y');
    // The snapshot variant with argument 1 also leaves the overlays out.
    ASSERT_TRUE(cam.VideoSnapShot(still, 1));
    EXPECT_EQ(quadrantAt(still, 0.1, 0.1), 'R');
    cam.DeviceDisConnect();
}

TEST_F(ComponentTest, SameWidthSizeChangeIsAnnouncedAsANewPictureSize) {
    FakeCamera* fake = addFake();
    cam.SetPreviewFormat(kFourccYuyv, 128, 72);
    ASSERT_TRUE(connectAndWait());
    std::vector<QSize> announced;
    QObject::connect(&cam, &TVideoCameraDS::pictureSizeChanged,
                     [&](QSize size) { announced.push_back(size); });
    // Keeps the width at 128 and changes only the height to 96. A resize check based on width
    // alone would miss this, yet exactly one announcement with the new size is expected and
    // streaming resumes.
    setFormatChooser([](const std::vector<FormatOption>&, const StreamFormat& cur) {
        return std::optional<StreamFormat>(StreamFormat{cur.fourcc, 128, 96, cur.interval});
    });
    ASSERT_TRUE(cam.VideoFormatDlg());
    EXPECT_TRUE(fake->isStreaming());
    EXPECT_EQ(cam.pictureSize(), QSize(128, 96));
    EXPECT_EQ(announced, std::vector<QSize>{QSize(128, 96)});
    cam.DeviceDisConnect();
}

TEST_F(ComponentTest, FormatDialogKeepsOrDropsMjpgPreviewAndAlwaysRestartsThePreview) {
    struct Row {
        const char* what;
        std::optional<StreamFormat> choice;
        bool mjpgAfter;
        bool changed;
    };
    // Per row: the chooser's answer, whether the MJPG preview state should still be on afterwards,
    // and whether the stored preview format changes. Only a format other than the current MJPG one
    // that the fake accepts clears the state. A cancel, the same format or the refused 128x72 keep
    // it.
    const Row rows[] = {
        {"cancelled", std::nullopt, true, false},
        {"kept at 1600x1200", StreamFormat{kFourccMjpg, 1600, 1200, {1, 30}}, true, false},
        {"other size", StreamFormat{kFourccYuyv, 128, 96, {1, 30}}, false, true},
        {"refused", StreamFormat{kFourccYuyv, 128, 72, {1, 30}}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row builds its own component so the MJPG state and the stored format start fresh.
        TVideoCameraDS c;
        auto owned = std::make_unique<FakeCamera>();
        FakeCamera* fake = owned.get();
        fake->refusedSizes = {{128, 72}};
        c.addBackend(std::move(owned));
        c.SetPreviewDefalutState(1, true);
        ASSERT_TRUE(c.SearchDevice());
        ASSERT_TRUE(c.DeviceConnect());
        ASSERT_EQ(c.streamFormat().width, 1600);
        // Captures the row by reference and returns its choice whatever options are offered.
        setFormatChooser(
            [&](const std::vector<FormatOption>&, const StreamFormat&) { return r.choice; });
        // In every row the preview must be streaming again after the dialog.
        c.VideoFormatDlg();
        EXPECT_TRUE(fake->isStreaming());
        EXPECT_EQ(c.GetPreviewDefalutState(1), r.mjpgAfter);
        uint32_t fourcc = 0;
        int w = 0, h = 0;
        c.GetPreviewFormat(fourcc, w, h);
        if (r.changed) {
            EXPECT_EQ(w, 128); // the chosen format is what the next connect brings back
        }
        c.DeviceDisConnect();
    }
}

TEST_F(ComponentTest, AConnectThatFailsAfterOpeningLetsGoOfTheDevice) {
    FakeCamera* fake = addFake();
    // The fake opens but then fails to start, so the failed connect must close it again.
    fake->failStart = true;
    ASSERT_TRUE(cam.SearchDevice());
    EXPECT_FALSE(cam.DeviceConnect());
    EXPECT_FALSE(cam.isConnected());
    EXPECT_FALSE(fake->isOpen()) << "the device node must not stay busy";
}

TEST_F(ComponentTest, UnplugMidStreamDisconnectsCleanly) {
    FakeCamera* fake = addFake();
    ASSERT_TRUE(connectAndWait());
    int lost = 0;
    QObject::connect(&cam, &TVideoCameraDS::deviceLost, [&] { ++lost; });
    // The unplug must raise deviceLost exactly once, disconnect the component and close the fake.
    fake->unplugNow();
    ASSERT_TRUE(waitFor([&] { return lost == 1; }));
    EXPECT_FALSE(cam.isConnected());
    EXPECT_FALSE(fake->isOpen());
    cam.DeviceDisConnect(); // a second disconnect is harmless
}

TEST_F(ComponentTest, VirtualMicroscopeUnplugMidStreamAndReconnectAfterReplug) {
    auto* v = addVirtual();
    ASSERT_TRUE(connectAndWait());
    int lost = 0;
    QObject::connect(&cam, &TVideoCameraDS::deviceLost, [&] { ++lost; });
    v->unplug();
    ASSERT_TRUE(waitFor([&] { return lost == 1; }));
    EXPECT_FALSE(cam.isConnected());
    // While unplugged the virtual device is not found. After replug a normal search and connect
    // work again.
    EXPECT_FALSE(cam.SearchDevice());
    v->replug();
    ASSERT_TRUE(connectAndWait());
    cam.DeviceDisConnect();
}

// The press reaches the window's thread as one signal per burst: no one
// polls for it, and a burst of presses is one still.
TEST_F(ComponentTest, StillButtonIsAnnouncedOnceForABurst) {
    auto* v = addVirtual();
    ASSERT_TRUE(connectAndWait());
    int announced = 0;
    QObject::connect(&cam, &TVideoCameraDS::stillButtonPressed, [&] { ++announced; });
    v->pressStillButton();
    ASSERT_TRUE(waitFor([&] { return announced == 1; }));
    // Takes the pending trigger; a second take without a new press would return false.
    EXPECT_TRUE(cam.takeStillTrigger());
    v->pressStillButton();
    v->pressStillButton();
    ASSERT_TRUE(waitFor([&] { return announced == 2; }));
    // The predicate never holds, so this runs out the whole wait. Any extra announcement from the
    // burst has time to arrive.
    waitFor([] { return false; }, 150); // time for a second press to arrive, were it counted
    EXPECT_EQ(announced, 2);            // a burst counts once
    EXPECT_TRUE(cam.takeStillTrigger());
    EXPECT_FALSE(cam.takeStillTrigger());
    cam.DeviceDisConnect();
}

TEST_F(ComponentTest, ToolbarBindingsDriveTheCameraControls) {
    FakeCamera* fake = addFake();
    QSlider bar;
    // Without a connection the binding fails. Once connected, the last argument 0 gives the slider
    // brightness's range of -64..64.
    EXPECT_FALSE(cam.VideoProcAmp_tbCom(&bar, 0, 0)); // not connected
    ASSERT_TRUE(connectAndWait());
    ASSERT_TRUE(cam.VideoProcAmp_tbCom(&bar, 0, 0));
    EXPECT_EQ(bar.minimum(), -64);
    EXPECT_EQ(bar.maximum(), 64);
    bar.setValue(12);
    // With last argument 1, the slider's value 12 is written to the fake's brightness.
    ASSERT_TRUE(cam.VideoProcAmp_tbCom(&bar, 0, 1));
    EXPECT_EQ(fake->ctrls[V4L2_CID_BRIGHTNESS].value, 12);
    fake->ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value = 0;
    // Automatic white balance stays off after the one-shot, while the temperature is moved above
    // 4000.
    ASSERT_TRUE(cam.oneShotWhiteBalance(10));
    EXPECT_EQ(fake->ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value, 0);
    EXPECT_GT(fake->ctrls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, 4000);
    cam.DeviceDisConnect();
}

// A series of stills onto a full disk: the user learns why once, not once
// per picture; after a picture was saved again a new failure is shown.
TEST_F(ComponentTest, AStillThatCannotBeSavedIsShownWithItsReason) {
    testing_support::SmallDisk disk;
    KQ_REQUIRE_SMALL_DISK(disk);
    QImage img(64, 64, QImage::Format_RGB888);
    img.fill(Qt::blue);
    // Filling the disk makes saves fail with ENOSPC. The second failure in a row shows no second
    // message, and no partial file is left.
    ASSERT_TRUE(disk.fill());
    const QString first = disk.path() + QStringLiteral("/Jpg_20261212_00001.jpg");
    EXPECT_FALSE(cam.SaveJpgFile(first, img));
    EXPECT_FALSE(cam.SaveJpgFile(first, img));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("The still could not be saved")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(first));
    EXPECT_TRUE(messages[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_FALSE(QFile::exists(first));

    // A successful save after freeing space resets the repeat check, so the next failure (a BMP)
    // shows a new message.
    disk.release();
    ASSERT_TRUE(cam.SaveJpgFile(first, img));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(cam.SaveBmpFile(first, img));
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ComponentTest, StillFilesThroughTheComponentReportFailure) {
    QImage img(10, 10, QImage::Format_RGB888);
    img.fill(Qt::red);
    // Each failure here shows its own message, naming the path or the system error text for the
    // missing directory.
    EXPECT_FALSE(cam.SaveBmpFile(QStringLiteral("/nonexistent-dir/a.bmp"), img));
    EXPECT_FALSE(cam.SaveJpgFile(QStringLiteral("/nonexistent-dir/a.jpg"), img));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].contains("/nonexistent-dir/a.bmp"));
    EXPECT_TRUE(messages[1].contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_FALSE(cam.DeleteFileA(QStringLiteral("/nonexistent-dir/a.jpg"), false));
    QImage none;
    EXPECT_FALSE(cam.VideoSnapShot(none)); // nothing connected, nothing grabbed
    EXPECT_TRUE(none.isNull());
}

TEST_F(ComponentTest, SourceDialogIsBuiltFromTheReportedControls) {
    FakeCamera* fake = addFake();
    EXPECT_FALSE(cam.VideoSourceDlg()); // not connected
    ASSERT_TRUE(connectAndWait());
    int sliders = -1, checks = -1;
    // VideoSourceDlg runs its dialog modally, so this zero-delay timer fires inside the dialog's
    // loop. It counts the controls, unchecks both automatic switches and rejects.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sliders = int(dialog->findChildren<QSlider*>().size());
        const auto boxes = dialog->findChildren<QCheckBox*>();
        checks = int(boxes.size());
        for (QCheckBox* b : boxes)
            b->setChecked(false); // both automatic switches to manual
        dialog->reject();
    });
    // The call still returns true after a reject, and the switch changes made in the dialog have
    // already reached the fake: white balance off, exposure manual.
    ASSERT_TRUE(cam.VideoSourceDlg());
    EXPECT_EQ(sliders, 4); // brightness, contrast, white balance, exposure
    EXPECT_EQ(checks, 2);  // the two automatic switches
    EXPECT_EQ(fake->ctrls[V4L2_CID_AUTO_WHITE_BALANCE].value, 0);
    EXPECT_EQ(fake->ctrls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
    cam.DeviceDisConnect();
}
