#pragma once

// The measurement table in the main window: the "Measurement Info" window,
// made once at start and shown without being modal from the "Tool" menu,
// with its options kept in the settings record. It provides the
// measurement table service (measure::MeasureTableSink) that the drawing
// writes its rows to, and asks the drawing's service to clear it when a
// table is loaded and whether rows may be deleted.

#include "app/Part.h"

#include "measure/MeasureTable.h"
#include "measure/MeasureTableSink.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace measure {
class TMeasInfoForm;
}

namespace app {

class MeasureTablePart final : public QObject, public Part {
    Q_OBJECT
public:
    MeasureTablePart();
    ~MeasureTablePart() override;

    const char* name() const override { return "measure table"; }
    void attach(Workbench& bench) override;

    // What the measurement drawing writes its rows to.
    measure::MeasureTableSink* sink();
    measure::MeasureTable& table() { return table_; }
    measure::TMeasInfoForm* window() const;

    // The "Measurement Info" menu item.
    void MeasurementInfo_ToolClick();

private:
    class Sink;

    measure::MeasureTable table_;
    std::unique_ptr<Sink> sink_;
    Workbench* bench_ = nullptr;
    QPointer<measure::TMeasInfoForm> window_; // owned by the main window
    bool placed_ = false;
};

} // namespace app
