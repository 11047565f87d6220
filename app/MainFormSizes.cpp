// The window sizes of the main window: the size handlers, the stored size
// at start, maximize and restore.

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "app/WorkModes.h"

#include "platform/DiagnosticLog.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QWindowStateChangeEvent>

namespace app {

namespace {

// Undoes a flag for the length of a scope, whatever way the scope ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

LayoutInputs TMainForm::layoutInputs() const {
    LayoutInputs in;
    in.screen = screenSize();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        // What a maximized window's client gets: the available area less
        // the frame's title and the menu bar.
        const QRect available = s->availableGeometry();
        const int frameTop = std::max(0, frameGeometry().height() - geometry().height());
        in.maximizedClient = QSize(available.width(),
                                   available.height() - frameTop - menuBar()->sizeHint().height());
    }
    in.camera = state_.pictureSize();
    in.wide = state_.wideFormat();
    if (const QWidget* kq06 = modes_->toolbar(WorkMode::DeviceCtrl))
        in.deviceToolbar = kq06->size();
    return in;
}

void TMainForm::applyStoredWindowSize() {
    int code = state_.windowSizeMode();
    if (!windowSizeRow(code)) {
        platform::DiagnosticLog::append(
            QStringLiteral("Settings: window size %1 is not one of 0 to 12; Normal used")
                .arg(code));
        code = kNormalSize;
    } else if (!windowSizeFits(code, screenSize())) {
        platform::DiagnosticLog::append(
            QStringLiteral("Window size %1 does not fit this screen; Normal used").arg(code));
        code = kNormalSize;
    }
    // Applied as a choice, even when the code is the one stored.
    setWindowSize(code, true);
}

void TMainForm::applyWindowSize(int code) {
    setWindowSize(code, false);
}

void TMainForm::setWindowSize(int code, bool force) {
    if (!windowSizeRow(code))
        code = kNormalSize;
    const int current = state_.windowSizeMode();
    QAction* item = command(QLatin1String(windowSizeRow(code)->menuItem));
    if (!force && code == current && (code != kByResolution || !newFormatSinceByResolution_)) {
        item->setChecked(true);
        return;
    }
    const WindowLayout layout = windowLayoutFor(code, layoutInputs());
    {
        FlagGuard guard(applyingSize_);
        if (layout.maximized) {
            setWindowState(Qt::WindowMaximized);
        } else {
            setWindowState(Qt::WindowNoState);
        }
        client_->resize(layout.content);
        videoHost_->setGeometry(layout.video);
        startPanel_->move(layout.startPanel);
        coverPanel_->setGeometry(QRect(QPoint(0, 0), layout.content));
        placeButtons(layout.single, layout.content.width());
        placeModeToolbars(layout.single, layout.content.width());
        if (!layout.maximized) {
            const QSize outer(std::max(layout.content.width(), 1),
                              layout.content.height() + menuBar()->sizeHint().height());
            resize(outer);
            const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
            if (s) {
                QRect frame = frameGeometry();
                if (layout.atScreenCorner)
                    frame.moveTopLeft(s->availableGeometry().topLeft());
                else
                    frame.moveCenter(s->availableGeometry().center());
                move(frame.topLeft());
            }
        }
    }
    layout_ = layout;
    QAction* checked = layout.checkByResolution
                           ? command(QStringLiteral("NBy_Resolution"))
                           : command(QLatin1String(windowSizeRow(layout.code)->menuItem));
    checked->setChecked(true);
    if (layout.code == kFullScreen || layout.code == kFullScreen43)
        rememberedSizeMode_ = kNormalSize;
    if (code == kByResolution)
        newFormatSinceByResolution_ = false;
    state_.setWindowSizeMode(layout.code);
    emit bench_->videoAreaChanged(layout.video, layout.single);
    UpdateActions();
}

void TMainForm::PictureSizeChanged() {
    // "By Resolution" follows the picture; the other sizes keep their own.
    if (command(QStringLiteral("NBy_Resolution"))->isChecked() && !applyingSize_)
        setWindowSize(kByResolution, true);
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FormResize(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

// The system's maximize is a temporary "Full Screen"; restoring goes back
// to the size before it. The window's own size changes never come here.
void TMainForm::FormResize(Qt::WindowStates before) {
    if (applyingSize_ || state_.appClosing() || closed_)
        return;
    const Qt::WindowStates now = windowState();
    if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) {
        const int current = state_.windowSizeMode();
        if (current == kFullScreen || current == kFullScreen43)
            return;
        rememberedSizeMode_ = current;
        applyWindowSize(kFullScreen);
        rememberedSizeMode_ = current; // applying Full Screen forgot it
        return;
    }
    if ((now & Qt::WindowMinimized) || !(before & Qt::WindowMaximized))
        return;
    // Back from maximized.
    const int code = rememberedSizeMode_;
    rememberedSizeMode_ = kNormalSize;
    setWindowSize(code, true);
}

} // namespace app
