#pragma once

// The fixed contents of the main window: its buttons and its menu, each
// row with the feature that brings it to life.

#include "app/Features.h"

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
    Feature feature;
};
// The ten buttons of the top row, left to right.
std::span<const MainButtonRow> mainButtonTable();
// The return button of the sizes other than "Normal".
const MainButtonRow& returnButtonRow();

struct MenuRow {
    enum Kind { Menu, TopItem, SubMenu, Item, Separator };
    enum Flags {
        StartsHidden = 1,
        Checkable = 2,
        StartsChecked = 4,
    };
    Kind kind;
    int depth; // 1: in a top menu, 2: in the last submenu
    const char* name;
    const char* caption; // the English caption the layout starts with
    const char* shortcut;
    int flags;
    Feature feature;
};
std::span<const MenuRow> mainMenuTable();

// A main-button picture from beside the executable with its caption drawn
// in the bottom band; a drawn tile with the caption when the file is
// missing. Parts that show a button's running state (a recording's stop)
// use it too, with that state's picture and caption.
QPixmap mainButtonPicture(const QString& file, const QString& caption, bool gray);
// The same with the caption of the language key "<captionOf>->Caption".
QPixmap mainButtonPicture(const MainButtonRow& row, const QString& bitmap, const char* captionOf,
                          bool gray);

} // namespace app
