/*
 * Builds the video-control toolbar as one panel holding a grid of small drawn-icon buttons and
 * track bars, and passes each control's action to the camera that the CameraSource returns at that
 * moment. The source is called again on every action, so with no camera each handler does nothing
 * and the toolbar needs no rebuild when the camera changes. A track bar is usable only while its
 * button is down, and fitTrackBar loads a bar from the camera with its signals blocked, so loading
 * never writes a value back. The white-balance button runs a timed two-step sequence guarded by
 * whiteBalanceRunning_. resetForNewConnection releases the three buttons, refits the bars and then
 * reapplies the idle-time rules.
 */
#include "app/parts/VideoControlToolbar.h"
#include "app/parts/ToolButtons.h"

#include "camera/PictureControls.h"
#include "camera/PictureGeometry.h"
#include "camera/VideoCameraDS.h"

#include "lang/Retranslate.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace app {

namespace {

// Property indices for the camera's commands: the first two belong to the VideoProcAmp family and
// the exposure index to the CameraControl family.
constexpr int kProcBrightness = 0;
constexpr int kProcContrast = 1;
constexpr int kCamExposure = 4;

// Two cells and the grid's 1-pixel vertical spacing take 35 pixels, and a 14-pixel icon leaves a
// 3-pixel border inside each 17-pixel button.
constexpr int kCell = 17; // two rows of buttons fit the 36-pixel band
constexpr int kIcon = 14;
// Fixed slider width; a slider's height is kCell, so it lines up with the button beside it in the
// same row.
constexpr int kTrackWidth = 78;

// Each entry gives a flip button's object name (also its hint key), the flip mode used as its id
// in the button group, and its cell in the two-by-two block in grid columns 0 and 1.
struct FlipButtonRow {
    const char* name;
    int mode;
    int row;
    int column;
};
// "As delivered" first: it is the one down at start.
constexpr FlipButtonRow kFlipButtons[] = {
    {"VideoCtrlTB_RightOthers", 3, 0, 0},
    {"VideoCtrlTB_RightSelf", 2, 0, 1},
    {"VideoCtrlTB_LeftSelf", 0, 1, 0},
    {"VideoCtrlTB_LeftOthers", 1, 1, 1},
};

// A transparent 14x14 base that the drawn icons paint onto.
QPixmap blankIcon() {
    QPixmap icon(kIcon, kIcon);
    icon.fill(Qt::transparent);
    return icon;
}

// A letter F shown the way the flip shows the picture.
QPixmap flipIcon(int mode) {
    // The glyph is drawn on a QImage because QImage::mirrored performs the flip; it becomes a
    // pixmap only at the end.
    QImage glyph(kIcon, kIcon, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 60, 120));
        // The F is lopsided both left-right and top-bottom, so each of the four mirror
        // combinations gives a different icon.
        p.drawRect(3, 1, 3, 12); // stem
        p.drawRect(6, 1, 6, 3);  // top bar
        p.drawRect(6, 6, 4, 2);  // middle bar
    }
    // flipAxes gives the two mirror flags for the mode, so the icon previews the same flip that
    // the mode selects.
    const camera::FlipAxes axes = camera::flipAxes(mode);
    return QPixmap::fromImage(glyph.mirrored(axes.mirrorLeftRight, axes.mirrorTopBottom));
}

QPixmap sunIcon() {
    QPixmap icon = blankIcon();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 140, 0), 1.2));
    p.setBrush(QColor(255, 200, 40));
    p.drawEllipse(QPointF(7, 7), 3, 3);
    // Eight rays, one every 45 degrees, run from 4.5 to 6.5 pixels out from the disc's centre.
    // save/restore keeps each translate and rotate from adding to the next ray's.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(7, 7);
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, 4.5), QPointF(0, 6.5));
        p.restore();
    }
    return icon;
}

QPixmap contrastIcon() {
    QPixmap icon = blankIcon();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1.5, 1.5, 11, 11);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    QPainterPath half;
    half.moveTo(disc.center());
    // Qt measures angles counter-clockwise from three o'clock, so a 180-degree sweep starting at
    // 90 covers the left half, which is then filled black over the white disc.
    half.arcTo(disc, 90, 180);
    half.closeSubpath();
    p.fillPath(half, Qt::black);
    return icon;
}

QPixmap exposureIcon() {
    QPixmap icon = blankIcon();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(1.5, 1.5, 11, 11));
    p.setPen(QPen(Qt::black, 1.4));
    p.drawLine(QPointF(3, 4.5), QPointF(7, 4.5)); // plus
    p.drawLine(QPointF(5, 2.5), QPointF(5, 6.5));
    p.drawLine(QPointF(8, 10), QPointF(12, 10)); // minus
    // A diagonal from top right to bottom left separates the plus at the top left from the minus
    // at the bottom right.
    p.drawLine(QPointF(12.5, 1.5), QPointF(1.5, 12.5));
    return icon;
}

QPixmap whiteBalanceIcon() {
    QPixmap icon = blankIcon();
    QPainter p(&icon);
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 30, 30));
    // The frame stops at kIcon - 1, so the right and bottom edges of the 1-pixel pen stay inside
    // the 14-pixel icon.
    p.drawRect(0, 0, kIcon - 1, kIcon - 1);
    p.drawText(QRect(0, 0, kIcon, kIcon), Qt::AlignCenter, QStringLiteral("WB"));
    return icon;
}

// Gives a track bar the camera's range and where the property is now,
// without touching the camera.
void fitTrackBar(camera::TVideoCameraDS& cam, QSlider& bar, camera::PropertyFamily family,
                 int property) {
    // A disconnected camera, or a property with no range, leaves the bar exactly as it was.
    if (!cam.isConnected())
        return;
    camera::PictureControls& controls = cam.pictureControls();
    const auto range = controls.range(family, property);
    if (!range)
        return;
    // If the read fails, the bar shows the range's default value, so its position still lies
    // within the new range.
    const auto reading = controls.read(family, property);
    // Without the blocker, setRange (which can clamp the old value) and setValue would emit
    // valueChanged, reach the follow handler and send the value to the camera.
    const QSignalBlocker block(&bar);
    bar.setRange(range->minimum, range->maximum);
    bar.setValue(reading ? reading->value : range->defaultValue);
}

} // namespace

VideoControlToolbar::VideoControlToolbar(CameraSource camera, QWidget* parent)
    : QToolBar(parent), camera_(std::move(camera)) {
    setObjectName(QStringLiteral("VideoCtrl_ToolBar"));
    setMovable(false);
    setFloatable(false);
    // Two rows of buttons use the whole 36-pixel band, so the toolbar itself
    // adds no frame or padding.
    setContentsMargins(0, 0, 0, 0);
    // The layout's margins and spacing are cleared as well as the widget's, and the style sheet
    // removes border and padding, because any of these left at its default adds pixels to the
    // band.
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    setStyleSheet(QStringLiteral("QToolBar { border: none; padding: 0px; spacing: 0px; }"));

    // All the buttons and bars sit in one grid on panel_, which is added to the toolbar as a
    // single widget. panel_ must exist before addButton or addTrackBar, which parent to it.
    panel_ = new QWidget(this);
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);

    // The group is exclusive, so only one flip is down at a time. Its ids are the flip modes, so
    // idClicked hands the mode straight to flipClicked.
    flips_ = new QButtonGroup(this);
    flips_->setExclusive(true);
    for (const FlipButtonRow& row : kFlipButtons) {
        QToolButton* b = addButton(row.name, flipIcon(row.mode), true);
        // Only the button whose mode equals camera::kFlipNone starts checked.
        b->setChecked(row.mode == camera::kFlipNone);
        flips_->addButton(b, row.mode);
        grid->addWidget(b, row.row, row.column);
    }
    connect(flips_, &QButtonGroup::idClicked, this, &VideoControlToolbar::flipClicked);
    // Columns 2 and 5 hold no widget; their 4-pixel minimum width keeps the flips, the
    // brightness/contrast pair and the exposure/white-balance pair apart.
    grid->setColumnMinimumWidth(2, 4);

    brightness_ = addButton("VideoCtrlTB_Brightness", sunIcon(), true);
    contrast_ = addButton("VideoCtrlTB_Contrast", contrastIcon(), true);
    exposure_ = addButton("VideoCtrlTB_Exposure", exposureIcon(), true);
    // White balance is a plain push button, because each click starts one timed run rather than
    // switching a state.
    whiteBalance_ = addButton("VideoCtrlTB_WhiteBlanceSet", whiteBalanceIcon(), false);
    brightnessBar_ = addTrackBar("VideoCtrlTB_BrightnessTKB");
    contrastBar_ = addTrackBar("VideoCtrlTB_ContrastTKB");
    exposureBar_ = addTrackBar("VideoCtrlTB_ExposureTKB");

    // Brightness and contrast with their bars take rows 0 and 1 of columns 3 and 4. Exposure and
    // its bar take row 0 of columns 6 and 7, and white balance sits below exposure, which leaves
    // row 1 of column 7 empty.
    grid->addWidget(brightness_, 0, 3);
    grid->addWidget(brightnessBar_, 0, 4);
    grid->addWidget(contrast_, 1, 3);
    grid->addWidget(contrastBar_, 1, 4);
    grid->setColumnMinimumWidth(5, 4);
    grid->addWidget(exposure_, 0, 6);
    grid->addWidget(exposureBar_, 0, 7);
    grid->addWidget(whiteBalance_, 1, 6);
    addWidget(panel_);

    // The three buttons answer toggled, so a setChecked call that changes their state, as in
    // resetForNewConnection, runs these handlers too; white balance answers only a click.
    connect(brightness_, &QToolButton::toggled, this, &VideoControlToolbar::brightnessToggled);
    connect(contrast_, &QToolButton::toggled, this, &VideoControlToolbar::contrastToggled);
    connect(exposure_, &QToolButton::toggled, this, &VideoControlToolbar::exposureToggled);
    connect(whiteBalance_, &QToolButton::clicked, this, &VideoControlToolbar::whiteBalanceClicked);

    // Each bar's valueChanged calls the given TVideoCameraDS member through a member pointer on
    // whatever camera is current at the moment of the move, passing the bar, its property and 1.
    auto follow = [this](QSlider* bar, auto command, int property) {
        connect(bar, &QSlider::valueChanged, this, [this, bar, command, property] {
            if (camera::TVideoCameraDS* cam = camera_())
                (cam->*command)(bar, property, 1);
        });
    };
    follow(brightnessBar_, &camera::TVideoCameraDS::VideoProcAmp_tbCom, kProcBrightness);
    follow(contrastBar_, &camera::TVideoCameraDS::VideoProcAmp_tbCom, kProcContrast);
    follow(exposureBar_, &camera::TVideoCameraDS::CameraControl_tbCom, kCamExposure);

    // Hints come first, then the idle rules: the flips are enabled and the three bars disabled,
    // since no button is checked yet.
    applyHints();
    updateControls(true);
}

QToolButton* VideoControlToolbar::addButton(const char* name, const QPixmap& icon, bool checkable) {
    return makeToolButton(panel_, name, icon, checkable, kIcon, kCell);
}

QSlider* VideoControlToolbar::addTrackBar(const char* name) {
    auto* bar = new QSlider(Qt::Horizontal, panel_);
    bar->setObjectName(QLatin1String(name));
    // Single and page steps of 1 make each keyboard or page move change the property by one unit
    // of the camera's range.
    bar->setPageStep(1);
    bar->setSingleStep(1);
    bar->setTickInterval(1);
    bar->setFixedSize(kTrackWidth, kCell);
    return bar;
}

void VideoControlToolbar::updateControls(bool rendererUsable) {
    // Each bar follows its button's checked state, so a bar moves only while its button is down.
    brightnessBar_->setEnabled(brightness_->isChecked());
    contrastBar_->setEnabled(contrast_->isChecked());
    exposureBar_->setEnabled(exposure_->isChecked());
    for (QAbstractButton* b : flips_->buttons())
        b->setEnabled(rendererUsable);
    // While a white-balance run is pending the button stays disabled here, so only the timer's
    // callback turns it back on.
    whiteBalance_->setEnabled(!whiteBalanceRunning_);
}

std::span<const lang::TextBinding> videoControlTexts() {
    // Each binding pairs an object name set by addButton or addTrackBar with its "<name>->Hint"
    // key and the toolTip property.
    static const lang::TextBinding kTexts[] = {
        {"VideoCtrlTB_RightOthers", "VideoCtrlTB_RightOthers->Hint", "toolTip"},
        {"VideoCtrlTB_RightSelf", "VideoCtrlTB_RightSelf->Hint", "toolTip"},
        {"VideoCtrlTB_LeftSelf", "VideoCtrlTB_LeftSelf->Hint", "toolTip"},
        {"VideoCtrlTB_LeftOthers", "VideoCtrlTB_LeftOthers->Hint", "toolTip"},
        {"VideoCtrlTB_Brightness", "VideoCtrlTB_Brightness->Hint", "toolTip"},
        {"VideoCtrlTB_Contrast", "VideoCtrlTB_Contrast->Hint", "toolTip"},
        {"VideoCtrlTB_Exposure", "VideoCtrlTB_Exposure->Hint", "toolTip"},
        {"VideoCtrlTB_WhiteBlanceSet", "VideoCtrlTB_WhiteBlanceSet->Hint", "toolTip"},
        {"VideoCtrlTB_BrightnessTKB", "VideoCtrlTB_BrightnessTKB->Hint", "toolTip"},
        {"VideoCtrlTB_ContrastTKB", "VideoCtrlTB_ContrastTKB->Hint", "toolTip"},
        {"VideoCtrlTB_ExposureTKB", "VideoCtrlTB_ExposureTKB->Hint", "toolTip"},
    };
    // The array is static, so the returned span stays valid after the call.
    return kTexts;
}

void VideoControlToolbar::applyHints() {
    lang::Retranslate(*this, videoControlTexts());
}

// A camera keeps its controls while plugged in, so one left on manual by the
// last connection is put back the way a released button means.
void VideoControlToolbar::resetForNewConnection() {
    // Releasing a button that is down emits toggled(false), so its release handler returns the
    // property to its released setting before the bars are refitted.
    for (QToolButton* b : {brightness_, contrast_, exposure_})
        b->setChecked(false);
    // The idle track bars show the new camera's ranges and values.
    if (camera::TVideoCameraDS* cam = camera_()) {
        using camera::PropertyFamily;
        fitTrackBar(*cam, *brightnessBar_, PropertyFamily::VideoProcAmp, kProcBrightness);
        fitTrackBar(*cam, *contrastBar_, PropertyFamily::VideoProcAmp, kProcContrast);
        fitTrackBar(*cam, *exposureBar_, PropertyFamily::CameraControl, kCamExposure);
    }
    // Reading the enabled state back from the first flip button keeps whatever renderer state the
    // last updateControls call set; kFlipButtons always gives the group four buttons.
    updateControls(flips_->buttons().first()->isEnabled());
}

void VideoControlToolbar::flipClicked(int mode) {
    if (camera::TVideoCameraDS* cam = camera_())
        cam->SetFlipMode(mode);
}

// Pressed: the track bar takes the camera's range and present value, so the
// first move starts from what is on screen. Released: back to the camera's
// default.
void VideoControlToolbar::brightnessToggled(bool down) {
    procAmpToggled(brightnessBar_, kProcBrightness, down);
}

void VideoControlToolbar::contrastToggled(bool down) {
    procAmpToggled(contrastBar_, kProcContrast, down);
}

// With no camera, the method returns before it changes the bar's enabled state.
void VideoControlToolbar::procAmpToggled(QSlider* bar, int property, bool down) {
    camera::TVideoCameraDS* cam = camera_();
    if (!cam)
        return;
    // Pressing loads the bar from the camera. Releasing sends the bar through VideoProcAmp_tbCom
    // with 0, which the header describes as the default setting.
    if (down)
        fitTrackBar(*cam, *bar, camera::PropertyFamily::VideoProcAmp, property);
    else
        cam->VideoProcAmp_tbCom(bar, property, 0);
    bar->setEnabled(down);
}

void VideoControlToolbar::exposureToggled(bool down) {
    camera::TVideoCameraDS* cam = camera_();
    if (!cam)
        return;
    if (down) {
        // The Auto call comes before the fit, so the bar reads the exposure as it stands after
        // that call. On release, the bar is sent first and the Auto call with 1 comes last.
        cam->CameraControl_Auto(kCamExposure, 2);
        fitTrackBar(*cam, *exposureBar_, camera::PropertyFamily::CameraControl, kCamExposure);
    } else {
        cam->CameraControl_tbCom(exposureBar_, kCamExposure, 2);
        cam->CameraControl_Auto(kCamExposure, 1);
    }
    exposureBar_->setEnabled(down);
}

// The camera needs a moment on automatic to find the balance; the window
// stays responsive meanwhile and a second press waits for the first.
void VideoControlToolbar::whiteBalanceClicked() {
    constexpr int kWhiteBalance = 7;
    camera::TVideoCameraDS* cam = camera_();
    // A second click while a run is pending, no camera, or a false result from the first Auto call
    // leaves the button alone and starts no timer.
    if (whiteBalanceRunning_ || !cam || !cam->VideoProcAmp_Auto(kWhiteBalance, 1))
        return;
    whiteBalanceRunning_ = true;
    whiteBalance_->setEnabled(false);
    // With this as the context, the callback is dropped if the toolbar is destroyed first. A
    // negative settle time is clamped to 0, so the callback runs on a later pass of the event
    // loop. The camera is looked up again inside the callback, because the one from the click may
    // be gone by then.
    QTimer::singleShot(std::max(0, whiteBalanceSettleMs_), this, [this] {
        whiteBalanceRunning_ = false;
        whiteBalance_->setEnabled(true);
        if (camera::TVideoCameraDS* c = camera_())
            c->VideoProcAmp_Auto(kWhiteBalance, 2);
    });
}

} // namespace app
