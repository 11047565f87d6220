#include "app/MainWindowTables.h"

#include <array>

namespace app {

namespace {

constexpr std::array<MainButtonRow, 10> kButtons{{
    {"Connect_Btn", "connect.bmp", "connect_Gray.bmp", "Connect_Btn_Holder", "Connect"},
    {"CaptureImage_Btn", "capture.bmp", "capture_Gray.bmp", "CaptureImage_Btn_Holder", "Capture"},
    {"SaveImage_Btn", "Save.bmp", "Save_Gray.bmp", "SaveImage_Btn_Holder", "Save"},
    {"EditorImage_Btn", "edit.bmp", "edit_Gray.bmp", "EditorImage_Btn_Holder", "Edit"},
    {"DelViewVideo_Btn", "delete.bmp", "delete_Gray.bmp", "DelViewVideo_Btn_Holder", "Delete"},
    {"RecordVideo_Btn", "videorecord.bmp", "videorecord_Gray.bmp", "RecordVideo_Btn_Holder",
     "Record"},
    {"PlayVideo_Btn", "playvideo.bmp", "playvideo_Gray.bmp", "PlayVideo_Btn_Holder", "Play"},
    {"ImageProcess_Btn", "imageprocess.bmp", "imageprocess_Gray.bmp", "ImageProcess_Btn_Holder",
     "Process"},
    {"PrinterImage_Btn", "printer.bmp", "printer_Gray.bmp", "PrinterImage_Btn_Holder", "Print"},
    {"Exit_Btn", "exit.bmp", "exit_Gray.bmp", "Exit_Btn_Holder", "Exit"},
}};

constexpr std::array<WorkModeRow, 5> kModes{{
    {"ChangeModeTB_Compare", "Cmp", 0},
    {"ChangeModeTB_Cross", "+", 1},
    {"ChangeModeTB_VideoCtrl", "Vid", 2},
    {"ChangeModeTB_Draw", "Ruler", 3},
    {"ChangeModeTB_DeviceCtrl", "Dev", 5},
}};

constexpr int E = MenuRow::StartsEnabled;
constexpr int H = MenuRow::StartsHidden;
constexpr int C = MenuRow::Checkable;
constexpr int X = MenuRow::StartsChecked;

// clang-format off
constexpr MenuRow kMenu[] = {
    {MenuRow::Menu, 0, "File", "File", nullptr, E},
    {MenuRow::Item, 1, "OpenFile", "Open File", "Ctrl+O", E},
    {MenuRow::Item, 1, "SaveFile", "Save File", "Ctrl+S", 0},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::Item, 1, "PrintSet", "Printer Setting", nullptr, E},
    {MenuRow::Item, 1, "PrintImage", "Print...", "Ctrl+P", 0},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::Item, 1, "Exit", "Exit", "Ctrl+E", E},

    {MenuRow::Menu, 0, "Setting", "Setting", nullptr, E},
    {MenuRow::SubMenu, 1, "DevicesEnum", "Devices", nullptr, 0},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::Item, 1, "VideoFormat", "Video Format", nullptr, 0},
    {MenuRow::Item, 1, "VideoSource", "Video Sourec", nullptr, 0},
    {MenuRow::Item, 1, "VideoCompress", "Video Compress", nullptr, E},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::SubMenu, 1, "JPG_Quality", "JPG Quility", nullptr, E},
    {MenuRow::Item, 2, "NHeight_Q", "Height", nullptr, E | C},
    {MenuRow::Item, 2, "NMiddle_Q", "Middle", nullptr, E | C | X},
    {MenuRow::Item, 2, "NLow_Q", "Low", nullptr, E | C},
    {MenuRow::Item, 1, "AutoSave", "Auto Save", nullptr, E | C},
    {MenuRow::Item, 1, "SetMJPGPreview", "MJPG Preview", nullptr, E | C},
    {MenuRow::SubMenu, 1, "ImageSize", "Image Size", nullptr, H},
    {MenuRow::Item, 2, "ResizeX01", "Resize x1", nullptr, E | C | X},
    {MenuRow::Item, 2, "ResizeX02", "Resize x2", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX03", "Resize x3", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX04", "Resize x4", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX05", "Resize x5", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX06", "Resize x6", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX07", "Resize x7", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX08", "Resize x8", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX09", "Resize x9", nullptr, E | C},
    {MenuRow::Item, 2, "ResizeX10", "Resize x10", nullptr, E | C},

    {MenuRow::Menu, 0, "WindowSize", "Window", nullptr, E},
    {MenuRow::Item, 1, "NNormal_Screen", "Normal", "Ctrl+N", E | C | X},
    {MenuRow::Item, 1, "N640_480_Screen", "640*480", "Ctrl+F1", E | C},
    {MenuRow::Item, 1, "N800_600_Screen", "800*600", "Ctrl+F2", E | C},
    {MenuRow::Item, 1, "N1024_576_Screen", "1024*576(16:9)", "Ctrl+F3", E | C | H},
    {MenuRow::Item, 1, "N1024_768_Screen", "1024*768", "Ctrl+F4", E | C},
    {MenuRow::Item, 1, "N1280_720_Screen", "1280*720(16:9)", "Ctrl+F5", E | C | H},
    // Shares Ctrl+F5 with the 16:9 item above, which wins it.
    {MenuRow::Item, 1, "N1280_800_Screen", "1280*800", nullptr, E | C},
    {MenuRow::Item, 1, "N1280_960_Screen", "1280*960", "Ctrl+F6", E | C},
    {MenuRow::Item, 1, "N1600_1200_Screen", "1600*1200", "Ctrl+F7", E | C},
    {MenuRow::Item, 1, "NFullScreen43", "Full Screen (4:3)", "Ctrl+F8", E | C},
    {MenuRow::Item, 1, "NFullScreen", "Full Screen", "Ctrl+F9", E | C},
    {MenuRow::Item, 1, "NBy_Resolution", "By Resolution", "Ctrl+R", E | C},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::Item, 1, "NDevCtrlToolbar", "Device Control Toolbar", "Ctrl+D", C},

    {MenuRow::Menu, 0, "Tool", "Tool", nullptr, E},
    {MenuRow::SubMenu, 1, "OpenDirector", "Open Director", nullptr, E},
    {MenuRow::Item, 2, "BmpDir", "BMP Director", "Ctrl+B", E},
    {MenuRow::Item, 2, "JpgDir", "JPG Director", "Ctrl+J", E},
    {MenuRow::Item, 2, "AviDir", "AVI Director", "Ctrl+A", E},
    {MenuRow::Item, 1, "RestoreDefaultPath", "Restore Default Path", nullptr, E},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::Item, 1, "TimingCapture_Tool", "Timing  Capture", nullptr, 0},
    {MenuRow::Item, 1, "Vid2Img_Tool", "Video to Image", nullptr, E},
    {MenuRow::Item, 1, "Img2Vid_Tool", "Image to Video", nullptr, E},
    {MenuRow::Item, 1, "InfoStatus_Tool", "Information Status", nullptr, E},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0},
    {MenuRow::Item, 1, "MeasurementInfo_Tool", "Measurement Info", nullptr, E},
    {MenuRow::Item, 1, "ImageViewer_Tool", "Image Viewer", nullptr, E},

    // Its eleven items come from the language table.
    {MenuRow::Menu, 0, "Language", "Language", nullptr, E},

    {MenuRow::TopItem, 0, "About", "About", nullptr, E},
    {MenuRow::TopItem, 0, "mmMagniShow", "nX", nullptr, H},
    {MenuRow::TopItem, 0, "mmFovDistInfo", "", nullptr, H},
};
// clang-format on

constexpr std::array<WindowSizeRow, 13> kWindowSizes{{
    {"NNormal_Screen", 0},
    {"N640_480_Screen", 1},
    {"N800_600_Screen", 2},
    {"N1024_576_Screen", 3},
    {"N1024_768_Screen", 4},
    {"N1280_720_Screen", 5},
    {"N1280_800_Screen", 6},
    {"N1280_960_Screen", 7},
    {"N1600_1200_Screen", 8},
    {"NFullScreen43", 9},
    {"NFullScreen", 10},
    {"NBy_Resolution", 11},
    {"NDevCtrlToolbar", 12},
}};

} // namespace

std::span<const MainButtonRow> mainButtonTable() {
    return kButtons;
}
std::span<const WorkModeRow> workModeTable() {
    return kModes;
}
std::span<const MenuRow> mainMenuTable() {
    return kMenu;
}
std::span<const WindowSizeRow> windowSizeTable() {
    return kWindowSizes;
}

} // namespace app
