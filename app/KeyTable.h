#pragma once

// The keys of the main window. Two tables decide what a key does:
//  - the menu shortcuts, found by menu order: the first item that carries
//    the key runs, shown or hidden, provided it is enabled (so Ctrl+F5
//    reaches the hidden 16:9 size, never "1280*800");
//  - the plain keys of the camera and the KQ06 device, each with the
//    condition it needs, some of them held (press and release halves).
// Pure lookups; the main window's key filter acts on their answers.

#include <QKeyCombination>
#include <QKeySequence>

#include <span>
#include <vector>

namespace app {

enum class KeyAction {
    None, // the key is the window's but does nothing
    Capture,
    RecordToggle,
    Kq06RemoteToggle,
    Kq06ManualFocus,
    Kq06SingleAutoFocus,
    Kq06RouteCalibration,
    Kq06OriginCalibration,
    Kq06Snapshot,
    Kq06ZoomIn,
    Kq06ZoomOut,
    Kq06StepZoomIn,
    Kq06StepZoomOut,
    Kq06LightUp,
    Kq06LightDown,
    DeviceInformation,
};

enum class KeyCondition {
    Always,
    Connected,          // a camera is connected (and, for Space, capture is offered)
    Kq06ToolbarVisible, // the KQ06 toolbar shows
    Kq06Remote,         // the KQ06 is under remote control
    Kq06OrKq12,         // the connected camera is a KQ06 or a KQ12
};

struct KeyRow {
    int key;     // Qt::Key
    bool keypad; // only from the numeric keypad
    KeyCondition when;
    KeyAction action;
    bool held; // the action has a release half
};
std::span<const KeyRow> keyTable();

struct KeyConditions {
    bool connected = false;
    bool captureOffered = false; // the capture button shows
    bool kq06ToolbarVisible = false;
    bool kq06Remote = false;
    bool kq06OrKq12 = false;
};

// The row of a key press without Ctrl or Alt; nullptr when the key is not
// one of the window's (it then goes to the focused control as usual).
const KeyRow* findKeyRow(int key, Qt::KeyboardModifiers modifiers);
// What a row does now: its action when its condition holds, else None.
KeyAction keyActionFor(const KeyRow& row, const KeyConditions& now);

struct ShortcutEntry {
    QKeySequence shortcut;
    bool enabled = true;
};
// The index of the entry a key press runs, or -1: the first entry that
// carries the key decides, and only when it is enabled.
int findShortcutTarget(std::span<const ShortcutEntry> menuOrder, QKeyCombination pressed);

} // namespace app
