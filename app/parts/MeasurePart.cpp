#include "app/parts/MeasurePart.h"

#include "app/ProgramState.h"
#include "app/Workbench.h"

#include "measure/Labels.h"
#include "measure/ScaleLibrary.h"
#include "measure/SetRulerDlg.h"
#include "platform/Paths.h"

#include <QMainWindow>

namespace app {

MeasurePart::MeasurePart() = default;
MeasurePart::~MeasurePart() = default;

void MeasurePart::attach(Workbench& bench) {
    ProgramState& state = bench.state();
    const DefDataRecord& d = state.settings().DefData;

    // Measurement labels start with the stored options, clamped to their ranges.
    measure::CurrentLabelOptions = measure::labelOptionsFromSettings(
        {d.SMI_TextColor, d.SMI_Precision, d.SMI_DisplayUnit, d.SMI_Line, d.SMI_Polygon,
         d.SMI_Circle, d.SMI_Ellipse, d.SMI_Arc, d.SMI_Arch, d.SMI_DispInfoPosition});

    scales_ = std::make_unique<measure::ScaleLibrary>(
        state.settings().UserDataDir, platform::assetPath(QStringLiteral("Sys/DefScaleData.ini")));
    scales_->setWideFormat(state.wideFormat());
    scales_->open();

    // Owned by the main window for the whole run, shown only on demand.
    ruler_ = new measure::TSetRulerDlg(*scales_, &bench.window());
    ruler_->hide();

    // The default scales differ between 4:3 and 16:9 pictures.
    connect(&state, &ProgramState::pictureSizeChanged, this,
            [this, &state] { scales_->setWideFormat(state.wideFormat()); });
    connect(&bench, &Workbench::languageApplied, this, [this](const QString&, bool changed) {
        if (!ruler_)
            return;
        ruler_->RulerScaleDlg_InfoSet();
        if (changed)
            ruler_->BuildDefaultScales(true);
    });
}

} // namespace app
