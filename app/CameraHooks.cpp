/*
 * Connects the camera component to the main window. The constructor keeps a factory of camera
 * backends. createVideoComponent builds the component in the video host and hands it those
 * backends. applyInterfaceDefaults then keeps the form, binds the camera menu commands, builds the
 * video-control band and hooks the mode buttons. The process state's DeviceConnected flag is
 * shared: connectClicked sets or clears it, deviceLost and disconnectSequence clear it, and
 * updateActions and updateModeToolbars read it with VideoPlaying and VmrAvailable. Most methods
 * return at once while no component exists.
 */
#include "app/CameraHooks.h"

#include "app/MainForm.h"
#include "app/MainWindowTables.h"
#include "app/ProcessState.h"
#include "app/VideoControlToolbar.h"

#include "camera/Backends.h"
#include "camera/MediaSubtype.h"
#include "camera/PictureState.h"
#include "camera/VideoCameraDS.h"

#include "lang/LangTexts.h"
#include "measure/MeasureStartupHooks.h"
#include "measure/SetRulerDlg.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QToolBar>
#include <QUuid>
#include <QWidget>

namespace app {

namespace {

// The work mode number whose row below is the VideoCtrl_ToolBar one.
constexpr int kVideoControlMode = 2;

// The toolbar each work mode shows while connected. Compare, video control
// and draw are always offered; a mode whose toolbar this build lacks is not.
struct ModeToolbarRow {
    // Matched against workModeTable's workMode to find the mode's button.
    int workMode;
    // Object name of the toolbar widget, looked up in the form on every update.
    const char* toolBar;
    // When VmrAvailable is false, such a mode's button is disabled and its toolbar hidden.
    bool needsRenderer;
    // Keeps the button enabled even when the toolbar widget is not found in the form.
    bool offeredWithoutToolbar;
};
// The Cross row and the mode 5 row are enabled only when their toolbars exist. Work mode 4 has no
// row, so its button is neither given an icon nor enabled here.
constexpr ModeToolbarRow kModeToolbars[] = {
    {0, "Compare_ToolBar", true, true},        {1, "Cross_ToolBar", true, false},
    {2, "VideoCtrl_ToolBar", false, true},     {3, "DrawRuler_ToolBar", true, true},
    {5, "KQ06_DevCtrl_ToolBar", false, false},
};

// Linear scan; null when no row has this mode or the form has no action of that name.
QAction* modeButton(TMainForm& form, int workMode) {
    for (const WorkModeRow& row : workModeTable())
        if (row.workMode == workMode)
            return form.findChild<QAction*>(QLatin1String(row.name));
    return nullptr;
}

// A missing action is skipped without a message.
void setActionEnabled(TMainForm& form, const char* name, bool enabled) {
    if (QAction* a = form.findChild<QAction*>(QLatin1String(name)))
        a->setEnabled(enabled);
}

} // namespace

// The default factory reads the virtual-camera option each time it is called, so the option set
// before createVideoComponent runs is the one used.
CameraStartupHooks::CameraStartupHooks(BackendFactory backends) : backends_(std::move(backends)) {
    if (!backends_)
        backends_ = [] {
            return camera::createBackends(
                camera::virtualCameraWanted(processState().options.virtualCamera));
        };
}

// Null before createVideoComponent, and again once the video host has destroyed the component.
camera::TVideoCameraDS* CameraStartupHooks::component() const {
    return camera_.data();
}

VideoControlToolbar* CameraStartupHooks::videoControlToolbar() const {
    return videoControls_.data();
}

void CameraStartupHooks::createVideoComponent(QWidget* videoHost) {
    // The video host becomes the parent and owner; camera_ only watches it.
    camera_ = new camera::TVideoCameraDS(videoHost);
    camera_->setObjectName(QStringLiteral("VideoCameraDS"));
    camera_->setGeometry(0, 0, 400, 300);
    // Calls the factory once per component and moves each backend in.
    for (auto& backend : backends_())
        camera_->addBackend(std::move(backend));
    // The component is the connection's context, so the connection ends when the component goes.
    QObject::connect(camera_, &camera::TVideoCameraDS::deviceLost, camera_,
                     [] { processState().DeviceConnected = false; });
    camera_->show();
}

void CameraStartupHooks::applyPreviewFormat(const PreviewFormat& format) {
    if (!camera_)
        return;
    // A null subtype gives fourcc 0, and then width and height are passed as 0 too. For example, a
    // null subtype stored with 1280×720 becomes SetPreviewFormat(0, 0, 0).
    const uint32_t fourcc =
        format.subtype.isNull()
            ? 0
            : camera::subtypeTextToFourcc(format.subtype.toString(QUuid::WithBraces));
    camera_->SetPreviewFormat(fourcc, fourcc ? format.width : 0, fourcc ? format.height : 0);
    // The stored "MJPG Preview" choice is read here too: it is part of the
    // format the next connect asks for.
    camera_->SetPreviewDefalutState(1, processState().DefData.MJPG_2M);
}

// Only refreshes the band's hints; does nothing before applyInterfaceDefaults has built the band.
void CameraStartupHooks::languageApplied(const QString&) {
    if (videoControls_)
        videoControls_->applyHints();
}

void CameraStartupHooks::applyInterfaceDefaults(TMainForm& form) {
    // Kept so VideoFormatClick can later reach the form's actions and UpdateActions.
    form_ = &form;
    bindMenuCommands(form);

    // The mode toolbars share one band under the video at left 0, top 364.
    QWidget* client = form.videoHost() ? form.videoHost()->parentWidget() : &form;
    // The band asks for the component through this getter each time, so it follows a component
    // created or destroyed later.
    videoControls_ = new VideoControlToolbar([this] { return component(); }, client);
    videoControls_->setGeometry(0, 364, 277, 36);
    videoControls_->hide();
    // The band overlaps the gallery's top edge; the toolbars lie above it.
    videoControls_->raise();

    modeToolbar_ = form.findChild<QToolBar*>(QStringLiteral("ChangeMode_ToolBar"));
    if (modeToolbar_) {
        modeToolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // A fixed toolbar needs no grip, which leaves room for all five modes.
        modeToolbar_->setMovable(false);
        modeToolbar_->setStyleSheet(
            QStringLiteral("QToolBar { spacing: 0px; padding: 0px; margin: 0px; }"
                           " QToolButton { padding: 1px; margin: 0px; }"));
        modeToolbar_->raise();
    }
    for (const ModeToolbarRow& row : kModeToolbars)
        if (QAction* a = modeButton(form, row.workMode)) {
            a->setIcon(workModeIcon(row.workMode));
            // Each mode button's press re-runs updateModeToolbars; the form is the context, so the
            // connection ends with the form.
            QObject::connect(a, &QAction::triggered, &form,
                             [this, f = &form] { updateModeToolbars(*f); });
        }
}

void CameraStartupHooks::bindMenuCommands(TMainForm& form) {
    // Actions the form lacks are skipped, so a missing menu item just stays unbound.
    auto on = [&form](const char* name, auto slot) {
        if (QAction* a = form.findChild<QAction*>(QLatin1String(name)))
            QObject::connect(a, &QAction::triggered, &form, slot);
    };
    on("VideoFormat", [this] { VideoFormatClick(); });
    on("VideoSource", [this] { VideoSourceClick(); });
    // The settings record follows the check in the main window; the
    // component takes it at the next connect.
    on("SetMJPGPreview", [this](bool checked) {
        if (camera_)
            camera_->SetPreviewDefalutState(1, checked);
    });
}

// The format is read back and stored whether or not the dialog reports a change; a false result is
// only logged.
void CameraStartupHooks::VideoFormatClick() {
    if (!camera_ || !camera_->Connected)
        return;
    ProcessState& state = processState();
    if (!camera_->VideoFormatDlg())
        platform::DiagnosticLog::append(QStringLiteral("Video Format: format unchanged"));

    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    camera_->GetPreviewFormat(fourcc, width, height);
    state.DefData.FMT_MediaSubType = camera::fourccToSubtypeText(fourcc);
    state.DefData.FMT_Width = width;
    state.DefData.FMT_Height = height;
    camera::sharedPicture().PictureSizeChanged = false;

    // Only turns the MJPG choice off, both in the settings and on the menu check; it never turns
    // it on.
    if (!camera_->GetPreviewDefalutState(1)) {
        state.DefData.MJPG_2M = false;
        if (form_)
            if (QAction* a = form_->findChild<QAction*>(QStringLiteral("SetMJPGPreview")))
                a->setChecked(false);
    }
    // A new format can change the picture's shape, so the ruler and the actions are refreshed
    // last.
    giveRulerPictureShape();
    if (form_)
        form_->UpdateActions();
}

void CameraStartupHooks::VideoSourceClick() {
    if (!camera_ || !camera_->Connected)
        return;
    // A false result is only logged; nothing else changes.
    if (!camera_->VideoSourceDlg())
        platform::DiagnosticLog::append(
            QStringLiteral("Video Source: the camera offers no controls"));
}

// nullopt tells the caller there is no component, apart from the search's own answer.
std::optional<bool> CameraStartupHooks::searchDevice() {
    if (!camera_)
        return std::nullopt;
    return camera_->SearchDevice();
}

// Toggles. If either the process flag or the component says connected, it disconnects. It returns
// true whenever a component exists, even after a failed connect, and false only without one.
bool CameraStartupHooks::connectClicked() {
    if (!camera_)
        return false;
    ProcessState& state = processState();
    if (state.DeviceConnected || camera_->Connected) {
        camera_->DeviceDisConnect();
        state.DeviceConnected = false;
        return true;
    }
    // Searches only when no device has been listed yet.
    if (camera_->DeviceCount == 0)
        camera_->SearchDevice();
    if (camera_->DeviceConnect()) {
        state.DeviceConnected = true;
        if (videoControls_)
            videoControls_->resetForNewConnection();
        giveRulerPictureShape();
        return true;
    }
    platform::DiagnosticLog::append(QStringLiteral("Connect Error"));
    // Falls back to the built-in English text when the language table has no entry.
    QString text = lang::text(QStringLiteral("ConnectFailed_MsgBox"));
    if (text.isEmpty())
        text = QStringLiteral("The camera could not be connected.");
    platform::ShowMessageBox(text, lang::text(QStringLiteral("AttentionTitle_MsgBox")),
                             platform::MsgButtons::Ok, platform::MsgIcon::Attention);
    return true;
}

// The ruler's default scales differ between 4:3 and 16:9 pictures.
void CameraStartupHooks::giveRulerPictureShape() {
    if (!camera_)
        return;
    if (measure::TSetRulerDlg* ruler = measure::setRulerDlg())
        ruler->setWideFormat(camera_->WideFormat);
}

// MJPG Preview can be changed only while disconnected, and the format menus only while connected.
void CameraStartupHooks::updateActions(TMainForm& form) {
    const ProcessState& state = processState();
    setActionEnabled(form, "VideoFormat", state.DeviceConnected);
    setActionEnabled(form, "VideoSource", state.DeviceConnected);
    setActionEnabled(form, "SetMJPGPreview", !state.DeviceConnected);
    updateModeToolbars(form);
}

// Example: connected, not playing, no renderer, Compare checked. Compare is disabled because it
// needs a renderer, shownMode ends as 0, so the VideoCtrl button is triggered and shownMode
// becomes 2. trigger emits triggered, and the handler from applyInterfaceDefaults enters this
// method again.
void CameraStartupHooks::updateModeToolbars(TMainForm& form) {
    const ProcessState& state = processState();
    const bool live = state.DeviceConnected && !state.VideoPlaying;
    if (modeToolbar_)
        modeToolbar_->setVisible(live);

    // -1 stands for no mode shown.
    int shownMode = -1;
    if (live) {
        for (const ModeToolbarRow& row : kModeToolbars) {
            QAction* a = modeButton(form, row.workMode);
            if (!a)
                continue;
            const bool present = form.findChild<QWidget*>(QLatin1String(row.toolBar)) != nullptr;
            a->setEnabled((present || row.offeredWithoutToolbar) &&
                          (state.VmrAvailable || !row.needsRenderer));
            // If more than one button is checked, the last row's mode wins.
            if (a->isChecked())
                shownMode = row.workMode;
        }
        // Without a renderer only the modes that need none stay usable.
        if (!state.VmrAvailable && shownMode != kVideoControlMode && shownMode != 5)
            if (QAction* a = modeButton(form, kVideoControlMode)) {
                a->trigger();
                shownMode = kVideoControlMode;
            }
    }
    // Also runs when not live, so every toolbar is hidden then.
    for (const ModeToolbarRow& row : kModeToolbars) {
        QWidget* bar = form.findChild<QWidget*>(QLatin1String(row.toolBar));
        if (bar)
            bar->setVisible(live && row.workMode == shownMode &&
                            (state.VmrAvailable || !row.needsRenderer));
    }
    if (videoControls_)
        videoControls_->updateControls(state.VmrAvailable);
}

// Clears the process flag even when there is no component, and always returns true.
bool CameraStartupHooks::disconnectSequence() {
    if (camera_ && camera_->Connected)
        camera_->DeviceDisConnect();
    processState().DeviceConnected = false;
    return true;
}

// Disconnects without checking Connected and leaves DeviceConnected as it is.
bool CameraStartupHooks::releaseCameraComponent() {
    if (camera_)
        camera_->DeviceDisConnect();
    return true;
}

} // namespace app
