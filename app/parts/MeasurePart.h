#pragma once

// The measurement in the main window: the scale library (the named scales
// and the one in force) with the ruler dialog, the measuring on the video
// (the draw mode's toolbar and draw-style menu, the mouse on the camera's
// view, the overlap list, freezing or loading a picture, saving and copying
// the drawing), the label options dialog, the calibration window and the
// magnification indicator. The library is opened at start, so a first start
// builds and saves the scale file and puts record 1 in force; a language
// change renames the default scales.

#include "app/Part.h"
#include "app/parts/CalibrateWindow.h"
#include "app/parts/DrawRulerToolbar.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "measure/MeasureEngine.h"
#include "measure/MeasureTableSink.h"
#include "measure/SetRulerDlg.h"
#include "measure/ShowMeasureInfoDlg.h"

class QAction;
class QMouseEvent;

namespace app {

class Workbench;

class MeasurePart final : public QObject, public Part {
    Q_OBJECT
public:
    using CameraSource = std::function<camera::TVideoCameraDS*()>;
    // Asks for a picture to measure on: the folder to start in and the
    // file filter first offered; the empty text when the user cancels.
    using PictureAsker = std::function<QString(const QString& folder, const QString& filter)>;
    using ColourAsker = std::function<std::optional<uint32_t>(uint32_t current)>;

    MeasurePart();
    ~MeasurePart() override;

    const char* name() const override { return "measure"; }
    void attach(Workbench& bench) override;
    void start() override;

    // The camera component the measuring draws on (the camera part's),
    // set by the program before the parts attach.
    void setCamera(CameraSource camera) { camera_ = std::move(camera); }
    // The cameras the calibration window looks for; by default the same
    // kinds the program looks for.
    void setCalibrationCameras(TCalibrateWindow::BackendFactory backends) {
        calibrationBackends_ = std::move(backends);
    }
    // Where the monitor width comes from (EDID, else the window system).
    void setMonitorWidthSource(std::function<float()> source) { monitorWidth_ = std::move(source); }
    void setPictureAsker(PictureAsker asker) { askPicture_ = std::move(asker); }
    void setPenColourAsker(ColourAsker asker) { askPenColour_ = std::move(asker); }
    // Where finished measurements go (the measurement table window); set by
    // the program before the parts attach, may stay unset.
    void setTableSink(measure::MeasureTableSink* sink);

    measure::ScaleLibrary* scales() const { return scales_.get(); }
    measure::TSetRulerDlg* rulerDialog() const { return ruler_.data(); }
    measure::TShowMeasureInfoDlg* labelDialog() const { return labels_.data(); }
    TCalibrateWindow* calibrateWindow() const { return calibrate_.data(); }
    DrawRulerToolbar* toolbar() const { return toolbar_.data(); }
    measure::MeasureEngine& engine() { return engine_; }

    // The toolbar's handlers.
    void DrawRulerTB_LockFrameClick(bool down);
    void DrawRulerTB_LoadImageClick(bool down);
    void DrawRulerTB_SaveImageClick();
    void DrawRulerTB_CopyImageClick();
    void DrawRulerTB_SetScaleClick();
    void DrawRulerTB_SetShowInfoClick();
    void DrawRulerTB_SetColorClick();
    void DrawRulerTB_ClearFrameClick();
    // A draw-style menu item: ST_None ... ST_Polygon.
    void DrawStyleClick(int kind);
    // Millimetres per screen pixel from the monitor width in force.
    void CaclculateScreenSize();

private:
    void buildToolbar();
    void hookCamera();
    camera::TVideoCameraDS* cam() const;
    bool drawing() const;
    void updateViewSizes();
    void showLayer();
    void updateButtons();
    void updateCursor();
    void releaseFrozenPicture();
    void unfreeze();
    void SaveDrawImage(bool copy);
    std::optional<std::pair<int32_t, int32_t>> runCalibration(int unit);
    void viewPressed(QMouseEvent* e);
    void viewMoved(QMouseEvent* e);
    void viewReleased(QMouseEvent* e);
    void viewDoubleClicked(QMouseEvent* e);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Workbench* bench_ = nullptr;
    CameraSource camera_;
    TCalibrateWindow::BackendFactory calibrationBackends_;
    std::function<float()> monitorWidth_;
    PictureAsker askPicture_;
    ColourAsker askPenColour_;
    measure::MeasureTableSink* tableSink_ = nullptr;
    std::unique_ptr<measure::ScaleLibrary> scales_;
    measure::MeasureEngine engine_;
    QPointer<measure::TSetRulerDlg> ruler_;         // owned by the main window
    QPointer<measure::TShowMeasureInfoDlg> labels_; // owned by the main window
    QPointer<TCalibrateWindow> calibrate_;          // owned by the main window
    QPointer<DrawRulerToolbar> toolbar_;
    QPointer<camera::TVideoCameraDS> hooked_;
    QAction* magnification_ = nullptr;
    QAction* fullScreenItem_ = nullptr;
    QAction* normalSizeItem_ = nullptr;
    bool imageSavedOnce_ = false;
    bool calibrating_ = false;
    bool releasing_ = false;
};

} // namespace app
