// Picture controls bound to the toolbar's track bars, and the driver dialogs.

#include "camera/VideoCameraDS.h"

#include "camera/CameraDialogs.h"

#include <QEventLoop>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace camera {

namespace {

// Moving the slider from code must not come back as a "user moved it" event.
class SliderTrackBar : public TrackBar {
public:
    explicit SliderTrackBar(QSlider& s) : slider_(s) {}
    void setRange(int minimum, int maximum) override {
        const QSignalBlocker block(&slider_);
        slider_.setRange(minimum, maximum);
        slider_.setPageStep(1);
        slider_.setTickInterval(1);
    }
    void setPosition(int position) override {
        const QSignalBlocker block(&slider_);
        slider_.setValue(position);
    }
    int position() const override { return slider_.value(); }

private:
    QSlider& slider_;
};

} // namespace

// The SliderTrackBar lives only for this call and holds a reference to the caller's slider. The
// property's range and value are read and set through it by PictureControls for the VideoProcAmp
// family.
bool TVideoCameraDS::VideoProcAmp_tbCom(QSlider* trackBar, int property, int mode) {
    if (!Connected || !trackBar)
        return false;
    SliderTrackBar bar(*trackBar);
    return controls_.trackBarCommand(PropertyFamily::VideoProcAmp, property, bar, mode);
}

bool TVideoCameraDS::CameraControl_tbCom(QSlider* trackBar, int property, int mode) {
    if (!Connected || !trackBar)
        return false;
    SliderTrackBar bar(*trackBar);
    return controls_.trackBarCommand(PropertyFamily::CameraControl, property, bar, mode);
}

bool TVideoCameraDS::VideoProcAmp_Auto(int property, int mode) {
    return Connected && controls_.autoCommand(PropertyFamily::VideoProcAmp, property, mode);
}

bool TVideoCameraDS::CameraControl_Auto(int property, int mode) {
    return Connected && controls_.autoCommand(PropertyFamily::CameraControl, property, mode);
}

// Property 7 is switched with mode 1 and, after the wait, with mode 2, both through
// VideoProcAmp_Auto. A failure of the first step, or no connection, returns false without waiting.
// A negative settleMs is clamped to 0, so the wait ends on the loop's first pass.
bool TVideoCameraDS::oneShotWhiteBalance(int settleMs) {
    constexpr int kWhiteBalance = 7;
    if (!VideoProcAmp_Auto(kWhiteBalance, 1))
        return false;
    // Keep the window alive while the camera finds the balance.
    QEventLoop wait;
    QTimer::singleShot(std::max(0, settleMs), &wait, &QEventLoop::quit);
    // The nested loop keeps processing events during the wait, so frames, paints and even a
    // disconnect can run here. After a disconnect, the second call returns false because Connected
    // is checked again.
    wait.exec();
    return VideoProcAmp_Auto(kWhiteBalance, 2);
}

bool TVideoCameraDS::VideoSourceDlg() {
    // Both a connection and an active backend are needed. Otherwise no dialog is shown and the
    // result is false.
    if (!Connected || !active_)
        return false;
    return showSourceDialog(this, *active_);
}

} // namespace camera
