#include "app/parts/MeasurePart.h"

#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WindowSizes.h"
#include "app/WorkModes.h"
#include "app/Workbench.h"
#include "app/parts/DrawRulerToolbar.h"

#include "camera/Backends.h"
#include "camera/VideoCameraDS.h"

#include "lang/Retranslate.h"
#include "measure/Labels.h"
#include "measure/PictureReader.h"
#include "measure/ScaleFile.h"
#include "measure/ScaleLibrary.h"
#include "measure/SetRulerDlg.h"
#include "measure/ShowMeasureInfoDlg.h"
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

QColor fromColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

uint32_t toColorRef(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

const QString kBmpFilter = QStringLiteral("BMP (*.bmp *.BMP)");
const QString kJpgFilter = QStringLiteral("JPEG (*.jpg *.jpeg *.JPG *.JPEG)");

} // namespace

MeasurePart::MeasurePart() = default;
MeasurePart::~MeasurePart() = default;

void MeasurePart::setTableSink(measure::MeasureTableSink* sink) {
    tableSink_ = sink;
    engine_.setTableSink(sink);
}

void MeasurePart::attach(Workbench& bench) {
    bench_ = &bench;
    ProgramState& state = bench.state();
    const DefDataRecord& d = state.settings().DefData;

    // Measurement labels start with the stored options, clamped to their ranges.
    measure::CurrentLabelOptions = measure::labelOptionsFromSettings(
        {d.SMI_TextColor, d.SMI_Precision, d.SMI_DisplayUnit, d.SMI_Line, d.SMI_Polygon,
         d.SMI_Circle, d.SMI_Ellipse, d.SMI_Arc, d.SMI_Arch, d.SMI_DispInfoPosition});

    // The monitor's width is known before the scale records are read: a
    // record without a width of its own takes it.
    if (!monitorWidth_)
        monitorWidth_ = [] { return platform::detectMonitorWidthCm(); };
    measure::ActiveScale.DetectedMonitorWidthCm = std::max(0.0f, monitorWidth_());

    scales_ = std::make_unique<measure::ScaleLibrary>(
        state.settings().UserDataDir, platform::assetPath(QStringLiteral("Sys/DefScaleData.ini")));
    scales_->setWideFormat(state.wideFormat());
    scales_->open();

    // Owned by the main window for the whole run, shown only on demand.
    ruler_ = new measure::TSetRulerDlg(*scales_, &bench.window());
    ruler_->hide();
    labels_ = new measure::TShowMeasureInfoDlg(&bench.window());
    labels_->hide();
    if (!calibrationBackends_) {
        const bool wantVirtual =
            camera::virtualCameraWanted(state.settings().options.virtualCamera);
        calibrationBackends_ = [wantVirtual] { return camera::createBackends(wantVirtual); };
    }
    calibrate_ = new TCalibrateWindow(calibrationBackends_, &bench.window());
    calibrate_->hide();
    ruler_->setCalibrator([this](int unit) { return runCalibration(unit); });

    buildToolbar();
    bench.registerModeToolbar(WorkMode::Draw, toolbar_);
    magnification_ = bench.command("mmMagniShow");
    fullScreenItem_ = bench.command("NFullScreen43");
    normalSizeItem_ = bench.command("NNormal_Screen");
    engine_.setTableSink(tableSink_);
    engine_.layerChanged = [this] { showLayer(); };
    engine_.stateChanged = [this] { updateButtons(); };
    CaclculateScreenSize();

    // The default scales differ between 4:3 and 16:9 pictures.
    connect(&state, &ProgramState::pictureSizeChanged, this, [this, &state] {
        scales_->setWideFormat(state.wideFormat());
        updateViewSizes();
    });
    connect(&state, &ProgramState::deviceConnectedChanged, this, [this](bool connected) {
        if (connected) {
            hookCamera();
            CaclculateScreenSize();
            updateViewSizes();
            engine_.ChangeWindows();
        }
    });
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
        if (toolbar_ && toolbar_->Overlap->isChecked())
            toolbar_->Overlap->click();
        releaseFrozenPicture();
        engine_.ClearData(0);
    });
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
    connect(t.PenStyle, &QComboBox::currentIndexChanged, this,
            [this](int index) { engine_.setPen(index + 1, engine_.penColour()); });
    for (QAction* item : t.StyleItems)
        connect(item, &QAction::triggered, this,
                [this, kind = item->data().toInt()] { DrawStyleClick(kind); });
    t.showKind(engine_.selectedKind());
    t.showPenColour(engine_.penColour());
    updateButtons();
}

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
    if (!askPenColour_)
        askPenColour_ = [this](uint32_t current) -> std::optional<uint32_t> {
            const QColor c = QColorDialog::getColor(
                fromColorRef(current == 0xFFFFFE ? 0xFFFFFF : current), &bench_->window());
            if (!c.isValid())
                return std::nullopt;
            return toColorRef(c);
        };
    if (const auto colour = askPenColour_(engine_.penColour())) {
        engine_.setPen(engine_.penStyle(), *colour); // white is kept one step off
        toolbar_->showPenColour(engine_.penColour());
    }
}

void MeasurePart::DrawRulerTB_SetScaleClick() {
    if (!ruler_)
        return;
    bench_->placeDialog(*ruler_);
    if (ruler_->exec() != QDialog::Accepted)
        return;
    CaclculateScreenSize();
    engine_.ChangeWindows(); // the ruler and the stored shapes in the new scale
}

void MeasurePart::DrawRulerTB_SetShowInfoClick() {
    if (!labels_)
        return;
    labels_->setOptions(measure::CurrentLabelOptions);
    bench_->placeDialog(*labels_);
    if (labels_->exec() != QDialog::Accepted)
        return;
    measure::LabelOptions chosen = labels_->options();
    chosen.Number = measure::CurrentLabelOptions.Number;
    measure::CurrentLabelOptions = chosen;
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
    writeDefDataKeys(settings,
                     {QStringLiteral("SMI_TextColor"), QStringLiteral("SMI_Precision"),
                      QStringLiteral("SMI_DisplayUnit"), QStringLiteral("SMI_Line"),
                      QStringLiteral("SMI_Polygon"), QStringLiteral("SMI_Circle"),
                      QStringLiteral("SMI_Ellipse"), QStringLiteral("SMI_Arc"),
                      QStringLiteral("SMI_Arch"), QStringLiteral("SMI_DispInfoPosition")});
}

void MeasurePart::CaclculateScreenSize() {
    engine_.setMmPerScreenPixel(
        measure::mmPerScreenPixel(measure::ActiveScale, platform::screenPixelWidth()));
}

// ---------------------------------------------------------------------------
// Frozen and loaded pictures.

void MeasurePart::DrawRulerTB_LockFrameClick(bool down) {
    camera::TVideoCameraDS* c = cam();
    if (down) {
        if (toolbar_->LoadImage->isChecked())
            toolbar_->LoadImage->setChecked(false); // its handler lets go of the picture
        QImage frame;
        if (!c || !c->VideoSnapShot(frame, 0)) {
            const QSignalBlocker block(toolbar_->LockFrame);
            toolbar_->LockFrame->setChecked(false);
            return;
        }
        c->StillLayer.setPicture(frame);
        c->StillLayer.setVisible(true);
        bench_->state().setMeasureFrozen(true);
        engine_.ClearData(1);
        c->videoView()->update();
        return;
    }
    unfreeze();
}

void MeasurePart::DrawRulerTB_LoadImageClick(bool down) {
    if (!down) {
        unfreeze();
        return;
    }
    if (toolbar_->LockFrame->isChecked())
        toolbar_->LockFrame->setChecked(false);
    ProgramState& state = bench_->state();
    // The picture dialog starts where the gallery is: its BMP page, else
    // its JPG page (the gallery turns to it from the video page).
    if (state.galleryTab() == 2)
        state.setGalleryTab(1);
    const bool bmp = state.galleryTab() == 0;
    const QString folder = bmp ? state.settings().CurBmpPath : state.settings().CurJpgPath;
    const QString filter = bmp ? kBmpFilter : kJpgFilter;
    if (!askPicture_)
        askPicture_ = [this](const QString& start, const QString& first) {
            const QString filters =
                first + QStringLiteral(";;") + (first == kBmpFilter ? kJpgFilter : kBmpFilter);
            return QFileDialog::getOpenFileName(
                &bench_->window(), lang::textOr(QStringLiteral("DrawRulerTB_LoadImage->Hint")),
                start, filters);
        };
    const QString path = askPicture_(folder, filter);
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
    c->StillLayer.setPicture(picture);
    c->StillLayer.setVisible(true);
    state.setPictureSize(picture.size());
    state.setMeasureFrozen(true);
    engine_.ClearData(1);
    c->videoView()->update();
}

void MeasurePart::unfreeze() {
    camera::TVideoCameraDS* c = cam();
    if (c) {
        c->StillLayer.clear();
        c->StillLayer.setVisible(false);
        // Back to the live picture's size.
        if (!c->pictureSize().isEmpty())
            bench_->state().setPictureSize(c->pictureSize());
        c->videoView()->update();
    }
    bench_->state().setMeasureFrozen(false);
    engine_.ClearData(1);
}

void MeasurePart::releaseFrozenPicture() {
    if (!toolbar_)
        return;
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
    if (imageSavedOnce_)
        return;
    camera::TVideoCameraDS* c = cam();
    if (!c)
        return;
    QImage picture;
    if (c->StillLayer.isVisible() && !c->StillLayer.isEmpty())
        picture = c->StillLayer.picture();
    else if (!c->VideoSnapShot(picture, 0)) {
        bench_->showMessage("CannotSnapShot_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                            platform::MsgIcon::Error);
        return;
    }
    const QImage rendered = engine_.renderDrawing(picture);
    if (rendered.isNull())
        return;
    ProgramState& state = bench_->state();
    if (copy) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(rendered);
        // The view's unsaved still would be replaced: offer to keep it.
        if (!state.viewEmpty() && state.viewUnsaved() &&
            bench_->showMessage("WhetherSaveImage_MsgBox", "AttentionTitle_MsgBox",
                                platform::MsgButtons::OkCancel,
                                platform::MsgIcon::Question) == platform::MsgResult::Ok) {
            if (const auto saved = bench_->saveStill(state.viewImage(), false))
                state.markViewSaved(*saved);
        }
        bench_->captureStill(rendered);
        imageSavedOnce_ = true;
        return;
    }
    const std::optional<QString> path = bench_->saveStill(rendered, true);
    if (!path)
        return; // the saver told the user why
    imageSavedOnce_ = true;
    state.setLoadedView(rendered, *path);
    if (tableSink_) {
        const QFileInfo file(*path);
        tableSink_->SaveMeasureInfo(file.path() + u'/' + file.completeBaseName());
    }
}

// ---------------------------------------------------------------------------
// Calibration.

std::optional<std::pair<int32_t, int32_t>> MeasurePart::runCalibration(int unit) {
    ProgramState& state = bench_->state();
    if (calibrating_ || !calibrate_ || !state.deviceFound())
        return std::nullopt;
    calibrating_ = true;
    TCalibrateWindow::Setup setup;
    setup.scale = measure::ActiveScale;
    setup.scale.Unit = static_cast<int16_t>(unit);
    // The ruler as the dialog shows it now, saved or not.
    setup.scale.HorizontalPosition = ruler_->radioIndex(ruler_->HorizontalPos_RG);
    setup.scale.VerticalPosition = ruler_->radioIndex(ruler_->VerticalPos_RG);
    setup.scale.HorizontalOrigin = ruler_->radioIndex(ruler_->HorizontalOrigin_RG);
    setup.scale.VerticalOrigin = ruler_->radioIndex(ruler_->VerticalOrigin_RG);
    measure::setCurrentFromUnit(setup.scale, unit);
    camera::TVideoCameraDS* c = cam();
    if (c) {
        setup.flipMode = c->FlipMode;
        setup.device = c->Connected ? c->connectedDevice() : c->deviceInfo(c->SelectedDevice);
        c->GetPreviewFormat(setup.fourcc, setup.width, setup.height);
    }
    // One component streams a device at a time: the main one lets go and
    // takes it back afterwards, through its own connect button.
    QAbstractButton* connectButton = bench_->mainButton("Connect_Btn");
    const bool wasConnected = state.deviceConnected();
    if (wasConnected)
        connectButton->click();
    const auto result = calibrate_->runCalibration(setup);
    if (wasConnected && !state.deviceConnected() && state.deviceFound())
        connectButton->click();
    calibrating_ = false;
    if (!result)
        return std::nullopt;
    return std::make_pair(result->stepsH, result->stepsV);
}

// ---------------------------------------------------------------------------
// The camera's view.

camera::TVideoCameraDS* MeasurePart::cam() const {
    return camera_ ? camera_() : nullptr;
}

void MeasurePart::hookCamera() {
    camera::TVideoCameraDS* c = cam();
    if (!c || hooked_ == c)
        return;
    hooked_ = c;
    camera::VideoView* view = c->videoView();
    connect(view, &camera::VideoView::mousePressed, this, &MeasurePart::viewPressed);
    connect(view, &camera::VideoView::mouseMoved, this, &MeasurePart::viewMoved);
    connect(view, &camera::VideoView::mouseReleased, this, &MeasurePart::viewReleased);
    connect(view, &camera::VideoView::doubleClicked, this, &MeasurePart::viewDoubleClicked);
    view->installEventFilter(this);
    updateViewSizes();
}

bool MeasurePart::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && hooked_ && watched == hooked_->videoView())
        updateViewSizes();
    return QObject::eventFilter(watched, event);
}

bool MeasurePart::drawing() const {
    return bench_ && bench_->state().workMode() == WorkMode::Draw;
}

void MeasurePart::updateViewSizes() {
    camera::TVideoCameraDS* c = cam();
    if (!c || !bench_)
        return;
    QSize picture = bench_->state().pictureSize();
    if (picture.isEmpty())
        picture = c->pictureSize();
    engine_.setViewSizes(c->videoView()->size(), picture);
}

void MeasurePart::showLayer() {
    if (magnification_)
        magnification_->setText(engine_.magnificationCaption());
    camera::TVideoCameraDS* c = cam();
    if (!c)
        return;
    // The drawing layer is the draw mode's; the overlay modes draw their own.
    if (drawing()) {
        c->DrawingLayer.setPicture(engine_.drawingLayer());
        c->DrawingLayer.setVisible(true);
    } else {
        c->DrawingLayer.setVisible(false);
    }
    c->videoView()->update();
}

void MeasurePart::updateCursor() {
    camera::TVideoCameraDS* c = cam();
    if (!c)
        return;
    if (drawing() && !engine_.drawingDisabled())
        c->videoView()->setCursor(Qt::CrossCursor);
    else
        c->videoView()->unsetCursor();
}

void MeasurePart::viewPressed(QMouseEvent* e) {
    if (drawing())
        engine_.mousePress(measure::mouseInputOf(*e));
}

void MeasurePart::viewMoved(QMouseEvent* e) {
    if (drawing())
        engine_.mouseMove(measure::mouseInputOf(*e));
}

void MeasurePart::viewReleased(QMouseEvent* e) {
    if (drawing())
        engine_.mouseRelease(measure::mouseInputOf(*e));
}

// A double click toggles between "Full Screen (4:3)" and "Normal", except
// while a shape is drawn: there it is just the next click.
void MeasurePart::viewDoubleClicked(QMouseEvent* e) {
    if (drawing() && !engine_.drawingDisabled()) {
        engine_.mousePress(measure::mouseInputOf(*e));
        return;
    }
    if (calibrating_)
        return;
    const bool normal = bench_->state().windowSizeMode() == kNormalSize;
    (normal ? fullScreenItem_ : normalSizeItem_)->trigger();
}

} // namespace app
