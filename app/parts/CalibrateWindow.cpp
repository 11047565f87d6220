/*
 * Runs a modal calibration dialog with its own camera component. The user draws a line over
 * something of known length, and the line's pixel length becomes horizontal and vertical step
 * counts for a scale. Construction builds the camera, its still and drawing layers and the control
 * panel, and routes the video's mouse events to the measure engine. runCalibration loads the setup
 * and resets state before exec; showEvent connects the camera, and closeCalibration disconnects it
 * afterwards. Each mouse move or release refreshes moveDistance_, and ComputeCalibratedScale turns
 * it into step counts kept in scale_ and result_.
 */
#include "app/parts/CalibrateWindow.h"

#include "camera/VideoCameraDS.h"

#include "lang/Retranslate.h"
#include "measure/Ruler.h"
#include "measure/ScaleUnits.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"
#include "platform/MonitorInfo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace app {

namespace {

QString text(const char* key) {
    return lang::textOr(QLatin1String(key));
}

// Two entries are the same camera only when vendor, product and node all match.
bool sameCamera(const camera::DeviceInfo& a, const camera::DeviceInfo& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.node == b.node;
}

} // namespace

TCalibrateWindow::TCalibrateWindow(BackendFactory backends, QWidget* parent)
    : QDialog(parent), backends_(std::move(backends)) {
    setObjectName(QStringLiteral("CalibrateWindow"));
    setWindowFlag(Qt::Tool);
    setModal(true);
    setFixedSize(kVideoWidth, kVideoHeight + kPanelHeight);
    engine_ = std::make_unique<measure::MeasureEngine>(scale_, options_);
    buildControls();
    CalibrateDlg_InfoSet();
}

TCalibrateWindow::~TCalibrateWindow() {
    // The layer handles came from the camera's layer stack and are dropped first; the camera is a
    // child widget destroyed only after this body.
    stillHandle_.reset();
    drawingHandle_.reset();
    // camera_ is a QPointer, so it reads null if the camera widget is already gone.
    if (camera_)
        camera_->DeviceDisConnect();
}

void TCalibrateWindow::buildControls() {
    camera_ = new camera::TVideoCameraDS(this);
    camera_->setObjectName(QStringLiteral("CalibrationCamera"));
    camera_->setGeometry(0, 0, kVideoWidth, kVideoHeight);
    // Without a factory no backends are added to the camera.
    if (backends_)
        for (auto& backend : backends_())
            camera_->addBackend(std::move(backend));
    stillHandle_ = camera_->layers().add(still_, camera::LayerOrder::Still);
    drawingHandle_ = camera_->layers().add(drawing_, camera::LayerOrder::Drawing);
    drawing_.setVisible(true);
    // The cover hides the video area until ConnectCalibrationCamera succeeds, and closeCalibration
    // shows it again.
    CoverPanel = new QLabel(this);
    CoverPanel->setObjectName(QStringLiteral("CoverPanel"));
    CoverPanel->setGeometry(0, 0, kVideoWidth, kVideoHeight);
    CoverPanel->setAutoFillBackground(true);
    CoverPanel->setStyleSheet(QStringLiteral("background-color: rgb(40, 40, 48);"));

    auto* panel = new QWidget(this);
    panel->setGeometry(0, kVideoHeight, kVideoWidth, kPanelHeight);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);

    auto* lengths = new QGridLayout;
    Lab_Lenght = new QLabel(panel);
    Lab_Lenght->setObjectName(QStringLiteral("Lab_Lenght"));
    CSpinEdit_RealLength = new QSpinBox(panel);
    CSpinEdit_RealLength->setObjectName(QStringLiteral("CSpinEdit_RealLength"));
    // This range is in millimetres only until runCalibration resets it for the setup's unit.
    CSpinEdit_RealLength->setRange(0, measure::unitStep(measure::Millimetre).maxCount);
    CSpinEdit_RealLength->setValue(100);
    ST_Length = new QLabel(panel);
    ST_Length->setObjectName(QStringLiteral("ST_Length"));
    ST_Length->setMinimumWidth(90);
    Lab_MoveDistance = new QLabel(panel);
    Lab_MoveDistance->setObjectName(QStringLiteral("Lab_MoveDistance"));
    ST_Distance = new QLabel(panel);
    ST_Distance->setObjectName(QStringLiteral("ST_Distance"));
    lengths->addWidget(Lab_Lenght, 0, 0);
    lengths->addWidget(CSpinEdit_RealLength, 0, 1);
    lengths->addWidget(ST_Length, 0, 2);
    lengths->addWidget(Lab_MoveDistance, 1, 0);
    lengths->addWidget(ST_Distance, 1, 1, 1, 2);
    row->addLayout(lengths);

    RG_FixedAxis = new QGroupBox(panel);
    RG_FixedAxis->setObjectName(QStringLiteral("RG_FixedAxis"));
    auto* axesLayout = new QHBoxLayout(RG_FixedAxis);
    axesLayout->setContentsMargins(6, 2, 6, 2);
    axes_ = new QButtonGroup(RG_FixedAxis);
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(RG_FixedAxis);
        rb->setObjectName(QStringLiteral("RG_FixedAxis_%1").arg(i));
        axes_->addButton(rb, i);
        axesLayout->addWidget(rb);
    }
    // Button id 0 is the start state; closeCalibration restores it, and runCalibration passes the
    // checked id to the engine.
    axes_->button(0)->setChecked(true);
    row->addWidget(RG_FixedAxis);

    auto* right = new QVBoxLayout;
    CB_DisplayScale = new QCheckBox(panel);
    CB_DisplayScale->setObjectName(QStringLiteral("CB_DisplayScale"));
    CB_DisplayScale->setChecked(true);
    Btn_QuitDlg = new QPushButton(panel);
    Btn_QuitDlg->setObjectName(QStringLiteral("Btn_QuitDlg"));
    right->addWidget(CB_DisplayScale);
    right->addWidget(Btn_QuitDlg);
    row->addLayout(right);

    connect(CSpinEdit_RealLength, &QSpinBox::valueChanged, this, [this] { RealLengthChange(); });
    connect(axes_, &QButtonGroup::idClicked, this,
            [this](int axis) { engine_->setCalibration(true, axis); });
    connect(CB_DisplayScale, &QCheckBox::toggled, this,
            [this](bool shown) { engine_->setRulerHidden(!shown); });
    connect(Btn_QuitDlg, &QPushButton::clicked, this, &QDialog::accept);

    engine_->layerChanged = [this] { showLayer(); };
    camera::VideoView* view = camera_->videoView();
    connect(view, &camera::VideoView::mousePressed, this, [this](QMouseEvent* e) {
        // The right button only freezes or releases the picture and never reaches the engine; the
        // release handler below drops its release too.
        if (e->button() == Qt::RightButton) {
            toggleFrozen();
            return;
        }
        engine_->mousePress(measure::mouseInputOf(*e));
    });
    connect(view, &camera::VideoView::mouseMoved, this, [this](QMouseEvent* e) {
        engine_->mouseMove(measure::mouseInputOf(*e));
        // Refreshing after each move makes the distance and the scale follow the line while it is
        // drawn.
        ShowMoveDistance();
    });
    connect(view, &camera::VideoView::mouseReleased, this, [this](QMouseEvent* e) {
        if (e->button() == Qt::RightButton)
            return;
        engine_->mouseRelease(measure::mouseInputOf(*e));
        ShowMoveDistance();
    });
    connect(camera_, &camera::TVideoCameraDS::pictureSizeChanged, this, [this](QSize picture) {
        engine_->setViewSizes(camera_->videoView()->size(), picture);
    });
    // Losing the camera ends the calibration.
    connect(camera_, &camera::TVideoCameraDS::deviceLost, this, &QDialog::reject);
}

void TCalibrateWindow::CalibrateDlg_InfoSet() {
    QString title = text("CalibrationTittle_Dlg_CW");
    // The scale name is shown only while a calibration runs.
    if (active_ && !scale_.ScaleName.isEmpty())
        title += QStringLiteral(" [") + scale_.ScaleName + u']';
    setWindowTitle(title);
    Lab_Lenght->setText(text("Lab_Lenght_CW"));
    Lab_MoveDistance->setText(text("Lab_MoveDistance_CW"));
    CB_DisplayScale->setText(text("CB_DisplayScale_CW"));
    Btn_QuitDlg->setText(text("Btn_QuitDlg_CW"));
    RG_FixedAxis->setTitle(text("RG_FixedAxisTittle_CW"));
    axes_->button(0)->setText(text("RG_NoneAxis_CW"));
    axes_->button(1)->setText(text("RG_HorizontalAxis_CW"));
    axes_->button(2)->setText(text("RG_VerticalAxis_CW"));
}

std::optional<TCalibrateWindow::Result> TCalibrateWindow::runCalibration(const Setup& setup) {
    // A call made while a calibration is already open returns nothing and leaves the running one
    // alone.
    if (active_)
        return std::nullopt;
    setup_ = setup;
    scale_ = setup.scale;
    options_ = setup.labels;
    // The magnification over the calibration picture, as in the main window.
    engine_->setMmPerScreenPixel(measure::mmPerScreenPixel(scale_, platform::screenPixelWidth()));
    // Clearing these keeps a previous run's line from producing this run's result.
    result_.reset();
    moveDistance_ = 0;
    minMoveDistance_ = 0;
    // The known length in the scale's unit, at most what a scale may hold.
    const int unit = scale_.Unit;
    // Blocked so a clamped value does not fire RealLengthChange mid-setup; it is called explicitly
    // once active_ is set.
    CSpinEdit_RealLength->blockSignals(true);
    CSpinEdit_RealLength->setRange(0, measure::unitStep(unit).maxCount);
    CSpinEdit_RealLength->blockSignals(false);
    // Set before exec, so the showEvent that exec triggers connects the camera.
    active_ = true;
    engine_->setCalibration(true, axes_->checkedId());
    engine_->setRulerHidden(!CB_DisplayScale->isChecked());
    engine_->ClearData(1);
    RealLengthChange();
    CalibrateDlg_InfoSet();
    // Kept above the modal window that asked for it (the ruler dialog):
    // a sibling of that one could open behind it, out of reach.
    QWidget* home = parentWidget();
    QPointer<QWidget> asker = QApplication::activeModalWidget();
    // The dialog is reparented only when some other modal window is active, and put back under its
    // own parent afterwards.
    const bool lifted = asker && asker != this && asker != home;
    if (lifted)
        setParent(asker, windowFlags());
    exec();
    if (lifted)
        setParent(home, windowFlags());
    // Runs however exec ended: the quit button, closing the window, or a lost device.
    closeCalibration();
    return result_;
}

void TCalibrateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CalibrateDlg_InfoSet();
    // A failed connection only shows a message; the dialog stays open with the cover shown.
    if (active_ && camera_ && !camera_->isConnected() && !ConnectCalibrationCamera()) {
        platform::ShowMessageBox(text("ConnectFailed_MsgBox"), text("ErrorTitle_MsgBox"),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Error);
    }
}

bool TCalibrateWindow::ConnectCalibrationCamera() {
    if (!camera_->SearchDevice())
        return false;
    int chosen = -1;
    for (int i = 0; i < camera_->deviceCount(); ++i) {
        if (!camera_->isSupported(i))
            continue;
        // Takes the first supported device but moves to one that matches the setup. Example: 0
        // unsupported, 1 supported, 2 matching gives chosen 1, then 2, and the loop stops.
        if (chosen < 0 || sameCamera(camera_->deviceInfo(i), setup_.device))
            chosen = i;
        if (sameCamera(camera_->deviceInfo(i), setup_.device))
            break;
    }
    if (chosen < 0)
        return false;
    camera_->SetDeviceIndex(chosen);
    // The main camera's format is set before connecting, so the scale is worked out on that
    // picture.
    camera_->SetPreviewFormat(setup_.fourcc, setup_.width, setup_.height);
    if (!camera_->DeviceConnect()) {
        platform::DiagnosticLog::append(QStringLiteral("Calibration: Connect Error"));
        return false;
    }
    camera_->SetFlipMode(setup_.flipMode);
    CoverPanel->hide();
    camera_->setCursor(Qt::CrossCursor);
    // The picture size is only known after connecting, so the engine's view mapping is set here.
    engine_->setViewSizes(camera_->videoView()->size(), camera_->pictureSize());
    engine_->ClearData(1);
    return true;
}

void TCalibrateWindow::closeCalibration() {
    active_ = false;
    frozen_ = false;
    moveDistance_ = 0;
    CoverPanel->show();
    if (camera_) {
        still_.clear();
        still_.setVisible(false);
        drawing_.clear();
        camera_->layers().changed();
        camera_->unsetCursor();
        camera_->DeviceDisConnect();
    }
    axes_->button(0)->setChecked(true);
    // Calibration mode stays on, with axis 0 to match the radio button reset above.
    engine_->setCalibration(true, 0);
}

void TCalibrateWindow::RealLengthChange() {
    const int unit = scale_.Unit;
    const float length = measure::lengthFromSteps(unit, CSpinEdit_RealLength->value());
    ST_Length->setText(measure::formatScaleLength(unit, length));
    // A new length may raise the scale again.
    minMoveDistance_ = 0;
    ComputeCalibratedScale();
    engine_->ChangeWindows();
}

void TCalibrateWindow::ShowMoveDistance() {
    const float distance = engine_->calibrationPixelLength();
    // An exact compare skips the work when a move leaves the line's length unchanged.
    if (distance == moveDistance_)
        return;
    moveDistance_ = distance;
    ComputeCalibratedScale();
    char buf[48];
    // Two decimals, e.g. 123.456 shows as "123.46"; 48 bytes holds even the largest float written
    // this way.
    std::snprintf(buf, sizeof buf, "%0.2f", static_cast<double>(moveDistance_));
    ST_Distance->setText(QString::fromLatin1(buf));
    // The line's label reads in the scale it has just made.
    engine_->ChangeWindows();
}

void TCalibrateWindow::ComputeCalibratedScale() {
    // Written as a negation so NaN returns too, as does a line under one pixel; result_ then keeps
    // its earlier value.
    if (!(moveDistance_ >= 1))
        return;
    const QSize space = engine_->space();
    measure::CalibrationInput in;
    in.unit = scale_.Unit;
    in.realLength = measure::lengthFromSteps(in.unit, CSpinEdit_RealLength->value());
    in.moveDistance = moveDistance_;
    in.minMoveDistance = minMoveDistance_;
    in.spaceWidth = space.width();
    in.spaceHeight = space.height();
    const auto r = measure::computeCalibratedScale(in);
    // When the computation yields nothing, the scale and the result stay as they were.
    if (!r)
        return;
    // The computed minimum is fed back as the next call's input until RealLengthChange clears it.
    minMoveDistance_ = r->minMoveDistance;
    scale_.setSteps(in.unit, r->stepsH, r->stepsV);
    measure::convertFromSteps(scale_, in.unit);
    // The last successful line wins; runCalibration returns this after exec.
    result_ = Result{r->stepsH, r->stepsV, moveDistance_};
}

void TCalibrateWindow::toggleFrozen() {
    if (!camera_ || !camera_->isConnected())
        return;
    if (!frozen_) {
        QImage still;
        // If the snapshot fails, frozen_ stays as it was.
        if (!camera_->VideoSnapShot(still, 0))
            return;
        still_.setPicture(still);
        still_.setVisible(true);
    } else {
        still_.clear();
        still_.setVisible(false);
    }
    frozen_ = !frozen_;
    camera_->videoView()->update();
}

void TCalibrateWindow::showLayer() {
    if (!camera_)
        return;
    // The engine calls this through layerChanged; changed() tells the stack to repaint with the
    // new drawing.
    drawing_.setPicture(engine_->drawingLayer());
    drawing_.setVisible(true);
    camera_->layers().changed();
}

} // namespace app
