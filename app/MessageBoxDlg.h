#pragma once

#include "platform/MessageBox.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;

namespace app {

// Where the message box puts its buttons: wide enough for its text, and at
// least for its buttons side by side. Two buttons sit at a third and two
// thirds of the width, pushed apart when they would touch; one is centred.
struct MessageBoxLayout {
    int width = 0;
    std::vector<int> buttonCentres;
};
MessageBoxLayout layoutMessageBox(int labelRight, const std::vector<int>& buttonWidths);

// The program's own modal message box: a text, one of four icons and OK
// (with Cancel), or Yes and No (with Cancel).
class TMessageBoxDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TMessageBoxDlg(QWidget* parent = nullptr);

    platform::MsgResult ShowMessageBox(const QString& text, const QString& caption,
                                       platform::MsgButtons buttons, platform::MsgIcon icon);

    // Button texts from the current language.
    void MessageBoxDlg_InfoSet();

private:
    void finishWith(platform::MsgResult result);
    void placeControls();

    QLabel* icon_;
    QLabel* message_;
    QPushButton* first_;
    QPushButton* second_;
    QPushButton* third_;
    platform::MsgButtons buttons_ = platform::MsgButtons::Ok;
    platform::MsgResult result_ = platform::MsgResult::Cancel;
};

// Makes the dialog the handler of platform::ShowMessageBox. The dialog is
// made on first use, so messages raised while the main window is still
// being built are shown too.
void installMessageBoxDialog();

} // namespace app
