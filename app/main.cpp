/*
 * Reads the command line before any Qt application object exists, then does one of three things:
 * prints a message and exits, runs a command without a window, or starts the windowed program.
 * Headless commands get a plain core application, or an offscreen widget application when their
 * row asks for one. A windowed run copies the parsed options into the program state's settings. It
 * then builds the message box, main form and splash inside a try block, so an exception at startup
 * becomes a critical message box and exit code 1.
 */
#include "app/CommandLine.h"
#include "app/LogoForm.h"
#include "app/MainForm.h"
#include "app/MessageBoxDlg.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"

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

// A command without a window, on the application its row asks for.
int runHeadless(int argc, char** argv, const app::CommandLineResult& command) {
    // The application object must exist before runCommand and live until it returns; the
    // unique_ptr keeps whichever kind was chosen alive for the whole call.
    std::unique_ptr<QCoreApplication> application;
    if (command.command->needs == app::CommandNeeds::OffscreenWidgets) {
        // The platform variable only takes effect when set before the QApplication is constructed,
        // which lets widget code run with no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    return app::runCommand(command, out, err);
}

// The windows, the splash and the message loop.
int runWindows(QApplication& application, app::ProgramState& state) {
    platform::SystemClock clock;
    app::installMessageBoxDialog();
    // The main form, the clock and the splash are locals here, so they live exactly as long as the
    // message loop below.
    app::TMainForm mainForm(state, app::programParts(), clock);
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
    const app::CommandTable commands = app::programCommands();
    const app::CommandLineResult command = app::parseCommandLine(argumentsOf(argc, argv), commands);
    switch (command.action) {
    case app::CommandLineAction::ExitSuccess:
        std::fprintf(stdout, "%s\n", command.message.toLocal8Bit().constData());
        return 0;
    case app::CommandLineAction::ExitFailure:
        std::fprintf(stderr, "%s\n", command.message.toLocal8Bit().constData());
        // A distinct code for bad arguments, apart from the 1 returned when the windows fail to
        // start.
        return app::kExitBadArguments;
    case app::CommandLineAction::Command:
        return runHeadless(argc, argv, command);
    case app::CommandLineAction::Run:
        break;
    }
    // Only windowed runs get here; every headless path has already returned.
    platform::DiagnosticLog::setMirrorToStderr(command.options.verbose);

    QApplication application(argc, argv);
    app::ProgramState state;
    // The options must be in the settings before runWindows builds the main form from this state.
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
    // Reached only when runWindows threw.
    return 1;
}
