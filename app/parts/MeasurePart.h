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
#include "app/Workbench.h"
#include "app/parts/CalibrateWindow.h"
#include "app/parts/DrawRulerToolbar.h"
#include "app/services/MeasureDrawingService.h"

#include "camera/ViewLayers.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "measure/MeasureEngine.h"
#include "measure/MeasureState.h"
#include "measure/MeasureTableSink.h"
#include "measure/SetRulerDlg.h"
#include "measure/ShowMeasureInfoDlg.h"

class QAction;
class QMouseEvent;

namespace app {

// What the measuring asks of the world outside the window; each left empty
// takes the real thing. Tests answer instead of a person or a device.
struct MeasureSeams {
    // The cameras the calibration window looks for; by default the same
    // kinds the program looks for.
    TCalibrateWindow::BackendFactory calibrationCameras;
    // Where the monitor width comes from (EDID, else the window system).
    std::function<float()> monitorWidth;
    // Asks for a picture to measure on: the folder to start in and the
    // file filter first offered; the empty text when the user cancels.
    std::function<QString(const QString& folder, const QString& filter)> askPicture;
    std::function<std::optional<uint32_t>(uint32_t current)> askPenColour;
};

class MeasurePart final : public QObject, public Part, public MeasureDrawingService {
    Q_OBJECT
public:
    explicit MeasurePart(MeasureSeams seams = {});
    ~MeasurePart() override;

    const char* name() const override { return "measure"; }
    void attach(Workbench& bench) override;
    void start() override;

    // --- the drawing service ---
    void clearDrawing() override { DrawRulerTB_ClearFrameClick(); }
    bool overlapOn() const override;

    measure::ScaleLibrary* scales() const { return scales_.get(); }
    measure::TSetRulerDlg* rulerDialog() const { return ruler_.data(); }
    measure::TShowMeasureInfoDlg* labelDialog() const { return labels_.data(); }
    TCalibrateWindow* calibrateWindow() const { return calibrate_.data(); }
    DrawRulerToolbar* toolbar() const { return toolbar_.data(); }
    measure::MeasureEngine& engine() { return engine_; }
    measure::MeasureState& measureState() { return state_; }
    // The frozen or loaded picture and the drawing over the video.
    const camera::PictureLayer& stillLayer() const { return still_; }
    const camera::PictureLayer& drawingLayer() const { return drawing_; }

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
    class DrawInput;
    class TableForward;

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
    bool viewPressed(QMouseEvent& e);
    bool viewMoved(QMouseEvent& e);
    bool viewReleased(QMouseEvent& e);
    bool viewDoubleClicked(QMouseEvent& e);
    bool eventFilter(QObject* watched, QEvent* event) override;
    measure::MeasureTableSink* table() const;

    Workbench* bench_ = nullptr;
    MeasureSeams seams_;
    std::unique_ptr<DrawInput> input_;
    std::unique_ptr<TableForward> tableForward_;
    measure::MeasureState state_; // the active scale and the label options
    std::unique_ptr<measure::ScaleLibrary> scales_;
    measure::MeasureEngine engine_;
    camera::PictureLayer still_{false, true}; // part of the picture a still takes
    camera::PictureLayer drawing_{true};
    camera::LayerStack::Handle stillHandle_;
    camera::LayerStack::Handle drawingHandle_;
    QPointer<measure::TSetRulerDlg> ruler_;         // owned by the main window
    QPointer<measure::TShowMeasureInfoDlg> labels_; // owned by the main window
    QPointer<TCalibrateWindow> calibrate_;          // owned by the main window
    QPointer<DrawRulerToolbar> toolbar_;
    QPointer<camera::TVideoCameraDS> hooked_;
    QAction* magnification_ = nullptr;
    bool imageSavedOnce_ = false;
    bool calibrating_ = false;
    bool releasing_ = false;
};

} // namespace app
