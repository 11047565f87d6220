/*
 * Connects the measuring engine to the main window. attach() reads the stored label options and
 * the monitor width, opens the scale library, and creates the ruler, label and calibration
 * dialogs. It then builds the draw toolbar, registers the video layers, the mouse input and the
 * services, and connects to the program state's and the workbench's signals. Mouse events on the
 * camera view reach the engine through DrawInput, and only in draw mode; the engine's table rows
 * go through TableForward to whichever part provides the table at that moment. The still layer
 * holds a frozen frame or a loaded picture, the drawing layer shows the engine's output, and both
 * are repainted through videoLayers().changed().
 */
#include "app/parts/MeasurePart.h"

#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WindowSizes.h"
#include "app/WorkModes.h"
#include "app/Workbench.h"
#include "app/parts/DrawRulerToolbar.h"
#include "app/services/CameraService.h"
#include "app/services/StillService.h"

#include "camera/Backends.h"
#include "camera/VideoCameraDS.h"

#include "lang/Retranslate.h"
#include "library/NamingRules.h"
#include "measure/Labels.h"
#include "measure/PictureReader.h"
#include "measure/ScaleFile.h"
#include "measure/ScaleLibrary.h"
#include "measure/SetRulerDlg.h"
#include "measure/ShowMeasureInfoDlg.h"
#include "platform/DiagnosticLog.h"
#include "platform/MonitorInfo.h"
#include "platform/Paths.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace app {

namespace {

// Unpacks red from the low byte, green from the next byte and blue from the third; the top byte is
// ignored. For 0x00336699: red 0x99, green 0x66, blue 0x33.
QColor fromColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The inverse packing, with a zero top byte: red 0x99, green 0x66, blue 0x33 give 0x336699.
uint32_t toColorRef(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// The load dialog lists the filter for the gallery's page first and the other filter second.
const QString kBmpFilter = QStringLiteral("BMP (*.bmp *.BMP)");
const QString kJpgFilter = QStringLiteral("JPEG (*.jpg *.jpeg *.JPG *.JPEG)");

} // namespace

// The mouse on the video while the draw mode is down.
class MeasurePart::DrawInput final : public VideoInput {
public:
    explicit DrawInput(MeasurePart& part) : part_(part) {}
    // Each handler returns false outside draw mode, so the event is reported as not taken.
    bool mousePress(QMouseEvent& e) override { return part_.viewPressed(e); }
    bool mouseMove(QMouseEvent& e) override { return part_.viewMoved(e); }
    bool mouseRelease(QMouseEvent& e) override { return part_.viewReleased(e); }
    bool mouseDoubleClick(QMouseEvent& e) override { return part_.viewDoubleClicked(e); }

private:
    // The part owns this object through input_, so the reference lasts as long as the object does.
    MeasurePart& part_;
};

// The drawing's rows go to whichever part provides the measurement table,
// looked up when a row is written (parts attach in any order).
class MeasurePart::TableForward final : public measure::MeasureTableSink {
public:
    explicit TableForward(const MeasurePart& part) : part_(part) {}
    // With no table provider, each call here does nothing, and the two bool calls return false.
    void SetCurrentTableRow(int row) override {
        if (auto* t = part_.table())
            t->SetCurrentTableRow(row);
    }
    void addMeasureRow(const measure::MeasureRow& row) override {
        if (auto* t = part_.table())
            t->addMeasureRow(row);
    }
    void ClearMeasureTable() override {
        if (auto* t = part_.table())
            t->ClearMeasureTable();
    }
    bool ConsumePendingClear() override {
        auto* t = part_.table();
        return t && t->ConsumePendingClear();
    }
    bool SaveMeasureInfo(const QString& path) override {
        auto* t = part_.table();
        return t && t->SaveMeasureInfo(path);
    }

private:
    const MeasurePart& part_;
};

// state_ is declared before engine_, so the scale and label options passed to the engine already
// exist. tableForward_ is built before the body runs, so the sink can be set at once.
MeasurePart::MeasurePart(MeasureSeams seams)
    : seams_(std::move(seams)), input_(std::make_unique<DrawInput>(*this)),
      tableForward_(std::make_unique<TableForward>(*this)),
      engine_(state_.scale(), state_.labelOptions()) {
    engine_.setTableSink(tableForward_.get());
}

MeasurePart::~MeasurePart() {
    // The engine's sink goes first; the layers leave the view with their handles.
    engine_.setTableSink(nullptr);
}

// Looked up again on every call, so a table part attached after this one is still found. Returns
// null before attach().
measure::MeasureTableSink* MeasurePart::table() const {
    return bench_ ? bench_->service<measure::MeasureTableSink>() : nullptr;
}

// False until the toolbar has been built.
bool MeasurePart::overlapOn() const {
    return toolbar_ && toolbar_->Overlap->isChecked();
}

void MeasurePart::attach(Workbench& bench) {
    bench_ = &bench;
    ProgramState& state = bench.state();
    const DefDataRecord& d = state.settings().DefData;

    // Measurement labels start with the stored options, clamped to their ranges.
    state_.setLabelOptions(measure::labelOptionsFromSettings(
        {d.SMI_TextColor, d.SMI_Precision, d.SMI_DisplayUnit, d.SMI_Line, d.SMI_Polygon,
         d.SMI_Circle, d.SMI_Ellipse, d.SMI_Arc, d.SMI_Arch, d.SMI_DispInfoPosition}));
    // The scale and the label options are the measuring's; others read
    // them (and hear of their changes) through this service.
    bench.provideService<measure::MeasureState>(state_);

    // The monitor's width is known before the scale records are read: a
    // record without a width of its own takes it.
    if (!seams_.monitorWidth)
        seams_.monitorWidth = [] { return platform::detectMonitorWidthCm(); };
    // A negative width from the source is stored as 0.
    state_.scale().DetectedMonitorWidthCm = std::max(0.0f, seams_.monitorWidth());

    // The library edits state_.scale() in place and reports each edit by calling
    // state_.scaleEdited().
    scales_ = std::make_unique<measure::ScaleLibrary>(
        state.settings().UserDataDir, platform::assetPath(QStringLiteral("Sys/DefScaleData.ini")),
        state_.scale(), [this] { state_.scaleEdited(); });
    // The format is set before open(), so a first start builds the default scales for the current
    // picture shape.
    scales_->setWideFormat(state.wideFormat());
    scales_->open();

    // Owned by the main window for the whole run, shown only on demand.
    ruler_ = new measure::TSetRulerDlg(*scales_, &bench.window());
    ruler_->hide();
    labels_ = new measure::TShowMeasureInfoDlg(&bench.window());
    labels_->hide();
    // The virtual-camera choice is read once here, not again for each calibration.
    if (!seams_.calibrationCameras) {
        const bool wantVirtual =
            camera::virtualCameraWanted(state.settings().options.virtualCamera);
        seams_.calibrationCameras = [wantVirtual] { return camera::createBackends(wantVirtual); };
    }
    calibrate_ = new TCalibrateWindow(seams_.calibrationCameras, &bench.window());
    calibrate_->hide();
    // The ruler dialog runs a calibration in its chosen unit. It gets back the horizontal and
    // vertical steps, or nothing.
    ruler_->setCalibrator([this](int unit) { return runCalibration(unit); });

    buildToolbar();
    bench.registerModeToolbar(WorkMode::Draw, toolbar_);
    bench.claimVideoInput(WorkMode::Draw, *input_);
    stillHandle_ = bench.videoLayers().add(still_, camera::LayerOrder::Still);
    drawingHandle_ = bench.videoLayers().add(drawing_, camera::LayerOrder::Drawing);
    bench.provideService<MeasureDrawingService>(*this);
    // Null when no such command exists; the engine's magnification callback checks for that.
    magnification_ = bench.command("mmMagniShow");
    engine_.layerChanged = [this] { showLayer(); };
    engine_.stateChanged = [this] { updateButtons(); };
    // A saved picture's magnification shows too, not only the live one's.
    engine_.magnificationChanged = [this] {
        if (magnification_)
            magnification_->setText(engine_.magnificationCaption());
    };
    // Needs the detected monitor width stored above and the scale made current by open().
    CaclculateScreenSize();

    // The default scales differ between 4:3 and 16:9 pictures.
    connect(&state, &ProgramState::pictureSizeChanged, this, [this, &state] {
        scales_->setWideFormat(state.wideFormat());
        updateViewSizes();
    });
    // Only a new connection matters here. The camera object may have changed, so it is hooked
    // again, and the screen scale and view sizes are refreshed before engine_.ChangeWindows()
    // runs.
    connect(&state, &ProgramState::deviceConnectedChanged, this, [this](bool connected) {
        if (connected) {
            hookCamera();
            CaclculateScreenSize();
            updateViewSizes();
            engine_.ChangeWindows();
        }
    });
    // Toolbar and dialog texts are reapplied on every language pass. The drawing is cleared, and
    // the default scales are rebuilt, only when the language actually changed.
    connect(&bench, &Workbench::languageApplied, this, [this](const QString&, bool changed) {
        toolbar_->applyTexts();
        if (ruler_)
            ruler_->RulerScaleDlg_InfoSet();
        if (calibrate_)
            calibrate_->CalibrateDlg_InfoSet();
        if (changed) {
            engine_.ClearData(1); // the shape being drawn is dropped
            if (labels_)
                labels_->ShowMeasureInfoDlg_InfoSet();
            if (ruler_)
                ruler_->BuildDefaultScales(true);
        }
        // The language pass wrote the indicator's stored caption over it.
        magnification_->setText(engine_.magnificationCaption());
    });

    // Work modes: the drawing belongs to the draw mode. Leaving it for the
    // compare or cross overlay clears it; every mode change lets go of a
    // frozen picture.
    connect(&bench.workModes(), &WorkModes::modeReset, this, [this](WorkMode current) {
        if (current == WorkMode::Draw)
            releaseFrozenPicture();
    });
    // Entering draw mode passes the engine's own selected kind back to setSelectedKind, so that
    // kind is applied again before the engine redraws.
    connect(&state, &ProgramState::workModeChanged, this, [this](WorkMode now, WorkMode before) {
        if (before == WorkMode::Draw && (now == WorkMode::Compare || now == WorkMode::Cross))
            engine_.ClearData(1);
        if (now == WorkMode::Draw) {
            engine_.setSelectedKind(engine_.selectedKind());
            engine_.ChangeWindows();
        }
        showLayer();
        updateCursor();
    });
    // Before the camera goes: no overlap, no frozen picture, no drawing.
    connect(&bench, &Workbench::aboutToDisconnect, this, [this] {
        // Clicking the pressed Overlap button releases it, and its toggled handler then turns the
        // engine's overlap off.
        if (toolbar_ && toolbar_->Overlap->isChecked())
            toolbar_->Overlap->click();
        releaseFrozenPicture();
        engine_.ClearData(0);
    });
    // Hooked at attach and again at start(); hookCamera returns early when this camera is already
    // hooked.
    hookCamera();
    bench.provide(Feature::Measure);
}

void MeasurePart::start() {
    hookCamera();
    updateViewSizes();
}

// ---------------------------------------------------------------------------
// The toolbar.

void MeasurePart::buildToolbar() {
    // The toolbar is parented to the client region, and the bench shows it through the draw mode's
    // registration.
    toolbar_ = new DrawRulerToolbar(bench_->region(Region::Client));
    DrawRulerToolbar& t = *toolbar_;
    connect(t.LockFrame, &QToolButton::toggled, this, &MeasurePart::DrawRulerTB_LockFrameClick);
    connect(t.LoadImage, &QToolButton::toggled, this, &MeasurePart::DrawRulerTB_LoadImageClick);
    connect(t.SaveImage, &QToolButton::clicked, this, &MeasurePart::DrawRulerTB_SaveImageClick);
    connect(t.CopyImage, &QToolButton::clicked, this, &MeasurePart::DrawRulerTB_CopyImageClick);
    connect(t.SetScale, &QToolButton::clicked, this, &MeasurePart::DrawRulerTB_SetScaleClick);
    connect(t.SetShowInfo, &QToolButton::clicked, this, &MeasurePart::DrawRulerTB_SetShowInfoClick);
    connect(t.SetColor, &QToolButton::clicked, this, &MeasurePart::DrawRulerTB_SetColorClick);
    connect(t.ClearFrame, &QToolButton::clicked, this, &MeasurePart::DrawRulerTB_ClearFrameClick);
    connect(t.Overlap, &QToolButton::toggled, this, [this](bool down) {
        engine_.setOverlap(down);
        updateButtons();
    });
    connect(t.Undo, &QToolButton::clicked, this, [this] { engine_.UndoList(); });
    connect(t.Redo, &QToolButton::clicked, this, [this] { engine_.RedoList(); });
    // Combo index 0 is pen style 1, so index 2 gives style 3. The current pen colour is kept.
    connect(t.PenStyle, &QComboBox::currentIndexChanged, this,
            [this](int index) { engine_.setPen(index + 1, engine_.penColour()); });
    for (QAction* item : t.StyleItems)
        connect(item, &QAction::triggered, this,
                [this, kind = item->data().toInt()] { DrawStyleClick(kind); });
    t.showKind(engine_.selectedKind());
    t.showPenColour(engine_.penColour());
    updateButtons();
}

// Runs from the engine's stateChanged callback and after each Overlap toggle.
void MeasurePart::updateButtons() {
    if (!toolbar_)
        return;
    toolbar_->Undo->setEnabled(engine_.CanUndo());
    toolbar_->Redo->setEnabled(engine_.CanRedo());
}

void MeasurePart::DrawStyleClick(int kind) {
    engine_.setSelectedKind(kind);
    if (toolbar_)
        toolbar_->showKind(kind);
    updateCursor();
}

void MeasurePart::DrawRulerTB_ClearFrameClick() {
    engine_.ClearData(1);
}

void MeasurePart::DrawRulerTB_SetColorClick() {
    if (!seams_.askPenColour)
        seams_.askPenColour = [this](uint32_t current) -> std::optional<uint32_t> {
            // A stored 0xFFFFFE is offered to the dialog as white. A cancelled dialog returns an
            // invalid colour, which leaves the pen unchanged.
            const QColor c = QColorDialog::getColor(
                fromColorRef(current == 0xFFFFFE ? 0xFFFFFF : current), &bench_->window());
            if (!c.isValid())
                return std::nullopt;
            return toColorRef(c);
        };
    if (const auto colour = seams_.askPenColour(engine_.penColour())) {
        engine_.setPen(engine_.penStyle(), *colour); // white is kept one step off
        // Shows the colour the engine holds after setPen, which can differ from the one picked.
        toolbar_->showPenColour(engine_.penColour());
    }
}

void MeasurePart::DrawRulerTB_SetScaleClick() {
    if (!ruler_)
        return;
    bench_->placeDialog(*ruler_);
    if (ruler_->exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog recomputes the screen scale, because the monitor width in force may
    // have changed.
    CaclculateScreenSize();
    engine_.ChangeWindows(); // the ruler and the stored shapes in the new scale
}

void MeasurePart::DrawRulerTB_SetShowInfoClick() {
    if (!labels_)
        return;
    // The dialog starts from the options in force.
    labels_->setOptions(state_.labelOptions());
    bench_->placeDialog(*labels_);
    if (labels_->exec() != QDialog::Accepted)
        return;
    measure::LabelOptions chosen = labels_->options();
    // The Number in force is kept, whatever the dialog returns for it.
    chosen.Number = state_.labelOptions().Number;
    state_.setLabelOptions(chosen);
    const measure::SmiSettings s = measure::settingsFromLabelOptions(chosen);
    ProcessState& settings = bench_->state().settings();
    DefDataRecord& d = settings.DefData;
    d.SMI_TextColor = s.SMI_TextColor;
    d.SMI_Precision = s.SMI_Precision;
    d.SMI_DisplayUnit = s.SMI_DisplayUnit;
    d.SMI_Line = s.SMI_Line;
    d.SMI_Polygon = s.SMI_Polygon;
    d.SMI_Circle = s.SMI_Circle;
    d.SMI_Ellipse = s.SMI_Ellipse;
    d.SMI_Arc = s.SMI_Arc;
    d.SMI_Arch = s.SMI_Arch;
    d.SMI_DispInfoPosition = s.SMI_DispInfoPosition;
    // Only the ten label members are written back to the stored settings.
    writeDefDataMembers(settings, {&DefDataRecord::SMI_TextColor, &DefDataRecord::SMI_Precision,
                                   &DefDataRecord::SMI_DisplayUnit, &DefDataRecord::SMI_Line,
                                   &DefDataRecord::SMI_Polygon, &DefDataRecord::SMI_Circle,
                                   &DefDataRecord::SMI_Ellipse, &DefDataRecord::SMI_Arc,
                                   &DefDataRecord::SMI_Arch, &DefDataRecord::SMI_DispInfoPosition});
}

void MeasurePart::CaclculateScreenSize() {
    // Combines the scale in force with the screen's pixel width. This runs again after the monitor
    // width or the ruler changes.
    engine_.setMmPerScreenPixel(
        measure::mmPerScreenPixel(state_.scale(), platform::screenPixelWidth()));
}

// ---------------------------------------------------------------------------
// Frozen and loaded pictures.

void MeasurePart::DrawRulerTB_LockFrameClick(bool down) {
    camera::TVideoCameraDS* c = cam();
    // Pressing the button freezes the current frame. A pressed Load button is released first, and
    // its handler lets go of that picture.
    if (down) {
        if (toolbar_->LoadImage->isChecked())
            toolbar_->LoadImage->setChecked(false); // its handler lets go of the picture
        QImage frame;
        if (!c || !c->VideoSnapShot(frame, 0)) {
            // The signals are blocked so that putting the button back up does not run this handler
            // again.
            const QSignalBlocker block(toolbar_->LockFrame);
            toolbar_->LockFrame->setChecked(false);
            return;
        }
        // The order matters: picture, then visible, then the frozen flag, then the drawing from
        // the live view is cleared, then the repaint.
        still_.setPicture(frame);
        still_.setVisible(true);
        bench_->state().setMeasureFrozen(true);
        engine_.ClearData(1);
        bench_->videoLayers().changed();
        return;
    }
    unfreeze();
}

void MeasurePart::DrawRulerTB_LoadImageClick(bool down) {
    if (!down) {
        unfreeze();
        return;
    }
    // Releasing LockFrame runs its handler, which unfreezes the earlier frame.
    if (toolbar_->LockFrame->isChecked())
        toolbar_->LockFrame->setChecked(false);
    ProgramState& state = bench_->state();
    // The picture dialog starts where the gallery is: its BMP page, else
    // its JPG page (the gallery turns to it from the video page).
    if (state.galleryTab() == 2)
        state.setGalleryTab(1);
    // Tab 0 picks the BMP folder and filter; any other tab picks the JPG ones.
    const bool bmp = state.galleryTab() == 0;
    const QString folder = bmp ? state.settings().CurBmpPath : state.settings().CurJpgPath;
    const QString filter = bmp ? kBmpFilter : kJpgFilter;
    if (!seams_.askPicture)
        seams_.askPicture = [this](const QString& start, const QString& first) {
            // With the JPEG filter first, this gives the JPEG filter, ";;", and then the BMP
            // filter.
            const QString filters =
                first + QStringLiteral(";;") + (first == kBmpFilter ? kJpgFilter : kBmpFilter);
            return QFileDialog::getOpenFileName(
                &bench_->window(), lang::textOr(QStringLiteral("DrawRulerTB_LoadImage->Hint")),
                start, filters);
        };
    const QString path = seams_.askPicture(folder, filter);
    // Releases Load with its signals blocked, so unfreeze() is not run for a picture that was
    // never loaded.
    auto release = [this] {
        const QSignalBlocker block(toolbar_->LoadImage);
        toolbar_->LoadImage->setChecked(false);
    };
    if (path.isEmpty()) {
        release();
        return;
    }
    QString why;
    const QImage picture = measure::readPictureFile(path, &why);
    camera::TVideoCameraDS* c = cam();
    if (picture.isNull() || !c) {
        release();
        bench_->showMessage("CannotLoadImage_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                            platform::MsgIcon::Error,
                            QFileInfo(path).fileName() + QStringLiteral(": ") + why);
        return;
    }
    still_.setPicture(picture);
    still_.setVisible(true);
    // The loaded picture's size becomes the state's picture size, which updateViewSizes prefers
    // over the camera's own size.
    state.setPictureSize(picture.size());
    state.setMeasureFrozen(true);
    engine_.ClearData(1);
    bench_->videoLayers().changed();
}

void MeasurePart::unfreeze() {
    camera::TVideoCameraDS* c = cam();
    still_.clear();
    still_.setVisible(false);
    // Back to the live picture's size.
    if (c && !c->pictureSize().isEmpty())
        bench_->state().setPictureSize(c->pictureSize());
    bench_->videoLayers().changed();
    // Unfrozen only after the still layer has gone, and the drawing made on the picture is
    // cleared.
    bench_->state().setMeasureFrozen(false);
    engine_.ClearData(1);
}

void MeasurePart::releaseFrozenPicture() {
    if (!toolbar_)
        return;
    // LockFrame is checked first. Releasing either button runs its handler, which unfreezes.
    if (toolbar_->LockFrame->isChecked())
        toolbar_->LockFrame->setChecked(false);
    else if (toolbar_->LoadImage->isChecked())
        toolbar_->LoadImage->setChecked(false);
}

// ---------------------------------------------------------------------------
// Saving and copying the drawing.

void MeasurePart::DrawRulerTB_SaveImageClick() {
    imageSavedOnce_ = false; // every press saves once
    SaveDrawImage(false);
}

void MeasurePart::DrawRulerTB_CopyImageClick() {
    imageSavedOnce_ = false; // every press copies once
    SaveDrawImage(true);
}

void MeasurePart::SaveDrawImage(bool copy) {
    // Each handler clears the flag before calling, so this only stops a second call with no press
    // in between.
    if (imageSavedOnce_)
        return;
    camera::TVideoCameraDS* c = cam();
    if (!c)
        return;
    QImage picture;
    // The frozen or loaded picture is used when it is shown; otherwise a live snapshot is taken.
    if (still_.isVisible())
        picture = still_.picture();
    else if (!c->VideoSnapShot(picture, 0)) {
        bench_->showMessage("CannotSnapShot_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                            platform::MsgIcon::Error);
        return;
    }
    // The engine draws the shapes over the picture. A null result stops the save silently.
    const QImage rendered = engine_.renderDrawing(picture);
    if (rendered.isNull())
        return;
    StillService* stills = bench_->service<StillService>();
    if (!stills) {
        platform::DiagnosticLog::append(QStringLiteral("No picture library to keep the drawing"));
        return;
    }
    if (copy) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(rendered);
        // The copy becomes the view's still. An unsaved still there is
        // offered for saving first, and stays when that save failed.
        if (stills->offerToSaveView() == SaveOffer::SaveFailed)
            return;
        // The rendered drawing is on the clipboard even when the save offer failed above. It
        // becomes the view's still only when that offer did not fail.
        stills->captureStill(rendered);
        imageSavedOnce_ = true;
        return;
    }
    ProgramState& state = bench_->state();
    const std::optional<QString> path =
        stills->saveStill(rendered, library::ScaleNamePrefix(state_.scale()));
    if (!path)
        return; // the saver told the user why
    imageSavedOnce_ = true;
    // The saved drawing becomes the view's picture, together with its path.
    state.setLoadedView(rendered, *path);
    const QFileInfo file(*path);
    // The measurement table is saved beside the picture, with the extension dropped:
    // "/pics/a.b.bmp" gives "/pics/a.b". Without a table provider, nothing is saved.
    tableForward_->SaveMeasureInfo(file.path() + u'/' + file.completeBaseName());
}

// ---------------------------------------------------------------------------
// Calibration.

std::optional<std::pair<int32_t, int32_t>> MeasurePart::runCalibration(int unit) {
    ProgramState& state = bench_->state();
    // Refuses a call while one is already running, with no calibration window, or with no device
    // found.
    if (calibrating_ || !calibrate_ || !state.deviceFound())
        return std::nullopt;
    calibrating_ = true;
    TCalibrateWindow::Setup setup;
    // Starts from the scale in force, then takes the unit and the ruler placement from the dialog.
    setup.scale = state_.scale();
    setup.labels = state_.labelOptions();
    setup.scale.Unit = static_cast<int16_t>(unit);
    // The ruler as the dialog shows it now, saved or not.
    setup.scale.HorizontalPosition = ruler_->radioIndex(ruler_->HorizontalPos_RG);
    setup.scale.VerticalPosition = ruler_->radioIndex(ruler_->VerticalPos_RG);
    setup.scale.HorizontalOrigin = ruler_->radioIndex(ruler_->HorizontalOrigin_RG);
    setup.scale.VerticalOrigin = ruler_->radioIndex(ruler_->VerticalOrigin_RG);
    measure::setCurrentFromUnit(setup.scale, unit);
    camera::TVideoCameraDS* c = cam();
    if (c) {
        setup.flipMode = c->flipMode();
        // Uses the connected device, or else the info of the selected device.
        setup.device = c->isConnected() ? c->connectedDevice() : c->deviceInfo(c->selectedDevice());
        c->GetPreviewFormat(setup.fourcc, setup.width, setup.height);
    }
    // One component streams a device at a time: the main one lets go and
    // takes it back afterwards, through its own connect button.
    QAbstractButton* connectButton = bench_->mainButton("Connect_Btn");
    const bool wasConnected = state.deviceConnected();
    // The click disconnects the main view so that the calibration window can stream the device.
    if (wasConnected)
        connectButton->click();
    const auto result = calibrate_->runCalibration(setup);
    // Reconnects only when the device was connected before, is now disconnected, and is still
    // found.
    if (wasConnected && !state.deviceConnected() && state.deviceFound())
        connectButton->click();
    // Cleared before the result is checked, so a failed calibration also ends the calibrating
    // state.
    calibrating_ = false;
    if (!result)
        return std::nullopt;
    // The pair holds the horizontal steps first, then the vertical steps.
    return std::make_pair(result->stepsH, result->stepsV);
}

// ---------------------------------------------------------------------------
// The camera's view.

camera::TVideoCameraDS* MeasurePart::cam() const {
    // Null before attach() and whenever no camera service is provided.
    const CameraService* cameras = bench_ ? bench_->service<CameraService>() : nullptr;
    return cameras ? cameras->component() : nullptr;
}

void MeasurePart::hookCamera() {
    camera::TVideoCameraDS* c = cam();
    // hooked_ is a QPointer, so a destroyed camera reads as null and the next camera gets hooked.
    if (!c || hooked_ == c)
        return;
    hooked_ = c;
    // The drawing follows the size of the view it lies on.
    c->videoView()->installEventFilter(this);
    updateViewSizes();
}

bool MeasurePart::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && hooked_ && watched == hooked_->videoView())
        updateViewSizes();
    // The event is always passed on; watching it here never consumes it.
    return QObject::eventFilter(watched, event);
}

bool MeasurePart::drawing() const {
    return bench_ && bench_->state().workMode() == WorkMode::Draw;
}

void MeasurePart::updateViewSizes() {
    camera::TVideoCameraDS* c = cam();
    if (!c || !bench_)
        return;
    // A frozen or loaded picture's size takes priority. The camera's own size is used only when
    // the state holds an empty size.
    QSize picture = bench_->state().pictureSize();
    if (picture.isEmpty())
        picture = c->pictureSize();
    engine_.setViewSizes(c->videoView()->size(), picture);
}

void MeasurePart::showLayer() {
    // The caption is refreshed even when there is no camera.
    if (magnification_)
        magnification_->setText(engine_.magnificationCaption());
    camera::TVideoCameraDS* c = cam();
    if (!c)
        return;
    // The drawing layer is the draw mode's; the overlay modes draw their own.
    if (drawing()) {
        drawing_.setPicture(engine_.drawingLayer());
        drawing_.setVisible(true);
    } else {
        drawing_.setVisible(false);
    }
    bench_->videoLayers().changed();
}

void MeasurePart::updateCursor() {
    camera::TVideoCameraDS* c = cam();
    if (!c)
        return;
    // A cross cursor shows only in draw mode while drawing is enabled.
    if (drawing() && !engine_.drawingDisabled())
        c->videoView()->setCursor(Qt::CrossCursor);
    else
        c->videoView()->unsetCursor();
}

bool MeasurePart::viewPressed(QMouseEvent& e) {
    if (!drawing())
        return false;
    // The mouse event is converted by mouseInputOf and then passed to the engine.
    engine_.mousePress(measure::mouseInputOf(e));
    return true;
}

bool MeasurePart::viewMoved(QMouseEvent& e) {
    if (!drawing())
        return false;
    engine_.mouseMove(measure::mouseInputOf(e));
    return true;
}

bool MeasurePart::viewReleased(QMouseEvent& e) {
    if (!drawing())
        return false;
    engine_.mouseRelease(measure::mouseInputOf(e));
    return true;
}

// A double click while a shape kind is chosen is just the next click of the
// shape; otherwise the window toggles its full-screen size, except while the
// calibration holds the camera.
bool MeasurePart::viewDoubleClicked(QMouseEvent& e) {
    if (drawing() && !engine_.drawingDisabled()) {
        engine_.mousePress(measure::mouseInputOf(e));
        return true;
    }
    // Outside drawing, the event counts as taken only while calibrating, so the window does not
    // resize then.
    return calibrating_;
}

} // namespace app
