#include "app/CameraHooks.h"
#include "app/CommandLine.h"
#include "app/LogoForm.h"
#include "app/MainForm.h"
#include "app/MessageBoxDlg.h"
#include "app/ProcessState.h"
#include "app/StartupHooks.h"

#include "camera/CaptureCommand.h"
#include "measure/MeasureStartupHooks.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The windows, the splash and the message loop.
int runWindows(QApplication& application) {
    platform::SystemClock clock;
    app::StartupHookList hooks(app::registeredStartupHooks());
    app::installMessageBoxDialog();

    app::TMainForm mainForm(hooks, clock);
    mainForm.FormCreate();
    std::unique_ptr<app::TLogoForm> logo;
    for (app::FormId id : app::formCreationOrder()) {
        switch (id) {
        case app::FormId::TMainForm:
        case app::FormId::TMessageBoxDlg: // made on first use, see installMessageBoxDialog
            break;
        case app::FormId::TLogoForm:
            logo = std::make_unique<app::TLogoForm>(&mainForm);
            break;
        default:
            hooks.createForm(id, mainForm);
            break;
        }
    }
    return application.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kq"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));

    // Scripted capture and the device list run without any window.
    if (const auto exitCode = camera::runHeadlessCommand(argc, argv))
        return *exitCode;

    // Parsed before any application object, so --help, --version and the
    // modes without windows work without a display.
    const app::CommandLineResult command = app::parseCommandLine(argumentsOf(argc, argv));
    if (command.action != app::CommandLineAction::Run) {
        const bool ok = command.action == app::CommandLineAction::ExitSuccess;
        std::fprintf(ok ? stdout : stderr, "%s\n", command.message.toLocal8Bit().constData());
        return ok ? 0 : 2;
    }
    app::processState().options = command.options;
    platform::DiagnosticLog::setMirrorToStderr(command.options.verbose);

    app::registerStartupHooks(std::make_shared<app::CameraStartupHooks>());
    app::registerStartupHooks(measure::makeMeasureStartupHooks());
    QApplication application(argc, argv);
    try {
        return runWindows(application);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("KQ12-CAM Viewer"),
                              QStringLiteral("The program could not start: %1").arg(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("KQ12-CAM Viewer"),
                              QStringLiteral("The program could not start."));
    }
    return 1;
}
