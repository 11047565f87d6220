#pragma once

// The camera in the main window: the camera component in the video host,
// the connect button and its disconnect sequence, the "Devices" menu, plug
// and unplug, the format and source commands, the MJPG preview switch and
// the video-control toolbar of its work mode.
//
// Beyond connecting by hand, a camera that was streaming and is unplugged
// comes back by itself: when the same device reappears, the preview resumes
// with the same format and picture controls, without a message.

#include "app/Part.h"
#include "app/Workbench.h"
#include "app/services/CameraService.h"

#include "camera/CameraBackend.h"
#include "camera/DeviceWatcher.h"
#include "camera/PictureControls.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace camera {
class TVideoCameraDS;
}

namespace app {

class VideoControlToolbar;

// Where a picture of `picture` size shows in a video area: as large as
// fits, its shape kept, centred.
QRect fittedVideo(QSize area, QSize picture);

class CameraPart final : public QObject, public Part, public CameraService {
    Q_OBJECT
public:
    using BackendFactory = std::function<std::vector<std::unique_ptr<camera::CameraBackend>>()>;

    // By default: the virtual microscope when asked for, then the real
    // cameras. Each backend brings the watcher of its own devices.
    explicit CameraPart(BackendFactory backends = {});
    ~CameraPart() override;

    const char* name() const override { return "camera"; }
    void attach(Workbench& bench) override;
    void start() override;
    bool shutdown(ShutdownStep step) override;

    void Connect_BtnClick();
    void DisconnectSequence();
    bool ReSearchDevice();
    // Rebuilds the "Devices" menu from the last search, keeping `before`
    // chosen while it is listed.
    void NewMenuItem(const camera::DeviceInfo& before);
    void SubDevicesClick(int slot);
    void VideoFormatClick();
    void VideoSourceClick();

    camera::TVideoCameraDS* component() const override;
    VideoControlToolbar* videoControlToolbar() const;
    // The device the preview waits for after it was unplugged while streaming.
    bool waitingToResume() const { return resume_.has_value(); }

private:
    struct Resume {
        camera::DeviceInfo device;
        camera::PictureControls::Snapshot controls;
    };
    // Runs on this object's thread for every change a watcher reports.
    void devicesChanged();
    void cameraLost();
    bool connectSelected(bool quiet);
    void tryResume();
    int findListed(const camera::DeviceInfo& device) const;
    void keepRefusedFormatOut();
    void fitVideo();
    void applyConnectHint();

    BackendFactory backends_;
    Workbench* bench_ = nullptr;
    QPointer<camera::TVideoCameraDS> camera_; // owned by the video host
    QPointer<VideoControlToolbar> videoControls_;
    QActionGroup* deviceItems_ = nullptr;
    QMenu* devicesMenu_ = nullptr;
    QAction* mjpgItem_ = nullptr;
    std::vector<std::unique_ptr<camera::DeviceWatcher>> watchers_;
    camera::DeviceInfo connected_; // the device of the running preview
    std::optional<Resume> resume_;
    bool connectGuard_ = false;
    bool deviceChangePending_ = false;
};

} // namespace app
