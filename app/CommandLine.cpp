/*
 * Reads the program's arguments against a CommandTable of rows, builds the --help text from the
 * same rows, and runs the headless command a row names. add refuses duplicate names.
 * parseCommandLine walks the arguments, finds each row by long or short name and keeps its value
 * through the row's apply or in values. It answers --help and --version at once, allows one
 * command at most, and then refuses options that belong only to commands not given. runCommand
 * sets the stderr mirror and calls the chosen row's run. shownValue and matchesWhole serve the
 * rows' value checks and messages.
 */
#include "app/CommandLine.h"

#include "platform/DiagnosticLog.h"

#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace app {

// Only the first 80 characters are shown. Newline becomes \n, tab becomes \t, and other control
// characters become \x plus at least two hex digits. For example a, tab, b gives "a\tb" with the
// quotes.
QString shownValue(const QString& value) {
    QString out;
    for (QChar c : value.left(80)) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return u'"' + out + u'"';
}

// Built on each call. captures gets the whole match first, then the groups: for example
// "(\d+)x(\d+)" on "640X480" matches despite the case and gives 640X480, 640, 480.
bool matchesWhole(const QString& pattern, const QString& value, QStringList* captures) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(value);
    if (!m.hasMatch())
        return false;
    if (captures)
        *captures = m.capturedTexts();
    return true;
}

void CommandTable::add(CommandRow row) {
    // A short name of 0 means none and is not checked for clashes.
    if (find(QLatin1String(row.name)) || (row.shortName && findShort(QLatin1Char(row.shortName))))
        throw std::logic_error(std::string("the command line has --") + row.name + " twice");
    rows_.push_back(std::move(row));
}

// Linear search by exact, case-sensitive name; null when absent.
const CommandRow* CommandTable::find(const QString& name) const {
    for (const CommandRow& row : rows_)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

const CommandRow* CommandTable::findShort(QChar c) const {
    for (const CommandRow& row : rows_)
        if (row.shortName && c == QLatin1Char(row.shortName))
            return &row;
    return nullptr;
}

// These rows only set options or answer at once; none of them has run, so none is a command.
void addShellCommandRows(CommandTable& table) {
    table.add({.name = "virtual-camera",
               .group = CommandGroup::Window,
               .description = "List the built-in virtual microscope camera (also "
                              "KQ_VIRTUAL_CAMERA=1); it is then camera 0.",
               .apply = [](const QString&, CommandLineResult& r, QString&) {
                   r.options.virtualCamera = true;
                   return true;
               }});
    table.add({.name = "verbose",
               .group = CommandGroup::Window,
               .description = "Copy diagnostic lines to stderr.",
               .apply = [](const QString&, CommandLineResult& r, QString&) {
                   r.options.verbose = true;
                   return true;
               }});
    table.add({.name = "help",
               .shortName = 'h',
               .group = CommandGroup::Info,
               .description = "Show these options and exit.",
               .apply = [](const QString&, CommandLineResult& r, QString&) {
                   r.action = CommandLineAction::ExitSuccess;
                   // Relies on r.table; parseCommandLine sets it on the result it passes to an
                   // Info row.
                   r.message = helpText(*r.table);
                   return true;
               }});
    table.add({.name = "version",
               .shortName = 'v',
               .group = CommandGroup::Info,
               .description = "Print the version and exit.",
               .apply = [](const QString&, CommandLineResult& r, QString&) {
                   r.action = CommandLineAction::ExitSuccess;
                   r.message = QStringLiteral("kq 2.5");
                   return true;
               }});
}

namespace {

// Example: failure("unknown option \"--x\"") gives the message kq: unknown option "--x", then Try
// 'kq --help'. on a second line.
CommandLineResult failure(const QString& reason) {
    CommandLineResult r;
    r.action = CommandLineAction::ExitFailure;
    r.message = QStringLiteral("kq: %1\nTry 'kq --help'.").arg(reason);
    return r;
}

// Example: two rows give "--a or --b".
QString optionList(const std::vector<const CommandRow*>& rows) {
    QStringList names;
    for (const CommandRow* row : rows)
        names << QStringLiteral("--") + QLatin1String(row->name);
    return names.join(QStringLiteral(" or "));
}

} // namespace

QString helpText(const CommandTable& table) {
    QString text = QStringLiteral(
        "Usage: kq [options]\n"
        "KQ12-CAM Viewer: live view, stills, video and measurement for KQ05, KQ06 and KQ12 USB\n"
        "microscope cameras.\n");
    // Groups print in this order, each heading even when no row belongs to it; rows keep the order
    // they were added.
    const std::pair<CommandGroup, const char*> groups[] = {
        {CommandGroup::Window, "\nOptions:\n"},
        {CommandGroup::Headless, "\nWithout a window:\n"},
        {CommandGroup::Info, "\n"},
    };
    for (const auto& [group, heading] : groups) {
        text += QLatin1String(heading);
        for (const CommandRow& row : table.rows()) {
            if (row.group != group)
                continue;
            // Short names take "  -h, ", others six spaces, so the long names line up.
            QString left = row.shortName ? QStringLiteral("  -%1, ").arg(QLatin1Char(row.shortName))
                                         : QStringLiteral("      ");
            left += QStringLiteral("--") + QLatin1String(row.name);
            if (row.valueName)
                left += QStringLiteral(" <%1>").arg(QLatin1String(row.valueName));
            // The description wrapped at 79 columns, under its own column.
            QString line = left.leftJustified(30) + u' ';
            // leftJustified pads but never cuts, so the indent is 31, or one more than an option
            // column longer than 30.
            const qsizetype indent = line.size();
            auto endLine = [&] {
                // Drops the space added after the last word before ending the line.
                while (line.endsWith(u' '))
                    line.chop(1);
                text += line + u'\n';
                line = QString(indent, u' ');
            };
            for (const QString& word : QString::fromUtf8(row.description).split(u' ')) {
                // A line holding only the indent takes the word anyway, so a word longer than the
                // room still lands somewhere.
                if (line.size() + word.size() > 79 && line.size() > indent)
                    endLine();
                line += word + u' ';
            }
            endLine();
        }
    }
    text += QStringLiteral(
        "\nExit codes without a window: 0 done, 1 bad arguments, 2 camera or format problem,\n"
        "3 no frame arrived, 4 the file could not be written.\n");
    return text;
}

CommandLineResult parseCommandLine(const QStringList& arguments, const CommandTable& table) {
    CommandLineResult result;
    result.table = &table;
    // Read before the arguments, so either the variable or --virtual-camera turns the camera on.
    if (qgetenv("KQ_VIRTUAL_CAMERA") == "1")
        result.options.virtualCamera = true;

    std::vector<const CommandRow*> seen;
    // Starts at 1 to skip argv[0].
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        const CommandRow* row = nullptr;
        std::optional<QString> inlineValue;
        if (arg.startsWith(QLatin1String("--"))) {
            const qsizetype eq = arg.indexOf(u'=');
            // "--size=640" looks up "size" and keeps "640" as the value; without '=', mid(2, -1)
            // takes the whole rest as the name.
            row = table.find(arg.mid(2, eq < 0 ? -1 : eq - 2));
            if (eq >= 0)
                inlineValue = arg.mid(eq + 1);
        } else if (arg.size() == 2 && arg[0] == u'-') {
            row = table.findShort(arg[1]);
        } else {
            return failure(QStringLiteral("unexpected argument %1").arg(shownValue(arg)));
        }
        if (!row)
            return failure(
                QStringLiteral("unknown option %1").arg(shownValue(arg.section(u'=', 0, 0))));
        // Rows are compared, so "-h" and "--help" count as the same option.
        if (std::find(seen.begin(), seen.end(), row) != seen.end())
            return failure(QStringLiteral("--%1 is given twice").arg(QLatin1String(row->name)));
        seen.push_back(row);
        QString value;
        // A separate value is simply the next argument, even one that starts with "--".
        if (row->valueName) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return failure(QStringLiteral("--%1 needs a value").arg(QLatin1String(row->name)));
        } else if (inlineValue) {
            return failure(QStringLiteral("--%1 takes no value").arg(QLatin1String(row->name)));
        }
        // Arguments before it must already have parsed; the ones after it are never looked at.
        if (row->group == CommandGroup::Info) {
            // --help and --version answer at once, whatever else is given.
            CommandLineResult info;
            info.table = &table;
            QString unused;
            row->apply(value, info, unused);
            return info;
        }
        QString error;
        // A row without apply stores its value, or true for a switch, under its name.
        if (row->apply) {
            if (!row->apply(value, result, error))
                return failure(QStringLiteral("--%1 %2").arg(QLatin1String(row->name), error));
        } else {
            result.values[QLatin1String(row->name)] =
                row->valueName ? QVariant(value) : QVariant(true);
        }
        // A second command row fails, naming the first command and then this one.
        if (row->run) {
            if (result.command)
                return failure(
                    QStringLiteral("--%1 and --%2 cannot be used together")
                        .arg(QLatin1String(result.command->name), QLatin1String(row->name)));
            result.command = row;
            result.action = CommandLineAction::Command;
        }
    }

    // An option of some command is refused unless a command that takes it
    // was given.
    for (const CommandRow* row : seen) {
        // For each given option, collects every row whose takes list names it.
        std::vector<const CommandRow*> takers;
        for (const CommandRow& command : table.rows())
            if (std::any_of(command.takes.begin(), command.takes.end(),
                            [&](const char* name) { return qstrcmp(name, row->name) == 0; }))
                takers.push_back(&command);
        // With no command given, result.command is null, which no taker matches, so a command-only
        // option fails.
        if (!takers.empty() &&
            std::find(takers.begin(), takers.end(), result.command) == takers.end())
            return failure(QStringLiteral("--%1 only goes with %2")
                               .arg(QLatin1String(row->name), optionList(takers)));
    }
    return result;
}

int runCommand(const CommandLineResult& command, QTextStream& out, QTextStream& err) {
    // Set first, so the mirror is in place even when nothing can run.
    platform::DiagnosticLog::setMirrorToStderr(command.options.verbose);
    // Returns exit code 1 when the result holds no runnable command.
    if (!command.command || !command.command->run) {
        err << "kq: nothing to run\n";
        return kExitBadArguments;
    }
    return command.command->run(command, out, err);
}

} // namespace app
