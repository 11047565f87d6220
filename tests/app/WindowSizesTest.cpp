// The window sizes: the thirteen codes, "By Resolution" against screens,
// the video-only layout, and the window that applies them (stored size,
// maximize and restore, a picture that changes shape).

#include "AppTestSupport.h"

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WindowSizes.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QMouseEvent>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

using app::LayoutInputs;
using app::WindowLayout;

// The maximized client is the screen less 60 pixels of height. Camera size and the wide flag
// default to an empty size and false.
LayoutInputs screen(int w, int h, QSize camera = {}, bool wide = false) {
    LayoutInputs in;
    in.screen = QSize(w, h);
    in.maximizedClient = QSize(w, h - 60);
    in.camera = camera;
    in.wide = wide;
    return in;
}

// Codes 1 to 8 are fixed sizes whose content is the video plus 60 pixels above it; for example
// code 5 gives a 1280x720 video at (0,60) in a 1280x780 content. Code 0 and out-of-range codes
// such as 99 and -1 give the normal layout: 801x553 with a 400x300 video at y 64, reported as code
// 0. single holds only for codes 1 to 8.
TEST(WindowSizes, FixedSizesGiveTheirClientAndVideo) {
    struct Case {
        int code;
        QSize content;
        QRect video;
    };
    const Case cases[] = {
        {0, {801, 553}, {0, 64, 400, 300}},     {1, {640, 540}, {0, 60, 640, 480}},
        {2, {800, 660}, {0, 60, 800, 600}},     {3, {1024, 636}, {0, 60, 1024, 576}},
        {4, {1024, 828}, {0, 60, 1024, 768}},   {5, {1280, 780}, {0, 60, 1280, 720}},
        {6, {1280, 860}, {0, 60, 1280, 800}},   {7, {1280, 1020}, {0, 60, 1280, 960}},
        {8, {1600, 1260}, {0, 60, 1600, 1200}}, {99, {801, 553}, {0, 64, 400, 300}},
        {-1, {801, 553}, {0, 64, 400, 300}},
    };
    for (const Case& c : cases) {
        const WindowLayout l = app::windowLayoutFor(c.code, screen(1920, 1200));
        EXPECT_EQ(l.content, c.content) << c.code;
        EXPECT_EQ(l.video, c.video) << c.code;
        EXPECT_EQ(l.single, c.code >= 1 && c.code <= 8) << c.code;
        EXPECT_EQ(l.code, c.code >= 0 && c.code <= 8 ? c.code : 0) << c.code;
    }
}

// Codes 10 and 9 are maximized. On 1280x1024, code 10 takes the full width and a height of
// min(1024-108, 964-60), which is 904. Code 9 keeps 4:3: int(1280/1.3333334) is 959, the width is
// rebuilt from that height, and the video is centered. On 1920x1080 the maximized client's 1020
// limits the height instead.
TEST(WindowSizes, FullScreensFillTheMaximizedWindow) {
    const WindowLayout full = app::windowLayoutFor(10, screen(1280, 1024));
    EXPECT_TRUE(full.maximized);
    EXPECT_EQ(full.video, QRect(0, 60, 1280, std::min(1024 - 108, 964 - 60)));
    const WindowLayout four3 = app::windowLayoutFor(9, screen(1280, 1024));
    EXPECT_TRUE(four3.maximized);
    EXPECT_EQ(four3.video.height(), int(1280 / 1.3333334)) << "as high as the width allows";
    EXPECT_LE(four3.video.width(), 1280);
    const WindowLayout tall = app::windowLayoutFor(9, screen(1920, 1080));
    EXPECT_EQ(tall.video.height(), 1080 - 60) << "what the maximized client leaves";
    EXPECT_EQ(four3.video.width(), int(four3.video.height() * 1.3333334));
    EXPECT_EQ(four3.video.left(), (1280 - four3.video.width()) / 2);
}

// Code 11 fits the camera. Cameras up to 640x480 become code 1. Larger ones keep 11, with content
// 60 taller than the video and at least 720 wide where the screen allows. A video larger than the
// screen clamps the content to the screen, is centered along each axis it overflows and can be
// dragged. For example, 1600x900 on 1280x1024 sits at x (1280-1600)/2 = -160 and y 0.
TEST(WindowSizes, ByResolutionFollowsTheCameraAndTheScreen) {
    struct Case {
        const char* what;
        QSize screen;
        QSize camera;
        bool wide;
        int code;
        QSize content;
        QRect video;
        bool drag;
    };
    const Case cases[] = {
        {"small camera: the 640*480 size",
         {1920, 1080},
         {320, 240},
         false,
         1,
         {640, 540},
         {0, 60, 640, 480},
         false},
        {"640x480 camera",
         {1920, 1080},
         {640, 480},
         false,
         1,
         {640, 540},
         {0, 60, 640, 480},
         false},
        {"16:9 camera that fits",
         {1920, 1080},
         {1280, 720},
         true,
         11,
         {1280, 780},
         {0, 60, 1280, 720},
         false},
        {"640 wide but taller",
         {1920, 1080},
         {640, 512},
         false,
         11,
         {720, 572},
         {0, 60, 640, 512},
         false},
        {"640 wide on a narrow screen",
         {720, 1080},
         {640, 512},
         false,
         11,
         {640, 572},
         {0, 60, 640, 512},
         false},
        {"larger than the screen",
         {1280, 1024},
         {2592, 1944},
         false,
         11,
         {1280, 1024},
         {(1280 - 2592) / 2, (1024 - 1944) / 2, 2592, 1944},
         true},
        {"wider than the screen only",
         {1280, 1024},
         {1600, 900},
         true,
         11,
         {1280, 900},
         {-160, 0, 1600, 900},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowLayout l =
            app::windowLayoutFor(11, screen(c.screen.width(), c.screen.height(), c.camera, c.wide));
        EXPECT_EQ(l.code, c.code);
        EXPECT_TRUE(l.checkByResolution);
        EXPECT_EQ(l.content, c.content);
        EXPECT_EQ(l.video, c.video);
        EXPECT_EQ(l.dragEnabled, c.drag);
        if (c.drag) {
            EXPECT_EQ(l.dragMax, QPoint(0, 0));
            // Each axis's drag range runs from the screen minus the camera, capped at 0, up to 0;
            // 1600x900 on 1280x1024 gives (-320, 0).
            EXPECT_EQ(l.dragMin, QPoint(std::min(0, c.screen.width() - c.camera.width()),
                                        std::min(0, c.screen.height() - c.camera.height())));
        }
    }
}

// The six buttons are 80 apart and 60 rows high. They stay on one row while they fit. At width 250
// three fit across (0, 80, 160) and the rest stack under the third. At 50 or 0 they form a single
// column.
TEST(WindowSizes, TheSixButtonsFoldIntoAColumnWhenTheWindowIsNarrow) {
    struct Case {
        int width;
        std::vector<QPoint> places;
    };
    const Case cases[] = {
        {640, {{0, 0}, {80, 0}, {160, 0}, {240, 0}, {320, 0}, {400, 0}}},
        {250, {{0, 0}, {80, 0}, {160, 0}, {160, 60}, {160, 120}, {160, 180}}},
        {50, {{0, 0}, {0, 60}, {0, 120}, {0, 180}, {0, 240}, {0, 300}}},
        {0, {{0, 0}, {0, 60}, {0, 120}, {0, 180}, {0, 240}, {0, 300}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::singleLayoutButtons(c.width), c.places) << c.width;
}

// Not wide, the mode toolbars sit at (0,364) and the mode bar 277 to the right and 28 lower. Wide,
// both sit beside the buttons at x 480, with the bar at 480+277 = 757 when 1280 is available. At
// 800 the bar drops to y 36, and at 640 both move under the buttons at y 60.
TEST(WindowSizes, ModeToolbarsGoBesideOrUnderTheButtons) {
    EXPECT_EQ(app::toolbarPlaces(false, 801, 277).modeToolbars, QPoint(0, 364));
    EXPECT_EQ(app::toolbarPlaces(false, 801, 277).modeBar, QPoint(277, 392));
    const auto wide = app::toolbarPlaces(true, 1280, 277);
    EXPECT_EQ(wide.modeToolbars, QPoint(480, 0));
    EXPECT_EQ(wide.modeBar, QPoint(757, 0));
    const auto middle = app::toolbarPlaces(true, 800, 277);
    EXPECT_EQ(middle.modeToolbars, QPoint(480, 0));
    EXPECT_EQ(middle.modeBar, QPoint(480, 36));
    const auto narrow = app::toolbarPlaces(true, 640, 277);
    EXPECT_EQ(narrow.modeToolbars, QPoint(0, 60));
    EXPECT_EQ(narrow.modeBar, QPoint(277, 60));
}

// The window applying the sizes.
struct WindowSizeTest : ::testing::Test {
    WindowSizeTest() { apptest::application(); }
    // A non-negative code is first written through a separate state and form, and that form is
    // gone at the end of the block. A fresh state and form are then built to start from that file.
    // A negative argument skips the write.
    std::unique_ptr<app::TMainForm> start(int storedCode = -1) {
        if (storedCode >= 0) {
            app::ProgramState first;
            app::TMainForm writer(first, {}, clock);
            first.settings().DefData.MainWindowsSize = storedCode;
            EXPECT_TRUE(app::SysInfoUserSet(first.settings()));
        }
        // The state lives in the fixture so tests can query windowSizeMode; the form receives it
        // by reference.
        state = std::make_unique<app::ProgramState>();
        return std::make_unique<app::TMainForm>(*state, app::TMainForm::PartList{}, clock);
    }
    // Reads what was last written; "?" when the key is absent, so the comparison fails visibly.
    QString storedCode() const {
        return platform::IniFile::parse(user.settingsBytes())
            .value("Setting", "DefData.MainWindowsSize")
            .value_or("?");
    }
    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    std::unique_ptr<app::ProgramState> state;
};

// Codes 2, 7, 11 and 12 survive a start and a close unchanged. 99 and -3 end as 0, both in the
// state and in the file written on close.
TEST_F(WindowSizeTest, StoredSizesSurviveStartAndExit) {
    struct Case {
        int stored;
        int after;
    };
    for (const Case c :
         {Case{2, 2}, Case{7, 7}, Case{11, 11}, Case{12, 12}, Case{99, 0}, Case{-3, 0}}) {
        SCOPED_TRACE(c.stored);
        auto form = start(c.stored);
        EXPECT_EQ(state->windowSizeMode(), c.after);
        form->close();
        EXPECT_EQ(storedCode(), QString::number(c.after));
    }
}

TEST_F(WindowSizeTest, AStoredSizeTheScreenCannotHoldStartsNormal) {
    auto form = start(8); // 1600 by 1200 on a 1920 by 1080 screen
    EXPECT_EQ(state->windowSizeMode(), 0);
    EXPECT_TRUE(form->command("NNormal_Screen")->isChecked());
}

// In the 640x480 mode the return button takes the fifth slot, 320, and Exit the sixth, 400.
// Returning to Normal hides it, puts the other buttons back in their normal slots and restores the
// 400x300 video at y 64.
TEST_F(WindowSizeTest, ReturningToNormalPutsEveryButtonBackInItsSlot) {
    auto form = start();
    form->show();
    form->command("N640_480_Screen")->trigger();
    EXPECT_EQ(state->windowSizeMode(), 1);
    EXPECT_TRUE(form->mainButton("ReturnButton")->isVisibleTo(form.get()));
    EXPECT_EQ(form->mainButton("ReturnButton")->pos(), QPoint(320, 0));
    EXPECT_EQ(form->mainButton("Exit_Btn")->pos(), QPoint(400, 0));
    EXPECT_EQ(form->findChild<QWidget*>("VideoWindow")->geometry(), QRect(0, 60, 640, 480));
    form->mainButton("ReturnButton")->click();
    EXPECT_EQ(state->windowSizeMode(), 0);
    EXPECT_EQ(form->mainButton("DelViewVideo_Btn")->pos(), QPoint(320, 0));
    EXPECT_EQ(form->mainButton("PrinterImage_Btn")->pos(), QPoint(640, 0));
    EXPECT_EQ(form->mainButton("Exit_Btn")->pos(), QPoint(720, 0));
    EXPECT_FALSE(form->mainButton("ReturnButton")->isVisibleTo(form.get()));
    EXPECT_EQ(form->findChild<QWidget*>("VideoWindow")->geometry(), QRect(0, 64, 400, 300));
}

// While By Resolution is chosen, each picture-size change refits at once without another trigger.
// A 640x480 picture drops the mode to 1, yet the By Resolution command stays checked.
TEST_F(WindowSizeTest, ByResolutionRefitsWhenThePictureChangesShape) {
    auto form = start();
    form->show();
    state->setPictureSize(QSize(1280, 960));
    form->command("NBy_Resolution")->trigger();
    EXPECT_EQ(state->windowSizeMode(), 11);
    EXPECT_EQ(form->findChild<QWidget*>("VideoWindow")->geometry(), QRect(0, 60, 1280, 960));
    state->setPictureSize(QSize(1280, 720)); // a 16:9 format shows unstretched
    EXPECT_EQ(form->findChild<QWidget*>("VideoWindow")->geometry(), QRect(0, 60, 1280, 720));
    EXPECT_EQ(form->findChild<QWidget*>("ClientArea")->size(), QSize(1280, 780));
    state->setPictureSize(QSize(640, 480));
    EXPECT_EQ(state->windowSizeMode(), 1);
    EXPECT_TRUE(form->command("NBy_Resolution")->isChecked());
}

// Maximizing switches to mode 10 and restoring returns to the mode held before, 2 here. A full
// screen picked from the menu instead restores to 0.
TEST_F(WindowSizeTest, MaximizeIsAFullScreenThatRestoreUndoes) {
    auto form = start();
    form->show();
    form->command("N800_600_Screen")->trigger();
    form->showMaximized();
    EXPECT_EQ(state->windowSizeMode(), 10);
    form->showNormal();
    EXPECT_EQ(state->windowSizeMode(), 2) << "back to the size before the maximize";
    EXPECT_TRUE(form->command("N800_600_Screen")->isChecked());
    // A full screen chosen from the menu restores to Normal.
    form->command("NFullScreen")->trigger();
    form->showNormal();
    EXPECT_EQ(state->windowSizeMode(), 0);
}

// Shrinking the window leaves the client layout at kNormalContent, so the scroll area must still
// reach Exit_Btn.
TEST_F(WindowSizeTest, AWindowSmallerThanItsLayoutScrollsToEveryButton) {
    auto form = start();
    form->show();
    form->resize(300, 200);
    auto* scroller = form->findChild<QScrollArea*>("ClientScroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget()->size(), app::kNormalContent) << "the layout keeps its size";
    scroller->ensureWidgetVisible(form->mainButton("Exit_Btn"));
    EXPECT_TRUE(form->mainButton("Exit_Btn")->visibleRegion().isEmpty() == false);
}

// The 2592x1944 picture is centered at (-336,-432) on the 1920x1080 screen. A middle-button drag
// moves it by the mouse delta, clamped between (0,0) and (1920-2592, 1080-1944), which is
// (-672,-864).
TEST_F(WindowSizeTest, AVideoLargerThanTheScreenCanBeDraggedWithinItsRange) {
    auto form = start();
    form->show();
    state->setPictureSize(QSize(2592, 1944));
    form->applyWindowSize(app::kByResolution);
    QWidget* video = form->findChild<QWidget*>("VideoWindow");
    const QPoint start = video->pos();
    EXPECT_EQ(start, QPoint((1920 - 2592) / 2, (1080 - 1944) / 2));
    // Events go straight to the video widget. Press and move carry the button in their buttons
    // state, while the release carries none, as a real release does.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(5, 5), QPointF(global), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      {});
        QCoreApplication::sendEvent(video, &e);
    };
    send(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton);
    send(QEvent::MouseMove, {150, 80}, Qt::MiddleButton);
    // The mouse moved (50,-20) from the press point, and the video moves by exactly that.
    EXPECT_EQ(video->pos(), start + QPoint(50, -20));
    send(QEvent::MouseMove, {5000, 5000}, Qt::MiddleButton);
    EXPECT_EQ(video->pos(), QPoint(0, 0)) << "never past the window's corner";
    send(QEvent::MouseMove, {-5000, -5000}, Qt::MiddleButton);
    EXPECT_EQ(video->pos(), QPoint(1920 - 2592, 1080 - 1944));
    send(QEvent::MouseButtonRelease, {-5000, -5000}, Qt::MiddleButton);
    // After the release a move with no button pressed must leave the video where it is.
    send(QEvent::MouseMove, {0, 0}, Qt::NoButton);
    EXPECT_EQ(video->pos(), QPoint(1920 - 2592, 1080 - 1944)) << "released: no more dragging";
}

} // namespace
