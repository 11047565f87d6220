#include "app/MessageBoxDlg.h"

#include "lang/LangTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

namespace {

QString textOr(const char* key, const char* fallback) {
    const QString t = lang::text(QLatin1String(key));
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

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

TMessageBoxDlg::TMessageBoxDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageBoxDlg"));
    setModal(true);
    icon_ = new QLabel(this);
    icon_->setFixedSize(32, 32);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setMinimumWidth(220);
    message_->setMaximumWidth(520);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    first_ = new QPushButton(this);
    second_ = new QPushButton(this);
    third_ = new QPushButton(this);
    first_->setObjectName(QStringLiteral("OKBtn"));
    second_->setObjectName(QStringLiteral("CancelBtn"));
    third_->setObjectName(QStringLiteral("ThirdBtn"));

    auto* top = new QHBoxLayout;
    top->addWidget(icon_, 0, Qt::AlignTop);
    top->addSpacing(10);
    top->addWidget(message_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(first_);
    buttons->addWidget(second_);
    buttons->addWidget(third_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    using platform::MsgButtons;
    using platform::MsgResult;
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
    connect(third_, &QPushButton::clicked, this, [this] { finishWith(MsgResult::Cancel); });
}

void TMessageBoxDlg::MessageBoxDlg_InfoSet() {
    using platform::MsgButtons;
    const bool yesNo = buttons_ == MsgButtons::YesNo || buttons_ == MsgButtons::YesNoCancel;
    first_->setText(yesNo ? textOr("YesBtn_Dlg", "Yes") : textOr("OKBtn_Dlg", "OK"));
    second_->setText(yesNo ? textOr("NoBtn_Dlg", "No") : textOr("CancelBtn_Dlg", "Cancel"));
    third_->setText(textOr("CancelBtn_Dlg", "Cancel"));
}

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
    second_->setVisible(buttons != MsgButtons::Ok);
    third_->setVisible(buttons == MsgButtons::YesNoCancel);
    first_->setDefault(true);
    first_->setFocus();
    // Closing the box by its frame counts as the cancelling answer.
    result_ = buttons == MsgButtons::Ok      ? platform::MsgResult::Ok
              : buttons == MsgButtons::YesNo ? platform::MsgResult::No
                                             : platform::MsgResult::Cancel;
    adjustSize();
    exec();
    return result_;
}

void installMessageBoxDialog() {
    platform::setMessageBoxHandler([](const QString& text, const QString& caption,
                                      platform::MsgButtons buttons, platform::MsgIcon icon) {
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
