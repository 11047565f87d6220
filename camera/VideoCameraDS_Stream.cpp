// Connect and disconnect, format negotiation and the start and stop of the
// stream (the "graph" the rest of the program speaks of).

#include "camera/VideoCameraDS.h"

#include "camera/CameraDialogs.h"
#include "camera/PictureGeometry.h"

#include "lang/LangTexts.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

namespace camera {

namespace {
void logLine(const QString& line) {
    platform::DiagnosticLog::append(line);
}
QString sizeText(int w, int h) {
    return QStringLiteral("%1*%2").arg(w).arg(h);
}
} // namespace

// The connect runs in a fixed order: stop any stream, open the selected device, then negotiate,
// start and read back the format. Connected is cleared first, so any failed step leaves the
// component reported as disconnected. A failed open has nothing more to undo.
bool TVideoCameraDS::DeviceConnect() {
    Connected = false;
    if (!StopPreview() || !BuildPreviewGraph())
        return false;
    if (!StartPreview()) {
        // Nothing may keep the device busy after a failed connect.
        stopStreaming();
        if (active_)
            active_->close();
        controls_.attach(nullptr);
        return false;
    }
    // BuildPreviewGraph has already range-checked SelectedDevice, so this index is valid here.
    connectedDevice_ = listed_[size_t(SelectedDevice)].info;
    Connected = true;
    emit connectionChanged(true);
    return true;
}

// Calling this while not connected does nothing, so a second disconnect sends no extra
// connectionChanged(false).
void TVideoCameraDS::DeviceDisConnect() {
    if (!Connected)
        return;
    StopPreview();
    if (active_)
        active_->close();
    Connected = false;
    connectedDevice_ = {};
    liveSourceForCallback_ = false;
    frames_.clear();
    view_->update();
    emit connectionChanged(false);
}

bool TVideoCameraDS::StopPreview() {
    stopStreaming();
    view_->update();
    return true;
}

// A device of another backend is closed first. The chosen backend is closed and reopened even when
// it is already open, so it always opens chosen.info. If the open fails, active_ still points at
// the chosen backend but the controls are not attached.
bool TVideoCameraDS::BuildPreviewGraph() {
    if (SelectedDevice < 0 || size_t(SelectedDevice) >= listed_.size()) {
        logLine(QStringLiteral("No device %1 to open").arg(SelectedDevice));
        return false;
    }
    const ListedDevice& chosen = listed_[size_t(SelectedDevice)];
    if (active_ && active_ != chosen.backend)
        active_->close();
    active_ = chosen.backend;
    if (active_->isOpen())
        active_->close(); // the selected device may differ from the open one
    BackendResult r = active_->open(chosen.info);
    if (!r) {
        logLine(QStringLiteral("Open Error: ") + r.message);
        return false;
    }
    controls_.attach(active_);
    return true;
}

// A fallback is logged even when negotiation then succeeds. The remembered format, the MJPG flag
// and streamFormat_ are updated only on success, so a failed negotiation keeps the previous
// values.
bool TVideoCameraDS::InitCapFilters() {
    if (!active_ || !active_->isOpen())
        return false;
    const NegotiationResult n = negotiateFormat(*active_, MjpgPreview, remembered_);
    const bool refused = n.fellBack;
    if (n.fellBack)
        logLine(QStringLiteral("SetFormat Error: %1; using the camera's format %2 instead")
                    .arg(n.message, sizeText(n.format.width, n.format.height)));
    if (!n.ok) {
        logLine(QStringLiteral("SetFormat Error: ") + n.message);
        return false;
    }
    remembered_ = n.remembered;
    MjpgPreview = n.mjpgPreview;
    streamFormat_ = n.format;
    logLine(QStringLiteral("Set RES:") + sizeText(n.format.width, n.format.height));
    applyPictureSize(n.format.width, n.format.height);
    graphPictureSize_ = pictureSize_;
    // The signal is sent after the new remembered format is stored, so a receiver that calls
    // GetPreviewFormat reads the camera's own format.
    if (refused)
        emit rememberedFormatRefused();
    return true;
}

// GetResolution rereads the format the camera actually runs once streaming has started. Its
// failure is ignored and the negotiated size stays. SetFlipMode hands the current flip to the
// capture thread and the view again.
bool TVideoCameraDS::StartPreview() {
    if (!InitCapFilters())
        return false;
    if (!startStreaming())
        return false;
    GetResolution();
    graphPictureSize_ = pictureSize_;
    SetFlipMode(FlipMode);
    return true;
}

bool TVideoCameraDS::GetResolution() {
    if (!active_ || !active_->isOpen())
        return false;
    streamFormat_ = active_->currentFormat();
    if (streamFormat_.width <= 0 || streamFormat_.height <= 0)
        return false;
    applyPictureSize(streamFormat_.width, streamFormat_.height);
    return true;
}

// pictureSizeChanged is sent only on a real change. For example, 1280x720 followed by 1280x960
// emits once, while the same size twice emits nothing.
void TVideoCameraDS::applyPictureSize(int width, int height) {
    const QSize size(width, height);
    if (size == pictureSize_)
        return;
    pictureSize_ = size;
    emit pictureSizeChanged(size);
}

bool TVideoCameraDS::StopGraph() {
    stopStreaming();
    view_->update();
    return true;
}

// Nothing is built here: the result only tells whether the active device is open.
bool TVideoCameraDS::BuilderGraph() {
    return active_ && active_->isOpen();
}

bool TVideoCameraDS::StartGraph() {
    if (!startStreaming())
        return false;
    // Either side changing is a new picture size (a same-width change, such
    // as 1280x720 to 1280x960, moves every measurement too), which
    // pictureSizeChanged tells.
    GetResolution();
    graphPictureSize_ = pictureSize_;
    SetFlipMode(FlipMode);
    return true;
}

// When the device is already streaming, this returns true without starting again. The frame and
// still-button callbacks run on the capture thread. An unplug is queued onto this object's thread
// as handleUnplug.
bool TVideoCameraDS::startStreaming() {
    if (!active_ || !active_->isOpen())
        return false;
    if (active_->isStreaming())
        return true;
    BackendResult r = active_->start(
        [this](const RawFrame& f) { onCaptureFrame(f); },
        [this] {
            QMetaObject::invokeMethod(this, &TVideoCameraDS::handleUnplug, Qt::QueuedConnection);
        },
        [this] { onStillButton(); });
    if (!r) {
        logLine(QStringLiteral("Start Error: ") + r.message);
        // A missing bandwidth gets its own text. When the translation is empty, the backend's
        // message is shown instead.
        QString text = r.error == BackendError::NoBandwidth
                           ? lang::text(QStringLiteral("NoUsbBandwidth_MsgBox"))
                           : lang::text(QStringLiteral("CannotStartVideo_MsgBox"));
        if (text.isEmpty())
            text = r.message;
        platform::ShowMessageBox(text, lang::text(QStringLiteral("AttentionTitle_MsgBox")),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Attention);
        return false;
    }
    // This is set only after a successful start, so still-button presses that arrive earlier are
    // dropped by onStillButton.
    liveSourceForCallback_ = true;
    return true;
}

void TVideoCameraDS::stopStreaming() {
    // The flag is cleared before the stop, so presses delivered while the backend stops are
    // ignored.
    liveSourceForCallback_ = false;
    if (active_)
        active_->stop();
    // A frame may have been announced just before the stop; take it now so
    // the hand-off never holds a stale notification.
    takeNewestFrame();
}

// This runs on the capture thread. The view size, the flip and the full-size flag are each loaded
// once per frame, and the frame is decoded into the write slot. A takeNewestFrame is queued only
// when publish returns true.
void TVideoCameraDS::onCaptureFrame(const RawFrame& frame) {
    const LiveRequest request{viewSize_.load(), liveFlipMode_.load(),
                              fullFrameRequests_.load() > 0};
    if (!liveDecoder_.decodeInto(frame, request, frames_.writeSlot()))
        return; // damaged frame: the last good one stays on screen
    if (frames_.publish())
        QMetaObject::invokeMethod(this, &TVideoCameraDS::takeNewestFrame, Qt::QueuedConnection);
}

void TVideoCameraDS::noteViewSize() {
    // The capture thread reads the view size in device pixels: the widget size scaled by its pixel
    // ratio.
    viewSize_.store(deviceSize(view_->size(), view_->devicePixelRatio()));
}

void TVideoCameraDS::requestFullFrames() {
    fullFrameRequests_.fetch_add(1);
}

void TVideoCameraDS::releaseFullFrames() {
    // An extra release must not cancel someone else's request.
    int held = fullFrameRequests_.load();
    // The count is decremented only while it is positive. For example, 2 becomes 1, and 0 stays 0.
    // On a failed exchange, compare_exchange_weak reloads held, so a concurrent change is retried
    // with the fresh value.
    while (held > 0 && !fullFrameRequests_.compare_exchange_weak(held, held - 1)) {
    }
}

bool TVideoCameraDS::newestFullFrame(QImage& frame) {
    // The newest published frame is taken first, so the full-size picture belongs to the latest
    // frame rather than to the last one the view painted.
    takeNewestFrame();
    return fullSizePicture(frames_.currentSlot(), stillDecoder_, frame);
}

void TVideoCameraDS::onStillButton() {
    // After a stop this is false, so presses from a stopped or stopping stream are dropped.
    if (!liveSourceForCallback_)
        return;
    // A burst of presses is one press: only the first one of a burst is
    // announced to the user-interface thread.
    if (!stillTriggerPending_.exchange(true))
        QMetaObject::invokeMethod(this, &TVideoCameraDS::stillButtonPressed, Qt::QueuedConnection);
}

void TVideoCameraDS::handleUnplug() {
    // The call is queued, so the component may already be disconnected when it runs. In that case
    // it does nothing. deviceLost is sent before connectionChanged(false).
    if (!active_ || !Connected)
        return;
    logLine(QStringLiteral("Camera lost while streaming"));
    stopStreaming();
    active_->close();
    Connected = false;
    connectedDevice_ = {};
    emit deviceLost();
    emit connectionChanged(false);
}

bool TVideoCameraDS::SetFlipMode(int mode) {
    // An invalid mode changes nothing. A valid one is stored for this thread, for the capture
    // thread's decoder and for the view.
    if (!isValidFlipMode(mode))
        return false;
    FlipMode = mode;
    liveFlipMode_ = mode;
    view_->setFlipMode(mode);
    view_->update();
    return true;
}

void TVideoCameraDS::SetPreviewDefalutState(int item, bool on) {
    // Only item 1 is stored. Any other item is ignored and reads back false.
    if (item == 1)
        MjpgPreview = on;
}

bool TVideoCameraDS::GetPreviewDefalutState(int item) const {
    return item == 1 && MjpgPreview;
}

void TVideoCameraDS::SetPreviewFormat(uint32_t fourcc, int width, int height) {
    remembered_ = {fourcc, width, height};
}

void TVideoCameraDS::GetPreviewFormat(uint32_t& fourcc, int& width, int& height) const {
    fourcc = remembered_.fourcc;
    width = remembered_.width;
    height = remembered_.height;
}

// The stream is stopped while the dialog is open. A format the camera refuses is logged and the
// previous format is set again. The remembered format follows the pick only when the MJPG preview
// did not survive it. The preview restarts in every case. The result is true only when a pick was
// applied and the restart succeeded, so a cancelled dialog returns false.
bool TVideoCameraDS::VideoFormatDlg() {
    if (!Connected || !active_)
        return false;
    StopGraph();
    const StreamFormat before = active_->currentFormat();
    const auto chosen = chooseFormat(this, active_->formats(), before);
    bool applied = false;
    if (chosen) {
        BackendResult r = active_->setFormat(*chosen);
        applied = bool(r);
        if (!r) {
            logLine(QStringLiteral("SetFormat Error: ") + r.message);
            active_->setFormat(before);
        }
    }
    const StreamFormat now = active_->currentFormat();
    if (applied) {
        MjpgPreview = mjpgPreviewSurvives(MjpgPreview, now.width, now.height);
        // What the user picked is what the next connect should bring back.
        if (!MjpgPreview)
            remembered_ = {now.fourcc, now.width, now.height};
    }
    logLine(QStringLiteral("Get RES:") + sizeText(now.width, now.height));
    // Whatever happened in the dialog, the preview runs again afterwards.
    const bool restarted = BuilderGraph() && StartGraph();
    return restarted && applied;
}

} // namespace camera
