#include "app/CommandLine.h"

#include "camera/Backends.h"
#include "camera/VideoCameraDS.h"

#include "platform/DiagnosticLog.h"

#include <QRegularExpression>
#include <QTextStream>

#include <functional>
#include <optional>

namespace app {

namespace {

enum class Group { Window, Headless, Info };

struct OptionRow {
    const char* name;
    char shortName;        // 0: none
    const char* valueName; // nullptr: a switch
    Group group;
    const char* description;
    // Stores the value; false with a reason when it is not acceptable.
    std::function<bool(const QString& value, CommandLineResult&, QString& error)> apply;
};

// A value as an error message shows it: control characters spelled out, so
// the message stays on one line and shows what was really given.
QString shown(const QString& value) {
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

// A whole value and nothing around it: "0" but never " 0" or "0\n".
std::optional<QRegularExpressionMatch> matchWhole(const QString& pattern, const QString& value) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = re.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    return m;
}

const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> rows{
        {"virtual-camera", 0, nullptr, Group::Window,
         "List the built-in virtual microscope camera (also KQ_VIRTUAL_CAMERA=1); it is then "
         "camera 0.",
         [](const QString&, CommandLineResult& r, QString&) {
             r.options.virtualCamera = true;
             return true;
         }},
        {"verbose", 0, nullptr, Group::Window, "Copy diagnostic lines to stderr.",
         [](const QString&, CommandLineResult& r, QString&) {
             r.options.verbose = true;
             return true;
         }},
        {"list-devices", 0, nullptr, Group::Headless,
         "Print one camera per line (index, name, VID:PID, device node) and exit.",
         [](const QString&, CommandLineResult& r, QString&) {
             r.action = CommandLineAction::ListDevices;
             return true;
         }},
        {"capture", 0, "FILE", Group::Headless,
         "Connect a camera, wait for a good frame, save it (.jpg, .jpeg or .bmp), print the "
         "path and exit.",
         [](const QString& v, CommandLineResult& r, QString& error) {
             if (v.isEmpty()) {
                 error = QStringLiteral("needs a file name");
                 return false;
             }
             r.action = CommandLineAction::Capture;
             r.capture.path = v;
             return true;
         }},
        {"device", 0, "N", Group::Headless, "The camera to capture from (default 0).",
         [](const QString& v, CommandLineResult& r, QString& error) {
             if (!matchWhole(QStringLiteral("[0-9]{1,2}"), v)) {
                 error = QStringLiteral("must be a camera number such as 0, not %1").arg(shown(v));
                 return false;
             }
             r.capture.device = v.toInt();
             return true;
         }},
        {"format", 0, "MJPG|YUYV", Group::Headless,
         "The pixel format to capture in (default: the camera's).",
         [](const QString& v, CommandLineResult& r, QString& error) {
             if (matchWhole(QStringLiteral("MJPG|MJPEG"), v))
                 r.capture.fourcc = camera::kFourccMjpg;
             else if (matchWhole(QStringLiteral("YUYV|YUY2"), v))
                 r.capture.fourcc = camera::kFourccYuyv;
             else {
                 error = QStringLiteral("must be MJPG or YUYV, not %1").arg(shown(v));
                 return false;
             }
             return true;
         }},
        {"size", 0, "WxH", Group::Headless,
         "The frame size to capture at, e.g. 1600x1200 (default: the camera's).",
         [](const QString& v, CommandLineResult& r, QString& error) {
             const auto m = matchWhole(QStringLiteral("([0-9]{1,5})x([0-9]{1,5})"), v);
             if (!m || m->captured(1).toInt() == 0 || m->captured(2).toInt() == 0) {
                 error = QStringLiteral("must look like 1600x1200, not %1").arg(shown(v));
                 return false;
             }
             r.capture.size = QSize(m->captured(1).toInt(), m->captured(2).toInt());
             return true;
         }},
        {"help", 'h', nullptr, Group::Info, "Show these options and exit.",
         [](const QString&, CommandLineResult& r, QString&) {
             r.action = CommandLineAction::ExitSuccess;
             r.message = helpText();
             return true;
         }},
        {"version", 'v', nullptr, Group::Info, "Print the version and exit.",
         [](const QString&, CommandLineResult& r, QString&) {
             r.action = CommandLineAction::ExitSuccess;
             r.message = QStringLiteral("kq 2.5");
             return true;
         }},
    };
    return rows;
}

const OptionRow* findLong(const QString& name) {
    for (const OptionRow& row : optionTable())
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

const OptionRow* findShort(QChar c) {
    for (const OptionRow& row : optionTable())
        if (row.shortName && c == QLatin1Char(row.shortName))
            return &row;
    return nullptr;
}

CommandLineResult failure(const QString& reason) {
    CommandLineResult r;
    r.action = CommandLineAction::ExitFailure;
    r.message = QStringLiteral("kq: %1\nTry 'kq --help'.").arg(reason);
    return r;
}

} // namespace

QString helpText() {
    QString text = QStringLiteral(
        "Usage: kq [options]\n"
        "KQ12-CAM Viewer: live view, stills, video and measurement for KQ05, KQ06 and KQ12 USB\n"
        "microscope cameras.\n");
    const std::pair<Group, const char*> groups[] = {
        {Group::Window, "\nOptions:\n"},
        {Group::Headless, "\nWithout a window:\n"},
        {Group::Info, "\n"},
    };
    for (const auto& [group, heading] : groups) {
        text += QLatin1String(heading);
        for (const OptionRow& row : optionTable()) {
            if (row.group != group)
                continue;
            QString left = row.shortName ? QStringLiteral("  -%1, ").arg(QLatin1Char(row.shortName))
                                         : QStringLiteral("      ");
            left += QStringLiteral("--") + QLatin1String(row.name);
            if (row.valueName)
                left += QStringLiteral(" <%1>").arg(QLatin1String(row.valueName));
            // The description wrapped at 79 columns, under its own column.
            QString line = left.leftJustified(30) + u' ';
            const qsizetype indent = line.size();
            auto endLine = [&] {
                while (line.endsWith(u' '))
                    line.chop(1);
                text += line + u'\n';
                line = QString(indent, u' ');
            };
            for (const QString& word : QString::fromUtf8(row.description).split(u' ')) {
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

CommandLineResult parseCommandLine(const QStringList& arguments) {
    CommandLineResult result;
    if (qgetenv("KQ_VIRTUAL_CAMERA") == "1")
        result.options.virtualCamera = true;

    std::vector<const OptionRow*> seen;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        const OptionRow* row = nullptr;
        std::optional<QString> inlineValue;
        if (arg.startsWith(QLatin1String("--"))) {
            const qsizetype eq = arg.indexOf(u'=');
            row = findLong(arg.mid(2, eq < 0 ? -1 : eq - 2));
            if (eq >= 0)
                inlineValue = arg.mid(eq + 1);
        } else if (arg.size() == 2 && arg[0] == u'-') {
            row = findShort(arg[1]);
        } else {
            return failure(QStringLiteral("unexpected argument %1").arg(shown(arg)));
        }
        if (!row)
            return failure(QStringLiteral("unknown option %1").arg(shown(arg.section(u'=', 0, 0))));
        if (std::find(seen.begin(), seen.end(), row) != seen.end())
            return failure(QStringLiteral("--%1 is given twice").arg(QLatin1String(row->name)));
        seen.push_back(row);
        QString value;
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
        if (row->group == Group::Info) {
            // --help and --version answer at once, whatever else is given.
            CommandLineResult info;
            QString unused;
            row->apply(value, info, unused);
            return info;
        }
        QString error;
        if (!row->apply(value, result, error))
            return failure(QStringLiteral("--%1 %2").arg(QLatin1String(row->name), error));
    }

    auto given = [&](const char* name) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const OptionRow* r) { return qstrcmp(r->name, name) == 0; });
    };
    if (given("list-devices") && given("capture"))
        return failure(QStringLiteral("--list-devices and --capture cannot be used together"));
    if (!given("capture"))
        for (const char* name : {"device", "format", "size"})
            if (given(name))
                return failure(
                    QStringLiteral("--%1 only goes with --capture").arg(QLatin1String(name)));
    return result;
}

int runHeadless(const CommandLineResult& command, QTextStream& out, QTextStream& err) {
    platform::DiagnosticLog::setMirrorToStderr(command.options.verbose);
    auto owned = camera::createBackends(camera::virtualCameraWanted(command.options.virtualCamera));
    if (command.action == CommandLineAction::ListDevices) {
        std::vector<camera::CameraBackend*> backends;
        for (auto& b : owned)
            backends.push_back(b.get());
        return camera::listDevices(backends, out);
    }
    // The still comes through the camera component, as the window's
    // capture button takes it. No settings are read here, so the picture
    // has the component's own orientation (no flip), as in a fresh window.
    camera::TVideoCameraDS component;
    for (auto& b : owned)
        component.addBackend(std::move(b));
    return camera::captureStill(component, command.capture, out, err);
}

} // namespace app
