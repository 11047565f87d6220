/*
 * Computes the main window's geometry from a size code. A constant table gives each code its menu
 * item and, for codes 1 to 8, a fixed video size. windowLayoutFor sends fixed codes to
 * fixedLayout, gives the codes that depend on the screen or camera their own branches, and maps
 * any other code to the Normal layout. singleLayoutButtons and toolbarPlaces then place buttons
 * and toolbars within a client width. Every function reads only its arguments and constants.
 */
#include "app/WindowSizes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

namespace {

// Each row's index equals its code, which windowSizeRow, fixedLayout and windowSizeFits rely on
// when they index by code.
constexpr std::array<WindowSizeRow, kSizeCodeCount> kSizes{{
    {0, "NNormal_Screen", {400, 300}},
    {1, "N640_480_Screen", {640, 480}},
    {2, "N800_600_Screen", {800, 600}},
    {3, "N1024_576_Screen", {1024, 576}},
    {4, "N1024_768_Screen", {1024, 768}},
    {5, "N1280_720_Screen", {1280, 720}},
    {6, "N1280_800_Screen", {1280, 800}},
    {7, "N1280_960_Screen", {1280, 960}},
    {8, "N1600_1200_Screen", {1600, 1200}},
    {9, "NFullScreen43", {}},
    {10, "NFullScreen", {}},
    {11, "NBy_Resolution", {}},
    {12, "NDevCtrlToolbar", {}},
}};

constexpr std::array<const char*, 6> kSingleButtons{
    "Connect_Btn",   "CaptureImage_Btn", "RecordVideo_Btn",
    "PlayVideo_Btn", "ReturnButton",     "Exit_Btn",
};

// Codes 1 to 8 are the rows with a non-zero video; 0 and 9 to 12 are sized from inputs.
bool isFixed(int code) {
    return code >= 1 && code <= 8;
}

// The start panel centred over a video of `video` size in the single layout.
QPoint startPanelOver(QSize video) {
    // The button height is added because the video sits below the button row. For an 800 by 600
    // video: x = (800-400)/2 = 200, y = (600+60-300)/2 = 180.
    return {(video.width() - kStartPanelSize.width()) / 2,
            (video.height() + kButtonHeight - kStartPanelSize.height()) / 2};
}

WindowLayout fixedLayout(int code) {
    const QSize video = kSizes[size_t(code)].video;
    WindowLayout l;
    l.code = code;
    l.single = true;
    // The content adds the button row above the video, so code 2 gives 800 by 660.
    l.content = QSize(video.width(), video.height() + kButtonHeight);
    l.video = QRect(QPoint(0, kButtonHeight), video);
    l.startPanel = startPanelOver(video);
    return l;
}

WindowLayout byResolution(const LayoutInputs& in) {
    const int rw = in.camera.width();
    const int rh = in.camera.height();
    const int sw = in.screen.width();
    const int sh = in.screen.height();
    // A camera larger than the screen on either axis: the content is clamped to the screen while
    // the video keeps the camera's width and is offset to centre it.
    if (rw > sw || rh > sh) {
        WindowLayout l;
        l.code = kByResolution;
        l.single = true;
        l.checkByResolution = true;
        // The video height comes from the camera width times 9/16 or 3/4, not from rh: a wide
        // camera 1920 pixels across gives 1080.
        const int videoHeight = int(std::trunc(rw * (in.wide ? 0.5625 : 0.75)));
        l.content = QSize(rw > sw ? sw : rw, rh > sh ? sh : rh);
        // A 1920 by 1080 camera on a 1600 by 900 screen: x = (1600-1920)/2 = -160 and y =
        // (900-1080)/2 = -90.
        l.video = QRect(rw > sw ? (sw - rw) / 2 : 0, rh > sh ? (sh - rh) / 2 : 0, rw, videoHeight);
        l.startPanel = QPoint((sw - kStartPanelSize.width()) / 2,
                              (sh + kButtonHeight - kStartPanelSize.height()) / 2);
        l.dragEnabled = true;
        // The same example gives dragMin (-320, -180); an axis that fits gets 0 there, so the
        // video cannot move along it.
        l.dragMin = QPoint(std::min(0, sw - rw), std::min(0, sh - rh));
        l.dragMax = QPoint(0, 0);
        return l;
    }
    // A camera of at most 640 by 480 uses fixed size 1 with its code 1, while "By Resolution"
    // stays the checked item.
    if (rw <= 640 && rh <= 480) {
        WindowLayout l = fixedLayout(1);
        l.checkByResolution = true;
        return l;
    }
    WindowLayout l;
    l.code = kByResolution;
    l.single = true;
    l.checkByResolution = true;
    // A 640-wide camera gets a 720-wide content when the screen is wider than 724; otherwise the
    // content is as wide as the camera.
    const int width = (rw == 640 && sw > 724) ? 720 : rw;
    l.content = QSize(width, rh + kButtonHeight);
    l.video = QRect(0, kButtonHeight, rw, rh);
    l.startPanel = startPanelOver(QSize(rw, rh));
    return l;
}

} // namespace

std::span<const WindowSizeRow> windowSizeTable() {
    return kSizes;
}

const WindowSizeRow* windowSizeRow(int code) {
    if (code < 0 || code >= kSizeCodeCount)
        return nullptr;
    return &kSizes[size_t(code)];
}

bool windowSizeFits(int code, QSize screen) {
    if (!isFixed(code))
        return true;
    const QSize video = kSizes[size_t(code)].video;
    return screen.width() >= video.width() && screen.height() >= video.height();
}

WindowLayout windowLayoutFor(int code, const LayoutInputs& in) {
    if (isFixed(code))
        return fixedLayout(code);
    switch (code) {
    case kFullScreen43: {
        // The maximized client is what the desktop leaves of the screen; the
        // video keeps 4:3 inside it.
        const QSize room = in.maximizedClient.isEmpty() ? in.screen : in.maximizedClient;
        const int height = std::max(
            1, std::min({in.screen.height() - 48, room.height(), int(room.width() / 1.3333334)}));
        const int width = int(std::trunc(height * 1.3333334));
        WindowLayout l;
        l.code = code;
        l.single = true;
        l.maximized = true;
        l.content = room;
        l.video = QRect((room.width() - width) / 2, 0, width, height);
        l.startPanel = startPanelOver(QSize(room.width(), height));
        return l;
    }
    case kFullScreen: {
        const QSize room = in.maximizedClient.isEmpty() ? in.screen : in.maximizedClient;
        // Screen height 1080 with room height 1040: min(1080-108, 1040-60) = 972; the video then
        // fills the room's width below the buttons.
        const int height =
            std::max(1, std::min(in.screen.height() - 108, room.height() - kButtonHeight));
        WindowLayout l;
        l.code = code;
        l.single = true;
        l.maximized = true;
        l.content = room;
        l.video = QRect(0, kButtonHeight, room.width(), height);
        l.startPanel = startPanelOver(l.video.size());
        return l;
    }
    case kByResolution: {
        // Both camera sides must be positive; otherwise the branch below is used.
        if (in.camera.width() > 0 && in.camera.height() > 0)
            return byResolution(in);
        // No picture yet: the smallest video size until one arrives.
        WindowLayout l = fixedLayout(1);
        l.code = kByResolution;
        l.checkByResolution = true;
        return l;
    }
    case kDeviceToolbarSize: {
        WindowLayout l;
        l.code = code;
        l.single = true;
        l.atScreenCorner = true;
        l.content =
            in.deviceToolbar.isEmpty() ? QSize(kButtonWidth * 6, kButtonHeight) : in.deviceToolbar;
        l.video = QRect(QPoint(0, kButtonHeight), QSize(400, 300));
        l.startPanel = startPanelOver(l.video.size());
        return l;
    }
    default:
        break;
    }
    // The Normal layout is neither single nor maximized, and its start panel sits on the video's
    // top-left corner.
    WindowLayout l;
    l.code = kNormalSize;
    l.content = kNormalContent;
    l.video = kNormalVideo;
    l.startPanel = kNormalVideo.topLeft();
    return l;
}

std::span<const char* const> singleLayoutButtonNames() {
    return kSingleButtons;
}

std::vector<QPoint> singleLayoutButtons(int clientWidth) {
    // The count is at least 1 and at most 6. Client width 300: 300/80 = 3, so buttons 3 to 5 are
    // stacked under button 2 at x 160, y 60, 120 and 180.
    const int n = std::clamp(clientWidth / kButtonWidth, 1, int(kSingleButtons.size()));
    std::vector<QPoint> places;
    for (int i = 0; i < int(kSingleButtons.size()); ++i) {
        if (i < n)
            places.emplace_back(i * kButtonWidth, 0);
        else
            places.emplace_back((n - 1) * kButtonWidth, (i - n + 1) * kButtonHeight);
    }
    return places;
}

ToolbarPlaces toolbarPlaces(bool single, int clientWidth, int compareWidth) {
    if (!single)
        return {QPoint(0, 364), QPoint(277, 392), 0};
    // The six buttons take 480 pixels of the row.
    const int row = int(kSingleButtons.size()) * kButtonWidth;
    const int free = clientWidth - row;
    // Room for the mode bar, the widest toolbar and 4 spare pixels: both go on the button row, the
    // mode bar after compareWidth.
    if (free >= kModeBarSize.width() + compareWidth + 4)
        return {QPoint(row, 0), QPoint(row + compareWidth, 0), kButtonHeight};
    // Room for the toolbars only: they stay on the row, and the mode bar goes under them.
    if (free >= compareWidth)
        return {QPoint(row, 0), QPoint(row, kModeToolbarHeight), kModeToolbarHeight};
    // No room on the row: both go below the buttons, and the motor bar below them.
    return {QPoint(0, kButtonHeight), QPoint(compareWidth, kButtonHeight),
            kButtonHeight + kModeToolbarHeight};
}

} // namespace app
