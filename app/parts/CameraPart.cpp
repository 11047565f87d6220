/*
 * Places the camera component in the main window's video host and drives it from commands, menus
 * and device watchers. attach builds the component and routes its signals into the program state,
 * and start launches the watchers and the first search. From then on Connect_BtnClick toggles the
 * connection, and devicesChanged rebuilds the Devices menu on each plug or unplug. connectGuard_
 * marks a connect or disconnect in progress, and a device change arriving then is only flagged in
 * deviceChangePending_. When the running camera disappears, cameraLost stores it and its picture
 * controls in resume_, and tryResume reconnects once a search lists it again.
 */
#include "app/parts/CameraPart.h"

#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WindowSizes.h"
#include "app/WorkModes.h"
#include "app/parts/VideoControlToolbar.h"
#include "app/parts/VirtualCameraSignals.h"

#include "camera/Backends.h"
#include "camera/MediaSubtype.h"
#include "camera/VideoCameraDS.h"

#include "platform/DiagnosticLog.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <QUuid>

#include <malloc.h>

namespace app {

namespace {

void log(const QString& line) {
    platform::DiagnosticLog::append(line);
}

// Sets a flag for the length of a scope, whatever way the scope ends.
class Guard {
public:
    explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~Guard() { flag_ = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    bool& flag_;
};

// Whether two records name the same physical camera: the same model and,
// as far as the records tell, the same unit in the same port.
bool sameCamera(const camera::DeviceInfo& a, const camera::DeviceInfo& b) {
    // A different vendor or product id always means a different camera.
    if (a.vendorId != b.vendorId || a.productId != b.productId)
        return false;
    // A serial on either side decides alone: the records match only when both carry the same
    // serial, so a record with a serial never matches one without.
    if (!a.serial.isEmpty() || !b.serial.isEmpty())
        return a.serial == b.serial;
    // Without serials the USB parent decides, and only when neither record has one is the device
    // node compared.
    if (!a.usbParent.isEmpty() || !b.usbParent.isEmpty())
        return a.usbParent == b.usbParent;
    return a.node == b.node;
}

// Replugged cameras need a moment before their node opens (udev sets the
// rights after announcing it); the resume tries again a few times.
constexpr int kResumeAttempts = 4;
// The first try plus three retries 750 ms apart make the last attempt about 2.25 s after the
// first.
constexpr int kResumeRetryMs = 750;

} // namespace

// An empty factory is replaced in attach by one built from the virtual-camera setting.
CameraPart::CameraPart(BackendFactory backends) : backends_(std::move(backends)) {}

// Stops every watcher, since their callbacks capture this object.
CameraPart::~CameraPart() {
    for (auto& w : watchers_)
        w->stop();
}

camera::TVideoCameraDS* CameraPart::component() const {
    return camera_.data();
}

VideoControlToolbar* CameraPart::videoControlToolbar() const {
    return videoControls_.data();
}

void CameraPart::attach(Workbench& bench) {
    bench_ = &bench;
    ProgramState& state = bench.state();
    // Only a factory passed to the constructor skips this default. The lambda captures wantVirtual
    // by value, so the setting is read once, here.
    const bool wantVirtual = camera::virtualCameraWanted(state.settings().options.virtualCamera);
    if (!backends_)
        backends_ = [wantVirtual] { return camera::createBackends(wantVirtual); };

    QWidget* host = bench.region(Region::VideoHost);
    // The video host owns the component. camera_ is a QPointer and turns null if the host deletes
    // it first.
    camera_ = new camera::TVideoCameraDS(host);
    camera_->setObjectName(QStringLiteral("VideoCameraDS"));
    camera_->setGeometry(host->rect());
    for (auto& backend : backends_())
        camera_->addBackend(std::move(backend));
    // What the parts draw over the video, and the mouse they claim on it.
    camera_->useLayers(bench.videoLayers());
    bench.setVideoSurface(camera_->videoView());
    camera_->show();
    bench.provideService<CameraService>(*this);

    // The picture keeps its shape: a 16:9 format in a 4:3 video area shows
    // with bars, never stretched.
    connect(&bench, &Workbench::videoAreaChanged, this, &CameraPart::fitVideo);
    connect(&state, &ProgramState::pictureSizeChanged, this, &CameraPart::fitVideo);
    // The component itself reports connection and picture size to the program state, so the
    // connect code in this part does not set them.
    connect(camera_, &camera::TVideoCameraDS::connectionChanged, &state,
            &ProgramState::setDeviceConnected);
    connect(camera_, &camera::TVideoCameraDS::pictureSizeChanged, &state,
            &ProgramState::setPictureSize);
    connect(camera_, &camera::TVideoCameraDS::deviceLost, this, &CameraPart::cameraLost);
    connect(camera_, &camera::TVideoCameraDS::rememberedFormatRefused, this,
            &CameraPart::keepRefusedFormatOut);

    // The stored preview format (the camera's own when damaged).
    const DefDataRecord& d = state.settings().DefData;
    // A stored subtype that is not a GUID yields a null subtype, and the log line quotes at most
    // 64 of its characters.
    const PreviewFormat format = previewFormatFromSettings(d);
    if (!d.FMT_MediaSubType.isEmpty() && format.subtype.isNull())
        log(QStringLiteral("Settings: preview subtype \"%1\" is not a GUID, camera default used")
                .arg(d.FMT_MediaSubType.left(64)));
    // A null subtype gives fourcc 0, and then the stored width and height are passed as 0 too. A
    // valid subtype passes its fourcc with the stored size, for example 1600x1200.
    const uint32_t fourcc =
        format.subtype.isNull()
            ? 0
            : camera::subtypeTextToFourcc(format.subtype.toString(QUuid::WithBraces));
    camera_->SetPreviewFormat(fourcc, fourcc ? format.width : 0, fourcc ? format.height : 0);
    camera_->SetPreviewDefalutState(1, d.MJPG_2M);

    mjpgItem_ = bench.command("SetMJPGPreview");
    devicesMenu_ = bench.menu("DevicesEnum");
    mjpgItem_->setChecked(d.MJPG_2M);
    // Toggling the item stores the choice in the settings and hands it to the component at once,
    // with or without a connected camera.
    connect(mjpgItem_, &QAction::triggered, this, [this, &state](bool checked) {
        state.settings().DefData.MJPG_2M = checked;
        camera_->SetPreviewDefalutState(1, checked);
    });
    connect(bench.command("VideoFormat"), &QAction::triggered, this, &CameraPart::VideoFormatClick);
    connect(bench.command("VideoSource"), &QAction::triggered, this, &CameraPart::VideoSourceClick);
    connect(bench.mainButton("Connect_Btn"), &QAbstractButton::clicked, this,
            &CameraPart::Connect_BtnClick);

    // The group is exclusive, so at most one device item is checked. The menu stays disabled until
    // a search finds a device.
    deviceItems_ = new QActionGroup(this);
    deviceItems_->setExclusive(true);
    devicesMenu_->setEnabled(false);

    // The toolbar asks for the component through this lambda instead of keeping its own pointer.
    videoControls_ =
        new VideoControlToolbar([this] { return component(); }, bench.region(Region::Client));
    bench.registerModeToolbar(WorkMode::VideoCtrl, videoControls_);
    connect(&bench, &Workbench::languageApplied, videoControls_, &VideoControlToolbar::applyHints);
    videoControls_->applyHints();

    // "Device Control Toolbar" leaves no room for the video.
    connect(&state, &ProgramState::windowSizeModeChanged, this, [this](int code) {
        const ProgramState& s = bench_->state();
        if (code == kDeviceToolbarSize && s.deviceConnected() && !s.videoPlaying())
            Connect_BtnClick();
    });

    // A simulated camera can be unplugged and plugged from outside.
    for (camera::CameraBackend* b : camera_->backends())
        if (camera::SimulatedDevice* simulated = b->simulated()) {
            new VirtualCameraSignals(*simulated, this);
            break;
        }
    bench.provide(Feature::Camera);
}

void CameraPart::start() {
    // Backends that give no watcher are skipped. watchers_ keeps the rest, which the destructor
    // and StopSearch stop.
    for (camera::CameraBackend* b : camera_->backends())
        if (auto watcher = b->makeWatcher())
            watchers_.push_back(std::move(watcher));
    for (auto& watcher : watchers_) {
        // Watchers report from their own threads; the search touches widgets.
        const bool started = watcher->start([this] {
            // The callback only queues devicesChanged on this object's thread, so the search
            // itself runs there.
            QMetaObject::invokeMethod(this, &CameraPart::devicesChanged, Qt::QueuedConnection);
        });
        if (!started)
            log(QStringLiteral("A device watcher could not start; plugged cameras show after "
                               "a restart"));
    }
    // The first search fills the Devices menu before anything is connected.
    ReSearchDevice();
}

bool CameraPart::ReSearchDevice() {
    if (!camera_)
        return false;
    // The device chosen before the search, to keep it chosen afterwards.
    const camera::DeviceInfo chosen =
        connected_.node.isEmpty() ? camera_->deviceInfo(camera_->selectedDevice()) : connected_;
    const bool found = camera_->SearchDevice();
    if (found)
        NewMenuItem(chosen);
    else {
        // When no camera is found, every menu item is deleted, which also takes it out of the menu
        // and the group, and the menu is disabled.
        for (QAction* a : deviceItems_->actions())
            delete a;
        devicesMenu_->setEnabled(false);
    }
    bench_->state().setDeviceFound(found);
    return found;
}

void CameraPart::NewMenuItem(const camera::DeviceInfo& before) {
    std::array<QString, camera::TVideoCameraDS::kSlots> names;
    // A slot whose map entry is -1 is left out and every other slot is listed, so map {0, -1, 2,
    // ...} lists slots 0 and 2.
    std::array<int, camera::TVideoCameraDS::kSlots> map{};
    camera_->GetDeviceIndexName(names, map);
    std::vector<int> present;
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != -1)
            present.push_back(int(i));
    if (present.empty())
        return;

    // The device chosen before stays chosen while it is still there (the
    // running camera above all); otherwise the last one listed is.
    int selected = present.back();
    // A default record with an empty node matches nothing, so the last listed slot stays selected.
    // When several slots match, the last of them wins.
    if (!before.node.isEmpty())
        for (int slot : present)
            if (sameCamera(camera_->deviceInfo(slot), before))
                selected = slot;

    for (QAction* a : deviceItems_->actions())
        delete a;
    // Items read like "name # 2". The slot kept in the item's data lets SubDevicesClick and
    // tryResume check the right item.
    for (int slot : present) {
        QAction* item =
            devicesMenu_->addAction(names[size_t(slot)] + QStringLiteral(" # %1").arg(slot));
        item->setCheckable(true);
        item->setData(slot);
        item->setChecked(slot == selected);
        deviceItems_->addAction(item);
        connect(item, &QAction::triggered, this, [this, slot] { SubDevicesClick(slot); });
    }
    // The component's selection is set to the checked slot, so the menu and the component agree.
    camera_->SetDeviceIndex(selected);
    devicesMenu_->setEnabled(true);
}

// Choosing a device while another is connected runs Connect_BtnClick twice: the first call
// disconnects and the second connects the new choice. Choosing the connected camera again does
// nothing, and with nothing connected only the connect runs.
void CameraPart::SubDevicesClick(int slot) {
    camera_->SetDeviceIndex(slot);
    for (QAction* a : deviceItems_->actions())
        a->setChecked(a->data().toInt() == slot);
    if (bench_->state().deviceConnected()) {
        if (sameCamera(camera_->deviceInfo(slot), connected_))
            return; // already showing it
        Connect_BtnClick();
    }
    Connect_BtnClick();
}

void CameraPart::Connect_BtnClick() {
    // A call made while the guard is set returns at once, so a nested call cannot start a second
    // connect or disconnect.
    if (connectGuard_ || !camera_)
        return;
    {
        Guard guard(connectGuard_);
        ProgramState& state = bench_->state();
        resume_.reset(); // the user decides now
        // The button toggles. When a device is connected or none was found, it disconnects and
        // resets the model flags; otherwise it connects the selected device.
        if (state.deviceConnected() || !state.deviceFound()) {
            DisconnectSequence();
            state.setModel(false, false, false);
        } else {
            connectSelected(false);
        }
    }
    // A plug or unplug that arrived meanwhile is handled now.
    if (deviceChangePending_) {
        deviceChangePending_ = false;
        devicesChanged();
    }
}

bool CameraPart::connectSelected(bool quiet) {
    ProgramState& state = bench_->state();
    bool ok = camera_->DeviceConnect();
    if (ok && deviceChangePending_) {
        // The set of devices changed while connecting: make sure the camera
        // is still there before calling the connect a success.
        deviceChangePending_ = false;
        // If the newly connected device is missing from the refreshed list, the connection is
        // undone and counted as a failure.
        ReSearchDevice();
        if (findListed(camera_->connectedDevice()) < 0) {
            camera_->DeviceDisConnect();
            ok = false;
        }
    }
    if (!ok) {
        log(QStringLiteral("Connect Error"));
        // quiet is passed by the automatic resume. It skips the message box here, and after a
        // success it skips the toolbar and white-balance resets.
        if (!quiet) {
            bench_->showMessage("ConnectFailed_MsgBox", "ErrorTitle_MsgBox",
                                platform::MsgButtons::Ok, platform::MsgIcon::Error);
            log(QStringLiteral("Connect Failed"));
        }
        return false;
    }
    // The program state heard of the connection from the component itself.
    connected_ = camera_->connectedDevice();
    if (!quiet) {
        if (videoControls_)
            videoControls_->resetForNewConnection();
        camera_->VideoProcAmp_Auto(7, 1); // white balance back to automatic
    }
    // When the work mode is Draw, it is chosen again after each successful connect.
    if (state.workMode() == WorkMode::Draw)
        bench_->workModes().choose(WorkMode::Draw);
    return true;
}

void CameraPart::DisconnectSequence() {
    // Listeners to aboutToDisconnect run before the mode toolbars are reset and the stream is
    // closed.
    if (bench_)
        emit bench_->aboutToDisconnect();
    bench_->workModes().ChangeModeTB_ChangeReset();
    if (camera_)
        camera_->DeviceDisConnect(); // the component tells the program state
    // connected_ is cleared after the disconnect, so a later ReSearchDevice keeps the menu's
    // selection instead of the old camera.
    connected_ = {};
    // What the stream's buffers held goes back to the system.
    malloc_trim(0);
}

void CameraPart::devicesChanged() {
    // Reports arriving while the program closes are dropped.
    if (!camera_ || bench_->state().appClosing())
        return;
    if (connectGuard_) {
        // A connect or disconnect is in progress. Connect_BtnClick replays the change once it
        // finishes.
        deviceChangePending_ = true;
        return;
    }
    ReSearchDevice();
    // A connected camera missing from the new list is treated as unplugged. Either way, tryResume
    // then checks whether an awaited camera is back.
    if (bench_->state().deviceConnected() && findListed(connected_) < 0)
        cameraLost();
    tryResume();
}

void CameraPart::cameraLost() {
    // With neither a stored device nor a connection in the state, there is nothing to resume, so a
    // repeated loss report for the same unplug is ignored.
    if (connected_.node.isEmpty() && !bench_->state().deviceConnected())
        return;
    log(QStringLiteral("The camera went away while connected; waiting for it to come back"));
    // The picture controls are captured before the disconnect, while the stream still exists.
    resume_ = Resume{connected_, camera_->pictureControls().snapshot()};
    {
        // Under the guard, device reports during the disconnect are only flagged instead of
        // starting a search midway.
        Guard guard(connectGuard_);
        DisconnectSequence();
        bench_->state().setModel(false, false, false);
    }
    tryResume();
}

void CameraPart::tryResume() {
    // Nothing happens without a pending resume, while a camera is connected, or inside a connect.
    // devicesChanged calls here again after each later search.
    if (!resume_ || bench_->state().deviceConnected() || connectGuard_)
        return;
    // If the device is not listed yet, a later plug report retries. The slot found here stays
    // fixed for every attempt below.
    const int slot = findListed(resume_->device);
    if (slot < 0)
        return;
    int attempts = 0;
    // attempts is captured by value in a mutable lambda. The direct call below raises it to 1, and
    // the timer gets a copy holding 1, which its ticks raise to 2, 3 and 4. That allows at most
    // four connects.
    auto tryOnce = [this, slot, attempts]() mutable {
        // Returning true ends the retries, because the resume was cancelled, for example by the
        // user's own connect, or something connected meanwhile.
        if (!resume_ || bench_->state().deviceConnected())
            return true;
        camera_->SetDeviceIndex(slot);
        for (QAction* a : deviceItems_->actions())
            a->setChecked(a->data().toInt() == slot);
        bool ok = false;
        {
            // connectSelected runs under the guard, so device reports during the connect wait as
            // pending.
            Guard guard(connectGuard_);
            ok = connectSelected(true);
        }
        if (ok) {
            // The snapshot taken in cameraLost is put back on the reconnected camera before the
            // resume is dropped.
            camera_->pictureControls().restore(resume_->controls);
            resume_.reset();
            log(QStringLiteral("The camera is back; preview resumed"));
            return true;
        }
        return ++attempts >= kResumeAttempts;
    };
    if (tryOnce())
        return;
    // The timer is parented to this part and deletes itself once tryOnce reports done.
    auto* timer = new QTimer(this);
    timer->setInterval(kResumeRetryMs);
    connect(timer, &QTimer::timeout, this, [timer, tryOnce]() mutable {
        if (tryOnce())
            timer->deleteLater();
    });
    timer->start();
}

QRect fittedVideo(QSize area, QSize picture) {
    // An empty area or picture returns the whole area at the origin, for example before any format
    // is known.
    if (area.isEmpty() || picture.isEmpty())
        return QRect(QPoint(0, 0), area);
    // Example: an 800x600 area and a 1920x1080 picture scale to 800x450, placed at (0, 75),
    // leaving 75-pixel bars above and below.
    const QSize fitted = picture.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
                 fitted);
}

void CameraPart::fitVideo() {
    if (!camera_)
        return;
    const QRect place =
        fittedVideo(bench_->region(Region::VideoHost)->size(), bench_->state().pictureSize());
    // The component takes the fitted size and is moved inside the host, whose uncovered rest forms
    // the bars.
    camera_->ResizeVideoWindow(place.width(), place.height());
    camera_->move(place.topLeft());
}

int CameraPart::findListed(const camera::DeviceInfo& device) const {
    // A record with no node, such as a cleared connected_, never matches.
    if (device.node.isEmpty())
        return -1;
    // Only entries the component marks as supported count, and the index of the first match is
    // returned.
    for (int i = 0; i < camera_->deviceCount(); ++i)
        if (camera_->isSupported(i) && sameCamera(camera_->deviceInfo(i), device))
            return i;
    return -1;
}

void CameraPart::keepRefusedFormatOut() {
    ProcessState& settings = bench_->state().settings();
    // Clearing the stored subtype and size lets attach pass fourcc 0 next time. MJPG_2M is re-read
    // from the component, and only these four members are written back.
    settings.DefData.FMT_MediaSubType.clear();
    settings.DefData.FMT_Width = 0;
    settings.DefData.FMT_Height = 0;
    settings.DefData.MJPG_2M = camera_->GetPreviewDefalutState(1);
    mjpgItem_->setChecked(settings.DefData.MJPG_2M);
    writeDefDataMembers(settings, {&DefDataRecord::FMT_MediaSubType, &DefDataRecord::FMT_Width,
                                   &DefDataRecord::FMT_Height, &DefDataRecord::MJPG_2M});
}

void CameraPart::VideoFormatClick() {
    if (!camera_ || !camera_->isConnected())
        return;
    ProgramState& state = bench_->state();
    // The format is read back whether or not the dialog changed it.
    if (!camera_->VideoFormatDlg())
        log(QStringLiteral("Video Format: format unchanged"));
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    camera_->GetPreviewFormat(fourcc, width, height);
    DefDataRecord& d = state.settings().DefData;
    // The fourcc becomes the subtype text that attach parses on the next start.
    d.FMT_MediaSubType = camera::fourccToSubtypeText(fourcc);
    d.FMT_Width = width;
    d.FMT_Height = height;
    // The picture size itself reaches the program state through the
    // component's own signal.
    if (!camera_->GetPreviewDefalutState(1)) {
        d.MJPG_2M = false;
        mjpgItem_->setChecked(false);
    }
}

void CameraPart::VideoSourceClick() {
    if (!camera_ || !camera_->isConnected())
        return;
    if (!camera_->VideoSourceDlg())
        bench_->showMessage("NoCameraControls_MsgBox", "AttentionTitle_MsgBox",
                            platform::MsgButtons::Ok, platform::MsgIcon::Info);
}

bool CameraPart::shutdown(ShutdownStep step) {
    switch (step) {
    // Stopping the watchers and dropping the pending resume first means no reconnect starts during
    // the later steps.
    case ShutdownStep::StopSearch:
        for (auto& w : watchers_)
            w->stop();
        resume_.reset();
        return true;
    case ShutdownStep::Disconnect:
        DisconnectSequence();
        return true;
    case ShutdownStep::ReleaseCamera:
        // The component is told to disconnect again after the Disconnect step, skipped only if the
        // host has already deleted it.
        if (camera_)
            camera_->DeviceDisConnect();
        return true;
    // The remaining steps need nothing from this part and report success.
    default:
        return true;
    }
}

} // namespace app
