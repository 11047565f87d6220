// The measurement table in the main window, wired as the program wires it:
// the "Measurement Info" menu item, the options in the settings file, the
// drawing's rows through the sink, a saved table beside a picture, a loaded
// table's picture in the view, and the file list following the library.

#include "AppTestSupport.h"

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "app/Workbench.h"
#include "app/parts/LibraryPart.h"
#include "app/parts/MeasurePart.h"
#include "app/parts/MeasureTablePart.h"
#include "library/ImageViewForm.h"
#include "measure/MeasInfoForm.h"
#include "measure/MeasureTableFiles.h"
#include "platform/Clock.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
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

    // The parts as programParts() makes them (without a camera); rows may
    // arrive through the sink before the window exists.
    void start(const QByteArray& settings = {}) {
        if (!settings.isEmpty())
            user.writeSettings(settings);
        state = std::make_unique<app::ProgramState>();
        app::TMainForm::PartList parts;
        auto measureOwned = std::make_unique<app::MeasurePart>();
        auto tableOwned = std::make_unique<app::MeasureTablePart>();
        measureOwned->setTableSink(tableOwned->sink());
        tablePart = tableOwned.get();
        sinkBeforeAttach = tablePart->sink();
        parts.push_back(std::move(measureOwned));
        parts.push_back(std::move(tableOwned));
        parts.push_back(std::make_unique<app::LibraryPart>());
        form = std::make_unique<app::TMainForm>(*state, std::move(parts), clock);
        form->FormCreate();
    }
    measure::TMeasInfoForm& window() { return *tablePart->window(); }
    app::DefDataRecord& settings() { return state->settings().DefData; }
    QString jpgFolder() const { return state->settings().CurJpgPath; }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    std::unique_ptr<app::ProgramState> state;
    app::MeasureTablePart* tablePart = nullptr;
    measure::MeasureTableSink* sinkBeforeAttach = nullptr;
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
    ASSERT_EQ(sinkBeforeAttach, tablePart->sink());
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

} // namespace
