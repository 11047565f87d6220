/*
 * Holds the single ruler dialog in a function-local QPointer, creates it when the start-up
 * sequence reaches its form id, and refreshes its texts and default scales once a language is
 * applied.
 */
#include "measure/MeasureStartupHooks.h"

#include "measure/SetRulerDlg.h"

#include "app/MainForm.h"

#include <QPointer>
#include <QWidget>

namespace measure {

namespace {
QPointer<TSetRulerDlg>& rulerDialog() {
    // A QPointer turns null when Qt deletes the dialog, so callers get nullptr rather than a
    // dangling pointer.
    static QPointer<TSetRulerDlg> dlg;
    return dlg;
}
} // namespace

TSetRulerDlg* setRulerDlg() {
    return rulerDialog().data();
}

void MeasureStartupHooks::createForm(app::FormId id, app::TMainForm& form) {
    if (id != app::FormId::TSetRulerDlg || rulerDialog())
        return;
    // Owned by the main window for the whole run, shown only on demand.
    rulerDialog() = new TSetRulerDlg(static_cast<QWidget*>(&form));
    rulerDialog()->hide();
}

void MeasureStartupHooks::languageApplied(const QString&) {
    if (TSetRulerDlg* dlg = rulerDialog()) {
        dlg->RulerScaleDlg_InfoSet();
        dlg->BuildDefaultScales(true);
    }
}

std::shared_ptr<app::StartupHooks> makeMeasureStartupHooks() {
    return std::make_shared<MeasureStartupHooks>();
}

} // namespace measure
