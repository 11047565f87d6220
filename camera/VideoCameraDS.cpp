/*
 * A widget that owns the camera backends and the live view: it lists the devices every backend
 * offers, keeps their names and slot mapping in fixed arrays, and keeps the view covering its
 * whole area. Each resize and each frame taken notes the view's size. listed_ is the one record
 * behind the names, the index map, deviceInfo and backendOf.
 */
#include "camera/VideoCameraDS.h"

#include "camera/DeviceIdentity.h"

#include "platform/DiagnosticLog.h"

#include <QResizeEvent>

namespace camera {

TVideoCameraDS::TVideoCameraDS(QWidget* parent) : QWidget(parent) {
    resize(400, 300);
    // -1 marks a slot with no device.
    DeviceIndexMap.fill(-1);
    view_ = new VideoView(frames_, *layers_, this);
    view_->setGeometry(rect());
    // Noted once the view has its geometry, so a size is known before the first frame.
    noteViewSize();
    view_->setFlipMode(FlipMode);
}

void TVideoCameraDS::useLayers(LayerStack& layers) {
    layers_ = &layers;
    view_->setLayers(layers);
}

TVideoCameraDS::~TVideoCameraDS() {
    // The capture thread calls into this object: stop and join it first.
    stopStreaming();
    if (active_)
        active_->close();
}

void TVideoCameraDS::addBackend(std::unique_ptr<CameraBackend> backend) {
    if (backend)
        backends_.push_back(std::move(backend));
}

CameraBackend* TVideoCameraDS::backendOf(int deviceIndex) const {
    if (deviceIndex < 0 || size_t(deviceIndex) >= listed_.size())
        return nullptr;
    return listed_[size_t(deviceIndex)].backend;
}

std::vector<CameraBackend*> TVideoCameraDS::backends() const {
    std::vector<CameraBackend*> all;
    for (const auto& backend : backends_)
        all.push_back(backend.get());
    return all;
}

DeviceInfo TVideoCameraDS::deviceInfo(int index) const {
    if (index < 0 || size_t(index) >= listed_.size())
        return {};
    return listed_[size_t(index)].info;
}

bool TVideoCameraDS::SearchDevice() {
    // One record list feeds the names, the index map and the device opened,
    // so they cannot drift apart.
    std::vector<CameraBackend*> sources;
    for (const auto& backend : backends_)
        sources.push_back(backend.get());
    std::vector<ListedDevice> all = listBackendDevices(sources);
    std::vector<DeviceInfo> infos;
    infos.reserve(all.size());
    for (const ListedDevice& l : all) {
        // Each device writes two log lines, its identity then its name.
        platform::DiagnosticLog::append(QStringLiteral("dsDP:") + l.info.identity);
        platform::DiagnosticLog::append(QStringLiteral("dsDN:") + l.info.name);
        infos.push_back(l.info);
    }
    const DeviceSearch search = searchDevices(std::move(infos));
    listed_ = std::move(all);
    DeviceCount = int(listed_.size());
    DeviceIndexMap.fill(-1);
    for (QString& n : DeviceName)
        n.clear();
    for (size_t i = 0; i < listed_.size(); ++i) {
        // A device reporting no name is shown under a generic name rather than blank.
        DeviceName[i] = listed_[i].info.name.isEmpty() ? QStringLiteral("USB Video Device")
                                                       : listed_[i].info.name;
        // A listed device the search gave no mapping for gets -1.
        DeviceIndexMap[i] = i < search.indexMap.size() ? search.indexMap[i] : -1;
    }
    // Without a match the earlier selection stays.
    if (search.matched)
        SelectedDevice = search.selected;
    return search.matched;
}

void TVideoCameraDS::GetDeviceIndexName(std::array<QString, kSlots>& names,
                                        std::array<int, kSlots>& indexMap) const {
    names = DeviceName;
    indexMap = DeviceIndexMap;
}

void TVideoCameraDS::SetDeviceIndex(int index) {
    SelectedDevice = index;
}

void TVideoCameraDS::ResizeVideoWindow(int width, int height) {
    // The size is kept before resize changes it.
    previousViewSize_ = size();
    resize(width, height);
}

void TVideoCameraDS::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view is kept filling the widget, then its new size is noted.
    view_->setGeometry(rect());
    noteViewSize();
}

void TVideoCameraDS::takeNewestFrame() {
    noteViewSize(); // also catches a resize without an event and a new pixel ratio
    // take returns false when no new frame has arrived; then nothing is counted or repainted, so
    // calling this more often than frames come costs no redraws.
    if (!frames_.take())
        return;
    ++framesShown_;
    view_->update();
    emit frameShown();
}

} // namespace camera
