// The program's own message box, answered by clicking its buttons.

#include "AppTestSupport.h"

#include "app/MessageBoxDlg.h"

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
    QTimer::singleShot(0, &dialog, [&dialog, button] {
        if (button.isEmpty()) {
            dialog.reject();
            return;
        }
        QPushButton* b = dialog.findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible()) << button.toStdString();
        b->click();
    });
}

TEST(MessageBoxDlg, ButtonsGiveTheirResults) {
    apptest::application();
    app::TMessageBoxDlg dialog;
    struct Case {
        MsgButtons buttons;
        const char* click;
        MsgResult expected;
    };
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
        answerWith(dialog, QLatin1String(c.click));
        EXPECT_EQ(dialog.ShowMessageBox("text", "caption", c.buttons, MsgIcon::Attention),
                  c.expected);
        EXPECT_EQ(dialog.windowTitle(), "caption");
    }
}

TEST(MessageBoxDlg, OnlyTheButtonsAskedForShow) {
    apptest::application();
    app::TMessageBoxDlg dialog;
    QTimer::singleShot(0, &dialog, [&dialog] {
        EXPECT_FALSE(dialog.findChild<QPushButton*>("CancelBtn")->isVisible());
        EXPECT_EQ(dialog.findChild<QPushButton*>("OKBtn")->text(), "OK");
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    dialog.ShowMessageBox("only OK", "c", MsgButtons::Ok, MsgIcon::Info);
}

} // namespace
