// The measurement table in the main window, wired as the program wires it:
// the "Measurement Info" menu item, the options in the settings file, the
// drawing's rows through the sink, a saved table beside a picture, a loaded
// table's picture in the view, and the file list following the library.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/WorkModes.h"
#include "app/Workbench.h"
#include "app/parts/DrawRulerToolbar.h"
#include "app/parts/LibraryPart.h"
#include "app/parts/MeasurePart.h"
#include "app/parts/MeasureTablePart.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/VirtualMicroscope.h"
#include "library/ImageViewForm.h"
#include "measure/MeasInfoForm.h"
#include "measure/MeasureTableFiles.h"
#include "measure/Shapes.h"
#include "platform/Clock.h"
#include "tests/common/WaitFor.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

measure::MeasureRow lineRow(int number, const char* value) {
    return {QStringLiteral("[%1]").arg(number, 2, 10, QLatin1Char('0')), QStringLiteral("Line"),
            QStringLiteral("Length(L)"), QLatin1String(value), QStringLiteral("mm")};
}

struct MeasureTablePartTest : ::testing::Test {
    MeasureTablePartTest() { apptest::application(); }
    ~MeasureTablePartTest() override {
        if (form)
            form->close();
        form.reset();
    }

    // The program's own parts, on the virtual microscope.
    void start(const QByteArray& settings = {}) {
        if (!settings.isEmpty())
            user.writeSettings(settings);
        state = std::make_unique<app::ProgramState>();
        app::PartSeams seams = apptest::testSeams();
        seams.cameras = [] {
            std::vector<std::unique_ptr<camera::CameraBackend>> list;
            list.push_back(std::make_unique<camera::virt::VirtualMicroscope>());
            return list;
        };
        seams.measure.calibrationCameras = seams.cameras;
        seams.measure.monitorWidth = [] { return 47.6f; };
        form = std::make_unique<app::TMainForm>(*state, app::programParts(std::move(seams)), clock);
        tablePart = app::partOf<app::MeasureTablePart>(*form);
        measurePart = app::partOf<app::MeasurePart>(*form);
        form->FormCreate();
    }
    // Connects the virtual microscope and draws one line in the draw mode,
    // with the mouse on the video as a person would.
    void drawALine(bool overlap) {
        auto* camera = app::partOf<app::CameraPart>(*form);
        if (!state->deviceConnected()) {
            camera->Connect_BtnClick();
            ASSERT_TRUE(state->deviceConnected());
            ASSERT_TRUE(
                testing_support::waitFor([&] { return camera->component()->framesShown() > 0; }));
        }
        form->workbench().workModes().choose(app::WorkMode::Draw);
        if (overlap != measurePart->toolbar()->Overlap->isChecked())
            measurePart->toolbar()->Overlap->click();
        measurePart->toolbar()->StyleItems[size_t(measure::ST_Line)]->trigger();
        rulerOnly = penPixels(); // the rulers are drawn in the pen's red too
        QWidget* view = camera->component()->videoView();
        for (const QPoint at : {QPoint(50, 60), QPoint(250, 60)})
            for (const QEvent::Type type :
                 {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                const Qt::MouseButton button =
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
                QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
                QCoreApplication::sendEvent(view, &e);
            }
        ASSERT_GT(penPixels(), rulerOnly + 100) << "no line on the video";
    }
    // Pixels of the pen's colour (pure red) in the drawing over the video.
    int penPixels() const {
        const QImage layer =
            measurePart->engine().drawingLayer().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                n += (layer.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        return n;
    }
    measure::TMeasInfoForm& window() { return *tablePart->window(); }
    app::DefDataRecord& settings() { return state->settings().DefData; }
    QString jpgFolder() const { return state->settings().CurJpgPath; }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    std::unique_ptr<app::ProgramState> state;
    app::MeasureTablePart* tablePart = nullptr;
    app::MeasurePart* measurePart = nullptr;
    int rulerOnly = 0;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(MeasureTablePartTest, TheMenuItemShowsTheWindowWithoutBlocking) {
    start();
    QAction* item = form->findChild<QAction*>("MeasurementInfo_Tool");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    ASSERT_NE(tablePart->window(), nullptr);
    EXPECT_FALSE(window().isVisible());
    item->trigger();
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().isModal());
    EXPECT_EQ(window().windowTitle(), "Measurement Info");
    window().MI_CloseClick();
    EXPECT_FALSE(window().isVisible());
}

TEST_F(MeasureTablePartTest, OptionsComeFromTheSettingsAndGoBack) {
    start("[MI_Setting]\nDefData.MI_ImaWithInfo=1\nDefData.MI_ExtraInfo=0\n"
          "DefData.MI_OnTop=0\nDefData.MI_OutputFmt=2\n");
    EXPECT_TRUE(window().MI_WithInfoSelect->isChecked());
    EXPECT_TRUE(window().formatButtons[2]->isChecked());
    window().formatButtons[1]->click();
    window().MI_WithInfoSelect->click();
    EXPECT_EQ(settings().MI_OutputFmt, 1);
    EXPECT_FALSE(settings().MI_ImaWithInfo);
}

TEST_F(MeasureTablePartTest, TheDrawingsRowsArriveThroughTheSink) {
    start("[MI_Setting]\nDefData.MI_ImaWithInfo=1\nDefData.MI_ExtraInfo=1\n");
    // The table is the service the drawing writes to.
    ASSERT_EQ(form->workbench().service<measure::MeasureTableSink>(), tablePart->sink());
    measure::MeasureTableSink& sink = *tablePart->sink();
    sink.SetCurrentTableRow(0);
    sink.addMeasureRow(lineRow(1, "10.000"));
    sink.addMeasureRow(lineRow(2, "20.000"));
    EXPECT_EQ(tablePart->table().rowCount(), 6);
    EXPECT_EQ(tablePart->table().cell(measure::ColValue, 3), "30.000");

    const QString base = jpgFolder() + "/Jpg_20261212_00001";
    ASSERT_TRUE(sink.SaveMeasureInfo(base));
    EXPECT_TRUE(QFileInfo(base + ".txt").isFile());
    EXPECT_EQ(window().listedFiles(), QStringList({base + ".txt"}));
    EXPECT_TRUE(sink.ConsumePendingClear());
    sink.ClearMeasureTable();
    EXPECT_EQ(tablePart->table().rowCount(), 2);
}

TEST_F(MeasureTablePartTest, ALoadedTablesPictureBecomesTheViewPicture) {
    start();
    const QString base = jpgFolder() + "/Jpg_20261212_00002";
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(base + ".jpg", "JPG"));
    measure::TableContent content;
    content.rows = {{"No.", "Type", "Item", "Value", "Unit"},
                    {"[01]", "Line", "Length(L)", "1.000", "mm"}};
    ASSERT_TRUE(measure::writeTableFile(base + ".txt", measure::TableFormat::Text, content));

    // An unsaved capture is offered for saving first; "Cancel" lets it go.
    QImage captured(8, 8, QImage::Format_RGB888);
    captured.fill(Qt::blue);
    state->setCapturedView(captured);
    user.answers = {platform::MsgResult::Cancel};
    ASSERT_TRUE(window().LoadMeasureInfo(base + ".txt"));
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].text, lang::textOr("WhetherSaveImage_MsgBox"));
    EXPECT_EQ(state->viewImage().size(), QSize(40, 30));
    EXPECT_EQ(state->viewFile(), base + ".jpg");
    EXPECT_FALSE(state->viewUnsaved());
    // And the image viewer shows it, as opening a picture does.
    const auto* viewer = form->findChild<library::TImageViewForm*>("ImageViewForm");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->shownPicture().size(), QSize(40, 30));
    EXPECT_EQ(tablePart->table().cell(measure::ColValue, 1), "1.000");
}

TEST_F(MeasureTablePartTest, TheFileListFollowsTheLibrary) {
    start();
    const QString other = user.dir.filePath("elsewhere");
    QDir().mkpath(other);
    QFile(other + "/Jpg_1.txt").open(QIODevice::WriteOnly);
    emit form->workbench().libraryChanged(other + "/Jpg_1.jpg");
    EXPECT_EQ(window().fileListFolder(), other);
    EXPECT_EQ(window().listedFiles(), QStringList({other + "/Jpg_1.txt"}));
}

// Deleting from the list is a change of the library the others hear of.
TEST_F(MeasureTablePartTest, DeletingFromTheListTellsTheLibrary) {
    start();
    const QString base = jpgFolder() + "/Jpg_20261212_00003";
    QImage(8, 8, QImage::Format_RGB888).save(base + ".jpg", "JPG");
    QFile(base + ".txt").open(QIODevice::WriteOnly);
    QStringList changed;
    QObject::connect(&form->workbench(), &app::Workbench::libraryChanged,
                     [&changed](const QString& p) { changed << p; });
    window().ListMeasureFiles(jpgFolder());
    window().MI_FileListTable->topLevelItem(0)->setSelected(true);
    window().MI_FL_DeleteItemClick();
    EXPECT_EQ(changed, QStringList({base + ".txt", base + ".jpg"}));
    EXPECT_FALSE(QFileInfo::exists(base + ".jpg"));
}

// A table loaded in its window replaces the drawing over the video: the
// window asks the drawing to clear itself.
TEST_F(MeasureTablePartTest, LoadingATableClearsTheDrawing) {
    start();
    drawALine(false);
    const QString base = jpgFolder() + "/Jpg_20261212_00004";
    QImage(40, 30, QImage::Format_RGB888).save(base + ".jpg", "JPG");
    measure::TableContent content;
    content.rows = {{"No.", "Type", "Item", "Value", "Unit"},
                    {"[01]", "Line", "Length(L)", "2.000", "mm"}};
    ASSERT_TRUE(measure::writeTableFile(base + ".txt", measure::TableFormat::Text, content));
    ASSERT_TRUE(window().LoadMeasureInfo(base + ".txt"));
    EXPECT_EQ(penPixels(), rulerOnly) << "the line is still over the video";
    EXPECT_EQ(tablePart->table().cell(measure::ColValue, 1), "2.000");
}

// With the overlap on, a shape's rows belong to the undo list: the table
// window does not delete them one by one.
TEST_F(MeasureTablePartTest, DeleteIsRefusedWhileShapesOverlap) {
    start();
    drawALine(true);
    ASSERT_EQ(tablePart->table().cell(measure::ColNumber, 1), "[01]");
    tablePart->table().selectRow(1);
    window().MI_MT_DeleteItemClick();
    EXPECT_EQ(tablePart->table().cell(measure::ColNumber, 1), "[01]");
    // Without the overlap the same row goes.
    measurePart->toolbar()->Overlap->click();
    drawALine(false);
    ASSERT_EQ(tablePart->table().cell(measure::ColNumber, 1), "[01]");
    tablePart->table().selectRow(1);
    window().MI_MT_DeleteItemClick();
    EXPECT_NE(tablePart->table().cell(measure::ColNumber, 1), "[01]");
}

} // namespace
