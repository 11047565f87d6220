#pragma once

// The calibration window ("Calibration Ruler"): a camera picture of its own,
// 640 by 480, on which the user draws a line over something of known length
// (a stage micrometer's millimetre). The window works out the scale that
// makes the line that long and hands its step counts back to the ruler
// dialog. It has its own camera component; the main window's camera lets go
// of the device while it is open (only one component streams a device).

#include "camera/CameraBackend.h"
#include "camera/DeviceIdentity.h"
#include "camera/VideoCameraDS.h"

#include "measure/MeasureEngine.h"

#include "camera/ViewLayers.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace app {

class TCalibrateWindow final : public QDialog {
    Q_OBJECT
public:
    using BackendFactory = std::function<std::vector<std::unique_ptr<camera::CameraBackend>>()>;
    static constexpr int kVideoWidth = 640;
    static constexpr int kVideoHeight = 480;
    static constexpr int kPanelHeight = 80;

    TCalibrateWindow(BackendFactory backends, QWidget* parent);
    ~TCalibrateWindow() override;

    struct Setup {
        measure::ScaleState scale;    // unit and ruler placement as the ruler dialog shows them
        measure::LabelOptions labels; // the label options in force
        int flipMode = 3;             // the main window's flip
        camera::DeviceInfo device;    // the camera to connect, when it is listed
        // The main camera's format: the scale is for its picture.
        uint32_t fourcc = 0;
        int width = 0, height = 0;
    };
    struct Result {
        int32_t stepsH = 0, stepsV = 0; // in the setup's unit
        float moveDistance = 0;         // pixel length of the line
    };
    // Shows the window modally until it is closed; the counts of the last
    // line drawn, nothing when none was.
    std::optional<Result> runCalibration(const Setup& setup);
    bool CalibrationActive() const { return active_; }

    void CalibrateDlg_InfoSet();
    camera::TVideoCameraDS* camera() const { return camera_; }
    measure::MeasureEngine& engine() { return *engine_; }
    const measure::ScaleState& calibratedScale() const { return scale_; }

    QSpinBox* CSpinEdit_RealLength = nullptr;
    QLabel* Lab_Lenght = nullptr;
    QLabel* ST_Length = nullptr;
    QLabel* Lab_MoveDistance = nullptr;
    QLabel* ST_Distance = nullptr;
    QGroupBox* RG_FixedAxis = nullptr;
    QCheckBox* CB_DisplayScale = nullptr;
    QPushButton* Btn_QuitDlg = nullptr;
    QLabel* CoverPanel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    bool ConnectCalibrationCamera();
    void closeCalibration();
    void RealLengthChange();
    void ShowMoveDistance();
    void ComputeCalibratedScale();
    void toggleFrozen();
    void showLayer();

    BackendFactory backends_;
    QPointer<camera::TVideoCameraDS> camera_;
    // The frozen frame and the calibration line over this window's video.
    camera::PictureLayer still_{false, true};
    camera::PictureLayer drawing_{true};
    camera::LayerStack::Handle stillHandle_;
    camera::LayerStack::Handle drawingHandle_;
    QButtonGroup* axes_ = nullptr;
    std::unique_ptr<measure::MeasureEngine> engine_;
    measure::ScaleState scale_;
    measure::LabelOptions options_;
    Setup setup_;
    bool active_ = false;
    bool frozen_ = false;
    float moveDistance_ = 0;
    long double minMoveDistance_ = 0;
    std::optional<Result> result_;
};

} // namespace app
