/*
 * Asks the user for the name of a new scale in a modal dialog with a line edit inside a titled
 * group and OK and Cancel buttons. Its texts come from the language table on every show. OK passes
 * the typed text through sanitizeScaleName and accepts the dialog even when nothing is left, after
 * a warning. askScaleName reruns the same dialog until it gets a non-empty name or the user
 * cancels.
 */
#include "measure/NewScaleNameDlg.h"

#include "measure/ScaleFile.h"

#include "lang/LangTexts.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace measure {

TNewScaleNameDlg::TNewScaleNameDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewScaleNameDlg"));
    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("PleaseNewName_GB"));
    // Starts as "New" and holds at most 200 characters; setStartName replaces the text and selects
    // it before each run.
    InputNameEdit = new QLineEdit(QStringLiteral("New"), group_);
    InputNameEdit->setObjectName(QStringLiteral("InputNameEdit"));
    InputNameEdit->setMaxLength(200);
    auto* inner = new QVBoxLayout(group_);
    inner->addWidget(InputNameEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OKBtnClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addWidget(buttons);
    NewScaleNameDlg_InfoSet();
}

void TNewScaleNameDlg::NewScaleNameDlg_InfoSet() {
    setWindowTitle(lang::text(QStringLiteral("NewScaleNameInfoDlg_nsnDlg")));
    group_->setTitle(lang::text(QStringLiteral("PleaseNewName_GB_nsnDlg")));
    // The button box is not kept as a member, so its buttons are found among the children to
    // rename them.
    if (auto* box = findChild<QDialogButtonBox*>()) {
        box->button(QDialogButtonBox::Ok)->setText(lang::text(QStringLiteral("OKBtn_Dlg")));
        box->button(QDialogButtonBox::Cancel)->setText(lang::text(QStringLiteral("CancelBtn_Dlg")));
    }
}

void TNewScaleNameDlg::setStartName(const QString& name) {
    InputNameEdit->setText(name);
    InputNameEdit->selectAll();
}

// Setting the texts again on every show picks up a language change made after the dialog was
// built.
void TNewScaleNameDlg::showEvent(QShowEvent* event) {
    NewScaleNameDlg_InfoSet();
    QDialog::showEvent(event);
}

// Accepts even an empty result, so the caller must check enteredName and ask again.
void TNewScaleNameDlg::OKBtnClick() {
    entered_ = sanitizeScaleName(InputNameEdit->text());
    if (entered_.isEmpty())
        platform::ShowMessageBox(QStringLiteral("Scale name can not is empty"),
                                 QStringLiteral("Attention"), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Attention);
    accept();
}

std::optional<QString> askScaleName(QWidget* parent, const QString& startName) {
    TNewScaleNameDlg dlg(parent);
    QString start = startName;
    // Asked again until the user gives a name or cancels.
    for (;;) {
        dlg.setStartName(start);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        if (!dlg.enteredName().isEmpty())
            return dlg.enteredName();
        // After an empty name, the next run starts from startName, not from what was typed.
        start = startName;
    }
}

} // namespace measure
