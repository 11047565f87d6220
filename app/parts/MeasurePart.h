#pragma once

// The measurement in the main window: the scale library (the named scales
// and the one in force) and the ruler dialog that shows it. The library is
// opened at start, so a first start builds and saves the scale file and
// puts record 1 in force; a language change renames the default scales.

#include "app/Part.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include "measure/MeasureTableSink.h"
#include "measure/SetRulerDlg.h"

namespace app {

class MeasurePart final : public QObject, public Part {
    Q_OBJECT
public:
    MeasurePart();
    ~MeasurePart() override;

    const char* name() const override { return "measure"; }
    void attach(Workbench& bench) override;

    measure::ScaleLibrary* scales() const { return scales_.get(); }
    measure::TSetRulerDlg* rulerDialog() const { return ruler_.data(); }
    // Where finished measurements go (the measurement table window); set by
    // the program before the parts attach, may stay unset.
    void setTableSink(measure::MeasureTableSink* sink) { tableSink_ = sink; }

private:
    measure::MeasureTableSink* tableSink_ = nullptr;
    std::unique_ptr<measure::ScaleLibrary> scales_;
    QPointer<measure::TSetRulerDlg> ruler_; // owned by the main window
};

} // namespace app
