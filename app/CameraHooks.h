#pragma once

// Puts the camera component into the main window: creates it in the video
// host, hands it the stored preview format, searches the cameras and
// connects or disconnects on the connect button. It also binds the camera's
// menu commands ("Video Format", "Video Sourec", "MJPG Preview") and the
// video-control toolbar to the component.

#include "app/StartupHooks.h"

#include "camera/CameraBackend.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QToolBar;

namespace camera {
class TVideoCameraDS;
}

namespace app {

class VideoControlToolbar;

class CameraStartupHooks : public StartupHooks {
public:
    using BackendFactory = std::function<std::vector<std::unique_ptr<camera::CameraBackend>>()>;
    // The cameras the component lists; by default the virtual microscope
    // when asked for, then the real cameras.
    explicit CameraStartupHooks(BackendFactory backends = {});

    void createVideoComponent(QWidget* videoHost) override;
    void applyPreviewFormat(const PreviewFormat& format) override;
    void languageApplied(const QString& language) override;
    void applyInterfaceDefaults(TMainForm& form) override;
    std::optional<bool> searchDevice() override;
    // The component paints every frame itself, so the live view is always usable.
    std::optional<bool> videoRendererUsable() override { return true; }
    bool connectClicked() override;
    void updateActions(TMainForm& form) override;
    bool disconnectSequence() override;
    bool releaseCameraComponent() override;

    // "Video Format": the format dialog, then the chosen format into the
    // settings record and the MJPG preview check.
    void VideoFormatClick();
    // "Video Sourec": the camera's own picture controls.
    void VideoSourceClick();

    camera::TVideoCameraDS* component() const;
    VideoControlToolbar* videoControlToolbar() const;

private:
    void bindMenuCommands(TMainForm& form);
    void updateModeToolbars(TMainForm& form);
    void giveRulerPictureShape();

    BackendFactory backends_;
    QPointer<camera::TVideoCameraDS> camera_; // owned by the video host
    QPointer<TMainForm> form_;
    QPointer<VideoControlToolbar> videoControls_; // owned by the main window
    QPointer<QToolBar> modeToolbar_;
};

} // namespace app
