// The main window as a shell: the parts attach and start in order, the
// shutdown asks every part for every step, the exit paths, the regions and
// the buttons that follow the program state.

#include "AppTestSupport.h"

#include "app/LogoForm.h"
#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/Workbench.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A part that remembers what it is asked, and what the program's state was
// at that moment.
class RecordingPart final : public app::Part {
public:
    // Every part appends to one list owned by the fixture, so the order of entries across parts
    // shows the order of calls. The name is kept as a std::string so that name() can hand out a
    // pointer that stays valid.
    RecordingPart(QString name, QStringList& calls, const apptest::TestUser& user)
        : name_(name.toStdString()), calls_(calls), user_(user) {}

    // These are compared with the step names from the table in shutdown(). An empty value matches
    // no step.
    QString failStep;  // returns false
    QString throwStep; // throws
    // offers counts each call, so tests can tell how often the form asked for a save before
    // closing.
    app::SaveOffer offer = app::SaveOffer::NothingToSave;
    int offers = 0;
    // This is set by attach(). While it is null, every shutdown record carries the "(AppClosing
    // not set)" suffix.
    app::Workbench* bench = nullptr;

    const char* name() const override { return name_.c_str(); }
    void attach(app::Workbench& b) override {
        bench = &b;
        // If the form had not loaded its settings before attaching parts, an extra "settings not
        // loaded" entry would break the expected call lists.
        calls_ << QString::fromStdString(name_) + ".attach";
        // The settings are loaded before any part attaches.
        if (b.state().settings().SettingsFile.isEmpty())
            calls_ << "settings not loaded";
    }
    void start() override { calls_ << QString::fromStdString(name_) + ".start"; }
    app::SaveOffer offerToSave() override {
        ++offers;
        return offer;
    }
    bool shutdown(app::ShutdownStep step) override {
        // The table is indexed by the step's integer value, so its seven names follow the order of
        // the step values.
        static const char* names[] = {"StopSearch",   "ClosePlayer", "Disconnect",
                                      "StopWorkers",  "StopTimers",  "CloseDeviceChannel",
                                      "ReleaseCamera"};
        const QString stepName = QLatin1String(names[int(step)]);
        // The settings file is checked at every step, but "settings written" is recorded only
        // once. Its place in the list shows which step first saw the write. In kShutdownOrder that
        // is after both StopSearch calls and before a.ClosePlayer.
        if (!calls_.contains("settings written") &&
            user_.settingsBytes().contains("DefData.AutoSave=1"))
            calls_ << "settings written";
        // A missing suffix in every record proves that the state reported appClosing before each
        // step was asked.
        calls_ << QString::fromStdString(name_) + "." + stepName +
                      (bench && bench->state().appClosing() ? "" : " (AppClosing not set)");
        // The call is recorded before the throw, so a throwing step still shows in the order.
        if (stepName == throwStep)
            throw std::runtime_error("broken part");
        return stepName != failStep;
    }

private:
    std::string name_;
    QStringList& calls_;
    const apptest::TestUser& user_;
};

struct MainFormTest : ::testing::Test {
    MainFormTest() { apptest::application(); }
    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    QStringList calls;
    RecordingPart* first = nullptr;
    RecordingPart* second = nullptr;
    // The form keeps a reference to this state, and each test destroys its form first, so the
    // state outlives it.
    std::unique_ptr<app::ProgramState> state;

    std::unique_ptr<app::TMainForm> makeForm() {
        state = std::make_unique<app::ProgramState>();
        app::TMainForm::PartList parts;
        parts.push_back(std::make_unique<RecordingPart>("a", calls, user));
        parts.push_back(std::make_unique<RecordingPart>("b", calls, user));
        // The raw pointers stay valid after the unique_ptrs move into the form, because moving a
        // unique_ptr does not move the part it owns.
        first = static_cast<RecordingPart*>(parts[0].get());
        second = static_cast<RecordingPart*>(parts[1].get());
        return std::make_unique<app::TMainForm>(*state, std::move(parts), clock);
    }
    // The calls of the shutdown only.
    QStringList shutdownCalls() const {
        // The shutdown begins with the first part's first step. If no shutdown ran, the result is
        // empty.
        const qsizetype from = calls.indexOf("a.StopSearch");
        return from < 0 ? QStringList{} : calls.mid(from);
    }
};

// The order is step by step: each step goes to part a and then part b before the next step starts.
const QStringList kShutdownOrder{
    "a.StopSearch",         "b.StopSearch",    "settings written", "a.ClosePlayer",
    "b.ClosePlayer",        "a.Disconnect",    "b.Disconnect",     "a.StopWorkers",
    "b.StopWorkers",        "a.StopTimers",    "b.StopTimers",     "a.CloseDeviceChannel",
    "b.CloseDeviceChannel", "a.ReleaseCamera", "b.ReleaseCamera",
};

// FormCreate attaches all parts and only then starts them. The absence of a "settings not loaded"
// entry proves the settings were read first. The label then follows setDeviceFound without any
// further call.
TEST_F(MainFormTest, PartsAttachAfterTheSettingsAndStartInOrder) {
    auto form = makeForm();
    form->FormCreate();
    EXPECT_EQ(calls, (QStringList{"a.attach", "b.attach", "a.start", "b.start"}));
    EXPECT_EQ(form->windowTitle(), "KQ12-CAM Viewer");
    EXPECT_TRUE(QFile::exists(user.settingsFile()));
    EXPECT_EQ(form->findChild<QLabel*>("DeviceFound_Lab")->text(), "No camera found");
    state->setDeviceFound(true);
    EXPECT_EQ(form->findChild<QLabel*>("DeviceFound_Lab")->text(), "Camera found");
}

TEST_F(MainFormTest, RegionsOfTheNormalSizeAreInPlace) {
    auto form = makeForm();
    struct Region {
        const char* name;
        QRect place;
    };
    // Each rectangle is x, y, width, height. The main buttons are 80-pixel slots, so Exit_Btn sits
    // in slot ten at x 720. Its placeholder has the same rectangle.
    const Region regions[] = {
        {"Connect_Btn", {0, 0, 80, 60}},        {"CaptureImage_Btn", {80, 0, 80, 60}},
        {"DelViewVideo_Btn", {320, 0, 80, 60}}, {"PrinterImage_Btn", {640, 0, 80, 60}},
        {"Exit_Btn", {720, 0, 80, 60}},         {"Exit_Btn_Holder", {720, 0, 80, 60}},
        {"VideoWindow", {0, 64, 400, 300}},     {"StartPanel", {0, 64, 400, 300}},
        {"Panel1", {400, 64, 400, 300}},        {"PageControl1", {0, 400, 801, 153}},
    };
    for (const Region& r : regions) {
        const QWidget* w = form->findChild<QWidget*>(QLatin1String(r.name));
        ASSERT_NE(w, nullptr) << r.name;
        EXPECT_EQ(w->geometry(), r.place) << r.name;
    }
    // A part asking the workbench for the video host gets the same widget the form names
    // VideoWindow.
    EXPECT_EQ(first->bench->region(app::Region::VideoHost),
              form->findChild<QWidget*>("VideoWindow"));
    const QWidget* modes = form->findChild<QToolBar*>("ChangeMode_ToolBar");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->geometry(), QRect(277, 392, 123, 28));
    for (const char* name : {"ViewImage_RW", "LogoImage_RW"})
        EXPECT_NE(form->findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form->mainButton("Exit_Btn")->toolTip(), "Exit");
    EXPECT_EQ(form->mainButton("ReturnButton")->toolTip(), "Normal");
    // Portuguese has no offered language, so its menu entry is hidden. English is the checked
    // language by default.
    EXPECT_FALSE(form->command("Lang_Portuguese")->isVisible());
    EXPECT_TRUE(form->command("Lang_English")->isChecked());
}

TEST_F(MainFormTest, TheWorkbenchFindsEveryNamedCommandAndThrowsOnAMissingOne) {
    auto form = makeForm();
    app::Workbench& bench = *first->bench;
    EXPECT_EQ(bench.command("OpenFile")->objectName(), "OpenFile");
    EXPECT_EQ(bench.menu("DevicesEnum")->objectName(), "DevicesEnum");
    EXPECT_EQ(bench.mainButton("Exit_Btn")->objectName(), "Exit_Btn");
    // A name that is off by even a letter throws std::logic_error instead of returning null.
    EXPECT_THROW(bench.command("OpenFiles"), std::logic_error);
    EXPECT_THROW(bench.menu("Devices"), std::logic_error);
    EXPECT_THROW(bench.mainButton("Exit"), std::logic_error);
}

TEST_F(MainFormTest, MenuItemsShowTheirShortcutsButQtHandlesNone) {
    auto form = makeForm();
    QAction* open = form->command("OpenFile");
    // The shortcut is shown as text after a tab in the menu label. The QAction shortcuts are all
    // left empty, so Qt itself binds no key.
    EXPECT_TRUE(open->text().endsWith("\tCtrl+O")) << open->text().toStdString();
    EXPECT_TRUE(open->text().startsWith("Open File"));
    for (QAction* a : form->findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
}

TEST_F(MainFormTest, ShutdownAsksEveryPartForEveryStepInOrder) {
    {
        auto form = makeForm();
        state->settings().DefData.AutoSave = true;
        form->show();
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(form->failedShutdownSteps().isEmpty());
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
    // A failing Disconnect is reported as "DisconnectSequence", while a throw is reported under
    // its own step name. In all three cases the remaining steps still run for both parts.
    const Case cases[] = {
        {"Disconnect", "", "DisconnectSequence"},
        {"", "StopWorkers", "StopWorkers"},
        {"StopSearch", "", "StopSearch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failedStep.toStdString());
        // The file from the last round would still contain AutoSave=1 and record "settings
        // written" too early, so it is removed first.
        QFile::remove(user.settingsFile());
        calls.clear();
        auto form = makeForm();
        first->failStep = QLatin1String(c.fail);
        first->throwStep = QLatin1String(c.raise);
        state->settings().DefData.AutoSave = true;
        form->close();
        EXPECT_EQ(shutdownCalls(), kShutdownOrder);
        EXPECT_EQ(form->failedShutdownSteps(), QStringList{c.failedStep});
    }
}

TEST_F(MainFormTest, AFailingSettingsWriteIsReportedAndTheShutdownGoesOn) {
    auto form = makeForm();
    // The folder in this path does not exist, so the write fails. The shutdown still runs every
    // step, reports the failure once as an error message, and writes a log line.
    state->settings().SettingsFile = user.dir.filePath("gone/UserSysInfo.ini");
    // Messages shown while the form was built are dropped, so the count covers only the close.
    user.asked.clear();
    form->close();
    EXPECT_EQ(form->failedShutdownSteps(), QStringList{"SysInfoUserSet"});
    QStringList expected = kShutdownOrder;
    expected.removeAll("settings written");
    EXPECT_EQ(shutdownCalls(), expected);
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(platform::DiagnosticLog::lines().join('\n').contains("SysInfoUserSet failed"));
}

TEST_F(MainFormTest, TheCloseBoxOffersToSaveAndKeepsTheWindowWhenTheSaveFails) {
    auto form = makeForm();
    form->show();
    // A SaveFailed from any part cancels the close. close() returns false and no shutdown step
    // runs. The next close asks the parts again.
    second->offer = app::SaveOffer::SaveFailed;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(second->offers, 1);
    EXPECT_TRUE(shutdownCalls().isEmpty());

    second->offer = app::SaveOffer::Declined;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(second->offers, 2);
    EXPECT_EQ(shutdownCalls().front(), "a.StopSearch");
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(MainFormTest, ExitOffersToSaveThenAsksAndClosesOnlyOnOk) {
    auto form = makeForm();
    form->show();
    first->offer = app::SaveOffer::Saved;
    user.asked.clear();

    // Each scripted answer is used by the next message box. Cancel keeps the window open and
    // starts no shutdown.
    user.answers = {platform::MsgResult::Cancel};
    form->Exit_BtnClick();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].text, "Do you want to exit KQ12-CAM Viewer?");
    EXPECT_EQ(user.asked[0].caption, "Attention");
    EXPECT_EQ(user.asked[0].buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Attention);
    EXPECT_TRUE(shutdownCalls().isEmpty());

    user.answers = {platform::MsgResult::Ok};
    form->command("Exit")->trigger();
    EXPECT_FALSE(form->isVisible());
    // The offer is made by Exit itself. The close that follows does not ask the parts again.
    EXPECT_EQ(first->offers, 2) << "one offer per Exit, none again from the close";
    EXPECT_EQ(shutdownCalls().front(), "a.StopSearch");
}

// If the still could not be saved, Exit stops before the confirmation question, so no message is
// shown.
TEST_F(MainFormTest, ExitAsksNothingWhenTheStillCouldNotBeSaved) {
    auto form = makeForm();
    form->show();
    second->offer = app::SaveOffer::SaveFailed;
    user.asked.clear();
    form->Exit_BtnClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(MainFormTest, DataFoldersThatCannotBeMadeAreShown) {
    // A plain file with the data folder's name blocks creating that folder. Building the form then
    // shows an error naming it.
    QFile blocker(user.dataHome + "/Corvane Technology");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto form = makeForm();
    ASSERT_FALSE(user.asked.empty());
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(user.asked[0].text.contains("Corvane Technology"));
}

TEST_F(MainFormTest, ButtonsFollowTheProgramState) {
    auto form = makeForm();
    form->show();
    // Every feature of the buttons, as if every part were attached.
    for (int f = 0; f < int(app::Feature::Count); ++f)
        first->bench->provide(app::Feature(f));
    struct Case {
        bool found, connected, playing;
        QStringList shown; // main buttons visible
        bool startPanel;
        const char* connectHint;
    };
    // The cases work as follows. A camera that is not found hides Connect. Connecting shows
    // Capture and Record, hides the start panel and turns the hint into Disconnect. Playing video
    // without a camera still shows Capture.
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
        state->setDeviceFound(c.found);
        state->setDeviceConnected(c.connected);
        state->setVideoPlaying(c.playing);
        QCoreApplication::processEvents(); // the rules run once the change is handled
        QStringList shown;
        for (const char* name :
             {"Connect_Btn", "CaptureImage_Btn", "SaveImage_Btn", "EditorImage_Btn",
              "DelViewVideo_Btn", "RecordVideo_Btn", "PlayVideo_Btn", "ImageProcess_Btn",
              "PrinterImage_Btn", "Exit_Btn"}) {
            if (form->mainButton(QLatin1String(name))->isVisible())
                shown << QLatin1String(name);
            // The grey placeholder lies under every button of the layout.
            EXPECT_TRUE(form->findChild<QLabel*>(QLatin1String(name) + "_Holder")->isVisible())
                << name;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(form->findChild<QWidget*>("StartPanel")->isVisible(), c.startPanel);
        EXPECT_EQ(form->mainButton("Connect_Btn")->toolTip(), c.connectHint);
    }
}

TEST_F(MainFormTest, ControlsOfFeaturesNoPartProvidesStayOff) {
    auto form = makeForm();
    form->show();
    state->setDeviceFound(true);
    state->setDeviceConnected(true);
    // The rules are run directly here instead of waiting for the event loop to handle the state
    // change.
    form->UpdateActions();
    // With no part providing a feature, its controls stay off even while connected. Exit and the
    // window size commands do not depend on a feature.
    EXPECT_FALSE(form->mainButton("Connect_Btn")->isVisible()) << "no camera part";
    EXPECT_FALSE(form->mainButton("CaptureImage_Btn")->isVisible());
    EXPECT_FALSE(form->command("OpenFile")->isEnabled());
    EXPECT_FALSE(form->command("About")->isEnabled());
    EXPECT_FALSE(form->command("TimingCapture_Tool")->isEnabled());
    EXPECT_TRUE(form->command("Exit")->isEnabled());
    EXPECT_TRUE(form->command("N640_480_Screen")->isEnabled());

    first->bench->provide(app::Feature::Gallery);
    // Providing a feature takes effect once the events are handled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->command("OpenFile")->isEnabled());
}

TEST_F(MainFormTest, MissingPicturesAndIconDoNotStopTheStart) {
    // The old value is saved so it can be restored. The empty folder leaves the program with no
    // pictures and no icon.
    const QByteArray assets = qgetenv("KQ_DATA_DIR");
    QTemporaryDir empty;
    qputenv("KQ_DATA_DIR", empty.path().toLocal8Bit());
    {
        auto form = makeForm();
        form->FormCreate();
        // The Exit button still gets a non-null icon, and the missing files are only logged.
        EXPECT_FALSE(form->mainButton("Exit_Btn")->icon().isNull());
        const QString log = platform::DiagnosticLog::lines().join('\n');
        EXPECT_TRUE(log.contains("No program icon")) << log.toStdString();
        EXPECT_TRUE(log.contains("Missing button picture")) << log.toStdString();
        EXPECT_TRUE(form->close());
    }
    // This is restored after the form is gone, so later tests find their pictures again.
    qputenv("KQ_DATA_DIR", assets);
}

TEST(LogoForm, ClosesOnTheFifthTickAndThenShowsTheMainWindow) {
    apptest::application();
    QWidget mainWindow;
    mainWindow.show();
    // The long interval keeps the real timer from firing. The test drives the ticks by hand, and
    // the main window stays hidden while the splash is up.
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
    // On the fifth tick the splash closes and the main window is shown.
    splash.Timer1Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(mainWindow.isVisible());
}

} // namespace
