/*
 * Supplies the program's modal message box: an optional standard icon, a word-wrapped text that
 * can be selected, and up to three buttons, installed as the platform layer's message-box handler.
 * ShowMessageBox sets the button texts from the language table, then the icon and which buttons
 * show, then sizes everything through placeControls and layoutMessageBox. It centres the dialog
 * and runs it modally, returning either the answer a button stored through finishWith or the
 * cancelling answer set just before exec. installMessageBoxDialog builds one dialog on first use
 * and reuses it for every later message.
 */
#include "app/MessageBoxDlg.h"

#include "lang/Retranslate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace app {

namespace {

// Looks up a language key and falls back to the English text given; both C strings are read as
// Latin-1.
QString textOr(const char* key, const char* fallback) {
    return lang::textOr(QLatin1String(key), QLatin1String(fallback));
}

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
// 12 + 32 + 12 = 56. The text starts right of the icon with a margin on each side, and it stays
// there even when no icon is shown, because it is moved only once, in the constructor.
constexpr int kLabelLeft = kMargin + kIconSize + kMargin;
// Beyond this width the label wraps instead of widening the dialog.
constexpr int kLabelMaxWidth = 480;
constexpr int kButtonGap = 16;

// Every named icon returns at its case with *any still true. Only None, or a value outside the
// enum, reaches the end; there *any is cleared and the returned pixmap is a placeholder that
// callers must not show.
QStyle::StandardPixmap pixmapOf(platform::MsgIcon icon, bool* any) {
    *any = true;
    switch (icon) {
    case platform::MsgIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case platform::MsgIcon::Attention:
        return QStyle::SP_MessageBoxWarning;
    case platform::MsgIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    case platform::MsgIcon::Info:
        return QStyle::SP_MessageBoxInformation;
    case platform::MsgIcon::None:
        break;
    }
    *any = false;
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

// Builds the widgets and their connections once. Text, icon, captions and button visibility change
// on each ShowMessageBox call, because the same dialog is reused.
TMessageBoxDlg::TMessageBoxDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageBoxDlg"));
    setModal(true);
    // A question, not a window to arrange: a title and a close box only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    icon_ = new QLabel(this);
    icon_->setFixedSize(32, 32);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("MessageText"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    first_ = new QPushButton(this);
    second_ = new QPushButton(this);
    third_ = new QPushButton(this);
    first_->setObjectName(QStringLiteral("OKBtn"));
    second_->setObjectName(QStringLiteral("CancelBtn"));
    third_->setObjectName(QStringLiteral("ThirdBtn"));

    icon_->move(kMargin, kMargin);
    message_->move(kLabelLeft, kMargin);

    using platform::MsgButtons;
    using platform::MsgResult;
    // buttons_ is read when the click happens, so the answer follows the mode of the message being
    // shown: Yes in the Yes/No modes, Ok otherwise.
    connect(first_, &QPushButton::clicked, this, [this] {
        finishWith(buttons_ == MsgButtons::YesNo || buttons_ == MsgButtons::YesNoCancel
                       ? MsgResult::Yes
                       : MsgResult::Ok);
    });
    connect(second_, &QPushButton::clicked, this, [this] {
        finishWith(buttons_ == MsgButtons::YesNo || buttons_ == MsgButtons::YesNoCancel
                       ? MsgResult::No
                       : MsgResult::Cancel);
    });
    // Shown only for YesNoCancel, where it always answers Cancel.
    connect(third_, &QPushButton::clicked, this, [this] { finishWith(MsgResult::Cancel); });
}

// Run on every message, so a language change between messages shows in the button captions.
void TMessageBoxDlg::MessageBoxDlg_InfoSet() {
    using platform::MsgButtons;
    const bool yesNo = buttons_ == MsgButtons::YesNo || buttons_ == MsgButtons::YesNoCancel;
    first_->setText(yesNo ? textOr("YesBtn_Dlg", "Yes") : textOr("OKBtn_Dlg", "OK"));
    second_->setText(yesNo ? textOr("NoBtn_Dlg", "No") : textOr("CancelBtn_Dlg", "Cancel"));
    third_->setText(textOr("CancelBtn_Dlg", "Cancel"));
}

// accept() ends the exec() in ShowMessageBox, which then returns the value stored here.
void TMessageBoxDlg::finishWith(platform::MsgResult result) {
    result_ = result;
    accept();
}

platform::MsgResult TMessageBoxDlg::ShowMessageBox(const QString& text, const QString& caption,
                                                   platform::MsgButtons buttons,
                                                   platform::MsgIcon icon) {
    using platform::MsgButtons;
    buttons_ = buttons;
    MessageBoxDlg_InfoSet();
    setWindowTitle(caption);
    message_->setText(text);
    bool hasIcon = false;
    const QStyle::StandardPixmap which = pixmapOf(icon, &hasIcon);
    icon_->setVisible(hasIcon);
    if (hasIcon)
        icon_->setPixmap(style()->standardIcon(which).pixmap(32, 32));
    // Ok shows one button, YesNo shows two, and YesNoCancel shows all three. This must happen
    // before placeControls, which lays out only the buttons that are not hidden.
    second_->setVisible(buttons != MsgButtons::Ok);
    third_->setVisible(buttons == MsgButtons::YesNoCancel);
    // Enter answers with the first button: Yes or Ok.
    first_->setDefault(true);
    first_->setFocus();
    placeControls();
    // Closing the box by its frame counts as the cancelling answer.
    result_ = buttons == MsgButtons::Ok      ? platform::MsgResult::Ok
              : buttons == MsgButtons::YesNo ? platform::MsgResult::No
                                             : platform::MsgResult::Cancel;
    // Centred on the screen, as the program's message box always was.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Taken after placeControls has fixed the size, so the centring uses the final frame.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    exec();
    return result_;
}

// The label as wide as its text needs (a long text wraps at a readable
// width), the dialog around it, the buttons under both.
void TMessageBoxDlg::placeControls() {
    const QFontMetrics metrics(message_->font());
    int textWidth = 0;
    // Each explicit line is measured on its own, because a newline breaks the text where the
    // widest line decides the width.
    for (const QString& line : message_->text().split(u'\n'))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    // Example: a widest line of 300 px gives a 320 px label, and one of 700 px is capped at 480,
    // where heightForWidth then supplies the taller, wrapped height.
    const int labelWidth = std::min(textWidth + 20, kLabelMaxWidth);
    message_->resize(labelWidth, message_->heightForWidth(labelWidth));
    std::vector<QPushButton*> shown;
    std::vector<int> widths;
    for (QPushButton* b : {first_, second_, third_})
        if (!b->isHidden()) {
            b->adjustSize();
            b->resize(std::max(b->width(), 80), b->height());
            shown.push_back(b);
            widths.push_back(b->width());
        }
    const MessageBoxLayout layout = layoutMessageBox(kLabelLeft + labelWidth, widths);
    // geometry().bottom() is y + height - 1. A label at 12 that is 20 high ends at 31; max(31, 44)
    // + 16 places the buttons at 60.
    const int top = std::max(message_->geometry().bottom(), kMargin + kIconSize) + kButtonGap;
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->move(layout.buttonCentres[i] - shown[i]->width() / 2, top);
    // Uses the first shown button's height; the fixed size also keeps the user from resizing the
    // box.
    const int height = top + (shown.empty() ? 0 : shown.front()->height()) + kMargin;
    setFixedSize(layout.width, height);
}

// Pure arithmetic, so it can be checked without widgets. Example: labelRight 376 with two 80 px
// buttons gives width max(391, 200) = 391, and centres at 130 and 260.
MessageBoxLayout layoutMessageBox(int labelRight, const std::vector<int>& buttonWidths) {
    MessageBoxLayout out;
    int buttonsTogether = 40;
    for (int w : buttonWidths)
        buttonsTogether += w;
    out.width = std::max(labelRight + 15, buttonsTogether);
    const int n = int(buttonWidths.size());
    if (n == 1) {
        out.buttonCentres = {out.width / 2};
    } else if (n == 2) {
        // Two buttons sit at the thirds. If they would crowd, both are pushed out by half the
        // shortfall, rounded up. Example: width 200 gives c = 66; two 100 px buttons need 120;
        // push = 27, so the centres are 39 and 159, exactly 120 apart.
        int c = out.width / 3;
        const int needed = buttonWidths[0] / 2 + buttonWidths[1] / 2 + 20;
        int ok = c;
        int cancel = 2 * c;
        if (c < needed) {
            const int push = (needed - c + 1) / 2;
            ok -= push;
            cancel += push;
        }
        out.buttonCentres = {ok, cancel};
    } else if (n > 2) {
        // Yes, No and Cancel: evenly spread, never closer than a button apart.
        const int widest = *std::max_element(buttonWidths.begin(), buttonWidths.end());
        // Example: width 391 with three 80 px buttons gives step max(97, 90) = 97 and centres at
        // 98, 195 and 292. With no buttons there are no centres, and the width is max(labelRight +
        // 15, 40).
        const int step = std::max(out.width / (n + 1), widest + 10);
        out.width = std::max(out.width, step * (n + 1));
        for (int i = 0; i < n; ++i)
            out.buttonCentres.push_back(out.width / 2 + (2 * i - (n - 1)) * step / 2);
    }
    return out;
}

void installMessageBoxDialog() {
    platform::setMessageBoxHandler([](const QString& text, const QString& caption,
                                      platform::MsgButtons buttons, platform::MsgIcon icon) {
        // One dialog is shared by every call. The QPointer turns null once the dialog is deleted,
        // so a call after that builds a new one.
        static QPointer<TMessageBoxDlg> dialog;
        if (!dialog) {
            dialog = new TMessageBoxDlg;
            // Gone before the application object, which it needs.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete dialog.data(); });
        }
        return dialog->ShowMessageBox(text, caption, buttons, icon);
    });
}

} // namespace app
