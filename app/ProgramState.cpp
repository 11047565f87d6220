/*
 * Setters of the shared program state. Each one compares the new value with the stored one through
 * assign and, only on a real change, stores it, emits the value's own signal and then the
 * catch-all changed(). The model and the remote flag share modelChanged, and the renderer flag has
 * only changed(). The view setters differ: setView does not compare the picture and always emits,
 * and the picture, the unsaved flag and the file move together.
 */
#include "app/ProgramState.h"

#include "camera/PictureGeometry.h"

namespace app {

ProgramState::ProgramState(QObject* parent) : QObject(parent) {
    // Registered under the name the signal signature uses, so workModeChanged can carry WorkMode
    // through queued connections.
    qRegisterMetaType<app::WorkMode>("app::WorkMode");
}

void ProgramState::setDeviceFound(bool found) {
    if (!assign(deviceFound_, found))
        return;
    emit deviceFoundChanged(found);
    emit changed();
}

void ProgramState::setDeviceConnected(bool connected) {
    if (!assign(deviceConnected_, connected))
        return;
    emit deviceConnectedChanged(connected);
    emit changed();
}

void ProgramState::setModel(bool kq05, bool kq06, bool kq12) {
    // All three are assigned before testing. A chained || would stop at the first change and leave
    // the later flags stale.
    const bool a = assign(kq05_, kq05);
    const bool b = assign(kq06_, kq06);
    const bool c = assign(kq12_, kq12);
    if (!(a || b || c))
        return;
    emit modelChanged();
    emit changed();
}

void ProgramState::setKq06RemoteOn(bool on) {
    if (!assign(kq06Remote_, on))
        return;
    emit modelChanged();
    emit changed();
}

void ProgramState::setRendererUsable(bool usable) {
    // No signal of its own; listeners learn of it only through changed().
    if (assign(rendererUsable_, usable))
        emit changed();
}

void ProgramState::setPictureSize(QSize size) {
    if (!assign(pictureSize_, size))
        return;
    emit pictureSizeChanged(size);
    emit changed();
}

bool ProgramState::wideFormat() const {
    // Derived on each call, so it follows setPictureSize without a flag or signal of its own.
    return camera::isWideFormat(pictureSize_.width(), pictureSize_.height());
}

void ProgramState::setVideoRecording(bool recording) {
    if (!assign(videoRecording_, recording))
        return;
    emit videoRecordingChanged(recording);
    emit changed();
}

void ProgramState::setVideoPlaying(bool playing) {
    if (!assign(videoPlaying_, playing))
        return;
    emit videoPlayingChanged(playing);
    emit changed();
}

void ProgramState::setWorkMode(WorkMode mode) {
    // Kept before assign overwrites it, so the signal can report both the new and the old mode.
    const WorkMode before = workMode_;
    if (!assign(workMode_, mode))
        return;
    emit workModeChanged(mode, before);
    emit changed();
}

void ProgramState::setWindowSizeMode(int code) {
    // Writes straight into the settings record, so windowSizeMode() and the stored settings never
    // disagree. The cast gives assign one type T, matching the record field.
    if (!assign(settings_.DefData.MainWindowsSize, int32_t(code)))
        return;
    emit windowSizeModeChanged(code);
    emit changed();
}

void ProgramState::setAppClosing() {
    // Only ever set to true, so listeners hear of the closing once.
    if (!assign(appClosing_, true))
        return;
    emit appClosingChanged();
    emit changed();
}

void ProgramState::setView(const QImage& picture, bool unsaved, const QString& file) {
    viewImage_ = picture;
    // A null picture is never unsaved. For example, setCapturedView(QImage()) leaves viewUnsaved()
    // false, so no offer to save follows.
    viewUnsaved_ = unsaved && !picture.isNull();
    viewFile_ = file;
    emit viewChanged();
    emit changed();
}

void ProgramState::setCapturedView(const QImage& picture) {
    // A fresh capture has no file yet.
    setView(picture, true, QString());
}

void ProgramState::setEditedView(const QImage& picture) {
    // An edit keeps the file the picture came from, but marks it unsaved.
    setView(picture, true, viewFile_);
}

void ProgramState::setLoadedView(const QImage& picture, const QString& file) {
    setView(picture, false, file);
}

void ProgramState::markViewSaved(const QString& file) {
    // Without a picture there is nothing to mark, so nothing changes and nothing is emitted.
    if (viewImage_.isNull())
        return;
    viewUnsaved_ = false;
    viewFile_ = file;
    emit viewChanged();
    emit changed();
}

void ProgramState::clearView() {
    setView(QImage(), false, QString());
}

void ProgramState::setGalleryTab(int tab) {
    if (!assign(galleryTab_, tab))
        return;
    emit galleryTabChanged(tab);
    emit changed();
}

void ProgramState::setAutoSave(bool on) {
    // Stored in the settings record, so the choice is written with the other settings.
    if (!assign(settings_.DefData.AutoSave, on))
        return;
    emit autoSaveChanged(on);
    emit changed();
}

void ProgramState::setViewerOpen(bool open) {
    if (!assign(viewerOpen_, open))
        return;
    emit viewerOpenChanged(open);
    emit changed();
}

void ProgramState::setMeasureFrozen(bool frozen) {
    if (!assign(measureFrozen_, frozen))
        return;
    emit measureFrozenChanged(frozen);
    emit changed();
}

} // namespace app
