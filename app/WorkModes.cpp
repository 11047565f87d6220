/*
 * Builds the work-mode buttons and keeps the toolbar of each mode. A constant table ties each mode
 * to its button name, toolbar name and need of a renderer. WorkModes fills the mode bar with one
 * exclusive check action per row and routes each press to choose. choose emits modeReset with the
 * old mode, checks the button, stores the mode in ProgramState, then emits modeChosen.
 */
#include "app/WorkModes.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QToolBar>

#include <stdexcept>

namespace app {

namespace {

// The row order is the order of the buttons on the mode bar.
constexpr WorkModeRow kModes[] = {
    {WorkMode::Compare, "ChangeModeTB_Compare", "Compare_ToolBar", true},
    {WorkMode::Cross, "ChangeModeTB_Cross", "Cross_ToolBar", true},
    {WorkMode::VideoCtrl, "ChangeModeTB_VideoCtrl", "VideoCtrl_ToolBar", false},
    {WorkMode::Draw, "ChangeModeTB_Draw", "DrawRuler_ToolBar", true},
    {WorkMode::DeviceCtrl, "ChangeModeTB_DeviceCtrl", "KQ06_DevCtrl_ToolBar", false},
};

} // namespace

QPixmap workModeIcon(WorkMode mode) {
    // Each mode is drawn in a 16 by 16 picture with a transparent background.
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 60, 120);
    p.setPen(QPen(ink, 1.2));
    switch (mode) {
    case WorkMode::Compare: // two pictures side by side
        p.setBrush(QColor(180, 200, 230));
        p.drawRect(QRectF(1.5, 3.5, 7, 9));
        p.setBrush(QColor(240, 200, 150));
        p.drawRect(QRectF(7.5, 3.5, 7, 9));
        break;
    case WorkMode::Cross: // aiming cross
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.drawLine(QPointF(8, 1), QPointF(8, 15));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        break;
    case WorkMode::VideoCtrl: // two sliders
        p.drawLine(QPointF(2, 5), QPointF(14, 5));
        p.drawLine(QPointF(2, 11), QPointF(14, 11));
        p.setBrush(QColor(255, 200, 40));
        p.drawRect(QRectF(4, 2.5, 3, 5));
        p.drawRect(QRectF(9, 8.5, 3, 5));
        break;
    case WorkMode::Draw: // ruler
        p.setBrush(QColor(250, 230, 150));
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        // Ticks fall at 3, 5, 7, 9, 11 and 13; those at 3, 7 and 11 (x % 4 == 3) reach 9, and the
        // rest reach 7.5.
        for (int x = 3; x < 14; x += 2)
            p.drawLine(QPointF(x, 5.5), QPointF(x, x % 4 == 3 ? 9 : 7.5));
        break;
    case WorkMode::DeviceCtrl: // control pad
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 3, 3);
        p.drawLine(QPointF(5, 6), QPointF(5, 10));
        p.drawLine(QPointF(3, 8), QPointF(7, 8));
        p.drawEllipse(QPointF(11, 8), 1.5, 1.5);
        break;
    }
    return icon;
}

std::span<const WorkModeRow> workModeTable() {
    return kModes;
}

const WorkModeRow& workModeRow(WorkMode mode) {
    for (const WorkModeRow& row : kModes)
        if (row.mode == mode)
            return row;
    // Reached only for a mode value that has no row in the table.
    throw std::logic_error("unknown work mode");
}

// With the mode bar as parent, this object is deleted together with the bar.
WorkModes::WorkModes(ProgramState& state, QToolBar& modeBar) : QObject(&modeBar), state_(state) {
    auto* group = new QActionGroup(&modeBar);
    group->setExclusive(true);
    for (const WorkModeRow& row : kModes) {
        QAction* a = modeBar.addAction(QString());
        a->setObjectName(QLatin1String(row.button));
        a->setCheckable(true);
        // Only the button of the mode held in the state starts down.
        a->setChecked(row.mode == state.workMode());
        group->addAction(a);
        buttons_[row.mode] = a;
        connect(a, &QAction::triggered, this, [this, mode = row.mode] { choose(mode); });
    }
}

void WorkModes::registerToolbar(WorkMode mode, QWidget* toolbar) {
    // A name already set is kept; only an unnamed toolbar takes the table's name.
    if (toolbar && toolbar->objectName().isEmpty())
        toolbar->setObjectName(QLatin1String(workModeRow(mode).toolBar));
    toolbars_[mode] = toolbar;
}

QWidget* WorkModes::toolbar(WorkMode mode) const {
    const auto it = toolbars_.find(mode);
    // The QPointer turns null once the toolbar is deleted, so a destroyed toolbar reads as
    // unregistered and hasToolbar gives false.
    return it == toolbars_.end() ? nullptr : it->second.data();
}

QAction* WorkModes::button(WorkMode mode) const {
    const auto it = buttons_.find(mode);
    return it == buttons_.end() ? nullptr : it->second;
}

void WorkModes::ChangeModeTB_ChangeReset() {
    emit modeReset(state_.workMode());
}

void WorkModes::choose(WorkMode mode) {
    // The reset goes out before the state changes, so receivers still see the old mode.
    ChangeModeTB_ChangeReset();
    if (QAction* b = button(mode))
        b->setChecked(true);
    state_.setWorkMode(mode);
    emit modeChosen(mode);
}

} // namespace app
