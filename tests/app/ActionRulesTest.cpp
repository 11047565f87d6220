// The enable and visibility rules of the main window, as a table of facts:
// state in, flags out.

#include "app/ActionRules.h"
#include "app/WindowSizes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using app::ActionInputs;
using app::Feature;
using app::WorkMode;

// Inputs with every feature bit set and all five modes holding a built toolbar, so each test
// changes only the inputs it is about.
ActionInputs everything() {
    ActionInputs in;
    in.features.set();
    in.modesWithToolbar = {WorkMode::Compare, WorkMode::Cross, WorkMode::VideoCtrl, WorkMode::Draw,
                           WorkMode::DeviceCtrl};
    return in;
}

// A flag the rules leave unset is a control they do not govern: asking for
// it is a failure of its own, never a silent "shown" or "enabled".
bool visible(const app::ActionTable& t, const char* name) {
    const std::optional<bool> flag = t.flags(name).visible;
    EXPECT_TRUE(flag.has_value()) << name << " is not shown or hidden by the rules";
    // value_or(false) lets the test go on after it records the failure, instead of stopping on an
    // empty optional.
    return flag.value_or(false);
}
bool enabled(const app::ActionTable& t, const char* name) {
    const std::optional<bool> flag = t.flags(name).enabled;
    EXPECT_TRUE(flag.has_value()) << name << " is not enabled or disabled by the rules";
    return flag.value_or(false);
}

// Each case sets the six state flags and the window size mode. It then compares the list of
// visible main buttons with the case's list, and checks the start panel, the logo and the cover.
TEST(UpdateActions, MainButtonsFollowTheCameraTheStillAndTheSize) {
    struct Case {
        const char* what;
        bool found, connected, playing, frozen, empty, unsaved;
        int size;
        std::vector<const char*> shown;
    };
    const std::vector<const char*> all{"Connect_Btn",     "CaptureImage_Btn", "SaveImage_Btn",
                                       "EditorImage_Btn", "DelViewVideo_Btn", "RecordVideo_Btn",
                                       "PlayVideo_Btn",   "ImageProcess_Btn", "PrinterImage_Btn",
                                       "Exit_Btn",        "ReturnButton"};
    // Fields in order are: description, found, connected, playing, frozen, empty, unsaved, size,
    // buttons shown. Buttons must be listed in the order of `all`, because the visible ones are
    // collected by walking `all` and compared as an ordered list. PlayVideo_Btn and Exit_Btn are
    // in every case. "found" adds Connect_Btn, and a frozen measurement drops CaptureImage_Btn.
    const Case cases[] = {
        {"nothing found",
         false,
         false,
         false,
         false,
         true,
         false,
         0,
         {"PlayVideo_Btn", "Exit_Btn"}},
        {"found",
         true,
         false,
         false,
         false,
         true,
         false,
         0,
         {"Connect_Btn", "PlayVideo_Btn", "Exit_Btn"}},
        {"connected",
         true,
         true,
         false,
         false,
         true,
         false,
         0,
         {"Connect_Btn", "CaptureImage_Btn", "RecordVideo_Btn", "PlayVideo_Btn", "Exit_Btn"}},
        {"measurement frozen",
         true,
         true,
         false,
         true,
         true,
         false,
         0,
         {"Connect_Btn", "RecordVideo_Btn", "PlayVideo_Btn", "Exit_Btn"}},
        {"playing",
         false,
         false,
         true,
         false,
         true,
         false,
         0,
         {"CaptureImage_Btn", "PlayVideo_Btn", "Exit_Btn"}},
        {"saved still",
         true,
         true,
         false,
         false,
         false,
         false,
         0,
         {"Connect_Btn", "CaptureImage_Btn", "EditorImage_Btn", "DelViewVideo_Btn",
          "RecordVideo_Btn", "PlayVideo_Btn", "ImageProcess_Btn", "PrinterImage_Btn", "Exit_Btn"}},
        {"unsaved still",
         true,
         true,
         false,
         false,
         false,
         true,
         0,
         {"Connect_Btn", "CaptureImage_Btn", "SaveImage_Btn", "EditorImage_Btn", "DelViewVideo_Btn",
          "RecordVideo_Btn", "PlayVideo_Btn", "ImageProcess_Btn", "PrinterImage_Btn", "Exit_Btn"}},
        {"unsaved still at 800*600",
         true,
         true,
         false,
         false,
         false,
         true,
         2,
         {"Connect_Btn", "CaptureImage_Btn", "RecordVideo_Btn", "PlayVideo_Btn", "Exit_Btn",
          "ReturnButton"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionInputs in = everything();
        in.deviceFound = c.found;
        in.deviceConnected = c.connected;
        in.videoPlaying = c.playing;
        in.measureFrozen = c.frozen;
        in.viewEmpty = c.empty;
        in.viewUnsaved = c.unsaved;
        in.windowSizeMode = c.size;
        const app::ActionTable t = app::UpdateActions(in);
        std::vector<const char*> shown;
        for (const char* name : all)
            if (visible(t, name))
                shown.push_back(name);
        // Both lists become strings, so the names themselves are compared and a failure prints
        // them.
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end()),
                  std::vector<std::string>(c.shown.begin(), c.shown.end()));
        // The start panel shows exactly while not connected and the logo exactly while the view is
        // empty. The cover shows whenever the size mode is not 0; the 800*600 case uses 2.
        EXPECT_EQ(t.startPanelVisible, !c.connected);
        EXPECT_EQ(t.logoVisible, c.empty);
        EXPECT_EQ(t.coverVisible, c.size != 0);
    }
}

// Size mode 0 shows the SaveImage placeholder but not the ReturnButton one. Mode 1 switches to the
// video-only row: the PlayVideo and ReturnButton placeholders show and SaveImage's is hidden.
TEST(UpdateActions, PlaceholdersShowUnderTheButtonsOfTheLayout) {
    ActionInputs in = everything();
    app::ActionTable normal = app::UpdateActions(in);
    EXPECT_TRUE(visible(normal, "SaveImage_Btn_Holder"));
    EXPECT_FALSE(visible(normal, "ReturnButton_Holder"));
    in.windowSizeMode = 1;
    app::ActionTable single = app::UpdateActions(in);
    EXPECT_FALSE(visible(single, "SaveImage_Btn_Holder")) << "not part of the video-only row";
    EXPECT_TRUE(visible(single, "PlayVideo_Btn_Holder"));
    EXPECT_TRUE(visible(single, "ReturnButton_Holder"));
}

TEST(UpdateActions, MenuItemsFollowTheConnectionTheStillAndTheSize) {
    struct Case {
        const char* item;
        bool connected;
        bool empty;
        int size;
        bool enabled;
    };
    // Rows are: item, connected, empty, size mode, expected enabled. Rows for the same item differ
    // in one input to pin what the item depends on. VideoFormat needs the connection, and
    // SetMJPGPreview needs the reverse. SaveFile needs a still and size 0. PrintImage and OpenFile
    // turn off in size modes 10 and 11.
    const Case cases[] = {
        {"VideoFormat", true, true, 0, true},
        {"VideoFormat", false, true, 0, false},
        {"VideoSource", false, true, 0, false},
        {"ImageSize", true, true, 0, true},
        {"SetMJPGPreview", false, true, 0, true},
        {"SetMJPGPreview", true, true, 0, false},
        {"SaveFile", true, false, 0, true},
        {"SaveFile", true, true, 0, false},
        {"SaveFile", true, false, 1, false},
        {"PrintImage", true, false, 0, true},
        {"PrintImage", true, false, 10, false},
        {"OpenFile", false, true, 0, true},
        {"OpenFile", false, true, 11, false},
        {"TimingCapture_Tool", true, true, 0, true},
        {"TimingCapture_Tool", false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.connected ? " connected" : "") +
                     (c.empty ? " empty" : "") + " size " + std::to_string(c.size));
        // deviceFound stays true, so only the connection, the still and the size vary.
        ActionInputs in = everything();
        in.deviceFound = true;
        in.deviceConnected = c.connected;
        in.viewEmpty = c.empty;
        in.windowSizeMode = c.size;
        EXPECT_EQ(enabled(app::UpdateActions(in), c.item), c.enabled);
    }
}

TEST(UpdateActions, ItemsOfMissingFeaturesAreDisabledAndTheirButtonsHidden) {
    // Fresh inputs with only the camera bit set and only the VideoCtrl toolbar built. The device
    // is connected and holds an unsaved still, so the listed items and buttons could fail only
    // because their features are missing.
    ActionInputs in;
    in.features.set(size_t(Feature::Camera));
    in.deviceFound = true;
    in.deviceConnected = true;
    in.viewEmpty = false;
    in.viewUnsaved = true;
    in.modesWithToolbar = {WorkMode::VideoCtrl};
    const app::ActionTable t = app::UpdateActions(in);
    for (const char* item :
         {"OpenFile", "SaveFile", "PrintImage", "PrintSet", "VideoCompress", "AutoSave",
          "NHeight_Q", "BmpDir", "RestoreDefaultPath", "TimingCapture_Tool", "MeasurementInfo_Tool",
          "About", "NDevCtrlToolbar"})
        EXPECT_FALSE(enabled(t, item)) << item;
    for (const char* button : {"CaptureImage_Btn", "SaveImage_Btn", "RecordVideo_Btn",
                               "PlayVideo_Btn", "EditorImage_Btn", "PrinterImage_Btn"})
        EXPECT_FALSE(visible(t, button)) << button;
    EXPECT_TRUE(enabled(t, "VideoFormat"));
    // The shell's own items are no feature's: the rules never disable them.
    for (const char* item : {"Exit", "NNormal_Screen", "Lang_German"})
        EXPECT_NE(t.flags(item).enabled, std::optional<bool>(false)) << item;
    // The Connect button still shows with the camera feature alone.
    EXPECT_TRUE(visible(t, "Connect_Btn"));
    EXPECT_FALSE(visible(t, "mmMagniShow")) << "no magnification without the measurement";
}

TEST(UpdateActions, WindowSizesAreOfferedWhenTheScreenHoldsThem) {
    struct Case {
        QSize screen;
        std::vector<const char*> on;
        std::vector<const char*> off;
    };
    // At 1024*768, sizes up to 1024*768 are offered and the 1280 and 1600 ones are not. At
    // 1920*1080, 1280*800 and 1280*960 fit but 1600*1200 is taller than the screen. At 800*600,
    // even 1024*576 is refused because it is wider.
    const Case cases[] = {
        {{1024, 768},
         {"N640_480_Screen", "N800_600_Screen", "N1024_768_Screen"},
         {"N1280_800_Screen", "N1280_960_Screen", "N1600_1200_Screen"}},
        {{1920, 1080}, {"N1280_800_Screen", "N1280_960_Screen"}, {"N1600_1200_Screen"}},
        {{800, 600}, {"N800_600_Screen"}, {"N1024_768_Screen", "N1024_576_Screen"}},
    };
    for (const Case& c : cases) {
        ActionInputs in = everything();
        in.screen = c.screen;
        const app::ActionTable t = app::UpdateActions(in);
        for (const char* item : c.on)
            EXPECT_TRUE(enabled(t, item)) << item << " on " << c.screen.width();
        for (const char* item : c.off)
            EXPECT_FALSE(enabled(t, item)) << item << " on " << c.screen.width();
        // Full screen fits every screen: the rules never disable it.
        EXPECT_NE(t.flags("NFullScreen").enabled, std::optional<bool>(false));
    }
}

TEST(UpdateActions, ModeToolbarsShowOnlyLiveAndOnlyTheModeThatIsDown) {
    struct Case {
        const char* what;
        bool connected, playing, renderer;
        WorkMode down;
        std::set<WorkMode> built;
        bool bar;
        std::optional<WorkMode> shown;
        std::optional<WorkMode> press;
    };
    const std::set<WorkMode> all{WorkMode::Compare, WorkMode::Cross, WorkMode::VideoCtrl,
                                 WorkMode::Draw, WorkMode::DeviceCtrl};
    // Rows are: description, connected, playing, renderer usable, mode down, modes with built
    // toolbars, bar visible, toolbar shown, mode to press. Disconnected or playing hides the bar,
    // and then nothing is shown or pressed. Without a usable renderer, Compare gives way to
    // VideoCtrl and asks for that button to be pressed, while DeviceCtrl keeps its own toolbar. A
    // mode whose toolbar is not built falls back the same way.
    const Case cases[] = {
        {"disconnected", false, false, true, WorkMode::Draw, all, false, {}, {}},
        {"playing", true, true, true, WorkMode::Draw, all, false, {}, {}},
        {"draw", true, false, true, WorkMode::Draw, all, true, WorkMode::Draw, {}},
        {"no renderer: compare gives way", true, false, false, WorkMode::Compare, all, true,
         WorkMode::VideoCtrl, WorkMode::VideoCtrl},
        {"no renderer: device control stays",
         true,
         false,
         false,
         WorkMode::DeviceCtrl,
         all,
         true,
         WorkMode::DeviceCtrl,
         {}},
        {"compare not built yet",
         true,
         false,
         true,
         WorkMode::Compare,
         {WorkMode::VideoCtrl},
         true,
         WorkMode::VideoCtrl,
         WorkMode::VideoCtrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionInputs in = everything();
        in.deviceFound = true;
        in.deviceConnected = c.connected;
        in.videoPlaying = c.playing;
        in.rendererUsable = c.renderer;
        in.workMode = c.down;
        in.modesWithToolbar = c.built;
        const app::ActionTable t = app::UpdateActions(in);
        EXPECT_EQ(t.modeBarVisible, c.bar);
        EXPECT_EQ(t.shownToolbar, c.shown);
        EXPECT_EQ(t.pressMode, c.press);
        // Draw's mode button needs both a usable renderer and a built Draw toolbar; VideoCtrl's is
        // enabled in every row.
        EXPECT_EQ(enabled(t, "ChangeModeTB_Draw"), c.renderer && c.built.count(WorkMode::Draw));
        EXPECT_TRUE(enabled(t, "ChangeModeTB_VideoCtrl"));
    }
}

TEST(UpdateActions, TheMagnificationShowsLiveOutsideCompareAndCross) {
    for (WorkMode mode : {WorkMode::Compare, WorkMode::Cross, WorkMode::VideoCtrl, WorkMode::Draw,
                          WorkMode::DeviceCtrl}) {
        ActionInputs in = everything();
        in.deviceConnected = true;
        in.workMode = mode;
        // While connected and not playing, the magnification shows in VideoCtrl, Draw and
        // DeviceCtrl. Setting videoPlaying then hides it in every mode; `in` is rebuilt on each
        // pass so playing does not carry over into the next mode.
        const bool expected = mode != WorkMode::Compare && mode != WorkMode::Cross;
        EXPECT_EQ(visible(app::UpdateActions(in), "mmMagniShow"), expected) << int(mode);
        in.videoPlaying = true;
        EXPECT_FALSE(visible(app::UpdateActions(in), "mmMagniShow"));
    }
}

} // namespace

// The image viewer's own menu: Print and Delete need a still, Save an
// unsaved one in every window size, Image Process also the processing
// feature and its toolbar not already showing, Open the gallery's command.
TEST(UpdateActions, TheViewerMenuFollowsTheStill) {
    // Fields are: description, empty view, unsaved still, processing toolbar showing, window size
    // mode, filters feature on, items expected enabled. Every item of `all` that is not listed
    // must be disabled.
    struct Case {
        const char* what;
        bool empty, unsaved, processShowing;
        int size;
        bool filters;
        std::vector<const char*> enabledItems;
    };
    const std::vector<const char*> all{"Open_Image", "Save_Image", "Delete_Image", "Print_Image",
                                       "Image_Process"};
    // Outside the normal size, Open_Image turns off and the other items keep their state. A
    // processing toolbar already showing, or the filters feature off, removes only Image_Process.
    const Case cases[] = {
        {"no still", true, false, false, app::kNormalSize, true, {"Open_Image"}},
        {"saved still",
         false,
         false,
         false,
         app::kNormalSize,
         true,
         {"Open_Image", "Delete_Image", "Print_Image", "Image_Process"}},
        {"unsaved still", false, true, false, app::kNormalSize, true, all},
        {"unsaved still outside Normal",
         false,
         true,
         false,
         1,
         true,
         {"Save_Image", "Delete_Image", "Print_Image", "Image_Process"}},
        {"processing toolbar showing",
         false,
         true,
         true,
         app::kNormalSize,
         true,
         {"Open_Image", "Save_Image", "Delete_Image", "Print_Image"}},
        {"no image processing built",
         false,
         false,
         false,
         app::kNormalSize,
         false,
         {"Open_Image", "Delete_Image", "Print_Image"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionInputs in = everything();
        in.viewEmpty = c.empty;
        in.viewUnsaved = c.unsaved;
        in.setInput(app::RuleInput::ImageProcessShowing, c.processShowing);
        in.windowSizeMode = c.size;
        // set with a bool turns the filters bit on or off, so the last case removes that feature
        // while every other bit stays set.
        in.features.set(size_t(Feature::Filters), c.filters);
        const app::ActionTable t = app::UpdateActions(in);
        for (const char* name : all) {
            const bool expected = std::find(c.enabledItems.begin(), c.enabledItems.end(), name) !=
                                  c.enabledItems.end();
            EXPECT_EQ(enabled(t, name), expected) << name;
        }
    }
}

TEST(UpdateActions, TheViewerItemIsEnabledOnlyWhileTheViewerIsClosed) {
    // Inputs come from actionInputsOf on a ProgramState rather than being set by hand, so the
    // viewer's open flag reaches the rules the way the program passes it.
    app::ProgramState state;
    ActionInputs in = app::actionInputsOf(state);
    in.features.set();
    EXPECT_TRUE(enabled(app::UpdateActions(in), "ImageViewer_Tool"));
    state.setViewerOpen(true);
    in = app::actionInputsOf(state);
    // Features are set again because the assignment on the line before replaces the whole inputs.
    in.features.set();
    EXPECT_FALSE(enabled(app::UpdateActions(in), "ImageViewer_Tool"));
}
