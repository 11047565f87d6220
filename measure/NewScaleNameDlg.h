#pragma once

#include <QDialog>
#include <optional>

class QGroupBox;
class QLineEdit;

namespace measure {

// Asks for the name of a new or renamed scale ("New").
class TNewScaleNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNewScaleNameDlg(QWidget* parent = nullptr);

    // Starts the edit with `name`.
    void setStartName(const QString& name);
    // The name accepted by OK, without control characters.
    QString enteredName() const { return entered_; }
    void NewScaleNameDlg_InfoSet();

    QLineEdit* InputNameEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();

    QGroupBox* group_ = nullptr;
    QString entered_;
};

// Shows the dialog until a non-empty name is entered; nothing when the user
// cancels. Renaming starts from the current name, a new scale from "New".
std::optional<QString> askScaleName(QWidget* parent, const QString& startName);

} // namespace measure
