#pragma once

// The command line of kq. Every option is declared once, in one table in
// CommandLine.cpp, with its value check; parsing and --help both come from
// that table. The program runs with its window, or as one of the commands
// without a window.

#include "app/ProcessState.h"

#include "camera/CaptureCommand.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace app {

enum class CommandLineAction {
    Run,         // start the program with its window
    ListDevices, // --list-devices
    Capture,     // --capture
    ExitSuccess, // --help or --version printed what was asked
    ExitFailure, // the command line was wrong; `message` says why
};

struct CommandLineResult {
    CommandLineAction action = CommandLineAction::Run;
    QString message; // text for stdout (help, version) or stderr (error)
    CommandLineOptions options;
    camera::CaptureRequest capture;
};

// Exit code of a command line that is wrong.
inline constexpr int kExitBadArguments = camera::kExitUsage;

// Parses the arguments (argv[0] first) and the environment.
CommandLineResult parseCommandLine(const QStringList& arguments);

// The --help text, generated from the option table.
QString helpText();

// Runs --list-devices or --capture and returns the exit code. Listing needs
// a QCoreApplication, capturing a QApplication (the camera component is a
// widget; an offscreen one will do).
int runHeadless(const CommandLineResult& command, QTextStream& out, QTextStream& err);

} // namespace app
