// The program's own hot-plug path against the real kernel: the main window
// with the camera part as the program builds it (V4L2 backend, udev
// watcher), the emulated KQ06 USB camera plugged, connected, unplugged and
// plugged back. Runs only inside the test virtual machine.

#include "EmulatedKq06.h"

#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/parts/CameraPart.h"
#include "camera/VideoCameraDS.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kq_vm_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` holds or the time is up.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void signalCamera(int sig) {
    std::ifstream pidFile(kq06emu::kPidFile);
    long pid = 0;
    ASSERT_TRUE(pidFile >> pid) << "camera program not running";
    ASSERT_EQ(kill(pid_t(pid), sig), 0);
}

QStringList deviceItems(app::TMainForm& form) {
    QStringList items;
    for (QAction* a : form.menu("DevicesEnum")->actions())
        items << a->text();
    return items;
}

TEST(VmShell, TheProgramFollowsTheCameraOutAndBackIn) {
    application();
    QStringList messages;
    platform::setMessageBoxHandler(
        [&](const QString& text, const QString&, platform::MsgButtons, platform::MsgIcon) {
            messages << text;
            return platform::MsgResult::Ok;
        });
    platform::FixedClock clock{QDate(2026, 12, 12)};
    app::ProgramState state;
    // The program's own parts, with the real backends and their watcher.
    app::TMainForm form(state, app::programParts(), clock);
    app::CameraPart* cameraPart = app::partOf<app::CameraPart>(form);
    form.FormCreate();

    // The emulated camera may still be enumerating when the window starts.
    ASSERT_TRUE(runUntil([&] { return state.deviceFound(); }, 60000))
        << "the KQ06 never showed in the Devices menu";
    ASSERT_EQ(deviceItems(form).size(), 1) << deviceItems(form).join(", ").toStdString();
    EXPECT_TRUE(deviceItems(form)[0].contains("KQ06")) << deviceItems(form)[0].toStdString();

    cameraPart->Connect_BtnClick();
    ASSERT_TRUE(state.deviceConnected()) << messages.join('\n').toStdString();
    camera::TVideoCameraDS* cam = cameraPart->component();
    ASSERT_TRUE(runUntil([&] { return cam->framesShown() > 3; }, 30000));
    const camera::StreamFormat format = cam->streamFormat();

    signalCamera(kq06emu::kUnplugSignal);
    ASSERT_TRUE(runUntil([&] { return !state.deviceConnected() && !state.deviceFound(); }, 30000))
        << "the window did not see the camera go";
    EXPECT_TRUE(deviceItems(form).isEmpty());
    EXPECT_TRUE(cameraPart->waitingToResume());

    signalCamera(kq06emu::kPlugSignal);
    ASSERT_TRUE(runUntil([&] { return state.deviceConnected(); }, 60000))
        << "the preview did not resume after the camera came back";
    const uint64_t before = cam->framesShown();
    EXPECT_TRUE(runUntil([&] { return cam->framesShown() > before + 3; }, 30000));
    EXPECT_EQ(cam->streamFormat(), format);
    EXPECT_EQ(deviceItems(form).size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    form.close();
    platform::setMessageBoxHandler({});
}

} // namespace
