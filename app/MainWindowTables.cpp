/*
 * Holds the main window's fixed contents as constexpr tables: ten top-row buttons, one return
 * button kept apart from them, and the whole menu as a single flat list. Every row carries a
 * Feature, and several rows may share one. The menu list has no nesting of its own, so the tree is
 * rebuilt from each row's kind and depth read in array order, and moving a row moves it to another
 * menu. The three accessors at the end hand out read-only views of these static tables, which live
 * as long as the program.
 */
#include "app/MainWindowTables.h"

#include <array>

namespace app {

namespace {

using F = Feature;

// The ten rows in the order the buttons are placed. More than ten initialisers fail to compile,
// while fewer would leave trailing rows with null names that mainButtonTable still hands out, so
// adding or removing a button means changing the 10 as well. Capture, Save and Delete all name
// F::Capture, so that one feature governs three buttons.
constexpr std::array<MainButtonRow, 10> kButtons{{
    {"Connect_Btn", "connect.bmp", "connect_Gray.bmp", "Connect_Btn_Holder", "Connect", F::Camera},
    {"CaptureImage_Btn", "capture.bmp", "capture_Gray.bmp", "CaptureImage_Btn_Holder", "Capture",
     F::Capture},
    {"SaveImage_Btn", "Save.bmp", "Save_Gray.bmp", "SaveImage_Btn_Holder", "Save", F::Capture},
    {"EditorImage_Btn", "edit.bmp", "edit_Gray.bmp", "EditorImage_Btn_Holder", "Edit", F::Editor},
    {"DelViewVideo_Btn", "delete.bmp", "delete_Gray.bmp", "DelViewVideo_Btn_Holder", "Delete",
     F::Capture},
    {"RecordVideo_Btn", "videorecord.bmp", "videorecord_Gray.bmp", "RecordVideo_Btn_Holder",
     "Record", F::Recording},
    {"PlayVideo_Btn", "playvideo.bmp", "playvideo_Gray.bmp", "PlayVideo_Btn_Holder", "Play",
     F::Playback},
    {"ImageProcess_Btn", "imageprocess.bmp", "imageprocess_Gray.bmp", "ImageProcess_Btn_Holder",
     "Process", F::Filters},
    {"PrinterImage_Btn", "printer.bmp", "printer_Gray.bmp", "PrinterImage_Btn_Holder", "Print",
     F::Printing},
    {"Exit_Btn", "exit.bmp", "exit_Gray.bmp", "Exit_Btn_Holder", "Exit", F::Shell},
}};

// Lives outside kButtons, so any loop over mainButtonTable never sees or places it; it is reached
// only through returnButtonRow.
constexpr MainButtonRow kReturnButton{
    "ReturnButton",        "returntomain.bmp", "returntomain_Gray.bmp",
    "ReturnButton_Holder", "Return",           F::Shell};

// One-letter aliases for the MenuRow flag bits that keep the menu rows short. Being 1, 2 and 4,
// they combine with |: C | X gives 6, an item that is checkable and starts checked, and C | H
// gives 3, one that is checkable but starts hidden.
constexpr int H = MenuRow::StartsHidden;
// A row without this bit, such as a plain Item with 0, is never checkable, even if a caller later
// tries to tick it.
constexpr int C = MenuRow::Checkable;
constexpr int X = MenuRow::StartsChecked;

// clang-format off
constexpr MenuRow kMenu[] = {
    {MenuRow::Menu, 0, "File", "File", nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "OpenFile", "Open File", "Ctrl+O", 0, F::Gallery},
    {MenuRow::Item, 1, "SaveFile", "Save File", "Ctrl+S", 0, F::Capture},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "PrintSet", "Printer Setting", nullptr, 0, F::Printing},
    {MenuRow::Item, 1, "PrintImage", "Print...", "Ctrl+P", 0, F::Printing},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "Exit", "Exit", "Ctrl+E", 0, F::Shell},

    {MenuRow::Menu, 0, "Setting", "Setting", nullptr, 0, F::Shell},
    {MenuRow::SubMenu, 1, "DevicesEnum", "Devices", nullptr, 0, F::Camera},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "VideoFormat", "Video Format", nullptr, 0, F::Camera},
    {MenuRow::Item, 1, "VideoSource", "Video Sourec", nullptr, 0, F::Camera},
    {MenuRow::Item, 1, "VideoCompress", "Video Compress", nullptr, 0, F::Recording},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::SubMenu, 1, "JPG_Quality", "JPG Quility", nullptr, 0, F::Capture},
    {MenuRow::Item, 2, "NHeight_Q", "Height", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "NMiddle_Q", "Middle", nullptr, C | X, F::Capture},
    {MenuRow::Item, 2, "NLow_Q", "Low", nullptr, C, F::Capture},
    {MenuRow::Item, 1, "AutoSave", "Auto Save", nullptr, C, F::Capture},
    {MenuRow::Item, 1, "SetMJPGPreview", "MJPG Preview", nullptr, C, F::Camera},
    {MenuRow::SubMenu, 1, "ImageSize", "Image Size", nullptr, H, F::Capture},
    {MenuRow::Item, 2, "ResizeX01", "Resize x1", nullptr, C | X, F::Capture},
    {MenuRow::Item, 2, "ResizeX02", "Resize x2", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX03", "Resize x3", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX04", "Resize x4", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX05", "Resize x5", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX06", "Resize x6", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX07", "Resize x7", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX08", "Resize x8", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX09", "Resize x9", nullptr, C, F::Capture},
    {MenuRow::Item, 2, "ResizeX10", "Resize x10", nullptr, C, F::Capture},

    {MenuRow::Menu, 0, "WindowSize", "Window", nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "NNormal_Screen", "Normal", "Ctrl+N", C | X, F::Shell},
    {MenuRow::Item, 1, "N640_480_Screen", "640*480", "Ctrl+F1", C, F::Shell},
    {MenuRow::Item, 1, "N800_600_Screen", "800*600", "Ctrl+F2", C, F::Shell},
    {MenuRow::Item, 1, "N1024_576_Screen", "1024*576(16:9)", "Ctrl+F3", C | H, F::Shell},
    {MenuRow::Item, 1, "N1024_768_Screen", "1024*768", "Ctrl+F4", C, F::Shell},
    {MenuRow::Item, 1, "N1280_720_Screen", "1280*720(16:9)", "Ctrl+F5", C | H, F::Shell},
    // Carries Ctrl+F5 too, but the hidden 16:9 item above comes first and
    // always takes it.
    {MenuRow::Item, 1, "N1280_800_Screen", "1280*800", "Ctrl+F5", C, F::Shell},
    {MenuRow::Item, 1, "N1280_960_Screen", "1280*960", "Ctrl+F6", C, F::Shell},
    {MenuRow::Item, 1, "N1600_1200_Screen", "1600*1200", "Ctrl+F7", C, F::Shell},
    {MenuRow::Item, 1, "NFullScreen43", "Full Screen (4:3)", "Ctrl+F8", C, F::Shell},
    {MenuRow::Item, 1, "NFullScreen", "Full Screen", "Ctrl+F9", C, F::Shell},
    {MenuRow::Item, 1, "NBy_Resolution", "By Resolution", "Ctrl+R", C, F::Shell},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "NDevCtrlToolbar", "Device Control Toolbar", "Ctrl+D", C, F::Device},

    {MenuRow::Menu, 0, "Tool", "Tool", nullptr, 0, F::Shell},
    {MenuRow::SubMenu, 1, "OpenDirector", "Open Director", nullptr, 0, F::Gallery},
    {MenuRow::Item, 2, "BmpDir", "BMP Director", "Ctrl+B", 0, F::Gallery},
    {MenuRow::Item, 2, "JpgDir", "JPG Director", "Ctrl+J", 0, F::Gallery},
    {MenuRow::Item, 2, "AviDir", "AVI Director", "Ctrl+A", 0, F::Gallery},
    {MenuRow::Item, 1, "RestoreDefaultPath", "Restore Default Path", nullptr, 0, F::Gallery},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "TimingCapture_Tool", "Timing  Capture", nullptr, 0, F::TimingCapture},
    {MenuRow::Item, 1, "Vid2Img_Tool", "Video to Image", nullptr, 0, F::VideoToImages},
    {MenuRow::Item, 1, "Img2Vid_Tool", "Image to Video", nullptr, 0, F::ImagesToVideo},
    {MenuRow::Item, 1, "InfoStatus_Tool", "Information Status", nullptr, 0, F::TimingCapture},
    {MenuRow::Separator, 1, nullptr, nullptr, nullptr, 0, F::Shell},
    {MenuRow::Item, 1, "MeasurementInfo_Tool", "Measurement Info", nullptr, 0, F::MeasureTable},
    {MenuRow::Item, 1, "ImageViewer_Tool", "Image Viewer", nullptr, 0, F::Viewer},

    // Its eleven items come from the language table.
    {MenuRow::Menu, 0, "Language", "Language", nullptr, 0, F::Shell},

    {MenuRow::TopItem, 0, "About", "About", nullptr, 0, F::About},
    {MenuRow::TopItem, 0, "mmMagniShow", "nX", nullptr, H, F::Measure},
    {MenuRow::TopItem, 0, "mmFovDistInfo", "", nullptr, H, F::Device},
};
// clang-format on

} // namespace

// The array has static storage, so the returned span never dangles, and its const elements keep
// callers from changing a row.
std::span<const MainButtonRow> mainButtonTable() {
    return kButtons;
}
// A reference to the static object, valid for the whole run of the program.
const MainButtonRow& returnButtonRow() {
    return kReturnButton;
}
// Rows are read in order. For example, "Setting" opens a top menu, "JPG_Quality" at depth 1 opens
// a submenu in it, Height, Middle and Low at depth 2 fill that submenu, and "AutoSave" at depth 1
// goes back into Setting. The three TopItem rows at the end sit directly on the menu bar.
std::span<const MenuRow> mainMenuTable() {
    return kMenu;
}

} // namespace app
