#pragma once

#include "app/ProcessState.h"

#include <QString>
#include <QStringList>

namespace app {

enum class CommandLineAction {
    Run,         // go on and start the program
    ExitSuccess, // --help or --version printed what was asked
    ExitFailure, // the command line was wrong; `message` says why
};

struct CommandLineResult {
    CommandLineAction action = CommandLineAction::Run;
    QString message; // text for stdout (help, version) or stderr (error)
    CommandLineOptions options;
};

// Parses the arguments (argv[0] first) and the environment. Each option is
// one row in the table in CommandLine.cpp; a new option adds a row and a
// member of CommandLineOptions.
CommandLineResult parseCommandLine(const QStringList& arguments);

} // namespace app
