// The workbench's extension points, used by a part that exists only in this
// test and joins the program's own list: a service, a layer over the video,
// a rule input, a mode toolbar, the mouse on the video in its mode and a
// command-line row. Each one works without a change to the shell or to any
// other part.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/WorkModes.h"
#include "app/Workbench.h"
#include "camera/VideoCameraDS.h"
#include "camera/ViewLayers.h"
#include "camera/virtual/VirtualMicroscope.h"
#include "platform/Clock.h"
#include "tests/common/WaitFor.h"

#include <QAction>
#include <QMouseEvent>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;

// What the probe offers the other parts.
class ProbeService {
public:
    virtual ~ProbeService() = default;
    virtual QString greeting() const = 0;
};

// ProbePart takes three roles at once: a Part so it can sit in the part list, a ProbeService so
// provideService can hand out the part itself, and a VideoInput so claimVideoInput can route
// presses on the video to mousePress.
class ProbePart final : public app::Part, public ProbeService, public app::VideoInput {
public:
    const char* name() const override { return "probe"; }
    // attach registers every extension point on the bench in one pass: the service, a picture
    // layer, the TimingCapture feature with its rule input, a toolbar for the Cross mode and the
    // video input for that mode.
    void attach(app::Workbench& bench) override {
        bench_ = &bench;
        bench.provideService<ProbeService>(*this);
        // A red square over the top-left of the video, above everything.
        QImage mark(40, 30, QImage::Format_RGB888);
        mark.fill(Qt::white); // see-through
        // The red block is 10 by 10 pixels of the 40 by 30 picture; the layer test reads pixel
        // (2,2), well inside it.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                mark.setPixelColor(x, y, Qt::red);
        marks_.setPicture(mark);
        marks_.setVisible(true);
        layer_ = bench.videoLayers().add(marks_, camera::LayerOrder::Marks);
        // It brings the timed capture (the menu item comes to life) and
        // says when one runs.
        bench.provide(app::Feature::TimingCapture);
        // The lambda captures this and reads busy each time the rules are evaluated, so flipping
        // busy and then calling requestActionsUpdate changes the state of the timed capture
        // command without any other call.
        bench.publishRuleInput(app::RuleInput::TimingCaptureRunning, [this] { return busy; });
        // The toolbar gets no parent here; the test keeps the pointer to check whether it is
        // hidden.
        toolbar_ = new QToolBar;
        toolbar_->addAction(QStringLiteral("Probe"));
        // The first callback gives the size that workbench().toolbarSize(WorkMode::Cross) reports,
        // 150 by 28; the second member is left empty.
        bench.registerModeToolbar(app::WorkMode::Cross, toolbar_,
                                  {[] { return QSize(150, 28); }, {}});
        bench.claimVideoInput(app::WorkMode::Cross, *this);
    }

    QString greeting() const override { return QStringLiteral("hello from the probe"); }
    // Records each press in the view's own coordinates, so a press sent at (30, 40) is stored as
    // QPoint(30, 40).
    bool mousePress(QMouseEvent& e) override {
        presses.push_back(e.position().toPoint());
        return true;
    }

    // Static so the command-line test can add the row to a table without building a window; with
    // "--probe x" the run function writes "probe x" and a newline and returns 0 as the exit code.
    static void addCommandRows(app::CommandTable& table) {
        table.add({.name = "probe",
                   .valueName = "WORD",
                   .description = "Say a word and exit.",
                   .run = [](const app::CommandLineResult& r, QTextStream& out, QTextStream&) {
                       out << "probe " << r.value("probe").toString() << "\n";
                       return 0;
                   }});
    }

    // Public so the test can toggle it between rule updates.
    bool busy = false;
    std::vector<QPoint> presses;
    QToolBar* toolbar_ = nullptr;

private:
    app::Workbench* bench_ = nullptr;
    camera::PictureLayer marks_{true};
    camera::LayerStack::Handle layer_;
};

// A part listed before the probe that needs its service: it looks it up
// when it uses it, so the order of the list does not matter.
class ConsumerPart final : public app::Part {
public:
    const char* name() const override { return "consumer"; }
    void attach(app::Workbench& bench) override { bench_ = &bench; }
    // The lookup waits for start() rather than attach(): the consumer is attached before the
    // probe, and the test expects heard to hold the greeting.
    void start() override {
        // With no provider the lookup yields null and heard stays empty.
        if (const ProbeService* probe = bench_->service<ProbeService>())
            heard = probe->greeting();
    }
    QString heard;

private:
    app::Workbench* bench_ = nullptr;
};

// Builds a full main window whose part list is the consumer first, then the program's own parts,
// then the probe last.
struct ExtensionPointsTest : ::testing::Test {
    ExtensionPointsTest() {
        apptest::application();
        state = std::make_unique<app::ProgramState>();
        app::PartSeams seams = apptest::testSeams();
        // The camera list holds only a virtual microscope, so connectCamera has a device to open.
        seams.cameras = [] {
            std::vector<std::unique_ptr<camera::CameraBackend>> list;
            list.push_back(std::make_unique<camera::virt::VirtualMicroscope>());
            return list;
        };
        app::TMainForm::PartList parts;
        auto consumer = std::make_unique<ConsumerPart>();
        auto probe = std::make_unique<ProbePart>();
        // Raw pointers are taken before the unique_ptrs move into the list, so the tests can reach
        // both parts once the form owns them.
        consumerPart = consumer.get();
        probePart = probe.get();
        parts.push_back(std::move(consumer));
        for (auto& part : app::programParts(std::move(seams)))
            parts.push_back(std::move(part));
        parts.push_back(std::move(probe));
        form = std::make_unique<app::TMainForm>(*state, std::move(parts), clock);
        form->FormCreate();
    }
    // The form is closed before it is destroyed, while the parts and the state it refers to still
    // exist.
    ~ExtensionPointsTest() override {
        form->close();
        form.reset();
    }
    void connectCamera() {
        auto* cameraPart = app::partOf<app::CameraPart>(*form);
        cameraPart->Connect_BtnClick();
        ASSERT_TRUE(state->deviceConnected());
        // Waiting for more than one shown frame means the grab in the layer test sees real video
        // under the mark.
        ASSERT_TRUE(waitFor([&] { return cam()->framesShown() > 1; }));
        settle();
    }
    void settle() {
        // A second pass handles events that the first pass posted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    camera::TVideoCameraDS* cam() const { return app::partOf<app::CameraPart>(*form)->component(); }
    // Sends a press and then a release straight to the video view with sendEvent, so both are
    // delivered before press returns; the global position is mapped from the same point.
    void press(QPoint at) {
        QWidget* view = cam()->videoView();
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), view->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &e);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), view->mapToGlobal(QPointF(at)),
                       Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(view, &up);
    }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    std::unique_ptr<app::ProgramState> state;
    std::unique_ptr<app::TMainForm> form;
    ConsumerPart* consumerPart = nullptr;
    ProbePart* probePart = nullptr;
};

TEST_F(ExtensionPointsTest, AServiceIsFoundWhateverTheOrderOfTheParts) {
    // The lookup returns the probe object itself, not a copy or a wrapper.
    EXPECT_EQ(form->workbench().service<ProbeService>(), probePart);
    EXPECT_EQ(consumerPart->heard, "hello from the probe");
}

TEST_F(ExtensionPointsTest, ALayerIsPaintedOverTheVideoButStaysOutOfStills) {
    connectCamera();
    // grab captures the view as painted, with the layer on top of the video.
    const QImage shown = cam()->videoView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The square covers the top-left 10/40 by 10/30 of the picture.
    EXPECT_EQ(QColor(shown.pixel(2, 2)), QColor(Qt::red));
    QImage still;
    ASSERT_TRUE(cam()->VideoSnapShot(still, 1));
    // The still taken from the camera must not carry the mark, although the view shows it.
    EXPECT_NE(QColor(still.pixel(2, 2)), QColor(Qt::red));
}

TEST_F(ExtensionPointsTest, ARuleInputDrivesTheRules) {
    connectCamera();
    QAction* timed = form->command(QStringLiteral("TimingCapture_Tool"));
    probePart->busy = true;
    // Each change of busy needs an explicit update request; settle then lets the queued update
    // run.
    form->workbench().requestActionsUpdate();
    settle();
    EXPECT_FALSE(timed->isEnabled());
    probePart->busy = false;
    form->workbench().requestActionsUpdate();
    settle();
    EXPECT_TRUE(timed->isEnabled());
}

TEST_F(ExtensionPointsTest, AModeToolbarAndItsMouseComeWithTheMode) {
    connectCamera();
    auto* cross = form->findChild<QAction*>(QStringLiteral("ChangeModeTB_Cross"));
    ASSERT_NE(cross, nullptr);
    // The Cross mode action is enabled here because a toolbar is registered for it.
    EXPECT_TRUE(cross->isEnabled()) << "a mode with a toolbar is offered";
    EXPECT_EQ(form->workbench().toolbarSize(app::WorkMode::Cross), QSize(150, 28));

    // In VideoCtrl mode the probe's toolbar is hidden and a press on the video does not reach
    // mousePress.
    form->workbench().workModes().choose(app::WorkMode::VideoCtrl);
    settle();
    EXPECT_TRUE(probePart->toolbar_->isHidden());
    press({30, 40});
    EXPECT_TRUE(probePart->presses.empty()) << "not its mode";

    // Triggering the mode action switches the state to Cross, shows the toolbar and sends presses
    // to the probe.
    cross->trigger();
    settle();
    EXPECT_EQ(state->workMode(), app::WorkMode::Cross);
    EXPECT_FALSE(probePart->toolbar_->isHidden());
    press({30, 40});
    ASSERT_EQ(probePart->presses.size(), 1u);
    EXPECT_EQ(probePart->presses[0], QPoint(30, 40));
}

TEST_F(ExtensionPointsTest, ACommandLineRowRunsItsFunction) {
    // Starts from the program's own command table and adds the probe's row, as a part would.
    app::CommandTable table = app::programCommands();
    ProbePart::addCommandRows(table);
    const app::CommandLineResult r = app::parseCommandLine(
        {QStringLiteral("kq"), QStringLiteral("--probe"), QStringLiteral("x")}, table);
    ASSERT_EQ(r.action, app::CommandLineAction::Command) << r.message.toStdString();
    QString out, err;
    QTextStream o(&out), e(&err);
    EXPECT_EQ(app::runCommand(r, o, e), 0);
    o.flush();
    EXPECT_EQ(out, "probe x\n");
    // The help text shows the row's valueName in angle brackets after the option.
    EXPECT_TRUE(app::helpText(table).contains("--probe <WORD>"));
    // One command at a time, whoever declared it.
    EXPECT_EQ(app::parseCommandLine({QStringLiteral("kq"), QStringLiteral("--probe"),
                                     QStringLiteral("x"), QStringLiteral("--list-devices")},
                                    table)
                  .action,
              app::CommandLineAction::ExitFailure);
}

} // namespace
