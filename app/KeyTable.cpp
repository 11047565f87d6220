/*
 * Holds the table that maps keys to actions and to the condition under which each acts, plus the
 * lookups KeyFilter uses. findKeyRow returns the first row for a key, and keyActionFor turns that
 * row into its action or into None depending on the current KeyConditions. findShortcutTarget
 * picks the menu entry for a Ctrl or Alt combination.
 */
#include "app/KeyTable.h"

#include <array>

namespace app {

namespace {

using A = KeyAction;
using W = KeyCondition;

// clang-format off
constexpr KeyRow kKeys[] = {
    {Qt::Key_Space,    false, W::Connected,          A::Capture,               false},
    {Qt::Key_V,        false, W::Connected,          A::RecordToggle,          false},
    {Qt::Key_C,        false, W::Kq06ToolbarVisible, A::Kq06RemoteToggle,      false},
    {Qt::Key_4,        false, W::Kq06Remote,         A::Kq06ManualFocus,       false},
    {Qt::Key_5,        false, W::Kq06Remote,         A::Kq06SingleAutoFocus,   false},
    {Qt::Key_6,        false, W::Kq06Remote,         A::Kq06SingleAutoFocus,   false},
    {Qt::Key_7,        false, W::Kq06Remote,         A::Kq06RouteCalibration,  false},
    {Qt::Key_8,        false, W::Kq06Remote,         A::Kq06OriginCalibration, false},
    {Qt::Key_S,        false, W::Kq06Remote,         A::Kq06Snapshot,          false},
    {Qt::Key_I,        false, W::Kq06Remote,         A::Kq06ZoomIn,            true},
    {Qt::Key_Up,       false, W::Kq06Remote,         A::Kq06ZoomIn,            true},
    {Qt::Key_Plus,     true,  W::Kq06Remote,         A::Kq06ZoomIn,            true},
    {Qt::Key_O,        false, W::Kq06Remote,         A::Kq06ZoomOut,           true},
    {Qt::Key_Down,     false, W::Kq06Remote,         A::Kq06ZoomOut,           true},
    {Qt::Key_Minus,    true,  W::Kq06Remote,         A::Kq06ZoomOut,           true},
    {Qt::Key_W,        false, W::Kq06Remote,         A::Kq06StepZoomIn,        true},
    {Qt::Key_E,        false, W::Kq06Remote,         A::Kq06StepZoomOut,       true},
    {Qt::Key_Right,    false, W::Kq06Remote,         A::Kq06LightUp,           true},
    {Qt::Key_PageUp,   false, W::Kq06Remote,         A::Kq06LightUp,           true},
    {Qt::Key_Left,     false, W::Kq06Remote,         A::Kq06LightDown,         true},
    {Qt::Key_PageDown, false, W::Kq06Remote,         A::Kq06LightDown,         true},
    {Qt::Key_F12,      false, W::Kq06OrKq12,         A::DeviceInformation,     false},
    // Held by the window, with no action of their own.
    {Qt::Key_3,        false, W::Always,             A::None,                  false},
    {Qt::Key_9,        false, W::Always,             A::None,                  false},
    {Qt::Key_P,        false, W::Always,             A::None,                  false},
    {Qt::Key_R,        false, W::Always,             A::None,                  false},
    {Qt::Key_Z,        false, W::Always,             A::None,                  false},
};
// clang-format on

} // namespace

std::span<const KeyRow> keyTable() {
    return kKeys;
}

const KeyRow* findKeyRow(int key, Qt::KeyboardModifiers modifiers) {
    // Any Ctrl, Alt or Meta press finds no row, which leaves those keys to menu shortcuts; Shift
    // is not checked.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return nullptr;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // A keypad row matches only keypad presses, so Plus on the main keyboard finds nothing, while
    // a non-keypad row matches either; the first matching row wins.
    for (const KeyRow& row : kKeys)
        if (row.key == key && (!row.keypad || keypad))
            return &row;
    return nullptr;
}

KeyAction keyActionFor(const KeyRow& row, const KeyConditions& now) {
    bool holds = false;
    switch (row.when) {
    case W::Always:
        holds = true;
        break;
    case W::Connected:
        // Only the Capture row additionally needs captureOffered; every other Connected row needs
        // only connected.
        holds = now.connected && (row.action != A::Capture || now.captureOffered);
        break;
    case W::Kq06ToolbarVisible:
        holds = now.kq06ToolbarVisible;
        break;
    case W::Kq06Remote:
        holds = now.kq06Remote;
        break;
    case W::Kq06OrKq12:
        holds = now.kq06OrKq12;
        break;
    }
    // Rows whose action is None stay None whatever the condition, so they are held without running
    // anything.
    return holds ? row.action : A::None;
}

int findShortcutTarget(std::span<const ShortcutEntry> menuOrder, QKeyCombination pressed) {
    const QKeySequence key(pressed);
    // The first exact match decides: if that entry is disabled the result is -1, with no search
    // for a later enabled entry carrying the same shortcut. Entries with empty shortcuts are
    // skipped.
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (!menuOrder[i].shortcut.isEmpty() &&
            menuOrder[i].shortcut.matches(key) == QKeySequence::ExactMatch)
            return menuOrder[i].enabled ? int(i) : -1;
    return -1;
}

} // namespace app
