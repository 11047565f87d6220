#include "app/CommandLine.h"
#include "app/LogoForm.h"
#include "app/MainForm.h"
#include "app/MessageBoxDlg.h"
#include "app/ProgramState.h"
#include "app/parts/CameraPart.h"
#include "app/parts/GalleryPart.h"
#include "app/parts/LibraryPart.h"
#include "app/parts/MeasurePart.h"
#include "app/parts/MeasureTablePart.h"

#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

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

// The parts of the program, in the order they attach to the window.
app::TMainForm::PartList programParts() {
    app::TMainForm::PartList parts;
    auto camera = std::make_unique<app::CameraPart>();
    app::CameraPart* cameraPart = camera.get();
    parts.push_back(std::move(camera));
    auto measurePart = std::make_unique<app::MeasurePart>();
    // The measuring draws on the camera part's component; both live as long
    // as the window.
    measurePart->setCamera([cameraPart] { return cameraPart->component(); });
    auto tablePart = std::make_unique<app::MeasureTablePart>();
    measurePart->setTableSink(tablePart->sink());
    parts.push_back(std::move(measurePart));
    parts.push_back(std::move(tablePart));
    parts.push_back(
        std::make_unique<app::LibraryPart>([cameraPart] { return cameraPart->component(); }));
    parts.push_back(std::make_unique<app::GalleryPart>());
    return parts;
}

// The windows, the splash and the message loop.
int runWindows(QApplication& application, app::ProgramState& state) {
    platform::SystemClock clock;
    app::installMessageBoxDialog();
    app::TMainForm mainForm(state, programParts(), clock);
    mainForm.FormCreate();
    app::TLogoForm logo(&mainForm);
    return application.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kq"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));

    // Read before any application object, so --help, --version and the
    // commands without a window work without a display.
    const app::CommandLineResult command = app::parseCommandLine(argumentsOf(argc, argv));
    switch (command.action) {
    case app::CommandLineAction::ExitSuccess:
        std::fprintf(stdout, "%s\n", command.message.toLocal8Bit().constData());
        return 0;
    case app::CommandLineAction::ExitFailure:
        std::fprintf(stderr, "%s\n", command.message.toLocal8Bit().constData());
        return app::kExitBadArguments;
    case app::CommandLineAction::ListDevices: {
        QCoreApplication application(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return app::runHeadless(command, out, err);
    }
    case app::CommandLineAction::Capture: {
        // The capture runs through the camera component, a widget that is
        // never shown: no display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return app::runHeadless(command, out, err);
    }
    case app::CommandLineAction::Run:
        break;
    }
    platform::DiagnosticLog::setMirrorToStderr(command.options.verbose);

    QApplication application(argc, argv);
    app::ProgramState state;
    state.settings().options = command.options;
    try {
        return runWindows(application, state);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("KQ12-CAM Viewer"),
                              QStringLiteral("The program could not start: %1").arg(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("KQ12-CAM Viewer"),
                              QStringLiteral("The program could not start."));
    }
    return 1;
}
