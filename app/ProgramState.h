#pragma once

// The process-wide state the parts of the program share, each value kept in
// one place and every change signalled. Parts react to the signals instead
// of polling or keeping copies of their own; the enable and visibility
// rules of the main window are a function of this state alone.

#include "app/ProcessState.h"

#include <QImage>
#include <QObject>
#include <QSize>

namespace app {

// The work modes of the mode toolbar. The numbers are the ones stored and
// logged; 4 was never a mode.
enum class WorkMode { Compare = 0, Cross = 1, VideoCtrl = 2, Draw = 3, DeviceCtrl = 5 };

class ProgramState final : public QObject {
    Q_OBJECT
public:
    explicit ProgramState(QObject* parent = nullptr);

    // The settings record, the folders and the command-line choices.
    ProcessState& settings() { return settings_; }
    const ProcessState& settings() const { return settings_; }

    // --- camera ---
    bool deviceFound() const { return deviceFound_; }
    void setDeviceFound(bool found);
    bool deviceConnected() const { return deviceConnected_; }
    void setDeviceConnected(bool connected);
    bool isKQ05() const { return kq05_; }
    bool isKQ06() const { return kq06_; }
    bool isKQ12() const { return kq12_; }
    void setModel(bool kq05, bool kq06, bool kq12);
    bool kq06RemoteOn() const { return kq06Remote_; }
    void setKq06RemoteOn(bool on);
    // Whether the video renderer can draw overlays; always so here, kept
    // settable because the mode rules depend on it.
    bool rendererUsable() const { return rendererUsable_; }
    void setRendererUsable(bool usable);
    // The picture every coordinate mapping uses: the live format while
    // live, the frozen or loaded still otherwise. Wide is derived from it.
    QSize pictureSize() const { return pictureSize_; }
    void setPictureSize(QSize size);
    bool wideFormat() const;

    // --- video ---
    bool videoRecording() const { return videoRecording_; }
    void setVideoRecording(bool recording);
    bool videoPlaying() const { return videoPlaying_; }
    void setVideoPlaying(bool playing);

    // --- window ---
    WorkMode workMode() const { return workMode_; }
    void setWorkMode(WorkMode mode);
    // The window size code 0..12; stored in the settings record as well.
    int windowSizeMode() const { return settings_.DefData.MainWindowsSize; }
    void setWindowSizeMode(int code);
    bool appClosing() const { return appClosing_; }
    void setAppClosing();

    // --- the still in the view panel ---
    const QImage& viewImage() const { return viewImage_; }
    bool viewEmpty() const { return viewImage_.isNull(); }
    // Unsaved: set by a capture and by every committed edit or filter,
    // cleared only by a successful save of the view picture or by loading
    // a file into it. Every offer to save reads this one flag.
    bool viewUnsaved() const { return viewUnsaved_; }
    // The file the view picture was loaded from or last saved to.
    const QString& viewFile() const { return viewFile_; }
    void setCapturedView(const QImage& picture);
    void setEditedView(const QImage& picture);
    void setLoadedView(const QImage& picture, const QString& file);
    void markViewSaved(const QString& file);
    void clearView();

    // The image viewer window shows (its own menu follows the rules; the
    // "Image Viewer" item is enabled only while it is closed).
    bool viewerOpen() const { return viewerOpen_; }
    void setViewerOpen(bool open);

    // The gallery tab in front: 0 BMP, 1 JPG, 2 AVI. The gallery's tabs
    // show it; the measurement's picture dialog starts in its folder.
    int galleryTab() const { return galleryTab_; }
    void setGalleryTab(int tab);

    // "Auto Save": every captured still is saved at once. Kept in the
    // settings record; the menu's check mark shows it.
    bool autoSave() const { return settings_.DefData.AutoSave; }
    void setAutoSave(bool on);

    // A measurement holds the picture still (a locked frame or a loaded
    // measurement picture): no capture then.
    bool measureFrozen() const { return measureFrozen_; }
    void setMeasureFrozen(bool frozen);

signals:
    // Any of the values below changed.
    void changed();
    void deviceFoundChanged(bool found);
    void deviceConnectedChanged(bool connected);
    void modelChanged();
    void pictureSizeChanged(QSize size);
    void videoRecordingChanged(bool recording);
    void videoPlayingChanged(bool playing);
    void workModeChanged(app::WorkMode now, app::WorkMode before);
    void windowSizeModeChanged(int code);
    void appClosingChanged();
    void viewChanged();
    void measureFrozenChanged(bool frozen);
    void galleryTabChanged(int tab);
    void autoSaveChanged(bool on);
    void viewerOpenChanged(bool open);

private:
    template <typename T> bool assign(T& field, const T& value) {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    void setView(const QImage& picture, bool unsaved, const QString& file);

    ProcessState settings_;
    bool deviceFound_ = false;
    bool deviceConnected_ = false;
    bool kq05_ = false;
    bool kq06_ = false;
    bool kq12_ = false;
    bool kq06Remote_ = false;
    bool rendererUsable_ = true;
    QSize pictureSize_;
    bool videoRecording_ = false;
    bool videoPlaying_ = false;
    WorkMode workMode_ = WorkMode::Compare;
    bool appClosing_ = false;
    QImage viewImage_;
    bool viewUnsaved_ = false;
    QString viewFile_;
    bool measureFrozen_ = false;
    int galleryTab_ = 1;
    bool viewerOpen_ = false;
};

} // namespace app
