#pragma once

// Puts the camera component into the main window: creates it in the video
// host, hands it the stored preview format, searches the cameras and
// connects or disconnects on the connect button.

#include "app/StartupHooks.h"

namespace camera {
class TVideoCameraDS;
}

namespace app {

class CameraStartupHooks : public StartupHooks {
public:
    void createVideoComponent(QWidget* videoHost) override;
    void applyPreviewFormat(const PreviewFormat& format) override;
    std::optional<bool> searchDevice() override;
    // The component paints every frame itself, so the live view is always usable.
    std::optional<bool> videoRendererUsable() override { return true; }
    bool connectClicked() override;
    bool disconnectSequence() override;
    bool releaseCameraComponent() override;

    camera::TVideoCameraDS* component() const { return camera_; }

private:
    camera::TVideoCameraDS* camera_ = nullptr; // owned by the video host
};

} // namespace app
