/*
 * Serves as the hub through which the program's parts reach the main window. Buttons, commands and
 * menus are looked up by name, with a logic_error when one is absent. Parts register toolbars,
 * video inputs, rule inputs, features and key handlers per mode or key. Every change, and every
 * changed signal from ProgramState, asks for one deferred UpdateActions.
 */
#include "app/Workbench.h"

#include "app/MainForm.h"
#include "app/WorkModes.h"

#include "lang/Retranslate.h"
#include "platform/DiagnosticLog.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace app {

Workbench::Workbench(TMainForm& window, ProgramState& state, WorkModes& modes,
                     const platform::Clock& clock)
    : QObject(&window), window_(window), state_(state), modes_(modes), clock_(clock) {
    // Shell is counted as provided from construction on.
    features_.set(size_t(Feature::Shell));
    connect(&state_, &ProgramState::changed, this, &Workbench::requestActionsUpdate);
}

QMainWindow& Workbench::window() {
    return window_;
}

QWidget* Workbench::region(Region id) const {
    return window_.region(id);
}

QAbstractButton* Workbench::mainButton(const char* name) const {
    // A missing object throws instead of returning null, so callers never receive a null.
    if (QAbstractButton* b = window_.mainButton(QLatin1String(name)))
        return b;
    throw std::logic_error(std::string("the main window has no button ") + name);
}

QAction* Workbench::command(const char* name) const {
    if (QAction* a = window_.command(QLatin1String(name)))
        return a;
    throw std::logic_error(std::string("the main menu has no command ") + name);
}

QMenu* Workbench::menu(const char* name) const {
    if (QMenu* m = window_.menu(QLatin1String(name)))
        return m;
    throw std::logic_error(std::string("the main menu has no menu ") + name);
}

void Workbench::registerModeToolbar(WorkMode mode, QWidget* toolbar, ToolbarReport report) {
    if (!toolbar)
        return;
    // The toolbar joins the client region hidden; placement is redone for the current layout so
    // its width counts.
    toolbar->setParent(window_.region(Region::Client));
    toolbar->hide();
    modes_.registerToolbar(mode, toolbar);
    toolbarReports_[mode] = std::move(report);
    window_.placeModeToolbars(window_.currentLayout().single,
                              window_.region(Region::Client)->width());
    requestActionsUpdate();
}

QSize Workbench::toolbarSize(WorkMode mode) const {
    const auto it = toolbarReports_.find(mode);
    // A size function in the report, when one was given, takes the place of the widget's own size.
    if (it != toolbarReports_.end() && it->second.size)
        return it->second.size();
    const QWidget* bar = modes_.toolbar(mode);
    return bar ? bar->size() : QSize();
}

bool Workbench::toolbarShown(WorkMode mode) const {
    const auto it = toolbarReports_.find(mode);
    if (it != toolbarReports_.end() && it->second.shown)
        return it->second.shown();
    const QWidget* bar = modes_.toolbar(mode);
    return bar && bar->isVisible();
}

void Workbench::claimVideoInput(WorkMode mode, VideoInput& input) {
    videoInputs_[mode] = &input;
}

VideoInput* Workbench::videoInput(WorkMode mode) const {
    const auto it = videoInputs_.find(mode);
    return it == videoInputs_.end() ? nullptr : it->second;
}

void Workbench::publishRuleInput(RuleInput input, std::function<bool()> value) {
    ruleInputs_[input] = std::move(value);
    requestActionsUpdate();
}

bool Workbench::ruleInput(RuleInput input) const {
    const auto it = ruleInputs_.find(input);
    // An unknown input or an empty function reads as false.
    return it != ruleInputs_.end() && it->second && it->second();
}

void Workbench::provide(Feature feature) {
    features_.set(size_t(feature));
    requestActionsUpdate();
}

void Workbench::requestActionsUpdate() {
    // Any number of requests before the event loop runs give one UpdateActions; the flag is
    // cleared before the call, so a request made during it queues another.
    if (updateQueued_)
        return;
    updateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        updateQueued_ = false;
        window_.UpdateActions();
    });
}

void Workbench::setKeyHandler(KeyAction action, std::function<void()> press,
                              std::function<void()> release) {
    keys_[action] = {std::move(press), std::move(release)};
}

bool Workbench::runKeyPress(KeyAction action) const {
    const auto it = keys_.find(action);
    // False tells the caller that no handler took the press.
    if (it == keys_.end() || !it->second.press)
        return false;
    it->second.press();
    return true;
}

void Workbench::runKeyRelease(KeyAction action) const {
    const auto it = keys_.find(action);
    if (it != keys_.end() && it->second.release)
        it->second.release();
}

platform::MsgResult Workbench::showMessage(const char* textKey, const char* captionKey,
                                           platform::MsgButtons buttons, platform::MsgIcon icon,
                                           const QString& detail) {
    // The key itself stands in when it has no text.
    QString text = lang::textOr(QLatin1String(textKey), QLatin1String(textKey));
    if (!detail.isEmpty())
        text += QStringLiteral("\n") + detail;
    return platform::ShowMessageBox(text, lang::textOr(QLatin1String(captionKey)), buttons, icon);
}

void Workbench::placeDialog(QWidget& dialog) const {
    // Falls back to the primary screen; with no screen at all, the dialog stays where it is.
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    dialog.adjustSize();
    QRect frame = dialog.frameGeometry();
    // The frame includes the window decorations, so the whole dialog is centred within the
    // screen's available area.
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

} // namespace app
