#include "app/CameraHooks.h"

#include "app/ProcessState.h"

#include "camera/Backends.h"
#include "camera/MediaSubtype.h"
#include "camera/VideoCameraDS.h"

#include "lang/LangTexts.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

#include <QUuid>
#include <QWidget>

namespace app {

void CameraStartupHooks::createVideoComponent(QWidget* videoHost) {
    camera_ = new camera::TVideoCameraDS(videoHost);
    camera_->setObjectName(QStringLiteral("VideoCameraDS"));
    camera_->setGeometry(0, 0, 400, 300);
    for (auto& backend :
         camera::createBackends(camera::virtualCameraWanted(processState().options.virtualCamera)))
        camera_->addBackend(std::move(backend));
    QObject::connect(camera_, &camera::TVideoCameraDS::deviceLost, camera_,
                     [] { processState().DeviceConnected = false; });
    camera_->show();
}

void CameraStartupHooks::applyPreviewFormat(const PreviewFormat& format) {
    if (!camera_)
        return;
    const uint32_t fourcc =
        format.subtype.isNull()
            ? 0
            : camera::subtypeTextToFourcc(format.subtype.toString(QUuid::WithBraces));
    camera_->SetPreviewFormat(fourcc, fourcc ? format.width : 0, fourcc ? format.height : 0);
}

std::optional<bool> CameraStartupHooks::searchDevice() {
    if (!camera_)
        return std::nullopt;
    return camera_->SearchDevice();
}

bool CameraStartupHooks::connectClicked() {
    if (!camera_)
        return false;
    ProcessState& state = processState();
    if (state.DeviceConnected || camera_->Connected) {
        camera_->DeviceDisConnect();
        state.DeviceConnected = false;
        return true;
    }
    if (camera_->DeviceCount == 0)
        camera_->SearchDevice();
    if (camera_->DeviceConnect()) {
        state.DeviceConnected = true;
        return true;
    }
    platform::DiagnosticLog::append(QStringLiteral("Connect Error"));
    QString text = lang::text(QStringLiteral("ConnectFailed_MsgBox"));
    if (text.isEmpty())
        text = QStringLiteral("The camera could not be connected.");
    platform::ShowMessageBox(text, lang::text(QStringLiteral("AttentionTitle_MsgBox")),
                             platform::MsgButtons::Ok, platform::MsgIcon::Attention);
    return true;
}

bool CameraStartupHooks::disconnectSequence() {
    if (camera_ && camera_->Connected)
        camera_->DeviceDisConnect();
    processState().DeviceConnected = false;
    return true;
}

bool CameraStartupHooks::releaseCameraComponent() {
    if (camera_)
        camera_->DeviceDisConnect();
    return true;
}

} // namespace app
