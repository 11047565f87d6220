// The program's own message box, answered by clicking its buttons.

#include "AppTestSupport.h"

#include "app/MessageBoxDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Clicks the named button of the dialog once it is up; an empty name
// closes it by its frame.
void answerWith(app::TMessageBoxDlg& dialog, const QString& button) {
    // A zero-delay single shot runs only once the event loop turns, which is inside the modal loop
    // that ShowMessageBox enters, so the answer lands on a dialog that is already up; with the
    // dialog as context the call is dropped if the dialog is gone.
    QTimer::singleShot(0, &dialog, [&dialog, button] {
        if (button.isEmpty()) {
            // Rejecting stands in for closing by the frame; the cases expect this to give Cancel
            // in an OkCancel box but Ok in a box with only OK.
            dialog.reject();
            return;
        }
        // Buttons are found by object name, so the names in the cases must match the dialog's
        // child names exactly.
        QPushButton* b = dialog.findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible()) << button.toStdString();
        b->click();
    });
}

// One dialog serves every case, so each ShowMessageBox must reset the buttons, texts and title
// left by the one before; the title check after every call exercises that.
TEST(MessageBoxDlg, ButtonsGiveTheirResults) {
    apptest::application();
    app::TMessageBoxDlg dialog;
    struct Case {
        MsgButtons buttons;
        const char* click;
        MsgResult expected;
    };
    // The same two names give different results by button set: OKBtn gives Yes and CancelBtn gives
    // No in a YesNo box, and the third button of YesNoCancel gives Cancel.
    const Case cases[] = {
        {MsgButtons::OkCancel, "OKBtn", MsgResult::Ok},
        {MsgButtons::OkCancel, "CancelBtn", MsgResult::Cancel},
        {MsgButtons::OkCancel, "", MsgResult::Cancel},
        {MsgButtons::Ok, "OKBtn", MsgResult::Ok},
        {MsgButtons::Ok, "", MsgResult::Ok},
        {MsgButtons::YesNo, "OKBtn", MsgResult::Yes},
        {MsgButtons::YesNo, "CancelBtn", MsgResult::No},
        {MsgButtons::YesNoCancel, "ThirdBtn", MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.buttons)) + " " + c.click);
        // The answer must be scheduled before ShowMessageBox, which does not return until the
        // dialog closes.
        answerWith(dialog, QLatin1String(c.click));
        EXPECT_EQ(dialog.ShowMessageBox("text", "caption", c.buttons, MsgIcon::Attention),
                  c.expected);
        EXPECT_EQ(dialog.windowTitle(), "caption");
    }
}

TEST(MessageBoxDlg, OnlyTheButtonsAskedForShow) {
    apptest::application();
    app::TMessageBoxDlg dialog;
    // Visibility only means something while the dialog is shown, so the checks run inside the
    // modal loop and the click ends it.
    QTimer::singleShot(0, &dialog, [&dialog] {
        EXPECT_FALSE(dialog.findChild<QPushButton*>("CancelBtn")->isVisible());
        EXPECT_EQ(dialog.findChild<QPushButton*>("OKBtn")->text(), "OK");
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    dialog.ShowMessageBox("only OK", "c", MsgButtons::Ok, MsgIcon::Info);
}

// The expected centres put n buttons at multiples of width / (n + 1) in integer division: 615 / 3
// gives 205 and 410, 130 / 2 gives 65, and 360 / 4 gives 90, 180 and 270; the second and fourth
// cases show centres moved off those points.
TEST(MessageBoxLayout, ButtonsAtThirdsPushedApartWhenTheyWouldTouch) {
    struct Case {
        int labelRight;
        std::vector<int> buttons;
        int width;
        std::vector<int> centres;
    };
    const Case cases[] = {
        {600, {80, 80}, 615, {205, 410}}, // a long text: thirds of its width
        {100, {80, 80}, 200, {49, 149}},  // c = 66 < 100: pushed apart by 17 each
        {100, {90}, 130, {65}},           // one button: centred
        {50, {75, 75}, 190, {47, 142}},   // as wide as the buttons need
        {300, {80, 80, 80}, 360, {90, 180, 270}},
    };
    // The overlap check halves widths in integer division, so an odd width rounds down on both
    // sides.
    for (const Case& c : cases) {
        const app::MessageBoxLayout l = app::layoutMessageBox(c.labelRight, c.buttons);
        EXPECT_EQ(l.width, c.width) << c.labelRight;
        EXPECT_EQ(l.buttonCentres, c.centres) << c.labelRight;
        // Buttons never overlap.
        for (size_t i = 1; i < c.buttons.size(); ++i)
            EXPECT_GE(l.buttonCentres[i] - c.buttons[i] / 2,
                      l.buttonCentres[i - 1] + c.buttons[i - 1] / 2);
    }
}

// Sizes are read inside the modal loop, after the dialog has laid itself out for that message.
TEST(MessageBoxDlg, TheBoxFitsItsTextAndDoesNotGrowWithEveryMessage) {
    apptest::application();
    app::TMessageBoxDlg dialog;
    QSize first;
    QSize again;
    QTimer::singleShot(0, &dialog, [&] {
        first = dialog.size();
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    dialog.ShowMessageBox("A short message.", "c", MsgButtons::OkCancel, MsgIcon::Info);
    QTimer::singleShot(0, &dialog, [&] {
        auto* label = dialog.findChild<QLabel*>("MessageText");
        // The long text must fit wholly inside the box, so the box may grow for it.
        EXPECT_TRUE(dialog.rect().contains(label->geometry()));
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    // 300 characters with spaces only at 40 and 200 leave word wrap two places to break, so the
    // label needs a wide box.
    dialog.ShowMessageBox(QString(300, u'x').replace(40, 1, " ").replace(200, 1, " "), "c",
                          MsgButtons::OkCancel, MsgIcon::Info);
    QTimer::singleShot(0, &dialog, [&] {
        again = dialog.size();
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    // The third message has the same length as the first, so an equal size shows the box shrinks
    // back after the long text instead of keeping its largest size.
    dialog.ShowMessageBox("A short message!", "c", MsgButtons::OkCancel, MsgIcon::Info);
    EXPECT_EQ(again, first) << "the same length of text, the same box";
}

} // namespace
