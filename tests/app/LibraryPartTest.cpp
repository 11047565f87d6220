// The picture library in the main window: capture by button, Space and the
// camera's still button, Auto Save and the day's numbers, the unsaved state
// of the view still across capture, save, cancel, failure, load and delete,
// the JPG quality and image-size menus, the viewer, printing and the still
// services, driven through the window against the virtual microscope.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/KeyFilter.h"
#include "app/MainForm.h"
#include "app/MenuCommand.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/WindowSizes.h"
#include "app/parts/CameraPart.h"
#include "app/parts/LibraryPart.h"
#include "app/parts/MeasurePart.h"
#include "camera/VideoCameraDS.h"
#include "camera/virtual/VirtualMicroscope.h"
#include "library/ImageViewForm.h"
#include "library/NamingRules.h"
#include "library/PrintView.h"
#include "measure/ScaleUnits.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"
#include "platform/IniFile.h"
#include "tests/common/WaitFor.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>

#include <gtest/gtest.h>

#include <deque>

using testing_support::waitFor;

namespace {

struct LibraryPartTest : ::testing::Test {
    LibraryPartTest() { apptest::application(); }
    ~LibraryPartTest() override {
        library::setPrintDialogRunner({});
        if (form)
            form->close();
        form.reset();
    }

    void start(std::function<void(app::ProgramState&)> before = {}) {
        state = std::make_unique<app::ProgramState>();
        if (before)
            before(*state);
        app::PartSeams seams = apptest::testSeams();
        seams.cameras = [this] {
            std::vector<std::unique_ptr<camera::CameraBackend>> list;
            auto v = std::make_unique<camera::virt::VirtualMicroscope>();
            scope = v.get();
            list.push_back(std::move(v));
            return list;
        };
        seams.saveDialog = [this](const library::SaveDialogRequest& r) {
            dialogs.push_back(r);
            std::optional<QString> answer;
            if (!dialogAnswers.empty()) {
                answer = dialogAnswers.front();
                dialogAnswers.pop_front();
            }
            return answer;
        };
        form = std::make_unique<app::TMainForm>(*state, app::programParts(std::move(seams)), clock);
        cameraPart = app::partOf<app::CameraPart>(*form);
        library = app::partOf<app::LibraryPart>(*form);
        form->FormCreate();
        QObject::connect(&form->workbench(), &app::Workbench::libraryChanged,
                         [this](const QString& path) { changed << path; });
    }
    void connectCamera() {
        cameraPart->Connect_BtnClick();
        ASSERT_TRUE(state->deviceConnected());
        ASSERT_TRUE(waitFor([&] { return cameraPart->component()->framesShown() > 2; }));
        settle();
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QAction* action(const char* name) const { return form->command(QLatin1String(name)); }
    QAbstractButton* button(const char* name) const {
        return form->mainButton(QLatin1String(name));
    }
    // Whether the rules show a main button (the window itself is not shown).
    bool shown(const char* name) const {
        return form->appliedActions().flags(name).visible.value_or(false);
    }
    QString jpgFolder() const { return user.defaultFolder("DATA/Image/Jpg"); }
    QString bmpFolder() const { return user.defaultFolder("DATA/Image/Bmp"); }
    QStringList jpgFiles() const {
        return QDir(jpgFolder()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    }
    bool askedFor(const QString& textPart) const {
        for (const apptest::AskedMessage& m : user.asked)
            if (m.text.contains(textPart))
                return true;
        return false;
    }
    void pressSpace() {
        auto* keys = form->findChild<app::KeyFilter*>();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, {});
        keys->keyPressed(down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, {});
        keys->keyReleased(up);
    }
    QString trashed(const QString& name) const {
        return user.dataHome + QStringLiteral("/Trash/files/") + name;
    }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    camera::virt::VirtualMicroscope* scope = nullptr;
    std::unique_ptr<app::ProgramState> state;
    app::CameraPart* cameraPart = nullptr;
    app::LibraryPart* library = nullptr;
    std::unique_ptr<app::TMainForm> form;
    std::vector<library::SaveDialogRequest> dialogs;
    std::deque<std::optional<QString>> dialogAnswers;
    QStringList changed;
};

} // namespace

// A new user with Auto Save on takes three stills: the capture button,
// Space and the camera's own still button. Three numbered JPEGs of the day.
TEST_F(LibraryPartTest, CaptureSpaceAndTheStillButtonAutoSaveTheDaysNextNumbers) {
    start();
    connectCamera();
    action("AutoSave")->trigger();
    EXPECT_TRUE(state->settings().DefData.AutoSave);
    ASSERT_TRUE(shown("CaptureImage_Btn"));

    button("CaptureImage_Btn")->click();
    settle();
    pressSpace();
    settle();
    scope->pressStillButton();
    ASSERT_TRUE(waitFor([&] { return jpgFiles().size() == 3; }, 5000));
    EXPECT_EQ(jpgFiles(), (QStringList{"Jpg_20261212_00001.jpg", "Jpg_20261212_00002.jpg",
                                       "Jpg_20261212_00003.jpg"}));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(user.asked.empty());
    EXPECT_FALSE(state->viewEmpty());
    EXPECT_FALSE(state->viewUnsaved());
    EXPECT_EQ(state->viewImage().size(), QSize(640, 480));
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(state->galleryTab(), 1);
    // The numbers are on disk at once, not only at exit.
    const platform::IniFile ini = platform::IniFile::load(user.settingsFile());
    EXPECT_EQ(ini.value("PhotoNumber", "DefData.JpgNumber").value_or(""), "3");
    EXPECT_EQ(ini.value("Setting", "DefData.AutoSave").value_or(""), "1");
    // The view panel shows the still scaled into it.
    auto* view = form->findChild<QLabel*>(QStringLiteral("ViewImage_RW"));
    EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(LibraryPartTest, TheUnsavedStateFollowsCaptureSaveCancelFailureAndLoad) {
    start();
    connectCamera();
    QDir().mkpath(user.dir.filePath("picked"));
    const QString picked = user.dir.filePath("picked/mine.jpg");

    library->CaptureImage_BtnClick();
    ASSERT_FALSE(state->viewEmpty());
    EXPECT_TRUE(state->viewUnsaved());
    settle();
    EXPECT_TRUE(shown("SaveImage_Btn"));

    struct Step {
        const char* what;
        std::optional<QString> answer;
        bool unsavedAfter;
        const char* message; // part of a message the user is shown
    };
    const Step steps[] = {
        {"cancelled dialog", std::nullopt, true, nullptr},
        {"unknown extension", user.dir.filePath("picked/mine.png"), true, ".bmp, .jpg or .jpeg"},
        {"missing folder", user.dir.filePath("nowhere/mine.jpg"), true, "could not be saved"},
        {"saved", picked, false, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        user.asked.clear();
        dialogAnswers.push_back(s.answer);
        button("SaveImage_Btn")->click();
        EXPECT_EQ(state->viewUnsaved(), s.unsavedAfter);
        if (s.message)
            EXPECT_TRUE(askedFor(QLatin1String(s.message)));
        else
            EXPECT_TRUE(user.asked.empty());
    }
    EXPECT_EQ(state->viewFile(), picked);
    EXPECT_TRUE(QFile::exists(picked));
    EXPECT_EQ(changed, QStringList{picked});
    // Every dialog proposed the next number: a cancelled save spends it.
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].proposedName, "Jpg_20261212_00001");
    EXPECT_EQ(dialogs[3].proposedName, "Jpg_20261212_00004");
    settle();
    EXPECT_FALSE(shown("SaveImage_Btn"));

    // A still the measurement copies in is a new capture: unsaved again.
    QImage copy(320, 240, QImage::Format_RGB888);
    copy.fill(Qt::darkCyan);
    form->workbench().service<app::StillService>()->captureStill(copy);
    EXPECT_TRUE(state->viewUnsaved());
    EXPECT_TRUE(state->viewFile().isEmpty());
    // Loading a file is saved by definition.
    state->setLoadedView(copy, picked);
    EXPECT_FALSE(state->viewUnsaved());
}

// A failed auto save keeps the still unsaved and tells the user; the next
// offer to save still has it.
TEST_F(LibraryPartTest, AFailedAutoSaveLeavesTheStillUnsavedAndShowsAnError) {
    start();
    connectCamera();
    action("AutoSave")->trigger();
    // A file where the JPG folder should be: nothing can be created in it.
    const QString blocked = user.dir.filePath("blocked");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    state->settings().CurJpgPath = blocked;
    library->CaptureImage_BtnClick();
    EXPECT_FALSE(state->viewEmpty());
    EXPECT_TRUE(state->viewUnsaved());
    EXPECT_TRUE(askedFor("could not be saved"));
    EXPECT_TRUE(changed.isEmpty());

    // Exit offers it; OK saves (now into a folder that works).
    state->settings().CurJpgPath = jpgFolder();
    user.asked.clear();
    EXPECT_EQ(library->offerToSave(), app::SaveOffer::Saved);
    EXPECT_FALSE(state->viewUnsaved());
    EXPECT_EQ(jpgFiles().size(), 1);
}

TEST_F(LibraryPartTest, TheOfferToSaveIsAskedOnlyForAnUnsavedStill) {
    start();
    EXPECT_EQ(library->offerToSave(), app::SaveOffer::NothingToSave);
    connectCamera();
    library->CaptureImage_BtnClick();
    user.answers = {platform::MsgResult::Cancel};
    EXPECT_EQ(library->offerToSave(), app::SaveOffer::Declined);
    EXPECT_TRUE(state->viewUnsaved());
    // OK, then the dialog is cancelled: the still must stay, so exit stops.
    user.answers = {platform::MsgResult::Ok};
    dialogAnswers.push_back(std::nullopt);
    EXPECT_EQ(library->offerToSave(), app::SaveOffer::SaveFailed);
    // Also outside the Normal size, once the viewer is closed.
    form->applyWindowSize(1);
    settle();
    library->viewer()->hide();
    user.asked.clear();
    user.answers = {platform::MsgResult::Cancel};
    EXPECT_EQ(library->offerToSave(), app::SaveOffer::Declined);
    EXPECT_EQ(user.asked.size(), 1u);
}

// Delete: Cancel changes nothing; OK empties the view and moves the file it
// was saved to into the trash. A still saved by Auto Save names no file, so
// deleting it leaves the file in the library.
TEST_F(LibraryPartTest, DeleteMovesTheStillsFileToTheTrashOrOnlyEmptiesTheView) {
    start();
    connectCamera();
    library->CaptureImage_BtnClick();
    dialogAnswers.push_back(jpgFolder() + "/kept.jpg");
    library->SaveImage_BtnClick();
    ASSERT_EQ(state->viewFile(), jpgFolder() + "/kept.jpg");

    user.answers = {platform::MsgResult::Cancel};
    button("DelViewVideo_Btn")->click();
    EXPECT_FALSE(state->viewEmpty());
    EXPECT_TRUE(QFile::exists(jpgFolder() + "/kept.jpg"));

    user.answers = {platform::MsgResult::Ok};
    changed.clear();
    button("DelViewVideo_Btn")->click();
    EXPECT_TRUE(state->viewEmpty());
    EXPECT_FALSE(QFile::exists(jpgFolder() + "/kept.jpg"));
    EXPECT_TRUE(QFile::exists(trashed("kept.jpg")));
    EXPECT_EQ(changed, QStringList{jpgFolder() + "/kept.jpg"});

    action("AutoSave")->trigger();
    library->CaptureImage_BtnClick();
    ASSERT_EQ(jpgFiles().size(), 1);
    EXPECT_TRUE(state->viewFile().isEmpty());
    user.answers = {platform::MsgResult::Ok};
    library->DeleteImage();
    EXPECT_TRUE(state->viewEmpty());
    EXPECT_EQ(jpgFiles().size(), 1);
}

TEST_F(LibraryPartTest, QualityAndImageSizeMenusSetWhatTheNextStillGets) {
    start();
    connectCamera();
    camera::TVideoCameraDS* cam = cameraPart->component();
    EXPECT_EQ(cam->jpegQuality(), 90);
    EXPECT_TRUE(action("NMiddle_Q")->isChecked());
    action("NLow_Q")->trigger();
    EXPECT_EQ(cam->jpegQuality(), 80);
    EXPECT_EQ(library->jpegQuality(), 80);
    EXPECT_TRUE(action("NLow_Q")->isChecked());
    EXPECT_FALSE(action("NMiddle_Q")->isChecked());
    cam->SetCompressionQ(55); // someone else's change is not undone by a repeat
    action("NLow_Q")->trigger();
    EXPECT_EQ(cam->jpegQuality(), 55);
    action("NHeight_Q")->trigger();
    EXPECT_EQ(cam->jpegQuality(), 100);

    static_cast<app::MenuCommand*>(action("ResizeX02"))->run();
    library->CaptureImage_BtnClick();
    EXPECT_EQ(state->viewImage().size(), QSize(1280, 960));
    // A new live width takes the factor back to x1.
    state->setPictureSize(QSize(1280, 720));
    EXPECT_EQ(library->imageSizeFactor(), 1.0);
    EXPECT_TRUE(action("ResizeX01")->isChecked());
}

// A scaled still too large to hold leaves the view as it was, with a line
// in the log and no message.
TEST_F(LibraryPartTest, AStillTooLargeToScaleLeavesTheViewUnchanged) {
    user.writeSettings("[FMT_Setting]\n"
                       "DefData.FMT_MediaSubType={47504A4D-0000-0010-8000-00AA00389B71}\n"
                       "DefData.FMT_Width=2592\nDefData.FMT_Height=1944\n");
    start();
    connectCamera();
    ASSERT_EQ(cameraPart->component()->pictureSize(), QSize(2592, 1944));
    library->CaptureImage_BtnClick();
    const qint64 shown = state->viewImage().cacheKey();
    ASSERT_FALSE(state->viewEmpty());
    // Ten times 2592 by 1944 is 1.5 GB of pixels: more than a still may take.
    static_cast<app::MenuCommand*>(action("ResizeX10"))->run();
    user.asked.clear();
    platform::DiagnosticLog::clear();
    EXPECT_FALSE(library->SnapshotToView());
    EXPECT_EQ(state->viewImage().cacheKey(), shown);
    EXPECT_TRUE(user.asked.empty());
    EXPECT_TRUE(platform::DiagnosticLog::lines().join('\n').contains("CaptureImage_Function"));
}

TEST_F(LibraryPartTest, NoCameraFrameMeansAMessageAndAnUntouchedView) {
    start();
    library->CaptureImage_BtnClick();
    EXPECT_TRUE(state->viewEmpty());
    EXPECT_TRUE(askedFor("No picture could be taken"));
}

// A measurement drawing saved through the still service carries the active
// scale in its name and leaves the view still as it was.
TEST_F(LibraryPartTest, TheDrawingSaveServiceNamesTheScaleAndLeavesTheView) {
    start();
    connectCamera();
    library->CaptureImage_BtnClick();
    action("AutoSave")->trigger();
    measure::ScaleState scale;
    scale.Unit = measure::Millimetre;
    scale.MmStepsH = 3000;
    scale.MmStepsV = 2250;
    QImage drawing(640, 480, QImage::Format_RGB888);
    drawing.fill(Qt::yellow);
    app::StillService* stills = form->workbench().service<app::StillService>();
    ASSERT_NE(stills, nullptr);
    const std::optional<QString> path = stills->saveStill(drawing, library::ScaleNamePrefix(scale));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, jpgFolder() + "/Jpg_h3000v2250mm_20261212_00001.jpg");
    EXPECT_TRUE(state->viewUnsaved()) << "the view still is another picture";
    EXPECT_TRUE(state->viewFile().isEmpty());
}

TEST_F(LibraryPartTest, TheViewerFollowsTheStillAndItsRules) {
    start();
    connectCamera();
    library::TImageViewForm* viewer = library->viewer();
    ASSERT_TRUE(viewer);
    library->CaptureImage_BtnClick();
    action("ImageViewer_Tool")->trigger();
    settle();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(state->viewerOpen());
    EXPECT_FALSE(action("ImageViewer_Tool")->isEnabled());
    EXPECT_EQ(viewer->shownPicture().size(), QSize(640, 480));
    EXPECT_TRUE(QFile::exists(state->settings().TempImagePath));
    EXPECT_TRUE(viewer->item("Save_Image")->isEnabled());
    EXPECT_TRUE(viewer->item("Print_Image")->isEnabled());
    EXPECT_TRUE(viewer->item("Delete_Image")->isEnabled());
    EXPECT_FALSE(viewer->item("Image_Process")->isEnabled()) << "no image processing yet";

    // Delete from the viewer empties the view, and the viewer with it.
    user.answers = {platform::MsgResult::Ok};
    viewer->item("Delete_Image")->trigger();
    settle();
    EXPECT_TRUE(state->viewEmpty());
    EXPECT_TRUE(viewer->shownPicture().isNull());
    EXPECT_FALSE(viewer->item("Print_Image")->isEnabled());
    EXPECT_FALSE(QFile::exists(state->settings().TempImagePath));

    // Closing the viewer offers an unsaved still.
    library->CaptureImage_BtnClick();
    user.asked.clear();
    user.answers = {platform::MsgResult::Cancel};
    viewer->close();
    EXPECT_EQ(user.asked.size(), 1u);
    EXPECT_FALSE(state->viewerOpen());
    settle();
    EXPECT_TRUE(action("ImageViewer_Tool")->isEnabled());
}

TEST_F(LibraryPartTest, ACaptureOutsideTheNormalSizeOpensTheViewer) {
    start();
    connectCamera();
    form->applyWindowSize(1); // 640*480
    settle();
    library->CaptureImage_BtnClick();
    EXPECT_TRUE(library->viewer()->isVisible());
    EXPECT_EQ(library->viewer()->shownPicture().size(), QSize(640, 480));
}

TEST_F(LibraryPartTest, PrintWritesTheViewStillThroughThePrintDialog) {
    start();
    connectCamera();
    library->CaptureImage_BtnClick();
    const QString pdf = user.dir.filePath("print.pdf");
    library::setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    settle();
    ASSERT_TRUE(action("PrintImage")->isEnabled());
    action("PrintImage")->trigger();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(user.asked.empty());
}
