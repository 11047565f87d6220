#pragma once

// The sizes of the main window: for each size code the window, the video
// and the start panel, and where the buttons and toolbars go in the two
// layouts (video and still side by side in "Normal", video only in every
// other size). Pure geometry; the main window applies it.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <span>
#include <vector>

namespace app {

inline constexpr int kNormalSize = 0;
inline constexpr int kFullScreen43 = 9;
inline constexpr int kFullScreen = 10;
inline constexpr int kByResolution = 11;
inline constexpr int kDeviceToolbarSize = 12;
inline constexpr int kSizeCodeCount = 13;

inline constexpr int kButtonWidth = 80;
inline constexpr int kButtonHeight = 60;
// The client area of "Normal": the button row, video and still side by
// side, and the gallery under them.
inline constexpr QSize kNormalContent{801, 553};
inline constexpr QRect kNormalVideo{0, 64, 400, 300};
inline constexpr QSize kStartPanelSize{400, 300};
inline constexpr QSize kModeBarSize{123, 28};
inline constexpr int kModeToolbarHeight = 36;

struct WindowSizeRow {
    int code;             // DefData.MainWindowsSize
    const char* menuItem; // object name of its "Window" item
    QSize video;          // fixed sizes: the video; 0 by 0 for the others
};
std::span<const WindowSizeRow> windowSizeTable();
// The row of a code; nullptr for a code outside 0..12.
const WindowSizeRow* windowSizeRow(int code);

// Whether the screen can show a fixed size: at least as wide and as high as
// its video. Sizes that are not fixed always fit.
bool windowSizeFits(int code, QSize screen);

struct LayoutInputs {
    QSize screen;          // the screen's full size
    QSize maximizedClient; // the client area a maximized window gets
    QSize camera;          // the live picture's size (0 by 0: none yet)
    bool wide = false;     // the picture is 16:9
    QSize deviceToolbar;   // the KQ06 toolbar's size
};

struct WindowLayout {
    int code = kNormalSize; // the code the window ends up in
    bool single = false;    // video-only layout
    bool maximized = false;
    bool atScreenCorner = false; // "Device Control Toolbar" sits top-left
    QSize content;               // the client area below the menu
    QRect video;                 // in client coordinates (may be larger than the client)
    QPoint startPanel;           // top-left of the start panel
    // The oversize "By Resolution" video can be dragged: its top-left may
    // move between these corners.
    bool dragEnabled = false;
    QPoint dragMin;
    QPoint dragMax;
    bool checkByResolution = false; // "By Resolution" is the checked item
};

// The layout of a size code. A code outside 0..12 gives "Normal".
WindowLayout windowLayoutFor(int code, const LayoutInputs& in);

// Places of the main buttons in the video-only layout: Connect, Capture,
// Record, Play, Return and Exit. As many as fit go in a row; the rest go in
// a column under the last of the row, so every button stays reachable.
std::vector<QPoint> singleLayoutButtons(int clientWidth);
// The object names of those six, in that order.
std::span<const char* const> singleLayoutButtonNames();

struct ToolbarPlaces {
    QPoint modeToolbars; // the band of the work-mode toolbars
    QPoint modeBar;      // the mode buttons
    int motorBarTop = 0; // the KQ06 motor position bar
};
// compareWidth: width of the widest mode toolbar.
ToolbarPlaces toolbarPlaces(bool single, int clientWidth, int compareWidth);

} // namespace app
