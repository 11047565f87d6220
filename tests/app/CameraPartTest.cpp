// The camera in the main window: connect and disconnect, the "Devices"
// menu, plug and unplug, the format and source commands and the
// video-control toolbar, driven through the window against the virtual
// microscope and a scriptable camera.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WorkModes.h"
#include "app/parts/CameraPart.h"
#include "app/parts/MeasurePart.h"
#include "app/parts/VideoControlToolbar.h"
#include "camera/CameraDialogs.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/VirtualMicroscope.h"
#include "measure/SetRulerDlg.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/camera/FakeCamera.h"
#include "tests/common/WaitFor.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <linux/videodev2.h>

using camera::StreamFormat;

namespace {

constexpr uint32_t kMjpg = camera::kFourccMjpg;
constexpr uint32_t kYuyv = camera::kFourccYuyv;
const QString kMjpgGuid = QStringLiteral("{47504A4D-0000-0010-8000-00AA00389B71}");
const QString kYuy2Guid = QStringLiteral("{32595559-0000-0010-8000-00AA00389B71}");

using testing_support::waitFor;

// The main window as the program builds it; the cameras are a virtual
// microscope and, when a test asks for it, a scriptable camera after it.
struct CameraPartTest : ::testing::Test {
    CameraPartTest() { apptest::application(); }
    ~CameraPartTest() override {
        // Clears the format chooser a test installed so no later test's VideoFormat command gets
        // its scripted answer, then closes the window before destroying it.
        camera::setFormatChooser({});
        if (form)
            form->close();
        form.reset();
    }

    // Builds fresh program state and the main window with test seams whose camera list holds the
    // virtual microscope first and, only when withFake is set, the scriptable camera second; set
    // withFake before calling.
    void start() {
        state = std::make_unique<app::ProgramState>();
        app::PartSeams seams = apptest::testSeams();
        // Each call of this factory makes new backends and repoints scope and fake at them; the
        // form owns the backends, so those pointers are good only while it lives.
        seams.cameras = [this] {
            std::vector<std::unique_ptr<camera::CameraBackend>> list;
            auto v = std::make_unique<camera::virt::VirtualMicroscope>();
            scope = v.get();
            list.push_back(std::move(v));
            if (withFake) {
                auto f = std::make_unique<testing_support::FakeCamera>();
                fake = f.get();
                list.push_back(std::move(f));
            }
            return list;
        };
        form = std::make_unique<app::TMainForm>(*state, app::programParts(std::move(seams)), clock);
        // The parts are looked up before FormCreate so the tests hold them from the start.
        cameraPart = app::partOf<app::CameraPart>(*form);
        measurePart = app::partOf<app::MeasurePart>(*form);
        form->FormCreate();
    }
    void connectCamera() {
        // The count runs on over a reconnect: wait for this connection's frame.
        const uint64_t before = cam() ? cam()->framesShown() : 0;
        // Connect_BtnClick toggles the connection, so this helper is only meant for a disconnected
        // camera.
        cameraPart->Connect_BtnClick();
        ASSERT_TRUE(state->deviceConnected());
        // On a first connect before is 0, so the wait ends at the first frame shown.
        ASSERT_TRUE(waitFor([&] { return cam()->framesShown() > before; }));
    }
    void disconnectCamera() {
        cameraPart->Connect_BtnClick();
        ASSERT_FALSE(state->deviceConnected());
    }
    // The installed chooser ignores the offered options and the current format and returns choice;
    // std::nullopt plays the user cancelling the dialog.
    void chooseFormat(std::optional<StreamFormat> choice) {
        camera::setFormatChooser([choice](const std::vector<camera::FormatOption>&,
                                          const StreamFormat&) { return choice; });
        action("VideoFormat")->trigger();
    }
    // Two passes, so events posted while the first pass runs are delivered too.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    camera::TVideoCameraDS* cam() const { return cameraPart->component(); }
    QAction* action(const char* name) const {
        QAction* a = form->findChild<QAction*>(QLatin1String(name));
        // A missing action fails the test with its name but still returns null, so callers that
        // use it at once trust the name.
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    template <typename W> W* child(const char* name) const {
        W* w = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    int32_t control(uint32_t id) const {
        // The caller sees -99999 only when getControl fails, next to the failed expectation.
        int32_t value = -99999;
        EXPECT_TRUE(scope->getControl(id, value));
        return value;
    }
    QStringList deviceItems() const {
        QStringList items;
        for (QAction* a : form->menu("DevicesEnum")->actions())
            items << a->text() + (a->isChecked() ? " *" : "");
        return items;
    }
    app::DefDataRecord& settings() { return state->settings().DefData; }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    // Points into the form's backends and is replaced on each start.
    camera::virt::VirtualMicroscope* scope = nullptr;
    testing_support::FakeCamera* fake = nullptr;
    bool withFake = false;
    std::unique_ptr<app::ProgramState> state;
    app::CameraPart* cameraPart = nullptr;
    app::MeasurePart* measurePart = nullptr;
    // Reset in the destructor before state, which the form refers to, is destroyed.
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(CameraPartTest, FormatCommandStoresTheChosenFormatAndTellsTheRuler) {
    start();
    connectCamera();
    struct Row {
        StreamFormat choice;
        QString guid;
        bool wide;
    };
    // Each row holds the choice, the subtype string the settings must then hold, and whether state
    // and ruler count it as wide; only the 1280x720 row is 16:9, and only it is wide.
    const Row rows[] = {
        {{kYuyv, 1280, 720, {1, 30}}, kYuy2Guid, true},
        {{kMjpg, 640, 480, {1, 30}}, kMjpgGuid, false},
        {{kMjpg, 2592, 1944, {1, 30}}, kMjpgGuid, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.choice.width);
        chooseFormat(r.choice);
        const app::DefDataRecord& d = settings();
        EXPECT_EQ(d.FMT_MediaSubType, r.guid);
        EXPECT_EQ(d.FMT_Width, r.choice.width);
        EXPECT_EQ(d.FMT_Height, r.choice.height);
        EXPECT_EQ(cam()->streamFormat().width, r.choice.width);
        EXPECT_EQ(state->wideFormat(), r.wide);
        EXPECT_EQ(measurePart->scales()->wideFormat(), r.wide);
    }

    // Cancelling keeps the last choice; the next settings write saves it.
    chooseFormat(std::nullopt);
    EXPECT_EQ(settings().FMT_Width, 2592);
    // Writing the settings now must save the last accepted choice, width 2592 with the MJPG
    // subtype.
    ASSERT_TRUE(app::SysInfoUserSet(state->settings()));
    const QByteArray saved = user.settingsBytes();
    EXPECT_TRUE(saved.contains("DefData.FMT_Width=2592")) << saved.constData();
    EXPECT_TRUE(saved.contains(kMjpgGuid.toLatin1())) << saved.constData();
}

TEST_F(CameraPartTest, StoredFormatAndMjpgChoiceReachTheCameraAtStart) {
    // A stored YUYV 1280x720 format with MJPG_2M off must be the stream format at connect, and
    // being 16:9 it makes the ruler wide.
    user.writeSettings("[Setting]\nDefData.MJPG_2M=0\n[FMT_Setting]\n"
                       "DefData.FMT_Width=1280\nDefData.FMT_Height=720\n"
                       "DefData.FMT_MediaSubType={32595559-0000-0010-8000-00AA00389B71}\n");
    start();
    connectCamera();
    EXPECT_EQ(cam()->streamFormat(), (StreamFormat{kYuyv, 1280, 720, {1, 30}}));
    EXPECT_EQ(measurePart->scales()->wideFormat(), true);
    disconnectCamera();

    // Second run: only MJPG_2M=1 is stored, and the rebuilt window checks the MJPG preview action
    // and sets the camera's preview state before any connect.
    user.writeSettings("[Setting]\nDefData.MJPG_2M=1\n");
    // The old form goes first, since start replaces the state it refers to.
    form.reset();
    start();
    EXPECT_TRUE(action("SetMJPGPreview")->isChecked());
    EXPECT_TRUE(cam()->GetPreviewDefalutState(1));
}

TEST_F(CameraPartTest, MjpgPreviewIsChosenWhileDisconnectedAndDroppedByAnotherFormat) {
    start();
    QAction* mjpg = action("SetMJPGPreview");
    ASSERT_TRUE(mjpg->isEnabled());
    // Each trigger toggles the check, MJPG_2M and the camera's preview state together; the third
    // leaves it on for the connect.
    mjpg->trigger();
    EXPECT_TRUE(mjpg->isChecked());
    EXPECT_TRUE(settings().MJPG_2M);
    EXPECT_TRUE(cam()->GetPreviewDefalutState(1));
    mjpg->trigger();
    EXPECT_FALSE(cam()->GetPreviewDefalutState(1));
    EXPECT_FALSE(settings().MJPG_2M);
    mjpg->trigger();

    // Takes effect at the connect: the MJPG preview size.
    connectCamera();
    settle();
    // While connected the MJPG preview choice is locked.
    EXPECT_FALSE(mjpg->isEnabled());
    EXPECT_EQ(cam()->streamFormat().fourcc, kMjpg);
    EXPECT_EQ(cam()->streamFormat().width, 1600);

    struct Row {
        const char* what;
        StreamFormat choice;
        bool stillOn;
    };
    // Picking the preview size again keeps MJPG preview on; any other size turns it off in the
    // action, the settings and the camera.
    const Row rows[] = {
        {"the MJPG preview size again", {kMjpg, 1600, 1200, {1, 30}}, true},
        {"another size", {kMjpg, 640, 480, {1, 30}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        chooseFormat(r.choice);
        EXPECT_EQ(mjpg->isChecked(), r.stillOn);
        EXPECT_EQ(settings().MJPG_2M, r.stillOn);
        EXPECT_EQ(cam()->GetPreviewDefalutState(1), r.stillOn);
    }
    disconnectCamera();
    settle();
    EXPECT_TRUE(mjpg->isEnabled());
}

TEST_F(CameraPartTest, CameraCommandsAndToolbarsFollowTheConnectionAndTheMode) {
    start();
    QAction* videoMode = action("ChangeModeTB_VideoCtrl");
    QAction* compareMode = action("ChangeModeTB_Compare");
    auto* modes = child<QToolBar>("ChangeMode_ToolBar");
    auto* controls = child<QToolBar>("VideoCtrl_ToolBar");
    ASSERT_TRUE(videoMode && compareMode && modes && controls);
    EXPECT_TRUE(compareMode->isChecked()) << "the mode down at start";

    struct Row {
        const char* what;
        bool connected;
        QAction* mode;
        bool playing;
        bool modesShown;
        bool controlsShown;
    };
    // Each row names the connection, the mode to trigger, whether a video plays, and whether the
    // mode and video-control toolbars must show; a playing video hides both.
    const Row rows[] = {
        {"disconnected, video control chosen", false, videoMode, false, false, false},
        {"connected, compare: not built, video control stands in", true, compareMode, false, true,
         true},
        {"connected, video control", true, videoMode, false, true, true},
        {"connected, a video plays", true, videoMode, true, false, false},
        {"disconnected again", false, videoMode, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Connects or disconnects only when the row changes the state, since both helpers use the
        // same toggling click.
        if (r.connected != state->deviceConnected())
            r.connected ? connectCamera() : disconnectCamera();
        state->setVideoPlaying(r.playing);
        r.mode->trigger();
        settle();
        EXPECT_EQ(!modes->isHidden(), r.modesShown);
        EXPECT_EQ(!controls->isHidden(), r.controlsShown);
        // The format and source commands are enabled exactly when connected.
        EXPECT_EQ(action("VideoFormat")->isEnabled(), r.connected);
        EXPECT_EQ(action("VideoSource")->isEnabled(), r.connected);
    }
    EXPECT_EQ(state->workMode(), app::WorkMode::VideoCtrl);
    // The video-control band sits at (0,364) and is at most 400 wide and 36 tall.
    EXPECT_EQ(controls->pos(), QPoint(0, 364));
    EXPECT_LE(controls->width(), 400);
    EXPECT_LE(controls->height(), 36);
    // Every control fits inside the band.
    for (QWidget* w : controls->findChildren<QWidget*>()) {
        // Only the named controls are checked, not the toolbar's other children.
        if (!w->objectName().startsWith("VideoCtrlTB_"))
            continue;
        // The control's rectangle in toolbar coordinates.
        const QRect place(w->mapTo(controls, QPoint(0, 0)), w->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), controls->size()).contains(place))
            << w->objectName().toStdString();
    }
    // Modes whose toolbar this build lacks are not offered.
    connectCamera();
    settle();
    EXPECT_FALSE(action("ChangeModeTB_Cross")->isEnabled());
    EXPECT_FALSE(action("ChangeModeTB_DeviceCtrl")->isEnabled());
    EXPECT_TRUE(action("ChangeModeTB_VideoCtrl")->isEnabled());
}

TEST_F(CameraPartTest, FlipButtonsSetTheCamera) {
    start();
    connectCamera();
    auto* start3 = child<QAbstractButton>("VideoCtrlTB_RightOthers");
    ASSERT_NE(start3, nullptr);
    // The RightOthers flip, mode 3, is down at start.
    EXPECT_TRUE(start3->isChecked());
    // Each flip button with the camera flipMode it must set, 0 to 3.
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
        EXPECT_EQ(cam()->flipMode(), mode);
        // Exactly one flip is down.
        int down = 0;
        for (const auto& [other, unused] : rows)
            down += child<QAbstractButton>(other)->isChecked();
        EXPECT_EQ(down, 1);
    }
}

TEST_F(CameraPartTest, BrightnessAndContrastTrackBarsDriveTheCamera) {
    start();
    connectCamera();
    struct Row {
        const char* button;
        const char* trackBar;
        uint32_t id;
        int minimum, maximum, defaultValue, moved;
    };
    // Brightness spans -64..64, default 0, moved to 30; contrast spans 0..100, default 50, moved
    // to 80.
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
        settle();
        EXPECT_FALSE(bar->isEnabled());
        // Idle, it already shows the camera's range and value.
        EXPECT_EQ(bar->maximum(), r.maximum);
        EXPECT_EQ(bar->value(), control(r.id));
        // Pressing the button enables the bar for editing.
        button->click();
        settle();
        ASSERT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->minimum(), r.minimum);
        EXPECT_EQ(bar->maximum(), r.maximum);
        EXPECT_EQ(bar->value(), control(r.id)); // starts where the camera is
        // Setting the bar sends the value to the camera at once.
        bar->setValue(r.moved);
        EXPECT_EQ(control(r.id), r.moved);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // One page step adds 1: brightness 30 becomes 31, contrast 80 becomes 81.
        EXPECT_EQ(control(r.id), r.moved + 1); // page size 1
        // Released: back to the camera's default.
        button->click();
        settle();
        EXPECT_FALSE(bar->isEnabled());
        // Releasing restores the default on both the camera and the bar.
        EXPECT_EQ(control(r.id), r.defaultValue);
        EXPECT_EQ(bar->value(), r.defaultValue);
    }
}

TEST_F(CameraPartTest, ExposureButtonSwitchesBetweenManualAndAutomatic) {
    start();
    connectCamera();
    auto* button = child<QAbstractButton>("VideoCtrlTB_Exposure");
    auto* bar = child<QSlider>("VideoCtrlTB_ExposureTKB");
    ASSERT_TRUE(button && bar);
    // The virtual camera starts on aperture-priority automatic exposure.
    ASSERT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);

    // First click: manual exposure with the bar enabled.
    button->click();
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->value(), control(V4L2_CID_EXPOSURE_ABSOLUTE)); // kept where auto left it
    bar->setValue(1234);
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_ABSOLUTE), 1234);
    EXPECT_EQ(control(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);

    // Second click: back to automatic and the bar disabled.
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

TEST_F(CameraPartTest, SourceCommandOpensTheCameraControls) {
    start();
    connectCamera();
    int sliders = -1;
    // The source command runs a modal dialog; this zero-delay timer fires inside its event loop,
    // counts its sliders and rejects it so trigger returns. sliders stays -1 if no dialog was
    // found.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sliders = int(dialog->findChildren<QSlider*>().size());
        dialog->reject();
    });
    action("VideoSource")->trigger();
    EXPECT_GT(sliders, 0);
}

TEST_F(CameraPartTest, WhiteBalanceOnePushWaitsWithoutBlockingAndEndsManual) {
    start();
    connectCamera();
    // Starting on manual white balance shows the one-push switch to automatic and back.
    ASSERT_TRUE(scope->setControl(V4L2_CID_AUTO_WHITE_BALANCE, 0));
    auto* toolbar = cameraPart->videoControlToolbar();
    ASSERT_NE(toolbar, nullptr);
    // A 100 ms settle keeps the wait short.
    toolbar->setWhiteBalanceSettleMs(100);
    auto* button = child<QAbstractButton>("VideoCtrlTB_WhiteBlanceSet");
    ASSERT_NE(button, nullptr);

    button->click();
    // Back in the event loop at once, with the camera on automatic.
    EXPECT_EQ(control(V4L2_CID_AUTO_WHITE_BALANCE), 1);
    EXPECT_FALSE(button->isEnabled());
    button->click(); // ignored while settling
    // waitFor polls until the settle ends and re-enables the button, after which the camera is
    // back on manual, 0.
    ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
    EXPECT_EQ(control(V4L2_CID_AUTO_WHITE_BALANCE), 0);

    // Disconnected, the button does nothing and stays usable.
    disconnectCamera();
    button->click();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(CameraPartTest, ControlsHaveTheirHintsFromTheLanguageFile) {
    start();
    // One control of each kind: a flip button, a slider and two push buttons; each must carry a
    // non-empty tooltip.
    for (const char* name : {"VideoCtrlTB_RightOthers", "VideoCtrlTB_BrightnessTKB",
                             "VideoCtrlTB_Exposure", "VideoCtrlTB_WhiteBlanceSet"}) {
        auto* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->toolTip().isEmpty()) << name;
    }
}

TEST_F(CameraPartTest, TheDevicesMenuListsTheCamerasAndKeepsTheChoiceOnARebuild) {
    // Two cameras: the virtual one listed at index 0, the scriptable one at index 1.
    withFake = true;
    start();
    EXPECT_TRUE(form->menu("DevicesEnum")->isEnabled());
    EXPECT_EQ(deviceItems(), (QStringList{"KQ06 Virtual Microscope # 0", "Fake KQ # 1 *"}))
        << "the last camera listed is chosen first";
    // Picking the first entry connects to its node, "virtual:0".
    form->menu("DevicesEnum")->actions().at(0)->trigger();
    EXPECT_TRUE(state->deviceConnected()) << "choosing a camera connects it";
    EXPECT_EQ(cam()->connectedDevice().node, "virtual:0");
    // After a rebuild the check follows the connected camera.
    cameraPart->ReSearchDevice();
    EXPECT_EQ(deviceItems(), (QStringList{"KQ06 Virtual Microscope # 0 *", "Fake KQ # 1"}));
    // Another camera while connected switches in one step.
    form->menu("DevicesEnum")->actions().at(1)->trigger();
    EXPECT_TRUE(state->deviceConnected());
    EXPECT_EQ(cam()->connectedDevice().node, "fake:0");
}

TEST_F(CameraPartTest, UnplugDisconnectsAndTheSameCameraResumesWithItsFormatAndControls) {
    start();
    ASSERT_EQ(deviceItems(), QStringList{"KQ06 Virtual Microscope # 0 *"});
    connectCamera();
    // A non-default format and brightness 40 are set so their return after the replug can be
    // checked.
    chooseFormat(StreamFormat{kYuyv, 1280, 720, {1, 30}});
    auto* brightness = child<QAbstractButton>("VideoCtrlTB_Brightness");
    auto* brightnessBar = child<QSlider>("VideoCtrlTB_BrightnessTKB");
    brightness->click();
    brightnessBar->setValue(40);
    ASSERT_EQ(control(V4L2_CID_BRIGHTNESS), 40);
    // Cleared so only messages from the unplug on are counted.
    user.asked.clear();

    scope->unplug();
    // The unplug is noticed asynchronously, so the test polls for the disconnect.
    ASSERT_TRUE(waitFor([&] { return !state->deviceConnected(); }));
    settle();
    // Unplugged: nothing found, an empty disabled menu, no Connect button, the "No camera found"
    // label and start panel, and the part waiting to resume.
    EXPECT_FALSE(state->deviceFound());
    EXPECT_TRUE(deviceItems().isEmpty());
    EXPECT_FALSE(form->menu("DevicesEnum")->isEnabled());
    EXPECT_FALSE(form->mainButton("Connect_Btn")->isVisibleTo(form.get()));
    EXPECT_EQ(child<QLabel>("DeviceFound_Lab")->text(), "No camera found");
    EXPECT_TRUE(child<QWidget>("StartPanel")->isVisibleTo(form.get()));
    EXPECT_TRUE(cameraPart->waitingToResume());

    scope->replug();
    // Brightness back at 0 means the 40 seen later must be reapplied by the part.
    ASSERT_TRUE(scope->setControl(V4L2_CID_BRIGHTNESS, 0)); // a camera back from power-up
    ASSERT_TRUE(waitFor([&] { return state->deviceConnected(); }));
    ASSERT_TRUE(waitFor([&] { return cam()->framesShown() > 0; }));
    EXPECT_EQ(cam()->streamFormat(), (StreamFormat{kYuyv, 1280, 720, {1, 30}}));
    EXPECT_EQ(control(V4L2_CID_BRIGHTNESS), 40);
    EXPECT_TRUE(brightness->isChecked());
    EXPECT_FALSE(cameraPart->waitingToResume());
    EXPECT_TRUE(user.asked.empty()) << "nothing for the user to click away";
    EXPECT_EQ(deviceItems(), QStringList{"KQ06 Virtual Microscope # 0 *"});
}

TEST_F(CameraPartTest, ADisconnectByTheUserIsNotUndoneByAReplug) {
    start();
    connectCamera();
    disconnectCamera();
    scope->unplug();
    settle();
    scope->replug();
    settle();
    // A predicate that never holds spends the whole 200 wait running events, giving any reconnect
    // time to happen.
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(state->deviceConnected());
    EXPECT_TRUE(state->deviceFound());
}

TEST_F(CameraPartTest, AnUnplugDuringAConnectIsHandledAfterIt) {
    withFake = true;
    start();
    fake->failStart = true; // the connect ends in a message box
    bool unpluggedInside = false;
    // Stands in for the user, records each message and answers Ok; in the first box it unplugs the
    // virtual camera, and the menu must still list both cameras, so the device change waits for
    // the connect.
    platform::setMessageBoxHandler(
        [&](const QString& text, const QString&, platform::MsgButtons, platform::MsgIcon) {
            user.asked.push_back({text, {}, {}, {}});
            // While the box is open the window's events run: the virtual
            // camera goes away now.
            scope->unplug();
            settle();
            unpluggedInside = state->deviceFound() && deviceItems().size() == 2;
            return platform::MsgResult::Ok;
        });
    cameraPart->Connect_BtnClick();
    EXPECT_TRUE(unpluggedInside) << "the device change waited for the connect";
    // The camera's reason first, then the connect's own message.
    ASSERT_EQ(user.asked.size(), 2u);
    EXPECT_EQ(user.asked[1].text, "The camera could not be connected.");
    EXPECT_FALSE(fake->isOpen()) << "a failed connect lets go of the device";
    // Once the connect ends the menu holds only the scriptable camera, now index 0.
    EXPECT_EQ(deviceItems(), QStringList{"Fake KQ # 0 *"}) << "handled once the connect ended";
}

TEST_F(CameraPartTest, ARememberedFormatTheCameraRefusesLeavesTheSettingsFile) {
    // 1024x768 YUYV is stored, a format the virtual camera refuses.
    user.writeSettings("[FMT_Setting]\nDefData.FMT_Width=1024\nDefData.FMT_Height=768\n"
                       "DefData.FMT_MediaSubType={32595559-0000-0010-8000-00AA00389B71}\n");
    start();
    connectCamera();
    // The connect uses another size and clears the stored format: width 0 and an empty subtype in
    // both the file and the record.
    EXPECT_NE(cam()->streamFormat().width, 1024);
    const platform::IniFile ini = platform::IniFile::parse(user.settingsBytes());
    EXPECT_EQ(ini.value("FMT_Setting", "DefData.FMT_Width"), "0");
    EXPECT_EQ(ini.value("FMT_Setting", "DefData.FMT_MediaSubType"), "");
    EXPECT_EQ(settings().FMT_Width, 0);
}

TEST_F(CameraPartTest, TheDeviceControlToolbarSizeDisconnectsTheCamera) {
    start();
    connectCamera();
    // The device-control toolbar size drops the connection and is recorded as the size mode.
    form->applyWindowSize(app::kDeviceToolbarSize);
    EXPECT_FALSE(state->deviceConnected());
    EXPECT_EQ(state->windowSizeMode(), app::kDeviceToolbarSize);
}

TEST(FittedVideo, KeepsThePicturesShapeInTheVideoArea) {
    struct Case {
        QSize area, picture;
        QRect place;
    };
    // 1280x720 in 400x300 scales by 400/1280 to 400x225 and centres at y=(300-225)/2=37; 640x480
    // in 1280x720 scales by 1.5 to 960x720 at x=160; an empty picture fills the area.
    const Case cases[] = {
        {{400, 300}, {1280, 720}, {0, 37, 400, 225}},  // 16:9 in Normal: bars above and below
        {{400, 300}, {1600, 1200}, {0, 0, 400, 300}},  // 4:3 fills it
        {{1280, 720}, {640, 480}, {160, 0, 960, 720}}, // 4:3 in a 16:9 size: bars at the sides
        {{400, 300}, {}, {0, 0, 400, 300}},            // no picture yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::fittedVideo(c.area, c.picture), c.place) << c.picture.width();
}

TEST_F(CameraPartTest, AWideFormatShowsUnstretched) {
    start();
    connectCamera();
    chooseFormat(StreamFormat{kYuyv, 1280, 720, {1, 30}});
    // The camera widget lands where fittedVideo puts a 16:9 picture in a 400x300 area; a 4:3
    // format fills it.
    EXPECT_EQ(cam()->geometry(), QRect(0, 37, 400, 225));
    chooseFormat(StreamFormat{kYuyv, 640, 480, {1, 30}});
    EXPECT_EQ(cam()->geometry(), QRect(0, 0, 400, 300));
}

} // namespace
