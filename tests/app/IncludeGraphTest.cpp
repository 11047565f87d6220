// The structure the shell promises, read from the sources themselves: the
// shell knows no part, no part reaches into the main window or another
// part, engines never include the window code, and no header includes
// itself round a cycle.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Root of the source tree; every graph key is made relative to it, so keys read like the project's
// own include strings, for example app/MainForm.h.
const QString kSource = QStringLiteral(KQ_SOURCE_DIR);

// Every project file (relative path) and the project headers it includes.
std::map<QString, QStringList> includesOf(const QStringList& folders) {
    // Only quoted includes are captured, so angle-bracket library headers never enter the graph;
    // MultilineOption lets ^ match at each line start, and spaces are allowed before and after the
    // #.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    std::map<QString, QStringList> graph;
    for (const QString& folder : folders) {
        QDirIterator it(kSource + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            QStringList found;
            for (auto m = include.globalMatch(text); m.hasNext();)
                found << m.next().captured(1);
            // Keys are paths relative to the source root, so an include string found in one file
            // can be looked up directly as another file's key; a file with no quoted includes
            // still gets an entry with an empty list.
            graph[QDir(kSource).relativeFilePath(path)] = found;
        }
    }
    return graph;
}

const QStringList kEngines = {"platform", "lang",   "media",  "camera", "measure",
                              "library",  "editor", "device", "tools"};

TEST(IncludeGraph, TheShellIncludesNoPartAndNoPartIncludesTheMainWindow) {
    const auto graph = includesOf({QStringLiteral("app")});
    // An empty graph would let every check below pass with nothing checked, as happens when the
    // source root is wrong.
    ASSERT_FALSE(graph.empty());
    for (const auto& [file, includes] : graph) {
        const bool part = file.startsWith(QLatin1String("app/parts/"));
        // Only the ProgramParts files and main.cpp are exempt from the rule that the shell names
        // no part.
        const bool partList = file.startsWith(QLatin1String("app/ProgramParts.")) ||
                              file == QLatin1String("app/main.cpp");
        for (const QString& inc : includes) {
            if (!part && !partList)
                EXPECT_FALSE(inc.startsWith(QLatin1String("app/parts/")))
                    << file.toStdString() << " includes " << inc.toStdString();
            // Only the exact header app/MainForm.h is refused to parts here; other shell headers
            // stay open to them.
            if (part)
                EXPECT_NE(inc, QLatin1String("app/MainForm.h"))
                    << file.toStdString() << " reaches into the main window";
        }
    }
}

// A part's own pieces share its name ("MeasurePart" and its
// "CalibrateWindow" live apart); what one part needs of another goes
// through a service, so no part includes another part's class.
TEST(IncludeGraph, NoPartIncludesAnotherPart) {
    const auto graph = includesOf({QStringLiteral("app/parts")});
    static const QRegularExpression partHeader(
        QStringLiteral(R"(app/parts/(?:.*/)?(\w+Part)\.h$)"));
    for (const auto& [file, includes] : graph) {
        // The part's name is the base name up to the first underscore: both MeasurePart.cpp and
        // MeasurePart_Dialog.cpp give MeasurePart, so they may include MeasurePart.h, while an
        // include of CameraPart.h fails.
        const QString base = QFileInfo(file).completeBaseName().section(u'_', 0, 0);
        for (const QString& inc : includes) {
            // Only headers named something-Part.h count as a part's class; other headers under
            // app/parts, such as a toolbar's, can be shared.
            const auto m = partHeader.match(inc);
            if (m.hasMatch())
                EXPECT_EQ(m.captured(1), base)
                    << file.toStdString() << " includes another part: " << inc.toStdString();
        }
    }
}

TEST(IncludeGraph, EnginesNeverIncludeTheWindowCode) {
    const auto graph = includesOf(kEngines);
    ASSERT_FALSE(graph.empty());
    for (const auto& [file, includes] : graph)
        for (const QString& inc : includes)
            EXPECT_FALSE(inc.startsWith(QLatin1String("app/")))
                << file.toStdString() << " includes " << inc.toStdString();
}

TEST(IncludeGraph, NoHeaderIncludesItselfRoundACycle) {
    QStringList all = kEngines;
    all << QStringLiteral("app") << QStringLiteral("stagectl");
    const auto graph = includesOf(all);
    // Open marks a file on the current include chain, and Done marks one whose includes were all
    // walked without finding a cycle.
    enum class Mark { None, Open, Done };
    std::map<QString, Mark> marks;
    QStringList path;
    std::function<bool(const QString&)> visit = [&](const QString& file) {
        Mark& mark = marks[file];
        // Reaching an open file means the chain came back to it; appending it shows the file at
        // both ends of the message, as in a.h -> b.h -> a.h, and path is not popped on the way
        // out.
        if (mark == Mark::Open) {
            path << file;
            return false;
        }
        // A finished file is not walked again, so each file is explored once however many files
        // include it.
        if (mark == Mark::Done)
            return true;
        mark = Mark::Open;
        path << file;
        const auto it = graph.find(file);
        if (it != graph.end())
            for (const QString& inc : it->second)
                if (graph.count(inc) && !visit(inc))
                    return false;
        path.removeLast();
        marks[file] = Mark::Done;
        return true;
    };
    // Only headers start a walk, so a .cpp file is walked only if a scanned file includes it.
    for (const auto& [file, unused] : graph)
        if (file.endsWith(QLatin1String(".h")))
            ASSERT_TRUE(visit(file))
                << "cycle: " << path.join(QStringLiteral(" -> ")).toStdString();
}

} // namespace
