#pragma once

// TVideoCameraDS: the camera component. One widget that lists the cameras,
// connects to one, shows its live picture with the flip and the overlay
// layers, drives its picture controls and grabs stills. The work is split
// by concern over several source files:
//   VideoCameraDS.cpp          construction, discovery
//   VideoCameraDS_Stream.cpp   connect, format negotiation, graph start/stop
//   VideoCameraDS_Controls.cpp picture controls and the driver dialogs
//   VideoCameraDS_Grab.cpp     snapshots and still files

#include "camera/Backends.h"
#include "camera/CameraBackend.h"
#include "camera/DeviceIdentity.h"
#include "camera/FormatChoice.h"
#include "camera/FrameDecoder.h"
#include "camera/LatestFrame.h"
#include "camera/LiveDecoder.h"
#include "camera/PictureControls.h"
#include "camera/VideoView.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QSlider;

namespace camera {

class TVideoCameraDS : public QWidget {
    Q_OBJECT
public:
    explicit TVideoCameraDS(QWidget* parent = nullptr);
    ~TVideoCameraDS() override;

    // Sources of devices, searched in the order added. The component owns them.
    void addBackend(std::unique_ptr<CameraBackend> backend);
    CameraBackend* backendOf(int deviceIndex) const;
    // Every source added, in order.
    std::vector<CameraBackend*> backends() const;

    // --- discovery ---
    static constexpr int kSlots = 16;
    static_assert(kMaxDevices <= kSlots, "every listed device needs a slot");

    bool SearchDevice();
    // Devices the last search listed, supported or not.
    int deviceCount() const { return DeviceCount; }
    // Whether a listed slot holds a supported camera.
    bool isSupported(int index) const {
        return index >= 0 && index < kSlots && DeviceIndexMap[size_t(index)] != -1;
    }
    int selectedDevice() const { return SelectedDevice; }
    void GetDeviceIndexName(std::array<QString, kSlots>& names,
                            std::array<int, kSlots>& indexMap) const;
    void SetDeviceIndex(int index);
    // The record of a listed device (empty info for an index not listed).
    DeviceInfo deviceInfo(int index) const;

    // --- connection and graph ---
    bool isConnected() const { return Connected; }
    // The flip of the picture on screen and in stills (see PictureGeometry.h).
    int flipMode() const { return FlipMode; }
    int jpegQuality() const { return JpegQuality; }

    // Opens the selected device and starts its preview. A connect that fails
    // after the device was opened closes it again.
    bool DeviceConnect();
    void DeviceDisConnect();
    bool StopPreview();
    bool BuildPreviewGraph();
    bool StartPreview();
    bool InitCapFilters();
    bool GetResolution();
    bool StopGraph();
    bool BuilderGraph();
    bool StartGraph();
    bool SetFlipMode(int mode);
    void SetPreviewDefalutState(int item, bool on);
    bool GetPreviewDefalutState(int item) const;
    // The remembered output format; fourcc 0 means the camera default.
    void SetPreviewFormat(uint32_t fourcc, int width, int height);
    void GetPreviewFormat(uint32_t& fourcc, int& width, int& height) const;
    bool VideoFormatDlg();
    bool VideoSourceDlg();
    void ResizeVideoWindow(int width, int height);
    StreamFormat streamFormat() const { return streamFormat_; }
    // The size of the live picture (0 by 0 before the first connect).
    QSize pictureSize() const { return pictureSize_; }
    // The previous size of the video window, for rescaling what is drawn.
    QSize previousViewSize() const { return previousViewSize_; }
    // The device the component is connected to (empty info when none).
    DeviceInfo connectedDevice() const { return connectedDevice_; }

    // --- picture controls (property numbers, see PictureControls.h) ---
    bool VideoProcAmp_tbCom(QSlider* trackBar, int property, int mode);
    bool CameraControl_tbCom(QSlider* trackBar, int property, int mode);
    bool VideoProcAmp_Auto(int property, int mode);
    bool CameraControl_Auto(int property, int mode);
    // One-push white balance: automatic, let it settle, then manual at the
    // settled value. `settleMs` is 1000 from the toolbar.
    bool oneShotWhiteBalance(int settleMs = 1000);
    PictureControls& pictureControls() { return controls_; }

    // --- grab and still files ---
    // kind 0: the newest camera frame, flipped as on screen; kind 1: the
    // picture as the view shows it. False when there is nothing to grab.
    bool VideoSnapShot(QImage& bitmap, int kind = 0, int compareMode = 0);
    bool GetStreamImage(QImage& bitmap);
    bool GetCanSnapShot() const { return Connected; }
    // Write the still atomically. A failure is logged and shown in the
    // message box with the file and the reason; the same failure again is
    // shown only after a save has succeeded in between.
    bool SaveBmpFile(const QString& path, const QImage& bitmap);
    bool SaveJpgFile(const QString& path, const QImage& bitmap);
    void SetCompressionQ(int quality);
    bool DeleteFileA(const QString& path, bool toRecycleBin);
    // Frames decoded since connect (drives "wait for a good frame").
    uint64_t framesShown() const { return framesShown_; }
    // The camera's still button was pressed since the last call (a burst of
    // presses counts once). Safe from any thread; stillButtonPressed() tells
    // the user-interface thread that a press waits.
    bool takeStillTrigger() { return stillTriggerPending_.exchange(false); }
    bool stillTriggerPending() const { return stillTriggerPending_; }

    // --- full-size frames ---
    // The live view decodes only what it shows: at the Normal size a
    // 1600x1200 frame is decoded at 400x300. Whoever needs every frame at the
    // camera's full size (a recording, the pattern search) holds a request
    // for as long as it does; requests are counted, so holders never undo
    // each other, and each request is released once. From the next frame on
    // the frames are full size (QImage::Format_RGB888), as if the view were as
    // large as the picture. Stills need no request (see newestFullFrame).
    void requestFullFrames();
    void releaseFullFrames();
    bool fullFramesRequested() const { return fullFrameRequests_.load() > 0; }
    // The newest frame at the camera's full size, in the camera's own
    // orientation (no flip), RGB888: the picture on screen when it is full
    // size, otherwise a full-size decode of the same frame's kept bytes, so it
    // is always exactly what a full decode of that frame gives. False when no
    // frame has arrived.
    bool newestFullFrame(QImage& frame);
    // The size of the picture the view paints now: the camera's size, or
    // less while the view needs less. Measurements never use it: they map
    // through pictureSize(), which stays the camera's full size.
    QSize shownPictureSize() const { return frames_.current().size(); }
    // The camera's sequence number of the frame on screen.
    uint64_t shownFrameSequence() const { return frames_.currentSlot().sequence; }

    // --- view ---
    VideoView* videoView() const { return view_; }
    // The layers painted over the video. The component has a stack of its
    // own; a window whose parts add layers hands it the stack they use.
    LayerStack& layers() const { return *layers_; }
    void useLayers(LayerStack& layers);

signals:
    void frameShown();
    // The connected camera went away mid-stream; the component has already
    // stopped and is disconnected.
    void deviceLost();
    void connectionChanged(bool connected);
    // The live picture took another size.
    void pictureSizeChanged(QSize size);
    // The format asked for (remembered, or the MJPG preview) was refused;
    // the camera runs at its own format, which is now the remembered one.
    void rememberedFormatRefused();
    // The camera's still button was pressed (once per burst, until the
    // press is taken with takeStillTrigger()).
    void stillButtonPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void takeNewestFrame();
    void handleUnplug();

private:
    bool startStreaming();
    void stopStreaming();
    void onCaptureFrame(const RawFrame& frame); // capture thread
    void onStillButton();                       // capture thread
    void applyPictureSize(int width, int height);
    void noteViewSize(); // hands the view's device size to the capture thread

    std::array<QString, kSlots> DeviceName;
    std::array<int, kSlots> DeviceIndexMap{};
    int DeviceCount = 0;
    int SelectedDevice = 0;
    bool Connected = false;
    int FlipMode = 3;
    int JpegQuality = 90;
    bool MjpgPreview = false;

    std::vector<std::unique_ptr<CameraBackend>> backends_;
    std::vector<ListedDevice> listed_;
    CameraBackend* active_ = nullptr;
    StreamFormat streamFormat_;
    RememberedFormat remembered_;
    PictureControls controls_;
    LiveDecoder liveDecoder_;   // capture thread only while streaming
    FrameDecoder stillDecoder_; // user-interface thread: full-size decodes of kept frames
    SharedViewSize viewSize_;   // written by the user-interface thread, read by the capture thread
    std::atomic<int> fullFrameRequests_{0};
    std::atomic<int> liveFlipMode_{kFlipNone}; // FlipMode for the capture thread
    LatestFrame frames_;
    VideoView* view_ = nullptr;
    LayerStack ownLayers_;
    LayerStack* layers_ = &ownLayers_;
    std::atomic<bool> liveSourceForCallback_{false};
    std::atomic<bool> stillTriggerPending_{false};
    uint64_t framesShown_ = 0;
    QSize pictureSize_;
    QSize graphPictureSize_;
    QSize previousViewSize_;
    DeviceInfo connectedDevice_;
};

} // namespace camera
