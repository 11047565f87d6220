#pragma once

// The command line of kq. Every option is one row of a table: its name, its
// value check and, for a command that runs without a window, the function
// that runs it. Parsing and --help both come from that table. The shell's
// own rows are here; each part adds the rows of its commands (the program's
// part list gathers them), so a new command is one row and one function.

#include "app/ProcessState.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

class QTextStream;

namespace app {

enum class CommandGroup {
    Window,   // options of the program with its window
    Headless, // commands without a window and their options
    Info,     // --help, --version: answered at once
};

// What a command needs of the process before it runs: a plain core
// application, or a widget application on the offscreen platform (for code
// that uses widgets without showing them, as the camera component).
enum class CommandNeeds { CoreApplication, OffscreenWidgets };

struct CommandLineResult;
class CommandTable;

struct CommandRow {
    using Apply =
        std::function<bool(const QString& value, CommandLineResult& result, QString& error)>;
    using Run =
        std::function<int(const CommandLineResult& command, QTextStream& out, QTextStream& err)>;

    const char* name = "";
    char shortName = 0;              // 0: none
    const char* valueName = nullptr; // nullptr: a switch
    CommandGroup group = CommandGroup::Headless;
    const char* description = "";
    // Checks the value and keeps it (usually in result.values[name]); false
    // with a reason when it is not acceptable. Empty: the value is kept as
    // given (a switch keeps true).
    Apply apply;
    // Set for a command: runs it without a window and returns its exit code.
    Run run;
    CommandNeeds needs = CommandNeeds::CoreApplication;
    // For a command: the options it gives meaning to. An option that some
    // command takes is refused when none of the commands given takes it.
    std::vector<const char*> takes;
};

class CommandTable {
public:
    // Adds a row; a name (or short name) given twice is a programming error
    // and throws.
    void add(CommandRow row);
    const std::vector<CommandRow>& rows() const { return rows_; }
    const CommandRow* find(const QString& name) const;
    const CommandRow* findShort(QChar c) const;

private:
    std::vector<CommandRow> rows_;
};

// The shell's own rows: --virtual-camera, --verbose, --help, --version.
void addShellCommandRows(CommandTable& table);

enum class CommandLineAction {
    Run,         // start the program with its window
    Command,     // run `command` without a window
    ExitSuccess, // --help or --version printed what was asked
    ExitFailure, // the command line was wrong; `message` says why
};

struct CommandLineResult {
    CommandLineAction action = CommandLineAction::Run;
    QString message; // text for stdout (help, version) or stderr (error)
    CommandLineOptions options;
    const CommandRow* command = nullptr; // the command to run, with Command
    QVariantMap values;                  // the values the rows kept, by option name
    const CommandTable* table = nullptr; // the table it was read with

    // Whether an option was given (its value kept).
    bool given(const char* name) const { return values.contains(QLatin1String(name)); }
    QVariant value(const char* name) const { return values.value(QLatin1String(name)); }
};

// Exit code of a command line that is wrong.
inline constexpr int kExitBadArguments = 1;

// Parses the arguments (argv[0] first) and the environment.
CommandLineResult parseCommandLine(const QStringList& arguments, const CommandTable& table);

// The --help text, generated from the table.
QString helpText(const CommandTable& table);

// Runs the parsed command; the application its row needs must exist.
int runCommand(const CommandLineResult& command, QTextStream& out, QTextStream& err);

// A value as an error message shows it: quoted, control characters spelled
// out, so the message stays on one line and shows what was really given.
QString shownValue(const QString& value);
// The whole value matches `pattern` (case-insensitive), nothing around it:
// "0" but never " 0" or "0\n".
bool matchesWhole(const QString& pattern, const QString& value, QStringList* captures = nullptr);

} // namespace app
