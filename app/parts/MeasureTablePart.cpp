#include "app/parts/MeasureTablePart.h"

#include "app/ProgramState.h"
#include "app/Workbench.h"
#include "app/services/MeasureDrawingService.h"
#include "app/services/StillService.h"

#include "measure/MeasInfoForm.h"
#include "measure/MeasureState.h"
#include "platform/DiagnosticLog.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>

namespace app {

// Forwards the drawing's calls: the rows go to the table (which exists from
// the start), a save needs the window and its format choice.
class MeasureTablePart::Sink final : public measure::MeasureTableSink {
public:
    explicit Sink(MeasureTablePart& part) : part_(part) {}
    void SetCurrentTableRow(int row) override { part_.table_.SetCurrentTableRow(row); }
    void addMeasureRow(const measure::MeasureRow& row) override { part_.table_.addMeasureRow(row); }
    void ClearMeasureTable() override { part_.table_.ClearMeasureTable(); }
    bool ConsumePendingClear() override { return part_.table_.ConsumePendingClear(); }
    bool SaveMeasureInfo(const QString& pathWithoutExtension) override {
        if (!part_.window_) {
            platform::DiagnosticLog::append(
                QStringLiteral("Measurement table not saved: no table window yet"));
            return false;
        }
        return part_.window_->SaveMeasureInfo(pathWithoutExtension);
    }

private:
    MeasureTablePart& part_;
};

MeasureTablePart::MeasureTablePart() : sink_(std::make_unique<Sink>(*this)) {}

MeasureTablePart::~MeasureTablePart() = default;

measure::MeasureTableSink* MeasureTablePart::sink() {
    return sink_.get();
}

measure::TMeasInfoForm* MeasureTablePart::window() const {
    return window_.data();
}

void MeasureTablePart::attach(Workbench& bench) {
    bench_ = &bench;
    ProgramState& state = bench.state();

    // Owned by the main window for the whole run, shown only on demand.
    window_ = new measure::TMeasInfoForm(table_, &bench.window());
    window_->hide();

    window_->setClearFrame([this] {
        // The drawing's clear empties the table too; without a drawing the
        // table is emptied here.
        if (MeasureDrawingService* drawing = bench_->service<MeasureDrawingService>())
            drawing->clearDrawing();
        table_.ClearMeasureTable();
    });
    window_->setOverlapQuery([this] {
        const MeasureDrawingService* drawing = bench_->service<MeasureDrawingService>();
        return drawing && drawing->overlapOn();
    });
    window_->setGalleryFolder([&state] {
        const ProcessState& s = state.settings();
        switch (state.galleryTab()) {
        case 0:
            return s.CurBmpPath;
        case 2:
            return s.CurAviPath;
        default:
            return s.CurJpgPath;
        }
    });
    // A picture loaded with its table replaces the view's picture; an
    // unsaved one is offered for saving first, as opening a file does.
    // Then the image viewer shows it too, as opening a picture does.
    QAction* viewerItem = bench.command("ImageViewer_Tool");
    window_->setPictureShower(
        [this, &state, viewerItem](const QImage& picture, const QString& path) {
            StillService* stills = bench_->service<StillService>();
            if (stills && stills->offerToSaveView() == SaveOffer::SaveFailed)
                return false; // the save failed: keep the unsaved picture
            state.setLoadedView(picture, path);
            if (viewerItem->isEnabled())
                viewerItem->trigger();
            return true;
        });

    bench.provideService<measure::MeasureTableSink>(*sink_);
    // The statistics rows are written with the labels' decimals.
    table_.setPrecisionSource([this] {
        const auto* measuring = bench_->service<measure::MeasureState>();
        return measuring ? measuring->labelOptions().Precision : measure::LabelOptions{}.Precision;
    });

    DefDataRecord& d = state.settings().DefData;
    window_->applyOptions({d.MI_ImaWithInfo, d.MI_ExtraInfo, d.MI_OnTop, d.MI_OutputFmt});
    connect(window_, &measure::TMeasInfoForm::optionsChanged, this,
            [&d](const measure::MeasInfoOptions& o) {
                d.MI_ImaWithInfo = o.withInfo;
                d.MI_ExtraInfo = o.extraInfo;
                d.MI_OnTop = o.onTop;
                d.MI_OutputFmt = int16_t(o.format);
            });
    connect(window_, &measure::TMeasInfoForm::fileRemoved, &bench, &Workbench::libraryChanged);
    connect(&bench, &Workbench::libraryChanged, this, [this](const QString& path) {
        if (window_)
            window_->ListMeasureFiles(QFileInfo(path).path());
    });
    connect(&bench, &Workbench::languageApplied, this, [this] {
        if (window_)
            window_->MeasureInfoDlg_InfoSet();
    });

    connect(bench.command("MeasurementInfo_Tool"), &QAction::triggered, this,
            &MeasureTablePart::MeasurementInfo_ToolClick);
    bench.provide(Feature::MeasureTable);
}

void MeasureTablePart::MeasurementInfo_ToolClick() {
    if (!window_)
        return;
    if (!placed_) {
        bench_->placeDialog(*window_);
        placed_ = true;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace app
