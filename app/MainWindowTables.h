#pragma once

// The fixed contents of the main window: its buttons, menu and work modes.

#include <QPixmap>
#include <QString>

#include <span>

namespace app {

struct MainButtonRow {
    const char* name;       // object name and language key of its hint
    const char* bitmap;     // under "Bitmap/MainButton/"
    const char* grayBitmap; // shown by the placeholder under the button
    const char* holderName; // the placeholder's object name
    const char* caption;    // shown only when the picture is missing
};
std::span<const MainButtonRow> mainButtonTable();

struct WorkModeRow {
    const char* name;
    const char* caption;
    int workMode;
};
std::span<const WorkModeRow> workModeTable();

struct MenuRow {
    enum Kind { Menu, TopItem, SubMenu, Item, Separator };
    enum Flags {
        StartsEnabled = 1,
        StartsHidden = 2,
        Checkable = 4,
        StartsChecked = 8,
    };
    Kind kind;
    int depth; // 1: in a top menu, 2: in the last submenu
    const char* name;
    const char* caption;
    const char* shortcut;
    int flags;
};
std::span<const MenuRow> mainMenuTable();

struct WindowSizeRow {
    const char* name;
    int code; // DefData.MainWindowsSize
};
std::span<const WindowSizeRow> windowSizeTable();

// A main-button picture from beside the executable; a drawn tile with the
// caption when the file is missing.
QPixmap mainButtonPicture(const QString& file, const QString& caption, bool gray);

} // namespace app
