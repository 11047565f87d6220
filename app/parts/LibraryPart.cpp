/*
 * Runs the picture library inside the main window: attach wires buttons, menu commands, keys and
 * ProgramState signals to the capture, save, print and viewer handlers, and start connects the
 * camera's still button. Stills arrive from the capture button, the Capture key or a camera press,
 * pass through SnapshotToView, which scales them by the image-size factor, and enter
 * CaptureImageCom, which makes them the program state's view picture. The state's viewChanged
 * signal then brings the picture back to Initial_ViewImageParameter, which places it in the view
 * panel. All shared data passes through bench_, so attach has to run before any other member, and
 * start has to run after the camera service exists.
 */
#include "app/parts/LibraryPart.h"

#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WindowSizes.h"
#include "app/services/CameraService.h"

#include "camera/StillFiles.h"
#include "camera/VideoCameraDS.h"
#include "library/AboutKQDlg.h"
#include "library/ImageViewForm.h"
#include "library/StillSaveDialog.h"
#include "library/StillScaling.h"
#include "platform/DiagnosticLog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPrinter>
#include <QTimer>

namespace app {

namespace {

void log(const QString& line) {
    platform::DiagnosticLog::append(line);
}

// The JPG quality menu: item, quality.
struct QualityRow {
    const char* item;
    int quality;
};
// Menu order matches qualityItems_ indexes; the default index 1 gives quality 90, the same as
// jpegQuality_'s initial value.
constexpr QualityRow kQualities[] = {{"NHeight_Q", 100}, {"NMiddle_Q", 90}, {"NLow_Q", 80}};

// A still-button press that meets an open dialog of this part waits for it.
constexpr int kStillRetryMs = 200;

// BMP files ignore `quality`; the camera layer's result is repacked into the shape StillSaving
// expects.
library::WriteResult writeStill(const QString& path, const QImage& picture,
                                library::StillFormat format, int quality) {
    const camera::FileResult r = format == library::StillFormat::Bmp
                                     ? camera::writeBmpFile(path, picture)
                                     : camera::writeJpgFile(path, picture, quality);
    return {r.ok, r.message, r.error};
}

// Re-places the view still whenever its panel changes size.
class PanelResizeWatcher final : public QObject {
public:
    // Parented to the panel, so the watcher is deleted together with the panel and needs no owner
    // here.
    PanelResizeWatcher(QWidget* panel, std::function<void()> onResize)
        : QObject(panel), onResize_(std::move(onResize)) {
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            onResize_();
        // Returning false lets the panel still handle its own resize.
        return false;
    }

private:
    std::function<void()> onResize_;
};

} // namespace

LibraryPart::LibraryPart(library::SaveDialog saveDialog) : saveDialog_(std::move(saveDialog)) {}

LibraryPart::~LibraryPart() = default;

// Returns null when there is no bench or no camera service, so every caller must check.
camera::TVideoCameraDS* LibraryPart::camera() const {
    const CameraService* cameras = bench_ ? bench_->service<CameraService>() : nullptr;
    return cameras ? cameras->component() : nullptr;
}

void LibraryPart::attach(Workbench& bench) {
    // Stored first, because every handler connected below reaches the state and the window through
    // bench_.
    bench_ = &bench;
    ProgramState& state = bench.state();
    viewPanel_ = bench.region(Region::ViewPanel);
    viewImage_ = qobject_cast<QLabel*>(bench.region(Region::ViewImage));
    // Scaled contents let the pixmap fill whatever geometry the placement code gives the label.
    if (viewImage_)
        viewImage_->setScaledContents(true);

    // StillSaving works on counters_ by reference and calls writeCounters whenever it hands out
    // numbers.
    saving_ = std::make_unique<library::StillSaving>(counters_, bench.clock(), writeStill,
                                                     [this] { writeCounters(); });
    // An injected dialog, such as one from a test, is kept; only when none was given is the real
    // dialog used.
    if (!saveDialog_)
        saveDialog_ = [this](const library::SaveDialogRequest& request) {
            return library::runStillSaveDialog(&bench_->window(), request);
        };

    bindMenus();

    // The view still beside the video follows the program state.
    connect(&state, &ProgramState::viewChanged, this, &LibraryPart::viewChanged);
    new PanelResizeWatcher(viewPanel_, [this] { Initial_ViewImageParameter(); });

    // A new live width puts the image size back to x1.
    connect(&state, &ProgramState::pictureSizeChanged, this, [this](QSize size) {
        // The first width only records itself; after that, 640 followed by 1280 resets the factor
        // to x1, while 1280 again changes nothing.
        if (lastPictureWidth_ != 0 && size.width() != lastPictureWidth_)
            chooseImageSize(1);
        lastPictureWidth_ = size.width();
    });

    stillRetry_ = new QTimer(this);
    stillRetry_->setSingleShot(true);
    stillRetry_->setInterval(kStillRetryMs);
    connect(stillRetry_, &QTimer::timeout, this, &LibraryPart::consumeStillTrigger);

    bench.setKeyHandler(KeyAction::Capture, [this] { CaptureImage_BtnClick(); });

    // The viewer and the About window live for the whole run.
    viewer_ = new library::TImageViewForm(&bench.window());
    // The viewer closes unless the offer to save ends in a failed save; a declined offer or
    // nothing to save both allow it.
    viewer_->setCloseGuard([this] { return WhetherSaveImageMessage() != SaveOffer::SaveFailed; });
    connect(viewer_, &library::TImageViewForm::openChanged, &state, &ProgramState::setViewerOpen);
    connect(viewer_->item("Open_Image"), &QAction::triggered, this, [this] {
        // After the main "Open File" command runs, the viewer reloads whatever the view picture
        // now is, which may be unchanged if the user cancelled.
        bench_->command("OpenFile")->trigger();
        if (viewer_)
            viewer_->LoadViewer(bench_->state().viewImage());
    });
    connect(viewer_->item("Save_Image"), &QAction::triggered, this,
            &LibraryPart::SaveImage_BtnClick);
    connect(viewer_->item("Delete_Image"), &QAction::triggered, this, &LibraryPart::DeleteImage);
    connect(viewer_->item("Image_Process"), &QAction::triggered, this,
            [this] { bench_->mainButton("ImageProcess_Btn")->click(); });
    connect(viewer_->item("Print_Image"), &QAction::triggered, this, &LibraryPart::PrintViewImage);
    connect(&bench, &Workbench::actionsApplied, this, &LibraryPart::applyViewerRules);
    // A temporary image left from an earlier run is deleted.
    QFile::remove(state.settings().TempImagePath);

    about_ = new library::TAboutKQDlg(&bench.window());
    bench.placeDialog(*about_);
    about_->hide();

    connect(&bench, &Workbench::languageApplied, this, [this] {
        if (viewer_)
            viewer_->ImageViewForm_InfoSet();
        if (about_)
            about_->AboutDlg_InfoSet();
    });

    // Offers this object to the other parts as their StillService.
    bench.provideService<StillService>(*this);

    bench.provide(Feature::Capture);
    bench.provide(Feature::Printing);
    bench.provide(Feature::Viewer);
    bench.provide(Feature::About);
    // Places the current view picture, or hides the label when there is none.
    Initial_ViewImageParameter();
}

// UniqueConnection keeps a repeated start from handling each press twice.
void LibraryPart::start() {
    // The camera's own still button: the component says when it was pressed.
    if (camera::TVideoCameraDS* cam = camera())
        connect(cam, &camera::TVideoCameraDS::stillButtonPressed, this,
                &LibraryPart::consumeStillTrigger, Qt::UniqueConnection);
}

void LibraryPart::bindMenus() {
    Workbench& bench = *bench_;
    DefDataRecord& d = bench.state().settings().DefData;
    connect(bench.mainButton("CaptureImage_Btn"), &QAbstractButton::clicked, this,
            &LibraryPart::CaptureImage_BtnClick);
    connect(bench.mainButton("SaveImage_Btn"), &QAbstractButton::clicked, this,
            &LibraryPart::SaveImage_BtnClick);
    connect(bench.command("SaveFile"), &QAction::triggered, this, &LibraryPart::SaveImage_BtnClick);
    connect(bench.mainButton("DelViewVideo_Btn"), &QAbstractButton::clicked, this,
            &LibraryPart::DeleteImage);
    connect(bench.mainButton("PrinterImage_Btn"), &QAbstractButton::clicked, this,
            &LibraryPart::PrintViewImage);
    connect(bench.command("PrintImage"), &QAction::triggered, this, &LibraryPart::PrintViewImage);
    connect(bench.command("PrintSet"), &QAction::triggered, this, &LibraryPart::PrintSetClick);
    connect(bench.command("ImageViewer_Tool"), &QAction::triggered, this,
            &LibraryPart::ImageViewer_ToolClick);
    connect(bench.command("About"), &QAction::triggered, this, &LibraryPart::AboutClick);

    // "Auto Save" lives in the program state; the item shows it.
    ProgramState& state = bench.state();
    autoSaveItem_ = bench.command("AutoSave");
    autoSaveItem_->setCheckable(true);
    autoSaveItem_->setChecked(state.autoSave());
    // The setting is written to disk only when the value actually changes.
    connect(autoSaveItem_, &QAction::triggered, this, [this, &state](bool on) {
        const bool changed = state.autoSave() != on;
        state.setAutoSave(on);
        if (changed)
            writeDefDataMembers(state.settings(), {&DefDataRecord::AutoSave});
    });
    // Changes made elsewhere to the state move the check mark too.
    connect(&state, &ProgramState::autoSaveChanged, autoSaveItem_, &QAction::setChecked);

    for (int i = 0; i < 3; ++i) {
        qualityItems_[i] = bench.command(kQualities[i].item);
        connect(qualityItems_[i], &QAction::triggered, this, [this, i] { chooseJpegQuality(i); });
    }
    qualityItems_[jpegQualityIndex_]->setChecked(true);
    for (int n = 1; n <= 10; ++n) {
        // Zero-padded to two digits: n = 3 gives "ResizeX03", n = 10 gives "ResizeX10".
        const QByteArray name =
            QStringLiteral("ResizeX%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        resizeItems_[n - 1] = bench.command(name.constData());
        connect(resizeItems_[n - 1], &QAction::triggered, this, [this, n] { chooseImageSize(n); });
    }
}

void LibraryPart::chooseJpegQuality(int index) {
    if (index < 0 || index >= 3)
        return;
    // The check marks are reset even when the index is unchanged, so exactly one quality item
    // stays checked.
    for (int i = 0; i < 3; ++i)
        qualityItems_[i]->setChecked(i == index);
    if (index == jpegQualityIndex_)
        return;
    jpegQualityIndex_ = index;
    jpegQuality_ = kQualities[index].quality;
    // The camera receives the new quality only on a real change and only when a camera exists.
    if (camera::TVideoCameraDS* cam = camera())
        cam->SetCompressionQ(jpegQuality_);
}

void LibraryPart::chooseImageSize(int factor) {
    // Out-of-range factors are clamped: 0 becomes 1, 12 becomes 10.
    factor = std::clamp(factor, 1, 10);
    imageSizeFactor_ = double(factor);
    for (int n = 1; n <= 10; ++n)
        resizeItems_[n - 1]->setChecked(n == factor);
}

// --- taking stills ---

void LibraryPart::CaptureImage_BtnClick() {
    SnapshotToView();
}

bool LibraryPart::SnapshotToView() {
    camera::TVideoCameraDS* cam = camera();
    QImage snapshot;
    // A missing camera, a failed snapshot and an empty frame all produce the same error box.
    if (!cam || !cam->VideoSnapShot(snapshot, 0, 0) || snapshot.isNull()) {
        bench_->showMessage("CannotSnapShot_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                            platform::MsgIcon::Error);
        return false;
    }
    QString why;
    const QImage scaled = library::ScaleSnapshotToView(snapshot, imageSizeFactor_, &why);
    snapshot = QImage(); // the camera's frame is not kept past this point
    // A scaling failure is only logged; the user sees no message.
    if (scaled.isNull()) {
        // The view keeps what it showed.
        log(QStringLiteral("Exception Error at CaptureImage_Function: ") + why);
        return false;
    }
    CaptureImageCom(scaled);
    return true;
}

void LibraryPart::CaptureImageCom(const QImage& picture) {
    if (picture.isNull())
        return;
    ProgramState& state = bench_->state();
    // Setting the view picture triggers viewChanged, which places it in the panel.
    state.setCapturedView(picture);
    if (state.autoSave() || timedStills_) {
        // A failure leaves the still unsaved; the user was told.
        if (Save_ImageFile(picture, std::nullopt, true))
            state.markViewSaved(QString()); // the still is on disk; Delete leaves that file
    }
    // Outside the Normal window size the view panel is not on screen, so the still is shown in the
    // viewer instead.
    if (state.windowSizeMode() != kNormalSize)
        ShowViewer();
}

void LibraryPart::consumeStillTrigger() {
    camera::TVideoCameraDS* cam = camera();
    if (!cam || !cam->stillTriggerPending())
        return;
    // While a dialog waits for the user, the press waits too.
    if (busy_ || QApplication::activeModalWidget()) {
        // The single-shot timer calls this method again after 200 ms, and that repeats until no
        // dialog is open.
        stillRetry_->start();
        return;
    }
    // The press is consumed here, so a still dropped by the next check is not retried.
    if (!cam->takeStillTrigger())
        return;
    const ProgramState& state = bench_->state();
    if (!state.deviceConnected() || state.measureFrozen())
        return;
    SnapshotToView();
}

// --- the view still ---

void LibraryPart::viewChanged() {
    Initial_ViewImageParameter();
    const ProgramState& state = bench_->state();
    if (state.viewEmpty()) {
        // With no view picture, its temporary file on disk is deleted as well.
        QFile::remove(state.settings().TempImagePath);
        // The viewer never goes on showing a still that is gone.
        if (viewer_ && viewer_->viewerOpen())
            viewer_->LoadViewer(QImage());
    }
}

void LibraryPart::Initial_ViewImageParameter() {
    if (!viewImage_ || !viewPanel_)
        return;
    const QImage& picture = bench_->state().viewImage();
    if (picture.isNull()) {
        viewImage_->clear();
        viewImage_->hide();
        return;
    }
    // A panel laid out at no size yet has no place for the still.
    const std::optional<QRect> place =
        library::viewImagePlacement(picture.size(), viewPanel_->size());
    if (!place)
        return;
    viewImage_->setGeometry(*place);
    // Scaling happens only when the placement size differs from the picture, so a picture that
    // already fits is shown unresampled.
    viewImage_->setPixmap(QPixmap::fromImage(
        place->size() == picture.size()
            ? picture
            : picture.scaled(place->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    viewImage_->show();
}

} // namespace app
