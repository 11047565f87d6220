#pragma once

// The video-control toolbar of the main window: the four picture flips,
// brightness, contrast and exposure with their track bars, and the one-push
// white balance. Every control acts on the camera component the toolbar is
// given; with no component, or a disconnected one, the controls do nothing.

#include <QPointer>
#include <QToolBar>

#include "lang/Retranslate.h"

#include <functional>
#include <span>

class QAbstractButton;
class QButtonGroup;
class QSlider;
class QToolButton;

namespace camera {
class TVideoCameraDS;
}

namespace app {

// Which control of the toolbar takes which hint from the language file.
std::span<const lang::TextBinding> videoControlTexts();

class VideoControlToolbar final : public QToolBar {
    Q_OBJECT
public:
    using CameraSource = std::function<camera::TVideoCameraDS*()>;
    // How long the camera is left on automatic white balance before its
    // result is kept.
    static constexpr int kWhiteBalanceSettleMs = 1000;

    VideoControlToolbar(CameraSource camera, QWidget* parent);

    // Idle-time rules: a track bar is usable while its button is down; the
    // flips only when the video renderer is usable.
    void updateControls(bool rendererUsable);
    // Hints from the current language, "<control name>->Hint".
    void applyHints();
    // A new connection starts with the brightness, contrast and exposure
    // buttons released and the camera at the settings that means (default
    // brightness and contrast, automatic exposure).
    void resetForNewConnection();

    void setWhiteBalanceSettleMs(int ms) { whiteBalanceSettleMs_ = ms; }

private:
    QToolButton* addButton(const char* name, const QPixmap& icon, bool checkable);
    QSlider* addTrackBar(const char* name);
    void flipClicked(int mode);
    void brightnessToggled(bool down);
    void contrastToggled(bool down);
    void procAmpToggled(QSlider* bar, int property, bool down);
    void exposureToggled(bool down);
    void whiteBalanceClicked();

    CameraSource camera_;
    QButtonGroup* flips_ = nullptr;
    QToolButton* brightness_ = nullptr;
    QToolButton* contrast_ = nullptr;
    QToolButton* exposure_ = nullptr;
    QToolButton* whiteBalance_ = nullptr;
    QSlider* brightnessBar_ = nullptr;
    QSlider* contrastBar_ = nullptr;
    QSlider* exposureBar_ = nullptr;
    QWidget* panel_ = nullptr;
    bool whiteBalanceRunning_ = false;
    int whiteBalanceSettleMs_ = kWhiteBalanceSettleMs;
};

} // namespace app
