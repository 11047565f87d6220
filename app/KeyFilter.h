#pragma once

// The main window's keys, seen before its controls: menu shortcuts by menu
// order, then the key table. A key of the table is the window's while it is
// held (auto-repeat included); its release sends the release half of a held
// action. Losing the focus releases what is held, so a KQ06 button never
// stays pressed behind the user's back.

#include "app/KeyTable.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace app {

class MenuCommand;
class Workbench;

class KeyFilter final : public QObject {
    Q_OBJECT
public:
    // `menuOrder` lists the menu commands that carry a shortcut, in menu order.
    using MenuOrder = std::function<std::vector<MenuCommand*>()>;
    using Conditions = std::function<KeyConditions()>;

    KeyFilter(QWidget& window, Workbench& bench, MenuOrder menuOrder, Conditions conditions);

    // While it returns true (the editor's text box takes typing), the key
    // table is off.
    void setTypingActive(std::function<bool()> active) { typingActive_ = std::move(active); }
    // Offered the keys that neither a menu shortcut nor the key table takes;
    // true when it took the key.
    void setClaimedKeys(std::function<bool(QKeyEvent&)> claim) { claim_ = std::move(claim); }

    bool keyHeld() const { return held_.has_value(); }
    // Lets go of a held key as its release would.
    void releaseHeldKey();

    // The handlers, public so tests can feed events without a window system.
    bool keyPressed(QKeyEvent& event);
    bool keyReleased(QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        int key;
        KeyAction action; // None when the condition did not hold
        bool held;        // the action has a release half
    };
    bool belongsToWindow(QObject* watched) const;

    QWidget& window_;
    Workbench& bench_;
    MenuOrder menuOrder_;
    Conditions conditions_;
    std::function<bool()> typingActive_;
    std::function<bool(QKeyEvent&)> claim_;
    std::optional<Held> held_;
};

} // namespace app
