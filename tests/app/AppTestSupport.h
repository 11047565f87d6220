#pragma once

// A fresh user for each test: HOME and XDG_DATA_HOME in a temporary
// folder, a clean process state and a message box that answers from a
// script and remembers what it was asked.

#include "app/ProcessState.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <vector>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace apptest {

// One settings record per test, for the settings functions that take one.
inline app::ProcessState& processState() {
    static app::ProcessState state;
    return state;
}
inline void resetProcessState() {
    processState() = app::ProcessState{};
}

struct AskedMessage {
    QString text;
    QString caption;
    platform::MsgButtons buttons;
    platform::MsgIcon icon;
};

// The program's data folder for one test: the built English texts and
// pictures, and a language file for each of `languages`.
class TestAssets {
public:
    explicit TestAssets(const QStringList& languages = allLanguages()) {
        saved_ = qgetenv("KQ_DATA_DIR");
        const QString built = QStringLiteral(KQ_TEST_DATA_DIR);
        QDir().mkpath(dir_.filePath("Lang"));
        QFile::link(built + "/Bitmap", dir_.filePath("Bitmap"));
        for (const QString& name : languages) {
            const QString target = dir_.filePath("Lang/" + name + ".ini");
            if (name == QLatin1String("English"))
                QFile::copy(built + "/Lang/English.ini", target);
            QFile f(target);
            if (!f.exists() && f.open(QIODevice::WriteOnly))
                f.write("[" + name.toUtf8() + "]\n");
        }
        qputenv("KQ_DATA_DIR", dir_.path().toLocal8Bit());
    }
    ~TestAssets() { qputenv("KQ_DATA_DIR", saved_); }

    static QStringList allLanguages() {
        return {"English",
                "ChineseTraditional",
                "ChineseSimplified",
                "Japanese",
                "German",
                "Russian",
                "Korean",
                "Polish",
                "Spanish",
                "French",
                "Portuguese"};
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

class TestUser {
public:
    TestUser() {
        home = dir.filePath(QStringLiteral("home"));
        dataHome = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(home);
        QDir().mkpath(dataHome);
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "en_US.UTF-8");
        resetProcessState();
        platform::DiagnosticLog::clear();
        platform::setMessageBoxHandler([this](const QString& text, const QString& caption,
                                              platform::MsgButtons buttons,
                                              platform::MsgIcon icon) {
            asked.push_back({text, caption, buttons, icon});
            if (answers.empty())
                return platform::MsgResult::Ok;
            const platform::MsgResult r = answers.front();
            answers.pop_front();
            return r;
        });
    }
    ~TestUser() { platform::setMessageBoxHandler({}); }

    QString appDir() const { return dataHome + QStringLiteral("/Corvane Technology/KQ12-CAM/"); }
    QString settingsFile() const { return appDir() + QStringLiteral("UserSysInfo.ini"); }
    QString defaultFolder(const char* relative) const { return appDir() + QLatin1String(relative); }

    void writeSettings(const QByteArray& bytes) const {
        QDir().mkpath(appDir());
        QFile f(settingsFile());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray settingsBytes() const {
        QFile f(settingsFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    TestAssets assets;
    QTemporaryDir dir;
    QString home;
    QString dataHome;
    std::vector<AskedMessage> asked;
    std::deque<platform::MsgResult> answers;
};

// The tests' screen: 1920 by 1080, whatever the offscreen platform's own
// default, so the window sizes that fit a common monitor fit here too.
inline void useTestScreen() {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"screens": [{"name": "Test", "x": 0, "y": 0, "width": 1920,
                   "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
}

inline QApplication& application() {
    useTestScreen();
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace apptest
