// The window sizes of the main window: the size handlers, the stored size
// at start, maximize and restore.

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "app/WorkModes.h"

#include "platform/DiagnosticLog.h"

#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include <algorithm>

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
    in.deviceToolbar = bench_->toolbarSize(WorkMode::DeviceCtrl);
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
    QAction* item = sizeItems_[size_t(code)];
    if (!force && code == current && (code != kByResolution || !newFormatSinceByResolution_)) {
        item->setChecked(true);
        return;
    }
    const WindowLayout layout = windowLayoutFor(code, layoutInputs());
    {
        FlagGuard guard(applyingSize_);
        panning_ = false;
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
            // The window around the client: whatever the menu bar and the
            // frame of the scrolling area take, measured, not guessed.
            if (QLayout* own = QMainWindow::layout())
                own->activate();
            const QSize chrome = size() - scroller_->size();
            resize(layout.content + chrome.expandedTo(QSize(0, 0)));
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
    QAction* checked =
        layout.checkByResolution ? byResolutionItem_ : sizeItems_[size_t(layout.code)];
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
    if (byResolutionItem_->isChecked() && !applyingSize_)
        setWindowSize(kByResolution, true);
}

// The mouse on the video: the part that claims the current work mode first;
// what it leaves drags a video larger than the screen (the middle button
// always, the left one too) or, with a double click, toggles between "Full
// Screen (4:3)" and "Normal".
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != videoHost_ && !videoHost_->isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (panning_ || (type == QEvent::MouseButtonPress && mouse->button() == Qt::MiddleButton))
        return panVideo(*mouse);
    if (widget == bench_->videoSurface()) {
        if (VideoInput* input = bench_->videoInput(state_.workMode())) {
            bool taken = false;
            switch (type) {
            case QEvent::MouseButtonPress:
                taken = input->mousePress(*mouse);
                break;
            case QEvent::MouseMove:
                taken = input->mouseMove(*mouse);
                break;
            case QEvent::MouseButtonRelease:
                taken = input->mouseRelease(*mouse);
                break;
            default:
                taken = input->mouseDoubleClick(*mouse);
                break;
            }
            if (taken)
                return true;
        }
        if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            applyWindowSize(state_.windowSizeMode() == kNormalSize ? kFullScreen43 : kNormalSize);
            return true;
        }
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
        return panVideo(*mouse);
    return false;
}

bool TMainForm::panVideo(QMouseEvent& mouse) {
    if (!layout_.dragEnabled)
        return false;
    const QPoint at = mouse.globalPosition().toPoint();
    switch (mouse.type()) {
    case QEvent::MouseButtonPress:
        panning_ = true;
        panStart_ = at;
        panVideoStart_ = videoHost_->pos();
        return true;
    case QEvent::MouseButtonRelease:
        panning_ = false;
        return true;
    case QEvent::MouseMove: {
        const QPoint wanted = panVideoStart_ + (at - panStart_);
        videoHost_->move(std::clamp(wanted.x(), layout_.dragMin.x(), layout_.dragMax.x()),
                         std::clamp(wanted.y(), layout_.dragMin.y(), layout_.dragMax.y()));
        return true;
    }
    default:
        return panning_;
    }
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
