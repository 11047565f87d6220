#include "app/CommandLine.h"

#include <QCommandLineParser>

#include <array>
#include <functional>

namespace app {

namespace {

struct OptionRow {
    const char* name;
    const char* valueName; // nullptr: a switch
    const char* description;
    // Stores the option into the options; false with a reason when the
    // value is not acceptable.
    std::function<bool(const QString& value, CommandLineOptions&, QString& error)> apply;
};

const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> rows{
        {"virtual-camera", nullptr,
         "List the built-in virtual microscope camera among the devices (also "
         "KQ_VIRTUAL_CAMERA=1).",
         [](const QString&, CommandLineOptions& o, QString&) {
             o.virtualCamera = true;
             return true;
         }},
        {"verbose", nullptr, "Mirror the diagnostic log to stderr.",
         [](const QString&, CommandLineOptions& o, QString&) {
             o.verbose = true;
             return true;
         }},
    };
    return rows;
}

} // namespace

CommandLineResult parseCommandLine(const QStringList& arguments) {
    CommandLineResult result;
    if (qgetenv("KQ_VIRTUAL_CAMERA") == "1")
        result.options.virtualCamera = true;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("KQ12-CAM Viewer: live view, stills, video and measurement for "
                       "KQ05, KQ06 and KQ12 USB microscope cameras."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    std::vector<QCommandLineOption> options;
    for (const OptionRow& row : optionTable()) {
        options.emplace_back(QString::fromLatin1(row.name), QString::fromUtf8(row.description));
        if (row.valueName)
            options.back().setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(options.back());
    }

    if (!parser.parse(arguments)) {
        result.action = CommandLineAction::ExitFailure;
        result.message = parser.errorText() + QStringLiteral("\nTry 'kq --help'.");
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLineAction::ExitSuccess;
        result.message =
            parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("kq")) +
            QStringLiteral(
                "\nWithout a window:\n"
                "  --list-devices                 Print index, name, VID:PID and node of\n"
                "                                 each camera, then exit.\n"
                "  --device <N> [--format MJPG|YUYV] [--size WxH] --capture <FILE>\n"
                "                                 Connect camera N, save one still (.jpg or\n"
                "                                 .bmp picks the file type), print its path\n"
                "                                 and exit.\n");
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLineAction::ExitSuccess;
        result.message = QStringLiteral("kq 2.5");
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLineAction::ExitFailure;
        result.message = QStringLiteral("Unexpected argument: %1\nTry 'kq --help'.")
                             .arg(parser.positionalArguments().front());
        return result;
    }
    for (size_t i = 0; i < options.size(); ++i) {
        if (!parser.isSet(options[i]))
            continue;
        const OptionRow& row = optionTable()[i];
        QString error;
        const QString value = row.valueName ? parser.value(options[i]) : QString();
        if (!row.apply(value, result.options, error)) {
            result.action = CommandLineAction::ExitFailure;
            result.message = QStringLiteral("--%1: %2").arg(QLatin1String(row.name), error);
            return result;
        }
    }
    return result;
}

} // namespace app
