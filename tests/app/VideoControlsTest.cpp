// The camera's menu commands and the video-control toolbar, driven through
// the main window against the virtual microscope.

#include "AppTestSupport.h"

#include "app/CameraHooks.h"
#include "app/MainForm.h"
#include "app/VideoControlToolbar.h"
#include "camera/CameraDialogs.h"
#include "camera/PictureState.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/VirtualMicroscope.h"
#include "measure/MeasureStartupHooks.h"
#include "measure/SetRulerDlg.h"
#include "platform/Clock.h"
#include "tests/common/WaitFor.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <chrono>
#include <thread>

using app::processState;
using camera::StreamFormat;

namespace {

// Fourcc codes compared against StreamFormat::fourcc.
constexpr uint32_t kMjpg = camera::kFourccMjpg;
constexpr uint32_t kYuyv = camera::kFourccYuyv;
// Compared as plain strings with DefData.FMT_MediaSubType and searched for in the saved settings
// bytes.
const QString kMjpgGuid = QStringLiteral("{47504A4D-0000-0010-8000-00AA00389B71}");
const QString kYuy2Guid = QStringLiteral("{32595559-0000-0010-8000-00AA00389B71}");

using testing_support::waitFor;

// The main window with the camera part (one virtual microscope) and the
// measurement part, as the program builds it.
struct VideoControlsTest : ::testing::Test {
    // The application object must exist before any widget is built.
    VideoControlsTest() { apptest::application(); }
    // The format chooser is cleared so a choice captured in one test cannot answer a later test's
    // format dialog. The form is closed before it is destroyed.
    ~VideoControlsTest() override {
        camera::setFormatChooser({});
        if (form)
            form->close();
        form.reset();
    }

    // Resetting the shared picture state keeps values such as SharedFlipMode from leaking between
    // tests. The form is built on the hook list and the fixed clock. The ruler dialog is created
    // through the hooks because the format tests read measure::setRulerDlg().
    void start() {
        camera::sharedPicture() = camera::SharedPictureState{};
        form = std::make_unique<app::TMainForm>(hooks, clock);
        form->FormCreate();
        hooks.createForm(app::FormId::TSetRulerDlg, *form);
    }
    // Connect_BtnClick toggles the connection; the same call disconnects in disconnectCamera.
    // Success means DeviceConnected is set and at least one frame has been shown, which is polled
    // with waitFor.
    void connectCamera() {
        form->Connect_BtnClick();
        ASSERT_TRUE(processState().DeviceConnected);
        ASSERT_TRUE(waitFor([&] { return cam()->framesShown() > 0; }));
    }
    void disconnectCamera() {
        form->Connect_BtnClick();
        ASSERT_FALSE(processState().DeviceConnected);
    }
    // The chooser ignores the offered options and the current format and returns the fixed choice;
    // nullopt plays the part of a cancelled dialog. Triggering VideoFormat then consults it.
    void chooseFormat(std::optional<StreamFormat> choice) {
        camera::setFormatChooser([choice](const std::vector<camera::FormatOption>&,
                                          const StreamFormat&) { return choice; });
        action("VideoFormat")->trigger();
    }

    // The camera component that the camera part holds.
    camera::TVideoCameraDS* cam() const { return cameraPart->component(); }
    // Looks up by object name; a missing name fails the test but still returns null, so callers
    // that dereference it first assert it.
    QAction* action(const char* name) const {
        QAction* a = form->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    template <typename W> W* child(const char* name) const {
        W* w = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Reads the control directly from the virtual microscope, bypassing the widgets. If getControl
    // fails, the initial value is returned along with the reported failure.
    int32_t control(uint32_t id) const {
        int32_t value = -99999;
        EXPECT_TRUE(scope->getControl(id, value));
        return value;
    }

    apptest::TestUser user;
    // A fixed date keeps any date-dependent output repeatable.
    platform::FixedClock clock{QDate(2026, 12, 12)};
    // Filled in by the factory below when the camera part builds its backend list; null before
    // that.
    camera::virt::VirtualMicroscope* scope = nullptr;
    std::shared_ptr<app::CameraStartupHooks> cameraPart =
        std::make_shared<app::CameraStartupHooks>([this] {
            std::vector<std::unique_ptr<camera::CameraBackend>> list;
            auto v = std::make_unique<camera::virt::VirtualMicroscope>();
            scope = v.get();
            list.push_back(std::move(v));
            return list;
        });
    // The camera part comes first and the measurement part second.
    app::StartupHookList hooks{{cameraPart, measure::makeMeasureStartupHooks()}};
    std::unique_ptr<app::TMainForm> form;
};

// For each chosen format the test expects three things: the subtype GUID, width and height stored
// in DefData; the camera streaming at the new width; and the ruler library's wideFormat set only
// for the 1280x720 row.
TEST_F(VideoControlsTest, FormatCommandStoresTheChosenFormatAndTellsTheRuler) {
    start();
    connectCamera();
    struct Row {
        StreamFormat choice;
        QString guid;
        bool wide;
    };
    const Row rows[] = {
        {{kYuyv, 1280, 720, {1, 30}}, kYuy2Guid, true},
        {{kMjpg, 640, 480, {1, 30}}, kMjpgGuid, false},
        {{kMjpg, 2592, 1944, {1, 30}}, kMjpgGuid, false},
    };
    for (const Row& r : rows) {
        // The width alone tells the three rows apart.
        SCOPED_TRACE(r.choice.width);
        chooseFormat(r.choice);
        const app::DefDataRecord& d = processState().DefData;
        EXPECT_EQ(d.FMT_MediaSubType, r.guid);
        EXPECT_EQ(d.FMT_Width, r.choice.width);
        EXPECT_EQ(d.FMT_Height, r.choice.height);
        EXPECT_EQ(cam()->streamFormat().width, r.choice.width);
        ASSERT_NE(measure::setRulerDlg(), nullptr);
        EXPECT_EQ(measure::setRulerDlg()->library().wideFormat(), r.wide);
    }

    // Cancelling keeps the last choice; the next settings write saves it.
    chooseFormat(std::nullopt);
    // 2592 from the last row survives the cancelled choice.
    EXPECT_EQ(processState().DefData.FMT_Width, 2592);
    // SysInfoUserSet writes the settings file, whose bytes must then hold the width key and the
    // MJPG subtype.
    ASSERT_TRUE(form->SysInfoUserSet());
    const QByteArray saved = user.settingsBytes();
    EXPECT_TRUE(saved.contains("DefData.FMT_Width=2592")) << saved.constData();
    EXPECT_TRUE(saved.contains(kMjpgGuid.toLatin1())) << saved.constData();
}

// The first pass stores MJPG_2M off and a 1280x720 YUYV format, which the camera must use at
// connect. The second pass stores only MJPG_2M=1 and rebuilds the form. Without connecting, the
// action is then checked and the camera's preview default state 1 is on.
TEST_F(VideoControlsTest, StoredFormatAndMjpgChoiceReachTheCameraAtStart) {
    user.writeSettings("[Setting]\nDefData.MJPG_2M=0\n[FMT_Setting]\n"
                       "DefData.FMT_Width=1280\nDefData.FMT_Height=720\n"
                       "DefData.FMT_MediaSubType={32595559-0000-0010-8000-00AA00389B71}\n");
    start();
    connectCamera();
    EXPECT_EQ(cam()->streamFormat(), (StreamFormat{kYuyv, 1280, 720, {1, 30}}));
    EXPECT_EQ(measure::setRulerDlg()->library().wideFormat(), true);
    disconnectCamera();

    user.writeSettings("[Setting]\nDefData.MJPG_2M=1\n");
    // The old window is destroyed before start builds a new one.
    form.reset();
    start();
    EXPECT_TRUE(action("SetMJPGPreview")->isChecked());
    EXPECT_TRUE(cam()->GetPreviewDefalutState(1));
}

// MJPG preview is a toggle that is usable only while disconnected. Each trigger flips the action,
// DefData.MJPG_2M and GetPreviewDefalutState(1) together, so after three triggers it is on.
TEST_F(VideoControlsTest, MjpgPreviewIsChosenWhileDisconnectedAndDroppedByAnotherFormat) {
    start();
    QAction* mjpg = action("SetMJPGPreview");
    ASSERT_TRUE(mjpg->isEnabled());
    mjpg->trigger();
    EXPECT_TRUE(mjpg->isChecked());
    EXPECT_TRUE(processState().DefData.MJPG_2M);
    EXPECT_TRUE(cam()->GetPreviewDefalutState(1));
    mjpg->trigger();
    EXPECT_FALSE(cam()->GetPreviewDefalutState(1));
    EXPECT_FALSE(processState().DefData.MJPG_2M);
    // The third trigger leaves it on for the connect that follows.
    mjpg->trigger();

    // Takes effect at the connect: the MJPG preview size.
    connectCamera();
    // Enabled states are refreshed only by UpdateActions, so without this call the check would
    // still see the state from before the connect.
    form->UpdateActions();
    EXPECT_FALSE(mjpg->isEnabled());
    EXPECT_EQ(cam()->streamFormat().fourcc, kMjpg);
    // An MJPG stream 1600 wide is the preview size, 1600x1200 as the first row below repeats.
    EXPECT_EQ(cam()->streamFormat().width, 1600);

    struct Row {
        const char* what;
        StreamFormat choice;
        bool stillOn;
    };
    // Choosing the preview size again keeps the flag. Any other size clears it in the action, in
    // DefData and in the camera.
    const Row rows[] = {
        {"the MJPG preview size again", {kMjpg, 1600, 1200, {1, 30}}, true},
        {"another size", {kMjpg, 640, 480, {1, 30}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        chooseFormat(r.choice);
        EXPECT_EQ(mjpg->isChecked(), r.stillOn);
        EXPECT_EQ(processState().DefData.MJPG_2M, r.stillOn);
        EXPECT_EQ(cam()->GetPreviewDefalutState(1), r.stillOn);
    }
    disconnectCamera();
    form->UpdateActions();
    // Disconnected again, the toggle becomes usable.
    EXPECT_TRUE(mjpg->isEnabled());
}

// The mode toolbar shows only while connected with no video playing. The video-control toolbar
// also requires video-control mode. The format and source commands follow the connection alone.
TEST_F(VideoControlsTest, CameraCommandsAndToolbarsFollowTheConnectionAndTheMode) {
    start();
    QAction* videoMode = action("ChangeModeTB_VideoCtrl");
    QAction* compareMode = action("ChangeModeTB_Compare");
    auto* modes = child<QToolBar>("ChangeMode_ToolBar");
    auto* controls = child<QToolBar>("VideoCtrl_ToolBar");
    ASSERT_TRUE(videoMode && compareMode && modes && controls);
    // Compare is the mode checked at start.
    EXPECT_TRUE(compareMode->isChecked());

    struct Row {
        const char* what;
        bool connected;
        QAction* mode;
        bool playing;
        bool modesShown;
        bool controlsShown;
    };
    const Row rows[] = {
        {"disconnected, video control chosen", false, videoMode, false, false, false},
        {"connected, compare", true, compareMode, false, true, false},
        {"connected, video control", true, videoMode, false, true, true},
        {"connected, a video plays", true, videoMode, true, false, false},
        {"disconnected again", false, videoMode, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The connection is switched only when it differs from the row, because Connect_BtnClick
        // toggles.
        if (r.connected != processState().DeviceConnected)
            r.connected ? connectCamera() : disconnectCamera();
        // Only the flag is set; no video actually plays.
        processState().VideoPlaying = r.playing;
        r.mode->trigger();
        form->UpdateActions();
        EXPECT_EQ(!modes->isHidden(), r.modesShown);
        EXPECT_EQ(!controls->isHidden(), r.controlsShown);
        EXPECT_EQ(action("VideoFormat")->isEnabled(), r.connected);
        EXPECT_EQ(action("VideoSource")->isEnabled(), r.connected);
    }
    // The last row chose video control, after which the test expects WorkMode 2.
    EXPECT_EQ(processState().WorkMode, 2);
    EXPECT_EQ(controls->pos(), QPoint(0, 364));
    EXPECT_LE(controls->width(), 400);
    EXPECT_LE(controls->height(), 36);
    // Every control fits inside the band.
    for (QWidget* w : controls->findChildren<QWidget*>()) {
        if (!w->objectName().startsWith("VideoCtrlTB_"))
            continue;
        const QRect place(w->mapTo(controls, QPoint(0, 0)), w->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), controls->size()).contains(place))
            << w->objectName().toStdString();
    }
    // Modes whose toolbar this build lacks are not offered.
    connectCamera();
    form->UpdateActions();
    // Even while connected, Cross and DeviceCtrl stay disabled and Draw stays enabled.
    EXPECT_FALSE(action("ChangeModeTB_Cross")->isEnabled());
    EXPECT_FALSE(action("ChangeModeTB_DeviceCtrl")->isEnabled());
    EXPECT_TRUE(action("ChangeModeTB_Draw")->isEnabled());
}

// Each of the four buttons maps to flip modes 0 to 3. A click must set both the camera's FlipMode
// and the shared SharedFlipMode, and the buttons must behave as an exclusive group.
TEST_F(VideoControlsTest, FlipButtonsSetTheCameraAndTheSharedFlipMode) {
    start();
    connectCamera();
    auto* start3 = child<QAbstractButton>("VideoCtrlTB_RightOthers");
    ASSERT_NE(start3, nullptr);
    // Mode 3 is the one pressed right after connecting.
    EXPECT_TRUE(start3->isChecked());
    const std::pair<const char*, int> rows[] = {
        {"VideoCtrlTB_LeftSelf", 0},
        {"VideoCtrlTB_LeftOthers", 1},
        {"VideoCtrlTB_RightSelf", 2},
        {"VideoCtrlTB_RightOthers", 3},
    };
    for (const auto& [name, mode] : rows) {
        SCOPED_TRACE(name);
        auto* b = child<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        b->click();
        EXPECT_TRUE(b->isChecked());
        EXPECT_EQ(cam()->FlipMode, mode);
        EXPECT_EQ(camera::sharedPicture().SharedFlipMode, mode);
        // Exactly one flip is down.
        int down = 0;
        for (const auto& [other, unused] : rows)
            down += child<QAbstractButton>(other)->isChecked();
        EXPECT_EQ(down, 1);
    }
}

// Each track bar is disabled until its button is pressed, and idle it already shows the camera's
// range and value. While enabled it writes every change to the camera. Releasing the button
// returns both camera and bar to the default: 0 for brightness in -64..64, 50 for contrast in
// 0..100.
TEST_F(VideoControlsTest, BrightnessAndContrastTrackBarsDriveTheCamera) {
    start();
    connectCamera();
    struct Row {
        const char* button;
        const char* trackBar;
        uint32_t id;
        int minimum, maximum, defaultValue, moved;
    };
    const Row rows[] = {
        {"VideoCtrlTB_Brightness", "VideoCtrlTB_BrightnessTKB", V4L2_CID_BRIGHTNESS, -64, 64, 0,
         30},
        {"VideoCtrlTB_Contrast", "VideoCtrlTB_ContrastTKB", V4L2_CID_CONTRAST, 0, 100, 50, 80},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        auto* button = child<QAbstractButton>(r.button);
        auto* bar = child<QSlider>(r.trackBar);
        ASSERT_TRUE(button && bar);
        // Enabled states change only through UpdateActions.
        form->UpdateActions();
        EXPECT_FALSE(bar->isEnabled());
        // Idle, it already shows the camera's range and value.
        EXPECT_EQ(bar->maximum(), r.maximum);
        EXPECT_EQ(bar->value(), control(r.id));
        button->click();
        form->UpdateActions();
        ASSERT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->minimum(), r.minimum);
        EXPECT_EQ(bar->maximum(), r.maximum);
        EXPECT_EQ(bar->value(), control(r.id)); // starts where the camera is
        bar->setValue(r.moved);
        EXPECT_EQ(control(r.id), r.moved);
        // One page step adds 1, so 30 becomes 31 and 80 becomes 81.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(control(r.id), r.moved + 1); // page size 1
        // Released: back to the camera's default.
        button->click();
        form->UpdateActions();
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_EQ(control(r.id), r.defaultValue);
        EXPECT_EQ(bar->value(), r.defaultValue);
    }
}

// The button toggles exposure between aperture priority and manual. In manual the bar is enabled
// and writes the absolute exposure, without leaving manual.
TEST_F(VideoControlsTest, ExposureButtonSwitchesBetweenManualAndAutomatic) {
    start();
    connectCamera();
    auto* button = child<QAbstractButton>("VideoCtrlTB_Exposure");
    auto* bar = child<QSlider>("VideoCtrlTB_ExposureTKB");
    ASSERT_TRUE(button && bar);
    ASSERT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);

    button->click();
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->value(), control(V4L2_CID_EXPOSURE_ABSOLUTE)); // kept where auto left it
    bar->setValue(1234);
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_ABSOLUTE), 1234);
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);

    button->click();
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
    EXPECT_FALSE(bar->isEnabled());

    // The camera keeps manual exposure over a reconnect; the new connection
    // starts with the button up and the camera back on automatic.
    button->click();
    bar->setValue(1234);
    disconnectCamera();
    connectCamera();
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
}

// The dialog is modal, so trigger blocks until it closes. The zero-delay timer runs inside the
// dialog's event loop, counts its sliders and rejects it so trigger can return. If no modal dialog
// is found, the lambda returns early and sliders stays -1, failing the final check.
TEST_F(VideoControlsTest, SourceCommandOpensTheCameraControls) {
    start();
    connectCamera();
    int sliders = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sliders = int(dialog->findChildren<QSlider*>().size());
        dialog->reject();
    });
    action("VideoSource")->trigger();
    EXPECT_GT(sliders, 0);
}

// A one-push first turns automatic white balance on and disables the button while a settle timer
// runs. When the timer ends, automatic is turned off again and the button is re-enabled. The click
// itself returns at once.
TEST_F(VideoControlsTest, WhiteBalanceOnePushWaitsWithoutBlockingAndEndsManual) {
    start();
    connectCamera();
    ASSERT_TRUE(scope->setControl(V4L2_CID_AUTO_WHITE_BALANCE, 0));
    auto* toolbar = cameraPart->videoControlToolbar();
    ASSERT_NE(toolbar, nullptr);
    // Shortens the settle wait so the test finishes quickly.
    toolbar->setWhiteBalanceSettleMs(100);
    auto* button = child<QAbstractButton>("VideoCtrlTB_WhiteBlanceSet");
    ASSERT_NE(button, nullptr);

    button->click();
    // Back in the event loop at once, with the camera on automatic.
    EXPECT_EQ(control(V4L2_CID_AUTO_WHITE_BALANCE), 1);
    EXPECT_FALSE(button->isEnabled());
    // Qt's click() does nothing on a disabled button, so the disabled state alone blocks a second
    // push.
    button->click(); // ignored while settling
    // The settle timer fires through the event loop that waitFor keeps running.
    ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
    EXPECT_EQ(control(V4L2_CID_AUTO_WHITE_BALANCE), 0);

    // Disconnected, the button does nothing and stays usable.
    disconnectCamera();
    button->click();
    EXPECT_TRUE(button->isEnabled());
}

// Checked right after start, with no camera connected.
TEST_F(VideoControlsTest, ControlsHaveTheirHintsFromTheLanguageFile) {
    start();
    for (const char* name : {"VideoCtrlTB_RightOthers", "VideoCtrlTB_BrightnessTKB",
                             "VideoCtrlTB_Exposure", "VideoCtrlTB_WhiteBlanceSet"}) {
        auto* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->toolTip().isEmpty()) << name;
    }
}

} // namespace
