/*
 * Filters key events for one window at the application level. A press with Ctrl or Alt goes to the
 * first menu command carrying that shortcut; other presses are looked up in the key table. A
 * matched table key is remembered in held_ until its release, or until the window loses activation
 * or focus. Actions run through Workbench, and runKeyRelease is called only for actions that have
 * a release half and actually ran.
 */
#include "app/KeyFilter.h"

#include "app/MenuCommand.h"
#include "app/Workbench.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace app {

KeyFilter::KeyFilter(QWidget& window, Workbench& bench, MenuOrder menuOrder, Conditions conditions)
    : QObject(&window), window_(window), bench_(bench), menuOrder_(std::move(menuOrder)),
      conditions_(std::move(conditions)) {
    // Installed on the application rather than the window, so keys reaching any child widget pass
    // through here first; belongsToWindow then narrows them to this window.
    qApp->installEventFilter(this);
}

bool KeyFilter::belongsToWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == &window_;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return belongsToWindow(watched) && keyPressed(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        return belongsToWindow(watched) && keyReleased(*static_cast<QKeyEvent*>(event));
    case QEvent::ApplicationDeactivate:
        releaseHeldKey();
        break;
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
        // A child losing focus while the window stays active keeps the key held; only the window
        // itself deactivating, or a child losing focus while the window is inactive, releases it.
        if (watched == &window_ || (belongsToWindow(watched) && !window_.isActiveWindow()))
            releaseHeldKey();
        break;
    default:
        break;
    }
    return false;
}

bool KeyFilter::keyPressed(QKeyEvent& event) {
    if (held_) {
        // Auto-repeat of the held key, or another key while one is held:
        // both belong to the window until the release.
        if (event.key() == held_->key || event.isAutoRepeat())
            return true;
        // While a key is held, other table keys are swallowed without running anything.
        return findKeyRow(event.key(), event.modifiers()) != nullptr;
    }
    if (event.isAutoRepeat())
        return findKeyRow(event.key(), event.modifiers()) != nullptr;

    // Menu shortcuts: the first item in menu order that carries the key.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        // The list is rebuilt on each such press so shortcuts and enabled states are current; a
        // disabled first match returns false and the key is not consumed.
        const std::vector<MenuCommand*> order = menuOrder_();
        std::vector<ShortcutEntry> entries;
        entries.reserve(order.size());
        for (const MenuCommand* command : order)
            entries.push_back({command->menuShortcut(), command->commandEnabled()});
        const int target = findShortcutTarget(entries, event.keyCombination());
        if (target >= 0) {
            order[size_t(target)]->run();
            return true;
        }
        return false;
    }

    if (typingActive_ && typingActive_())
        return false;
    const KeyRow* row = findKeyRow(event.key(), event.modifiers());
    if (!row)
        return claim_ && claim_(event);
    const KeyAction action = keyActionFor(*row, conditions_());
    held_ = Held{row->key, action, row->held};
    const bool ran = action != KeyAction::None && bench_.runKeyPress(action);
    if (!ran)
        held_->action = KeyAction::None;
    // The device information box is modal: the key is let go at once.
    if (action == KeyAction::DeviceInformation)
        held_.reset();
    return true;
}

bool KeyFilter::keyReleased(QKeyEvent& event) {
    if (!held_ || event.key() != held_->key)
        return false;
    if (event.isAutoRepeat())
        return true;
    releaseHeldKey();
    return true;
}

void KeyFilter::releaseHeldKey() {
    if (!held_)
        return;
    const Held was = *held_;
    held_.reset();
    if (was.held && was.action != KeyAction::None)
        bench_.runKeyRelease(was.action);
}

} // namespace app
