/*
 * Turns one ActionInputs snapshot into an ActionTable: visible and enabled flags for the main
 * buttons, their placeholders, menu items and mode buttons, plus the panel flags and which mode
 * toolbar to show or press. UpdateActions only writes flags for the names it touches, so
 * ActionTable::flags answers an empty ActionFlags for every other name. Later writes to the same
 * name replace earlier ones, which lets the feature checks override the state rules.
 * actionInputsOf copies the state-derived fields; the caller fills the rest.
 */
#include "app/ActionRules.h"

#include "app/MainWindowTables.h"
#include "app/WindowSizes.h"
#include "app/WorkModes.h"

#include <algorithm>

namespace app {

namespace {

// Compares by text through string_view, not by pointer, so a name from any table matches its
// equal.
bool isSingleLayoutButton(const char* name) {
    const auto names = singleLayoutButtonNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return std::string_view(n) == name; });
}

} // namespace

// A name UpdateActions never wrote has no entry, so both sides stay empty and its part keeps
// control of it.
ActionFlags ActionTable::flags(const std::string& name) const {
    const auto it = items.find(name);
    return it == items.end() ? ActionFlags{} : it->second;
}

ActionTable UpdateActions(const ActionInputs& in) {
    ActionTable t;
    // Shell counts as present whatever the feature bits say.
    auto has = [&](Feature f) { return f == Feature::Shell || in.features.test(size_t(f)); };
    // operator[] creates the entry on first use and only sets the one side, leaving the other side
    // as it was.
    auto show = [&](const char* name, bool visible) { t.items[name].visible = visible; };
    auto enable = [&](const char* name, bool enabled) { t.items[name].enabled = enabled; };

    const bool normal = in.windowSizeMode == kNormalSize;
    const bool live = in.deviceConnected || in.videoPlaying;
    const bool E = in.viewEmpty;
    const bool U = in.viewUnsaved;

    // The main buttons.
    show("Connect_Btn", in.deviceFound);
    show("CaptureImage_Btn", live && !in.measureFrozen);
    show("RecordVideo_Btn", in.deviceConnected);
    show("PlayVideo_Btn", true);
    show("Exit_Btn", true);
    // Shown only in normal size, with something in the view that is not yet saved.
    show("SaveImage_Btn", normal && !E && U);
    for (const char* name :
         {"EditorImage_Btn", "DelViewVideo_Btn", "ImageProcess_Btn", "PrinterImage_Btn"})
        show(name, normal && !E);
    show("ReturnButton", !normal);
    show("ReturnButton_Holder", !normal);
    // Runs after the show calls above, so for a missing feature its false replaces their true.
    for (const MainButtonRow& row : mainButtonTable()) {
        // A button of a feature no part provides is never shown; its grey
        // placeholder stands in.
        if (!has(row.feature))
            show(row.name, false);
        // In any other size only the placeholders of single-layout buttons stay.
        show(row.holderName, normal || isSingleLayoutButton(row.name));
    }

    // The menu.
    enable("SaveFile", normal && !E);
    enable("PrintImage", normal && !E);
    enable("OpenFile", normal);
    enable("VideoFormat", in.deviceConnected);
    enable("VideoSource", in.deviceConnected);
    enable("ImageSize", in.deviceConnected);
    enable("TimingCapture_Tool",
           in.deviceConnected && in.rendererUsable && !in.input(RuleInput::TimingCaptureRunning));
    enable("Vid2Img_Tool", !in.input(RuleInput::VideoToImagesBusy));
    enable("SetMJPGPreview", !in.deviceConnected);
    enable("ImageViewer_Tool", !in.viewerOpen);
    enable("InfoStatus_Tool", !in.input(RuleInput::ToolInfoShowing));
    enable("NDevCtrlToolbar", in.deviceFound && !in.videoPlaying);
    // Rows with codes outside 1 to 8 get no flag and keep whatever their part set.
    for (const WindowSizeRow& row : windowSizeTable())
        if (row.code >= 1 && row.code <= 8)
            enable(row.menuItem, windowSizeFits(row.code, in.screen));
    const bool modeShowsMagnification =
        in.workMode != WorkMode::Compare && in.workMode != WorkMode::Cross;
    show("mmMagniShow",
         has(Feature::Measure) && in.deviceConnected && !in.videoPlaying && modeShowsMagnification);
    // Comes after the menu enables above, so an absent feature disables the item whatever the
    // state says; rows without a name are skipped.
    for (const MenuRow& row : mainMenuTable())
        if (row.name && !has(row.feature))
            enable(row.name, false);

    // The image viewer's own menu (applied by the part that keeps the
    // viewer). Its "Save" follows the still's unsaved state in every size.
    enable("Open_Image", has(Feature::Gallery) && normal);
    enable("Save_Image", has(Feature::Capture) && !E && U);
    enable("Delete_Image", has(Feature::Capture) && !E);
    enable("Print_Image", has(Feature::Printing) && !E);
    enable("Image_Process",
           has(Feature::Filters) && !E && !in.input(RuleInput::ImageProcessShowing));

    // The panels.
    t.startPanelVisible = !in.deviceConnected;
    t.logoVisible = E;
    t.coverVisible = !normal;

    // The work modes.
    auto usable = [&](WorkMode mode) {
        // A mode is usable when its toolbar was built and it either needs no renderer or the
        // renderer works.
        return in.modesWithToolbar.count(mode) &&
               (in.rendererUsable || !workModeRow(mode).needsRenderer);
    };
    for (const WorkModeRow& row : workModeTable())
        enable(row.button, usable(row.mode));
    t.modeBarVisible = in.deviceConnected && !in.videoPlaying;
    // If the mode that is down is unusable but VideoCtrl is usable, VideoCtrl is pressed and
    // shown. If neither is usable, pressMode and shownToolbar both stay empty.
    if (t.modeBarVisible) {
        WorkMode down = in.workMode;
        if (!usable(down) && usable(WorkMode::VideoCtrl)) {
            t.pressMode = WorkMode::VideoCtrl;
            down = WorkMode::VideoCtrl;
        }
        if (usable(down))
            t.shownToolbar = down;
    }
    return t;
}

// Leaves features, screen, modesWithToolbar and published at their defaults; the caller fills
// them.
ActionInputs actionInputsOf(const ProgramState& state) {
    ActionInputs in;
    in.deviceFound = state.deviceFound();
    in.deviceConnected = state.deviceConnected();
    in.videoPlaying = state.videoPlaying();
    in.videoRecording = state.videoRecording();
    in.measureFrozen = state.measureFrozen();
    in.viewEmpty = state.viewEmpty();
    in.viewUnsaved = state.viewUnsaved();
    in.rendererUsable = state.rendererUsable();
    in.windowSizeMode = state.windowSizeMode();
    in.workMode = state.workMode();
    in.viewerOpen = state.viewerOpen();
    return in;
}

} // namespace app
