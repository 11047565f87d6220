// The keys of the main window: the key table, the menu-order shortcut rule
// and the key filter's press and release pairs.

#include "AppTestSupport.h"

#include "app/KeyFilter.h"
#include "app/KeyTable.h"
#include "app/MainForm.h"
#include "app/MenuCommand.h"
#include "app/ProgramState.h"
#include "app/Workbench.h"
#include "platform/Clock.h"

#include <QAction>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using app::KeyAction;
using app::KeyConditions;

// The held flag belongs to the row, not to the conditions, so Up stays a held key even when its
// condition fails and its action is None.
TEST(KeyTable, EachKeyNeedsItsCondition) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyConditions now;
        KeyAction action;
        bool held;
    };
    // Each condition set starts from a default KeyConditions and turns on only what its keys need:
    // live sets two flags, and each of the others sets one.
    KeyConditions live;
    live.connected = true;
    live.captureOffered = true;
    KeyConditions liveNoCapture = live;
    liveNoCapture.captureOffered = false;
    KeyConditions remote;
    remote.kq06Remote = true;
    KeyConditions toolbar;
    toolbar.kq06ToolbarVisible = true;
    KeyConditions kq12;
    kq12.kq06OrKq12 = true;
    const Case cases[] = {
        {Qt::Key_Space, {}, live, KeyAction::Capture, false},
        {Qt::Key_Space, {}, liveNoCapture, KeyAction::None, false},
        {Qt::Key_Space, {}, {}, KeyAction::None, false},
        {Qt::Key_V, {}, live, KeyAction::RecordToggle, false},
        {Qt::Key_C, {}, toolbar, KeyAction::Kq06RemoteToggle, false},
        {Qt::Key_C, {}, live, KeyAction::None, false},
        {Qt::Key_4, {}, remote, KeyAction::Kq06ManualFocus, false},
        {Qt::Key_6, {}, remote, KeyAction::Kq06SingleAutoFocus, false},
        {Qt::Key_S, {}, remote, KeyAction::Kq06Snapshot, false},
        {Qt::Key_Up, {}, remote, KeyAction::Kq06ZoomIn, true},
        {Qt::Key_Up, {}, live, KeyAction::None, true},
        {Qt::Key_Plus, Qt::KeypadModifier, remote, KeyAction::Kq06ZoomIn, true},
        {Qt::Key_Minus, Qt::KeypadModifier, remote, KeyAction::Kq06ZoomOut, true},
        {Qt::Key_W, {}, remote, KeyAction::Kq06StepZoomIn, true},
        {Qt::Key_PageUp, {}, remote, KeyAction::Kq06LightUp, true},
        {Qt::Key_Left, {}, remote, KeyAction::Kq06LightDown, true},
        {Qt::Key_F12, {}, kq12, KeyAction::DeviceInformation, false},
        {Qt::Key_Z, {}, live, KeyAction::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // A row is found by key and modifiers alone; keyActionFor then applies the conditions, so
        // a found row can still yield None.
        const app::KeyRow* row = app::findKeyRow(c.key, c.modifiers);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(app::keyActionFor(*row, c.now), c.action);
        EXPECT_EQ(row->held, c.held);
    }
    // Keys that are not the window's go to the focused control.
    EXPECT_EQ(app::findKeyRow(Qt::Key_Plus, {}), nullptr) << "only the keypad's plus";
    EXPECT_EQ(app::findKeyRow(Qt::Key_A, {}), nullptr);
    EXPECT_EQ(app::findKeyRow(Qt::Key_V, Qt::ControlModifier), nullptr);
}

TEST(Shortcuts, TheFirstItemInMenuOrderDecidesShownOrHidden) {
    // Each entry is a shortcut and whether its item is enabled. The search takes the first entry
    // in menu order whose shortcut matches and returns its index, or -1 when that entry is
    // disabled or nothing matches, so hidden items still win.
    const std::vector<app::ShortcutEntry> menu{
        {QKeySequence("Ctrl+F3"), true},  // a hidden 16:9 size
        {QKeySequence("Ctrl+F5"), true},  // the hidden 1280*720
        {QKeySequence("Ctrl+F5"), true},  // 1280*800: never reached
        {QKeySequence("Ctrl+F6"), false}, // disabled
        {QKeySequence("Ctrl+F6"), true},  // not reached either
        {QKeySequence(), true},
    };
    EXPECT_EQ(app::findShortcutTarget(menu, Qt::CTRL | Qt::Key_F3), 0);
    EXPECT_EQ(app::findShortcutTarget(menu, Qt::CTRL | Qt::Key_F5), 1);
    // Ctrl+F6 first matches the disabled entry at index 3, so the enabled entry at index 4 is
    // never tried and the result is -1.
    EXPECT_EQ(app::findShortcutTarget(menu, Qt::CTRL | Qt::Key_F6), -1);
    EXPECT_EQ(app::findShortcutTarget(menu, Qt::CTRL | Qt::Key_F7), -1);
    EXPECT_EQ(app::findShortcutTarget(menu, QKeyCombination(Qt::Key_F5)), -1);
}

// The filter of a real main window, fed with key events.
struct KeyFilterTest : ::testing::Test {
    KeyFilterTest() {
        apptest::application();
        // An empty part list builds the shell alone; the filter is then reached as the window's
        // child object.
        form = std::make_unique<app::TMainForm>(state, app::TMainForm::PartList{}, clock);
        filter = form->findChild<app::KeyFilter*>();
        app::Workbench& bench = form->workbench();
        // Zoom in gets both a press and a release handler, logging zoom in and zoom stop; record
        // and info get a press handler only.
        bench.setKeyHandler(
            KeyAction::Kq06ZoomIn, [this] { log << "zoom in"; }, [this] { log << "zoom stop"; });
        bench.setKeyHandler(KeyAction::RecordToggle, [this] { log << "record"; });
        bench.setKeyHandler(KeyAction::DeviceInformation, [this] { log << "info"; });
    }
    // Returns whether the filter took the key; false means the key goes on to the focused control.
    bool press(int key, bool repeat = false, Qt::KeyboardModifiers m = {}) {
        QKeyEvent e(QEvent::KeyPress, key, m, QString(), repeat);
        return filter->keyPressed(e);
    }
    bool release(int key, bool repeat = false) {
        QKeyEvent e(QEvent::KeyRelease, key, {}, QString(), repeat);
        return filter->keyReleased(e);
    }
    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    app::ProgramState state;
    // Declared after state and clock, so it is destroyed before the objects its constructor was
    // given.
    std::unique_ptr<app::TMainForm> form;
    app::KeyFilter* filter = nullptr;
    QStringList log;
};

TEST_F(KeyFilterTest, AHeldKeySendsItsReleaseOnceAndIgnoresAutoRepeat) {
    state.setKq06RemoteOn(true);
    EXPECT_TRUE(press(Qt::Key_Up));
    // An auto-repeat press of the held key is taken but logs nothing, so one press gives one zoom
    // in.
    EXPECT_TRUE(press(Qt::Key_Up, true)) << "auto-repeat is the window's and does nothing";
    // An auto-repeat release does not end the hold either; only the real release below logs zoom
    // stop.
    EXPECT_TRUE(release(Qt::Key_Up, true));
    EXPECT_TRUE(press(Qt::Key_V)) << "another key while one is held";
    EXPECT_TRUE(release(Qt::Key_Up));
    EXPECT_FALSE(filter->keyHeld());
    EXPECT_EQ(log, (QStringList{"zoom in", "zoom stop"}));
}

TEST_F(KeyFilterTest, LosingTheFocusReleasesAHeldButton) {
    state.setKq06RemoteOn(true);
    press(Qt::Key_Up);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    // Deactivating the application ends the hold and runs the zoom release handler at once.
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(filter->keyHeld());
    EXPECT_EQ(log, (QStringList{"zoom in", "zoom stop"}));
    EXPECT_FALSE(release(Qt::Key_Up)) << "the late release is nobody's";
    EXPECT_EQ(log.size(), 2);
}

TEST_F(KeyFilterTest, KeysWhoseConditionFailsAreHeldButDoNothing) {
    // V is held even while its condition fails, and it logs record only after a device is
    // connected.
    EXPECT_TRUE(press(Qt::Key_V)) << "V is the window's even while disconnected";
    EXPECT_TRUE(filter->keyHeld());
    EXPECT_TRUE(release(Qt::Key_V));
    state.setDeviceConnected(true);
    press(Qt::Key_V);
    release(Qt::Key_V);
    EXPECT_EQ(log, QStringList{"record"});
    EXPECT_FALSE(press(Qt::Key_A)) << "other keys reach the focused control";
}

TEST_F(KeyFilterTest, TheDeviceInformationKeyIsLetGoAtOnce) {
    state.setModel(false, false, true);
    // F12 is not a held key, so nothing is held after its press.
    EXPECT_TRUE(press(Qt::Key_F12));
    EXPECT_FALSE(filter->keyHeld());
    EXPECT_EQ(log, QStringList{"info"});
}

TEST_F(KeyFilterTest, MenuShortcutsRunTheFirstEnabledItemInMenuOrder) {
    int hidden169 = 0;
    int shown1280 = 0;
    QObject::connect(form->command("N1280_720_Screen"), &QAction::triggered, [&] { ++hidden169; });
    QObject::connect(form->command("N1280_800_Screen"), &QAction::triggered, [&] { ++shown1280; });
    EXPECT_FALSE(form->command("N1280_720_Screen")->isVisible());
    // Ctrl+F5 runs the hidden 1280x720 item, which comes first in menu order, and not the visible
    // 1280x800 one.
    EXPECT_TRUE(press(Qt::Key_F5, false, Qt::ControlModifier));
    EXPECT_EQ(hidden169, 1);
    EXPECT_EQ(shown1280, 0);
    static_cast<app::MenuCommand*>(form->command("N1280_720_Screen"))->setCommandEnabled(false);
    // With the first item disabled the key is not taken at all, and the 1280x800 item still does
    // not run.
    EXPECT_FALSE(press(Qt::Key_F5, false, Qt::ControlModifier));
    EXPECT_EQ(shown1280, 0) << "a disabled first item keeps the key from the next";
}

} // namespace
