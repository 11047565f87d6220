#pragma once

// A main-menu item. Its shortcut is shown in the menu but never handed to
// Qt: the main window dispatches shortcuts itself by menu order (see
// KeyTable.h), so two items may carry one key and hidden items still take
// theirs. The language pass sets "caption"; the shortcut text stays.

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>

namespace app {

class MenuCommand final : public QAction {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    MenuCommand(const QString& caption, const QKeySequence& shortcut, QObject* parent)
        : QAction(parent), shortcut_(shortcut) {
        setCaption(caption);
    }

    QString caption() const { return caption_; }
    void setCaption(const QString& caption) {
        caption_ = caption;
        setText(shortcut_.isEmpty()
                    ? caption
                    : caption + u'\t' + shortcut_.toString(QKeySequence::NativeText));
    }
    QKeySequence menuShortcut() const { return shortcut_; }

    // Whether the command may run. Qt disables every hidden action, so the
    // rules' own answer is kept here for the shortcuts of hidden items.
    bool commandEnabled() const { return commandEnabled_; }
    void setCommandEnabled(bool enabled) {
        commandEnabled_ = enabled;
        setEnabled(enabled);
    }
    // Runs the command as a click would, shown or hidden (a hidden action
    // ignores trigger()).
    void run() {
        if (!commandEnabled_)
            return;
        if (isCheckable())
            setChecked(actionGroup() && actionGroup()->isExclusive() ? true : !isChecked());
        emit triggered(isChecked());
    }

private:
    QString caption_;
    QKeySequence shortcut_;
    bool commandEnabled_ = true;
};

} // namespace app
