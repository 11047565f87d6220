// Measuring in the main window against the virtual microscope: mouse events
// sent to the camera's view, the draw mode's toolbar, freezing and loading a
// picture, saving and copying the drawing through the picture library's
// services (a recording fake here), the label options, the scale dialog and
// the calibration window. The end-to-end case calibrates on the specimen's
// stage micrometer and measures its known features.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WorkModes.h"
#include "app/parts/CalibrateWindow.h"
#include "app/parts/CameraPart.h"
#include "app/parts/DrawRulerToolbar.h"
#include "app/parts/MeasurePart.h"
#include "app/services/StillService.h"
#include "camera/CameraDialogs.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/SlideRenderer.h"
#include "camera/virtual/VirtualMicroscope.h"
#include "measure/MeasureTableSink.h"
#include "measure/SetRulerDlg.h"
#include "measure/ShowMeasureInfoDlg.h"
#include "platform/Clock.h"
#include "tests/common/WaitFor.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>

using testing_support::waitFor;
using Layout = camera::virt::SpecimenLayout;

namespace {

// The measurement table as the drawing fills it.
class RecordingTable : public measure::MeasureTableSink {
public:
    void SetCurrentTableRow(int) override {}
    void addMeasureRow(const measure::MeasureRow& row) override { rows.push_back(row); }
    void ClearMeasureTable() override { rows.clear(); }
    bool ConsumePendingClear() override { return std::exchange(pendingClear, false); }
    bool SaveMeasureInfo(const QString& path) override {
        savedBeside << path;
        return true;
    }
    std::vector<measure::MeasureRow> rows;
    QStringList savedBeside;
    bool pendingClear = false;
};

std::vector<std::unique_ptr<camera::CameraBackend>> virtualScope() {
    std::vector<std::unique_ptr<camera::CameraBackend>> list;
    list.push_back(std::make_unique<camera::virt::VirtualMicroscope>());
    return list;
}

struct Saved {
    QImage picture;
    bool drawing;
};

// The picture library as the measuring sees it: what it was asked to save
// and to take as a still, and an offer to save the view that asks the user.
struct RecordingStills : app::StillService {
    std::optional<QString> saveStill(const QImage& picture,
                                     const std::optional<QString>& scalePrefix) override {
        saved.push_back({picture, scalePrefix.has_value()});
        if (saveFails)
            return std::nullopt;
        return folder + QStringLiteral("Jpg_20261212_%1.jpg").arg(saved.size(), 5, 10, QChar(u'0'));
    }
    void captureStill(const QImage& picture) override { captured.push_back(picture); }
    app::SaveOffer offerToSaveView() override {
        if (state->viewEmpty() || !state->viewUnsaved())
            return app::SaveOffer::NothingToSave;
        if (platform::ShowMessageBox(QStringLiteral("Save the view?"), QString(),
                                     platform::MsgButtons::OkCancel,
                                     platform::MsgIcon::Question) != platform::MsgResult::Ok)
            return app::SaveOffer::Declined;
        saved.push_back({state->viewImage(), false});
        return saveFails ? app::SaveOffer::SaveFailed : app::SaveOffer::Saved;
    }

    app::ProgramState* state = nullptr;
    QString folder;
    std::vector<Saved> saved;
    std::vector<QImage> captured;
    bool saveFails = false;
};

struct MeasurePartTest : ::testing::Test {
    MeasurePartTest() { apptest::application(); }
    ~MeasurePartTest() override {
        camera::setFormatChooser({});
        if (form)
            form->close();
        form.reset();
    }

    void start() {
        state = std::make_unique<app::ProgramState>();
        stills.state = state.get();
        stills.folder = user.appDir() + QStringLiteral("DATA/Image/Jpg/");
        app::PartSeams seams = apptest::testSeams();
        seams.cameras = [] { return virtualScope(); };
        seams.measure.calibrationCameras = [] { return virtualScope(); };
        seams.measure.monitorWidth = [] { return static_cast<float>(476 * 0.1L); };
        seams.measure.askPicture = [this](const QString& folder, const QString& filter) {
            askedFolder = folder;
            askedFilter = filter;
            return pictureToLoad;
        };
        form = std::make_unique<app::TMainForm>(*state, app::programParts(std::move(seams)), clock);
        cameraPart = app::partOf<app::CameraPart>(*form);
        measurePart = app::partOf<app::MeasurePart>(*form);
        // The measuring reaches the library and the table through their
        // services; these record what it hands them.
        form->workbench().provideService<app::StillService>(stills);
        form->workbench().provideService<measure::MeasureTableSink>(table);
        form->FormCreate();
    }
    void connectAt(int width, int height) {
        cameraPart->Connect_BtnClick();
        ASSERT_TRUE(state->deviceConnected());
        camera::setFormatChooser(
            [width, height](const std::vector<camera::FormatOption>&, const camera::StreamFormat&) {
                return camera::StreamFormat{camera::kFourccMjpg, width, height, {1, 30}};
            });
        form->findChild<QAction*>(QStringLiteral("VideoFormat"))->trigger();
        ASSERT_EQ(cam()->pictureSize(), QSize(width, height));
        const uint64_t shown = cam()->framesShown();
        ASSERT_TRUE(waitFor([&] { return cam()->framesShown() > shown + 1; }));
    }
    void drawMode() {
        form->workbench().workModes().choose(app::WorkMode::Draw);
        ASSERT_EQ(state->workMode(), app::WorkMode::Draw);
    }
    void chooseKind(int kind) { tools()->StyleItems[size_t(kind)]->trigger(); }

    camera::TVideoCameraDS* cam() const { return cameraPart->component(); }
    app::DrawRulerToolbar* tools() const { return measurePart->toolbar(); }
    QWidget* view() const { return cam()->videoView(); }

    // A point of the picture as a position in the view: the view position
    // that maps onto that picture pixel.
    QPoint toView(QPointF p) const {
        const QSize control = view()->size();
        const QSize space = measurePart->engine().space();
        if (space == control) { // a view narrower than the picture: its own pixels
            const QSize picture = measurePart->engine().pictureSize();
            return {int(std::lround(p.x() * control.width() / picture.width())),
                    int(std::lround(p.y() * control.height() / picture.height()))};
        }
        auto axis = [](double v, int c, int s) {
            int x = int(std::ceil(v * c / s));
            while (x > 0 && std::trunc(double(s) / c * (x - 1)) >= std::trunc(v))
                --x;
            while (std::trunc(double(s) / c * x) < std::trunc(v))
                ++x;
            return x;
        };
        return {axis(p.x(), control.width(), space.width()),
                axis(p.y(), control.height(), space.height())};
    }
    static void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
                     Qt::KeyboardModifiers mods = {}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        QCoreApplication::sendEvent(target, &e);
    }
    static void clickOn(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        send(target, QEvent::MouseMove, at, Qt::NoButton);
        send(target, QEvent::MouseButtonPress, at, button);
        send(target, QEvent::MouseButtonRelease, at, button);
    }
    void click(QPointF inPicture, Qt::MouseButton button = Qt::LeftButton) {
        clickOn(view(), toView(inPicture), button);
    }
    // Runs `script` once `window` is on screen (a modal dialog's loop).
    static void whenShown(QWidget* window, std::function<void()> script) {
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, window, script] {
            if (!window->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            script();
        });
        poll->start();
    }
    // Pixels of the pen colour (pure red) in a picture.
    static int redPixels(const QImage& img, QRect area) {
        int n = 0;
        const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
        for (int y = std::max(0, area.top()); y <= std::min(rgb.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(rgb.width() - 1, area.right());
                 ++x)
                n += (rgb.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        return n;
    }
    std::vector<double> values() const {
        std::vector<double> v;
        for (const measure::MeasureRow& r : table.rows)
            v.push_back(r.Value.toDouble());
        return v;
    }
    // A scale of 8.00 x 6.00 mm, put in force as the ruler dialog's OK does.
    void useScale8by6() {
        measure::TSetRulerDlg* ruler = measurePart->rulerDialog();
        ruler->ScaleUnit_CB->setCurrentIndex(measure::Millimetre);
        ruler->hCSpinEdit->setValue(800);
        ruler->vCSpinEdit->setValue(600);
        ruler->OKBtn->click();
        ASSERT_FLOAT_EQ(measurePart->measureState().scale().CurrentH, 8.0f);
        measurePart->engine().ChangeWindows();
    }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    std::unique_ptr<app::ProgramState> state;
    app::CameraPart* cameraPart = nullptr;
    app::MeasurePart* measurePart = nullptr;
    std::unique_ptr<app::TMainForm> form;
    RecordingTable table;
    RecordingStills stills;
    std::vector<Saved>& saved = stills.saved;
    std::vector<QImage>& captured = stills.captured;
    bool& saveFails = stills.saveFails;
    QString pictureToLoad, askedFolder, askedFilter;
};

// Centres of the stage micrometer's 0.1 mm ticks in a picture, left to
// right. The micrometer is where the baseline's ink is (the grid behind it
// is far lighter); its ticks are the dark columns of the row just above the
// baseline that only the long ticks reach, each weighted by its darkness.
std::vector<double> micrometerTicks(const QImage& still) {
    const QImage img = still.convertToFormat(QImage::Format_RGB32);
    const double ppm = camera::virt::pixelsPerMillimetre(img.width(), 1.0);
    auto darkness = [&](int x, int y) { return std::max(0, 200 - qGray(img.pixel(x, y))); };
    const int base = img.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (std::max(darkness(x, base - 1), darkness(x, base)) > 100) {
            if (first < 0)
                first = x;
            last = x;
        }
    std::vector<double> centres;
    if (first < 0)
        return centres;
    const int y = int(base - 0.10 * ppm);
    double weight = 0, sum = 0;
    for (int x = std::max(0, first - 2); x <= std::min(img.width() - 1, last + 2); ++x) {
        const int d = darkness(x, y);
        if (d > 40) {
            weight += d;
            sum += d * x;
        } else if (weight > 0) {
            centres.push_back(sum / weight);
            weight = sum = 0;
        }
    }
    if (weight > 0)
        centres.push_back(sum / weight);
    return centres;
}

} // namespace

TEST_F(MeasurePartTest, TheDrawModeShowsItsToolbarAndMeasuresWithTheMouse) {
    start();
    connectAt(640, 480);
    drawMode();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tools()->isHidden());
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("mmMagniShow"))->isVisible());
    useScale8by6();

    // A line, a polygon finished with the right button, an angle. Without
    // overlap another kind starts a fresh drawing and table.
    click({100, 100});
    click({180, 100});
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].Value, QStringLiteral("1.000"));
    chooseKind(measure::ST_Polygon);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(tools()->StyleItems[measure::ST_Polygon]->isChecked());
    for (QPointF p : {QPointF(300, 100), QPointF(380, 100), QPointF(380, 180)})
        click(p);
    EXPECT_TRUE(table.rows.empty());
    click({300, 180}, Qt::RightButton);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].Type, QStringLiteral("Polygon"));
    EXPECT_EQ(table.rows[0].Value, QStringLiteral("4.000"));
    chooseKind(measure::ST_3PointsAngle);
    click({500, 300});
    click({400, 300});
    click({400, 400});
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].Value, QStringLiteral("90.0"));
    EXPECT_EQ(table.rows[0].Unit, QStringLiteral("Deg"));
    // The drawing is shown over the video in the draw mode only.
    EXPECT_TRUE(measurePart->drawingLayer().isVisible());
    // The angle's second arm, picture x 400 from y 300 to 400.
    const QImage& layer = measurePart->drawingLayer().picture();
    const double k = layer.width() / 640.0;
    EXPECT_GT(redPixels(layer, QRect(int(400 * k) - 1, int(300 * k), 3, int(100 * k))),
              int(80 * k));
    form->workbench().workModes().choose(app::WorkMode::VideoCtrl);
    EXPECT_FALSE(measurePart->drawingLayer().isVisible());
    click({100, 300});
    click({180, 300});
    EXPECT_EQ(table.rows.size(), 1u); // no drawing outside the draw mode
}

TEST_F(MeasurePartTest, OverlapUndoAndRedoFollowTheButtons) {
    start();
    connectAt(640, 480);
    drawMode();
    useScale8by6();
    tools()->Overlap->click();
    EXPECT_FALSE(tools()->Undo->isEnabled());
    for (int y : {100, 200, 300}) {
        click({100, double(y)});
        click({180, double(y)});
    }
    EXPECT_TRUE(tools()->Undo->isEnabled());
    EXPECT_FALSE(tools()->Redo->isEnabled());
    click({300, 300}); // a shape in progress holds undo back
    EXPECT_FALSE(tools()->Undo->isEnabled());
    tools()->ClearFrame->click();
    for (int y : {100, 200}) {
        click({100, double(y)});
        click({180, double(y)});
    }
    tools()->Undo->click();
    EXPECT_EQ(table.rows.size(), 1u);
    EXPECT_TRUE(tools()->Redo->isEnabled());
    tools()->Redo->click();
    EXPECT_EQ(table.rows.size(), 2u);
    // The video window changes size: the drawing follows, the list stays.
    form->applyWindowSize(2); // 800*600
    QCoreApplication::processEvents();
    EXPECT_EQ(measurePart->engine().list().size(), 3u);
    EXPECT_EQ(table.rows.size(), 2u);
    tools()->Undo->click();
    EXPECT_EQ(table.rows.size(), 1u);
}

TEST_F(MeasurePartTest, LockFrameFreezesThePictureAndEveryModeChangeLetsGo) {
    start();
    connectAt(640, 480);
    drawMode();
    tools()->LockFrame->click();
    EXPECT_TRUE(state->measureFrozen());
    EXPECT_TRUE(measurePart->stillLayer().isVisible());
    EXPECT_EQ(measurePart->stillLayer().picture().size(), QSize(640, 480));
    QCoreApplication::processEvents();
    EXPECT_FALSE(
        form->findChild<QAbstractButton*>(QStringLiteral("CaptureImage_Btn"))->isVisible());
    // Loading a picture releases the lock first.
    tools()->LockFrame->click();
    EXPECT_FALSE(state->measureFrozen());
    tools()->LockFrame->click();
    form->workbench().workModes().choose(app::WorkMode::VideoCtrl);
    EXPECT_FALSE(tools()->LockFrame->isChecked());
    EXPECT_FALSE(state->measureFrozen());
    EXPECT_FALSE(measurePart->stillLayer().isVisible());
    // A disconnect takes the overlap off and lets go of the picture.
    drawMode();
    tools()->Overlap->click();
    tools()->LockFrame->click();
    cameraPart->Connect_BtnClick();
    EXPECT_FALSE(tools()->Overlap->isChecked());
    EXPECT_FALSE(tools()->LockFrame->isChecked());
    EXPECT_FALSE(state->measureFrozen());
}

TEST_F(MeasurePartTest, APictureIsLoadedByItsContentAndADamagedOneIsAMessage) {
    start();
    connectAt(640, 480);
    drawMode();
    // A JPEG of another size under a ".bmp" name.
    QImage picture(1280, 960, QImage::Format_RGB888);
    picture.fill(QColor(90, 160, 90));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPG", 90));
    }
    pictureToLoad = user.dir.filePath(QStringLiteral("named-wrong.bmp"));
    {
        QFile f(pictureToLoad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    state->setGalleryTab(0);
    tools()->LoadImage->click();
    EXPECT_EQ(askedFolder, state->settings().CurBmpPath);
    EXPECT_TRUE(askedFilter.contains(QStringLiteral("*.bmp")));
    ASSERT_TRUE(tools()->LoadImage->isChecked());
    EXPECT_TRUE(state->measureFrozen());
    EXPECT_EQ(state->pictureSize(), QSize(1280, 960));
    EXPECT_EQ(measurePart->stillLayer().picture().size(), QSize(1280, 960));
    // Released: back to the live picture.
    tools()->LoadImage->click();
    EXPECT_EQ(state->pictureSize(), QSize(640, 480));
    EXPECT_FALSE(state->measureFrozen());

    // Cut in half: a message, nothing frozen, the program goes on.
    {
        QFile f(pictureToLoad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(jpeg.left(jpeg.size() / 2));
    }
    state->setGalleryTab(2); // from the video page the JPG page is used
    tools()->LoadImage->click();
    EXPECT_EQ(state->galleryTab(), 1);
    EXPECT_EQ(askedFolder, state->settings().CurJpgPath);
    EXPECT_FALSE(tools()->LoadImage->isChecked());
    EXPECT_FALSE(state->measureFrozen());
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_TRUE(user.asked[0].text.contains(QStringLiteral("named-wrong.bmp")));
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    // Cancelling the dialog leaves the button up.
    pictureToLoad.clear();
    tools()->LoadImage->click();
    EXPECT_FALSE(tools()->LoadImage->isChecked());
}

TEST_F(MeasurePartTest, SavingBurnsTheDrawingInAndWritesTheTableBesideIt) {
    start();
    connectAt(640, 480);
    drawMode();
    useScale8by6();
    tools()->LockFrame->click();
    click({100, 100});
    click({300, 100});
    tools()->SaveImage->click();
    ASSERT_EQ(saved.size(), 1u); // one press, one file
    EXPECT_TRUE(saved[0].drawing);
    EXPECT_EQ(saved[0].picture.size(), QSize(640, 480));
    EXPECT_GT(redPixels(saved[0].picture, QRect(110, 99, 180, 3)), 150);
    ASSERT_EQ(table.savedBeside.size(), 1);
    EXPECT_TRUE(table.savedBeside[0].endsWith(QStringLiteral("/Jpg_20261212_00001")));
    EXPECT_EQ(state->viewFile(), table.savedBeside[0] + QStringLiteral(".jpg"));
    EXPECT_FALSE(state->viewUnsaved());
    // A failed save writes no table and the next press tries again.
    saveFails = true;
    tools()->SaveImage->click();
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(table.savedBeside.size(), 1);
}

// Saving set a "saved once" flag that only the save button cleared, so a
// copy after a save did nothing. Every press of either button works once.
TEST_F(MeasurePartTest, CopyAfterSaveStillCopies) {
    start();
    connectAt(640, 480);
    drawMode();
    click({100, 100});
    click({300, 100});
    tools()->SaveImage->click();
    ASSERT_EQ(saved.size(), 1u);
    QGuiApplication::clipboard()->clear();
    tools()->CopyImage->click();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].size(), QSize(640, 480));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    tools()->CopyImage->click();
    EXPECT_EQ(captured.size(), 2u);
    tools()->SaveImage->click();
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(MeasurePartTest, CopyOffersToSaveAnUnsavedViewFirst) {
    start();
    connectAt(640, 480);
    drawMode();
    QImage still(320, 240, QImage::Format_RGB888);
    still.fill(Qt::gray);
    state->setCapturedView(still);
    ASSERT_TRUE(state->viewUnsaved());
    user.answers = {platform::MsgResult::Ok};
    tools()->CopyImage->click();
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].buttons, platform::MsgButtons::OkCancel);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].drawing);
    EXPECT_EQ(saved[0].picture.size(), QSize(320, 240));
    EXPECT_EQ(captured.size(), 1u);
}

TEST_F(MeasurePartTest, LabelOptionsAreChosenInTheirDialogAndStored) {
    start();
    connectAt(640, 480);
    drawMode();
    whenShown(measurePart->labelDialog(), [this] {
        measure::TShowMeasureInfoDlg* dlg = measurePart->labelDialog();
        dlg->item(dlg->CircleInfo_GB, 4)->click();
        dlg->Percision_CSpinEdit->setValue(2);
        dlg->OKBtn->click();
    });
    tools()->SetShowInfo->click();
    EXPECT_EQ(measurePart->measureState().labelOptions().CircleItem, 4);
    EXPECT_EQ(measurePart->measureState().labelOptions().Precision, 2);
    EXPECT_EQ(state->settings().DefData.SMI_Circle, 4);
    EXPECT_TRUE(user.settingsBytes().contains("DefData.SMI_Circle=4"));
    EXPECT_TRUE(user.settingsBytes().contains("DefData.SMI_Precision=2"));
    // Cancel changes nothing.
    whenShown(measurePart->labelDialog(), [this] {
        measure::TShowMeasureInfoDlg* dlg = measurePart->labelDialog();
        dlg->item(dlg->CircleInfo_GB, 1)->click();
        dlg->CancelBtn->click();
    });
    tools()->SetShowInfo->click();
    EXPECT_EQ(measurePart->measureState().labelOptions().CircleItem, 4);
}

TEST_F(MeasurePartTest, TheScaleButtonOpensTheRulerDialogAndTheIndicatorShowsTheMagnification) {
    start();
    connectAt(640, 480);
    drawMode();
    bool shown = false;
    whenShown(measurePart->rulerDialog(), [&] {
        shown = measurePart->rulerDialog()->isVisible();
        measurePart->rulerDialog()->hCSpinEdit->setValue(640);
        measurePart->rulerDialog()->vCSpinEdit->setValue(480);
        measurePart->rulerDialog()->OKBtn->click();
    });
    tools()->SetScale->click();
    EXPECT_TRUE(shown);
    // 6.40 mm over the picture, a 476 mm monitor, the 1920-pixel test screen.
    QAction* indicator = form->findChild<QAction*>(QStringLiteral("mmMagniShow"));
    const double expected = view()->width() / 6.4 * 476.0 / 1920.0;
    EXPECT_EQ(indicator->text(), QString::asprintf("%0.1fX", expected));
    // A language pass writes "nX" over it and takes it back.
    form->UpdateInterface(QStringLiteral("German"));
    EXPECT_EQ(indicator->text(), QString::asprintf("%0.1fX", expected));
}

// Opened from the ruler dialog, the calibration window stays above it: as a
// sibling of the dialog it opened behind it, out of the user's reach.
TEST_F(MeasurePartTest, TheCalibrationWindowOpensAboveTheRulerDialog) {
    start();
    connectAt(640, 480);
    drawMode();
    measure::TSetRulerDlg* ruler = measurePart->rulerDialog();
    app::TCalibrateWindow* calibration = measurePart->calibrateWindow();
    QWindow* transientParent = nullptr;
    QWindow* rulerWindow = nullptr;
    QString calibrationMagnification;
    whenShown(ruler, [&] {
        whenShown(calibration, [&] {
            rulerWindow = ruler->windowHandle();
            transientParent = calibration->windowHandle()->transientParent();
            calibrationMagnification = calibration->engine().magnificationCaption();
            calibration->Btn_QuitDlg->click();
        });
        ruler->SemiAutomaticBtn->click();
        ruler->CancelBtn->click();
    });
    tools()->SetScale->click();
    ASSERT_NE(rulerWindow, nullptr);
    EXPECT_EQ(transientParent, rulerWindow);
    // Its picture carries the magnification as the main window's does.
    const double expected = 640 / measurePart->measureState().scale().CurrentH * 476.0 / 1920.0;
    EXPECT_EQ(calibrationMagnification, QString::asprintf("%0.1fX", expected));
    EXPECT_EQ(calibration->parentWidget(), static_cast<QWidget*>(&form->workbench().window()));
    EXPECT_TRUE(state->deviceConnected()); // the main camera is back
}

TEST_F(MeasurePartTest, ADoubleClickTogglesFullScreenUnlessAShapeIsDrawn) {
    start();
    connectAt(640, 480);
    form->workbench().workModes().choose(app::WorkMode::VideoCtrl);
    ASSERT_EQ(state->windowSizeMode(), 0);
    send(view(), QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton);
    EXPECT_EQ(state->windowSizeMode(), 9); // Full Screen (4:3)
    send(view(), QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton);
    EXPECT_EQ(state->windowSizeMode(), 0);
    drawMode();
    send(view(), QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton);
    EXPECT_EQ(state->windowSizeMode(), 0);
}

TEST_F(MeasurePartTest, ATableLoadedFromAFileClearsTheDrawingAtTheNextPress) {
    start();
    connectAt(640, 480);
    drawMode();
    click({100, 100});
    click({300, 100});
    ASSERT_EQ(table.rows.size(), 1u);
    table.pendingClear = true;
    click({100, 200});
    EXPECT_TRUE(table.rows.empty());
    click({300, 200});
    EXPECT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].Number, QStringLiteral("[01]"));
}

// The whole way: the calibration window on the virtual microscope's stage
// micrometer, then lengths, a diameter and an area of the specimen's known
// features measured in the main window.
TEST_F(MeasurePartTest, CalibratedOnTheStageMicrometerTheSpecimenMeasuresTrue) {
    start();
    connectAt(640, 480);
    drawMode();
    measure::TSetRulerDlg* ruler = measurePart->rulerDialog();
    ruler->ScaleUnit_CB->setCurrentIndex(measure::Millimetre);
    ASSERT_EQ(measurePart->calibrateWindow()->CSpinEdit_RealLength->value(), 100); // 1.00 mm

    double tickSpacing = 0;
    bool mainLetGo = false;
    whenShown(measurePart->calibrateWindow(), [&] {
        app::TCalibrateWindow* w = measurePart->calibrateWindow();
        mainLetGo = !state->deviceConnected();
        ASSERT_TRUE(waitFor([&] { return w->camera()->framesShown() > 2; }));
        // The window is closed however the checks below end.
        struct Quit {
            app::TCalibrateWindow* w;
            ~Quit() { w->Btn_QuitDlg->click(); }
        } quit{w};
        QImage still;
        ASSERT_TRUE(w->camera()->VideoSnapShot(still, 0));
        const std::vector<double> ticks = micrometerTicks(still);
        ASSERT_EQ(ticks.size(), 11u); // 0 to 1 mm in tenths
        tickSpacing = (ticks.back() - ticks.front()) / 10;
        // The line from the first tick to the last, along the scale.
        QWidget* v = w->camera()->videoView();
        const int y = still.height() / 2;
        const QPoint from(int(std::lround(ticks.front())), y);
        const QPoint to(int(std::lround(ticks.back())), y);
        clickOn(v, from);
        send(v, QEvent::MouseMove, to, Qt::NoButton);
        clickOn(v, to);
    });
    ruler->SemiAutomaticBtn->click();
    // The main camera connects again when the calibration window closes; its
    // first frames come after this point.
    const uint64_t shownBeforeReconnect = cam()->framesShown();
    EXPECT_TRUE(mainLetGo);
    EXPECT_NEAR(tickSpacing, 8.0, 0.05);
    ASSERT_TRUE(state->deviceConnected()); // the main camera is back
    // The ruler dialog shows the calibrated scale; its OK puts it in force.
    EXPECT_EQ(ruler->hCSpinEdit->value(), 800);
    EXPECT_EQ(ruler->vCSpinEdit->value(), 600);
    ruler->OKBtn->click();
    EXPECT_FLOAT_EQ(measurePart->measureState().scale().CurrentH, 8.0f);
    EXPECT_FLOAT_EQ(measurePart->measureState().scale().CurrentV, 6.0f);
    measurePart->engine().ChangeWindows();
    ASSERT_TRUE(waitFor([&] { return cam()->framesShown() > shownBeforeReconnect + 2; }));

    measurePart->measureState().labelOptions().CircleItem = 4;  // diameter
    measurePart->measureState().labelOptions().PolygonItem = 2; // area
    tools()->Overlap->click(); // the three shapes side by side in one table
    tools()->LockFrame->click();
    ASSERT_TRUE(tools()->LockFrame->isChecked());
    const std::vector<double> ticks = micrometerTicks(measurePart->stillLayer().picture());
    ASSERT_EQ(ticks.size(), 11u);
    const double ppm = camera::virt::pixelsPerMillimetre(640, 1.0);
    auto at = [&](double mmX, double mmY) { return QPointF(320 + mmX * ppm, 240 + mmY * ppm); };

    // A line over half the micrometer: ticks 0 to 5.
    chooseKind(measure::ST_Line);
    click({std::round(ticks[0]), 240});
    click({std::round(ticks[5]), 240});
    // The 1 mm disc across its diameter.
    const auto& disc = Layout::kCircles[0];
    ASSERT_EQ(disc.diameter, 1.0);
    chooseKind(measure::ST_2PointsCircle);
    click(at(disc.centreX - 0.5, disc.centreY));
    click(at(disc.centreX + 0.5, disc.centreY));
    // The 1 mm square along its diagonal.
    const auto& square = Layout::kSquares[0];
    ASSERT_EQ(square.diameter, 1.0);
    chooseKind(measure::ST_Square);
    click(at(square.centreX - 0.5, square.centreY - 0.5));
    click(at(square.centreX + 0.5, square.centreY + 0.5));

    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].Info, QStringLiteral("Length(L)"));
    EXPECT_EQ(table.rows[1].Info, QStringLiteral("Diameter(D)"));
    EXPECT_EQ(table.rows[2].Info, QStringLiteral("Area(A)"));
    EXPECT_EQ(table.rows[2].Unit, QStringLiteral("mm2"));
    const std::vector<double> v = values();
    EXPECT_NEAR(v[0], 0.50, 0.50 * 0.005);
    EXPECT_NEAR(v[1], 1.00, 1.00 * 0.005);
    EXPECT_NEAR(v[2], 1.00, 1.00 * 0.005);
    std::printf("measured: line %s mm, diameter %s mm, area %s mm2\n",
                table.rows[0].Value.toLatin1().constData(),
                table.rows[1].Value.toLatin1().constData(),
                table.rows[2].Value.toLatin1().constData());
}
