// The main window's start and shutdown as the other parts see them through
// their hooks, the exit paths and the splash.

#include "AppTestSupport.h"

#include "app/LogoForm.h"
#include "app/MainForm.h"
#include "app/UserSettings.h"
#include "measure/Labels.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using app::processState;

namespace {

// Remembers every shutdown step it is asked for, and what the program's
// state was at that moment.
class RecordingHooks final : public app::StartupHooks {
public:
    explicit RecordingHooks(const apptest::TestUser& user) : user_(user) {}

    QStringList calls;
    QString failStep;  // returns false
    QString throwStep; // throws
    app::SaveOffer offer = app::SaveOffer::NothingToSave;
    int offers = 0;
    QWidget* videoHost = nullptr;

    void createVideoComponent(QWidget* host) override {
        videoHost = host;
        calls << "createVideoComponent";
    }
    void applyPreviewFormat(const app::PreviewFormat&) override { calls << "applyPreviewFormat"; }
    void fillGallery(const QString&) override { calls << "fillGallery"; }
    void startDeviceWatcher(std::function<void()> changed) override {
        devicesChanged = std::move(changed);
        calls << "startDeviceWatcher";
    }
    void createExtensionChannel() override { calls << "createExtensionChannel"; }
    std::optional<bool> searchDevice() override {
        calls << "searchDevice";
        searchThreads.push_back(std::this_thread::get_id());
        return true;
    }
    std::function<void()> devicesChanged;
    std::vector<std::thread::id> searchThreads;
    app::SaveOffer whetherSaveImageMessage() override {
        ++offers;
        return offer;
    }
    bool raiseSearchStop() override { return step("raiseSearchStop"); }
    bool closePlayer() override { return step("closePlayer"); }
    bool disconnectSequence() override { return step("disconnectSequence"); }
    bool stopWorkerThreads() override { return step("stopWorkerThreads"); }
    bool stopGalleryTimer() override { return step("stopGalleryTimer"); }
    bool deleteExtensionChannel() override { return step("deleteExtensionChannel"); }
    bool releaseCameraComponent() override {
        // The camera component still has its host while it lets go.
        if (!videoHost || videoHost->objectName() != "VideoWindow")
            calls << "host already gone";
        return step("releaseCameraComponent");
    }

private:
    bool step(const QString& name) {
        if (calls.size() && !calls.contains("settings written") &&
            user_.settingsBytes().contains("DefData.AutoSave=1"))
            calls << "settings written";
        calls << name + (processState().AppClosing ? "" : " (AppClosing not set)");
        if (name == throwStep)
            throw std::runtime_error("broken part");
        return name != failStep;
    }
    const apptest::TestUser& user_;
};

struct MainFormTest : ::testing::Test {
    MainFormTest() { apptest::application(); }
    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    RecordingHooks hooks{user};

    // The calls of the shutdown only.
    QStringList shutdownCalls() const {
        const qsizetype from = hooks.calls.indexOf("raiseSearchStop");
        return from < 0 ? QStringList{} : hooks.calls.mid(from);
    }
};

const QStringList kShutdownOrder{
    "raiseSearchStop",        "settings written",       "closePlayer",
    "disconnectSequence",     "stopWorkerThreads",      "stopGalleryTimer",
    "deleteExtensionChannel", "releaseCameraComponent",
};

TEST_F(MainFormTest, StartRunsTheStepsInOrderAndShowsTheFoundCamera) {
    app::TMainForm form(hooks, clock);
    form.FormCreate();
    EXPECT_EQ(hooks.calls,
              (QStringList{"createVideoComponent", "applyPreviewFormat", "fillGallery",
                           "startDeviceWatcher", "createExtensionChannel", "searchDevice"}));
    EXPECT_TRUE(processState().DeviceFound);
    EXPECT_EQ(form.findChild<QLabel*>("DeviceFound_Lab")->text(), "Camera found");
    EXPECT_EQ(form.windowTitle(), "KQ12-CAM Viewer");
    EXPECT_EQ(form.size(), QSize(806, 600));
    EXPECT_TRUE(QFile::exists(user.settingsFile()));
}

// The device watcher reports from its own thread; the search it starts
// rebuilds widgets and must run on the window's thread.
TEST_F(MainFormTest, DeviceChangesFromAnotherThreadAreSearchedOnTheWindowsThread) {
    app::TMainForm form(hooks, clock);
    form.FormCreate();
    ASSERT_TRUE(hooks.devicesChanged);
    hooks.searchThreads.clear();
    std::thread watcher(hooks.devicesChanged);
    watcher.join();
    EXPECT_TRUE(hooks.searchThreads.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(hooks.searchThreads.size(), 1u);
    EXPECT_EQ(hooks.searchThreads[0], std::this_thread::get_id());
}

TEST_F(MainFormTest, RegionsOfTheNormalSizeAreInPlace) {
    app::TMainForm form(hooks, clock);
    struct Region {
        const char* name;
        QRect place;
    };
    const Region regions[] = {
        {"Connect_Btn", {0, 0, 80, 60}},        {"CaptureImage_Btn", {80, 0, 80, 60}},
        {"PrinterImage_Btn", {640, 0, 80, 60}}, {"Exit_Btn", {720, 0, 80, 60}},
        {"Exit_Btn_Holder", {720, 0, 80, 60}},  {"VideoWindow", {0, 64, 400, 300}},
        {"StartPanel", {0, 64, 400, 300}},      {"Panel1", {400, 64, 400, 300}},
        {"PageControl1", {0, 400, 801, 153}},
    };
    for (const Region& r : regions) {
        const QWidget* w = form.findChild<QWidget*>(QLatin1String(r.name));
        ASSERT_NE(w, nullptr) << r.name;
        EXPECT_EQ(w->geometry(), r.place) << r.name;
    }
    EXPECT_EQ(hooks.videoHost, form.videoHost());
    const QWidget* modes = form.findChild<QToolBar*>("ChangeMode_ToolBar");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->pos(), QPoint(277, 392));
    EXPECT_EQ(modes->width(), 123);
    for (const char* name : {"ViewImage_RW", "LogoImage_RW"})
        EXPECT_NE(form.findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form.mainButton("Exit_Btn")->toolTip(), "Exit");
    EXPECT_FALSE(form.findChild<QAction*>("Lang_Portuguese")->isVisible());
    EXPECT_TRUE(form.findChild<QAction*>("Lang_English")->isChecked());
}

TEST_F(MainFormTest, ShutdownRunsEveryStepInOrder) {
    {
        app::TMainForm form(hooks, clock);
        processState().DefData.AutoSave = true;
        form.show();
        EXPECT_TRUE(form.close());
        EXPECT_TRUE(form.failedShutdownSteps().isEmpty());
        EXPECT_EQ(form.videoHost(), nullptr);
    }
    EXPECT_EQ(shutdownCalls(), kShutdownOrder);
    EXPECT_TRUE(user.asked.empty()) << "the close box asks nothing";
}

TEST_F(MainFormTest, AFailingStepDoesNotStopTheRest) {
    struct Case {
        const char* fail;
        const char* raise;
        QString failedStep;
    };
    const Case cases[] = {
        {"disconnectSequence", "", "DisconnectSequence"},
        {"", "stopWorkerThreads", "stopWorkerThreads"},
        {"raiseSearchStop", "", "AppClosing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failedStep.toStdString());
        app::resetProcessState();
        QFile::remove(user.settingsFile());
        hooks.calls.clear();
        hooks.failStep = QLatin1String(c.fail);
        hooks.throwStep = QLatin1String(c.raise);
        app::TMainForm form(hooks, clock);
        processState().DefData.AutoSave = true;
        form.close();
        EXPECT_EQ(shutdownCalls(), kShutdownOrder);
        EXPECT_EQ(form.failedShutdownSteps(), QStringList{c.failedStep});
    }
}

TEST_F(MainFormTest, AFailingSettingsWriteIsReportedAndTheShutdownGoesOn) {
    app::TMainForm form(hooks, clock);
    processState().SettingsFile = user.dir.filePath("gone/UserSysInfo.ini");
    user.asked.clear();
    form.close();
    EXPECT_EQ(form.failedShutdownSteps(), QStringList{"SysInfoUserSet"});
    QStringList expected = kShutdownOrder;
    expected.removeAll("settings written");
    EXPECT_EQ(shutdownCalls(), expected);
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(platform::DiagnosticLog::lines().join('\n').contains("SysInfoUserSet failed"));
}

TEST_F(MainFormTest, TheCloseBoxOffersToSaveAndKeepsTheWindowWhenTheSaveFails) {
    app::TMainForm form(hooks, clock);
    form.show();
    hooks.offer = app::SaveOffer::SaveFailed;
    EXPECT_FALSE(form.close());
    EXPECT_EQ(hooks.offers, 1);
    EXPECT_TRUE(shutdownCalls().isEmpty());

    hooks.offer = app::SaveOffer::Declined;
    EXPECT_TRUE(form.close());
    EXPECT_EQ(hooks.offers, 2);
    EXPECT_EQ(shutdownCalls().front(), "raiseSearchStop");
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(MainFormTest, ExitOffersToSaveThenAsksAndClosesOnlyOnOk) {
    app::TMainForm form(hooks, clock);
    form.show();
    hooks.offer = app::SaveOffer::Saved;
    user.asked.clear();

    user.answers = {platform::MsgResult::Cancel};
    form.Exit_BtnClick();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].text, "Do you want to exit KQ12-CAM Viewer?");
    EXPECT_EQ(user.asked[0].caption, "Attention");
    EXPECT_EQ(user.asked[0].buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Attention);
    EXPECT_TRUE(shutdownCalls().isEmpty());

    user.answers = {platform::MsgResult::Ok};
    form.findChild<QAction*>("Exit")->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(hooks.offers, 2) << "one offer per Exit, none again from the close";
    EXPECT_EQ(shutdownCalls().front(), "raiseSearchStop");
}

TEST_F(MainFormTest, ExitAsksNothingWhenTheStillCouldNotBeSaved) {
    app::TMainForm form(hooks, clock);
    form.show();
    hooks.offer = app::SaveOffer::SaveFailed;
    user.asked.clear();
    form.Exit_BtnClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(MainFormTest, DataFoldersThatCannotBeMadeAreShown) {
    QFile blocker(user.dataHome + "/Corvane Technology");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    app::TMainForm form(hooks, clock);
    ASSERT_FALSE(user.asked.empty());
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(user.asked[0].text.contains("Corvane Technology"));
}

TEST_F(MainFormTest, AStoredWindowSizeOfNinetyNineStartsNormalAndIsSavedAsZero) {
    {
        app::TMainForm first(hooks, clock);
        processState().DefData.MainWindowsSize = 99;
        ASSERT_TRUE(app::SysInfoUserSet(processState()));
    }
    app::resetProcessState();
    app::TMainForm form(hooks, clock);
    EXPECT_EQ(processState().DefData.MainWindowsSize, 0);
    EXPECT_TRUE(form.findChild<QAction*>("NNormal_Screen")->isChecked());
    form.close();
    const platform::IniFile ini = platform::IniFile::parse(user.settingsBytes());
    EXPECT_EQ(ini.value("Setting", "DefData.MainWindowsSize"), "0");
}

TEST_F(MainFormTest, StoredLabelOptionsReachTheMeasurementLabels) {
    {
        app::TMainForm first(hooks, clock);
        processState().DefData.SMI_Precision = 7;
        processState().DefData.SMI_Line = 0;
        processState().DefData.SMI_TextColor = 0x00FF00;
        ASSERT_TRUE(app::SysInfoUserSet(processState()));
    }
    app::resetProcessState();
    app::TMainForm form(hooks, clock);
    EXPECT_EQ(measure::CurrentLabelOptions.Precision, 7);
    EXPECT_EQ(measure::CurrentLabelOptions.LineItem, 0);
    EXPECT_EQ(measure::CurrentLabelOptions.TextColor, 0x00FF00u);
    measure::CurrentLabelOptions = measure::LabelOptions{};
}

TEST_F(MainFormTest, ButtonsFollowTheCameraState) {
    app::TMainForm form(hooks, clock);
    form.show();
    struct Case {
        bool found, connected, playing;
        QStringList shown; // main buttons visible
        bool startPanel;
        const char* connectHint;
    };
    const Case cases[] = {
        {false, false, false, {"PlayVideo_Btn", "Exit_Btn"}, true, "Connect the camera"},
        {true,
         false,
         false,
         {"Connect_Btn", "PlayVideo_Btn", "Exit_Btn"},
         true,
         "Connect the camera"},
        {true,
         true,
         false,
         {"Connect_Btn", "CaptureImage_Btn", "RecordVideo_Btn", "PlayVideo_Btn", "Exit_Btn"},
         false,
         "Disconnect the camera"},
        {false,
         false,
         true,
         {"CaptureImage_Btn", "PlayVideo_Btn", "Exit_Btn"},
         true,
         "Connect the camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.join(' ').toStdString());
        processState().DeviceFound = c.found;
        processState().DeviceConnected = c.connected;
        processState().VideoPlaying = c.playing;
        form.UpdateActions();
        QStringList shown;
        for (const char* name :
             {"Connect_Btn", "CaptureImage_Btn", "SaveImage_Btn", "EditorImage_Btn",
              "DelViewVideo_Btn", "RecordVideo_Btn", "PlayVideo_Btn", "ImageProcess_Btn",
              "PrinterImage_Btn", "Exit_Btn"}) {
            const bool visible = form.mainButton(QLatin1String(name))->isVisible();
            if (visible)
                shown << QLatin1String(name);
            // The placeholder fills the place of a hidden button.
            EXPECT_NE(form.findChild<QLabel*>(QLatin1String(name) + "_Holder")->isVisible(),
                      visible)
                << name;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(form.findChild<QWidget*>("StartPanel")->isVisible(), c.startPanel);
        EXPECT_EQ(form.mainButton("Connect_Btn")->toolTip(), c.connectHint);
    }
}

TEST_F(MainFormTest, MissingPicturesAndIconDoNotStopTheStart) {
    const QByteArray assets = qgetenv("KQ_DATA_DIR");
    QTemporaryDir empty;
    qputenv("KQ_DATA_DIR", empty.path().toLocal8Bit());
    {
        app::TMainForm form(hooks, clock);
        form.FormCreate();
        EXPECT_FALSE(form.mainButton("Exit_Btn")->icon().isNull());
        const QString log = platform::DiagnosticLog::lines().join('\n');
        EXPECT_TRUE(log.contains("No program icon")) << log.toStdString();
        EXPECT_TRUE(log.contains("Missing button picture")) << log.toStdString();
        EXPECT_TRUE(form.close());
    }
    qputenv("KQ_DATA_DIR", assets);
}

TEST(LogoForm, ClosesOnTheFifthTickAndThenShowsTheMainWindow) {
    apptest::application();
    QWidget mainWindow;
    mainWindow.show();
    app::TLogoForm splash(&mainWindow, 60000);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(splash.size(), QSize(300, 200));
    EXPECT_NE(splash.findChild<QLabel*>("Version_Lab"), nullptr);
    EXPECT_EQ(splash.findChild<QLabel*>("Version_Lab")->text(), "Version 2.5");
    for (int tick = 1; tick <= 4; ++tick) {
        splash.Timer1Timer();
        EXPECT_TRUE(splash.isVisible()) << tick;
        EXPECT_FALSE(mainWindow.isVisible()) << tick;
    }
    splash.Timer1Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(mainWindow.isVisible());
}

} // namespace
