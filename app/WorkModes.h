#pragma once

// The work modes of the mode toolbar and the toolbar each one shows. A
// part registers its toolbar for a mode; a mode without a registered
// toolbar is not offered. Which toolbar is visible is decided by the action
// rules, never here.

#include "app/ProgramState.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <map>
#include <span>

class QAction;
class QActionGroup;
class QToolBar;
class QWidget;

namespace app {

struct WorkModeRow {
    WorkMode mode;
    const char* button;  // object name of the mode button
    const char* toolBar; // object name of the toolbar it shows
    bool needsRenderer;  // drawn over the video (no use without a renderer)
};
std::span<const WorkModeRow> workModeTable();
const WorkModeRow& workModeRow(WorkMode mode);
// The small picture of a mode button.
QPixmap workModeIcon(WorkMode mode);

class WorkModes final : public QObject {
    Q_OBJECT
public:
    // Fills `modeBar` with one check button per mode.
    WorkModes(ProgramState& state, QToolBar& modeBar);

    void registerToolbar(WorkMode mode, QWidget* toolbar);
    QWidget* toolbar(WorkMode mode) const;
    bool hasToolbar(WorkMode mode) const { return toolbar(mode) != nullptr; }
    QAction* button(WorkMode mode) const;

    // A mode button pressed (also by the program): the reset step first,
    // then the mode. Choosing the mode that is down runs it again.
    void choose(WorkMode mode);
    // Lets every part leave what the current mode left behind (released
    // compare buttons, a cleared drawing frame, ...).
    void ChangeModeTB_ChangeReset();

signals:
    // Before a mode is entered, with the mode that is down now.
    void modeReset(app::WorkMode current);
    // After the mode was chosen (also when it was already down).
    void modeChosen(app::WorkMode mode);

private:
    ProgramState& state_;
    std::map<WorkMode, QPointer<QWidget>> toolbars_;
    std::map<WorkMode, QAction*> buttons_;
};

} // namespace app
