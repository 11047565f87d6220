#pragma once

// The measurement windows' part in the program start: the ruler dialog is
// created at its place in the form order, so a first start builds and
// saves the scale file and puts record 1 in force; a language change
// renames the default scales.

#include "app/StartupHooks.h"

#include <memory>

namespace measure {

class TSetRulerDlg;

class MeasureStartupHooks : public app::StartupHooks {
public:
    void createForm(app::FormId id, app::TMainForm& form) override;
    void languageApplied(const QString& language) override;
};

std::shared_ptr<app::StartupHooks> makeMeasureStartupHooks();

// The one ruler dialog of the process; nullptr before it is created. The
// lens code (SetCurrentScale) and the connect flow (ReloadScaleFile) reach
// it here.
TSetRulerDlg* setRulerDlg();

} // namespace measure
