/*
 * Keeps the scale file, the selected record index and a shared active ScaleState in step. Records
 * go from the store into the state through applyScaleRecord, which rebuilds every unit's lengths
 * from the record's millimetre counts, and come back through scaleRecordFromState when the
 * selected record is written. Every path that changes the state ends in stateEdited, so the
 * owner's callback runs. LoadSelectedScale is where opening, reloading, deleting and rebuilding
 * defaults all end: it clamps the index, repairs and saves damaged default records, then applies
 * the chosen record.
 */
#include "measure/ScaleLibrary.h"

#include "platform/DiagnosticLog.h"

namespace measure {

void applyScaleRecord(ScaleState& s, const ScaleRecord& r) {
    s.ScaleName = r.ScaleName;
    s.ScaleNumber = r.ScaleNumber;
    s.Unit = static_cast<int16_t>(r.Unit);
    s.MmStepsH = clampStepCount(Millimetre, r.MmStepsH);
    s.MmStepsV = clampStepCount(Millimetre, r.MmStepsV);
    s.HorizontalPosition = r.HorizontalPosition;
    s.VerticalPosition = r.VerticalPosition;
    s.HorizontalOrigin = r.HorizontalOrigin;
    s.VerticalOrigin = r.VerticalOrigin;
    s.RulerColor = storedColor(r.RulerColor);
    s.MonitorWidthMode = r.MonitorWidthMode;
    s.MonitorWidthCm = r.MonitorWidthCm;
    s.MonitorWidthUnit = r.MonitorWidthUnit;
    s.ShowMagnification = r.ShowMagnification;
    s.SavedImageMagnificationMode = r.SavedImageMagnificationMode;
    // Only millimetre counts come from the record, so every other unit is derived here: 1000 steps
    // (10 mm) gives 3937 inch steps, 10000 um and 394 mil.
    convertFromSteps(s, Millimetre);
    setCurrentFromUnit(s, s.Unit);
    // Without a detected width only a manual one can be in force.
    if (s.DetectedMonitorWidthCm <= 0)
        s.MonitorWidthMode = 1;
    // Taken after the forced manual fallback, so the saved mode never claims a detected width that
    // does not exist.
    s.SavedMonitorWidthMode = s.MonitorWidthMode;
    // Zero means no width was stored; the detected width, possibly zero as well, is used instead.
    if (s.MonitorWidthCm == 0)
        s.MonitorWidthCm = s.DetectedMonitorWidthCm;
    // The edit copy starts from the width in force; scaleRecordFromState saves this copy, not
    // MonitorWidthCm.
    s.MonitorWidthEditCm = s.MonitorWidthCm;
}

ScaleRecord scaleRecordFromState(const ScaleState& s) {
    ScaleRecord r;
    r.ScaleName = s.ScaleName;
    r.ScaleNumber = s.ScaleNumber;
    // A unit outside the tables is stored as 0 rather than written out of range.
    r.Unit = s.Unit >= 0 && s.Unit < kUnitCount ? static_cast<int>(s.Unit) : 0;
    r.MmStepsH = clampStepCount(Millimetre, s.MmStepsH);
    r.MmStepsV = clampStepCount(Millimetre, s.MmStepsV);
    r.HorizontalPosition = s.HorizontalPosition;
    r.VerticalPosition = s.VerticalPosition;
    r.HorizontalOrigin = s.HorizontalOrigin;
    r.VerticalOrigin = s.VerticalOrigin;
    r.RulerColor = storedColor(s.RulerColor);
    r.MonitorWidthMode = s.MonitorWidthMode;
    // The width is saved from the edit copy, so a typed width reaches the file with the record.
    r.MonitorWidthCm = s.MonitorWidthEditCm;
    r.MonitorWidthUnit = s.MonitorWidthUnit;
    r.ShowMagnification = s.ShowMagnification;
    r.SavedImageMagnificationMode = s.SavedImageMagnificationMode;
    return r;
}

ScaleLibrary::ScaleLibrary(QString dataDir, QString markerPath, ScaleState& state,
                           std::function<void()> edited)
    : store_(std::move(dataDir), std::move(markerPath)), state_(state), edited_(std::move(edited)) {
}

ScaleStore::LoadResult ScaleLibrary::open() {
    const ScaleStore::LoadResult r = store_.load(wide_);
    // The selection is reset to record 0 whatever load returned; the result only goes back to the
    // caller.
    selected_ = 0;
    LoadSelectedScale(0);
    return r;
}

void ScaleLibrary::ReloadScaleFile() {
    const int keep = selected_;
    store_.load(wide_);
    // The earlier selection survives only if the reloaded file still has that many records,
    // otherwise record 0 is loaded.
    LoadSelectedScale(keep < store_.recordCount() ? keep : 0);
}

void ScaleLibrary::LoadSelectedScale(int index) {
    if (index < 0)
        index = 0;
    // With 5 records an index of 7 becomes 4; with no records it stays 0.
    if (index >= store_.recordCount())
        index = store_.recordCount() > 0 ? store_.recordCount() - 1 : 0;
    // Repair is tried only when a default is selected, and saved at once so the rebuilt lines
    // reach the file.
    if (index < kDefaultScaleCount && store_.repairDefaults(wide_) > 0)
        store_.save();
    if (store_.recordCount() == 0) {
        // Only reachable with an unreadable file and no defaults: keep going
        // on a zero scale rather than retry.
        store_.buildDefaults(wide_);
    }
    selected_ = index;
    QStringList problems;
    const ScaleRecord r = store_.record(index, &problems);
    for (const QString& p : problems)
        platform::DiagnosticLog::append(p);
    applyScaleRecord(state_, r);
    stateEdited();
}

void ScaleLibrary::BuildDefaultScales(bool renameOnly) {
    if (!renameOnly) {
        store_.buildDefaults(wide_);
        selected_ = 0;
        LoadSelectedScale(0);
        return;
    }
    // With no file on disk, fresh defaults are built and saved before the names are changed.
    if (!store_.fileExists()) {
        store_.buildDefaults(wide_);
        store_.save();
    }
    store_.renameDefaults();
    store_.save();
    LoadSelectedScale(selected_);
}

bool ScaleLibrary::SetCurrentScale(bool keepSelection, int lensType, long double distanceCm,
                                   int32_t stepsV, int32_t stepsH) {
    (void)lensType; // every lens writes the same record
    store_.setCurrentLensScale(distanceCm, stepsH, stepsV);
    const bool saved = store_.save();
    // Without keepSelection the record the lens writes, index 2 (number 3), becomes selected.
    if (!keepSelection)
        selected_ = kDefaultScaleCount - 1;
    state_.ScaleNumber = selected_ + 1;
    if (!keepSelection) {
        state_.ScaleName = store_.names().value(selected_);
        // The counts come straight from the lens steps instead of from the record, then every unit
        // is recomputed from them.
        state_.MmStepsH = clampStepCount(Millimetre, stepsH);
        state_.MmStepsV = clampStepCount(Millimetre, stepsV);
        convertFromSteps(state_, Millimetre);
        setCurrentFromUnit(state_, state_.Unit);
    }
    stateEdited();
    return saved;
}

int ScaleLibrary::AppendScaleRecord(const QString& name, int rulerColor) {
    ScaleState& s = state_;
    s.ScaleName = sanitizeScaleName(name);
    s.Unit = Millimetre;
    s.HorizontalPosition = 2, s.VerticalPosition = 2;
    s.HorizontalOrigin = 1, s.VerticalOrigin = 1;
    s.MmStepsH = s.MmStepsV = 0;
    convertFromSteps(s, Millimetre);
    s.MonitorWidthUnit = 0;
    s.ShowMagnification = true;
    s.RulerColor = storedColor(rulerColor);
    s.MonitorWidthCm = s.MonitorWidthEditCm = s.DetectedMonitorWidthCm;
    // Same rule as applyScaleRecord: mode 0 with a detected width, manual mode 1 without one.
    s.MonitorWidthMode = s.DetectedMonitorWidthCm > 0 ? 0 : 1;
    s.SavedMonitorWidthMode = s.MonitorWidthMode;
    selected_ = store_.appendRecord(scaleRecordFromState(s));
    // Set after the append, because only the store knows the index the new record got.
    s.ScaleNumber = selected_ + 1;
    stateEdited();
    return selected_;
}

bool ScaleLibrary::DeleteSelectedScale() {
    if (!store_.deleteRecord(selected_))
        return false;
    // deleteRecord refuses the defaults, so the index is at least 3 here and the preceding record
    // is loaded: deleting index 4 loads index 3.
    LoadSelectedScale(selected_ - 1);
    return true;
}

bool ScaleLibrary::RenameSelectedScale(const QString& name) {
    if (!store_.renameRecord(selected_, name))
        return false;
    // Read back from the store so the state shows the name as sanitized and stored.
    state_.ScaleName = store_.names().value(selected_);
    stateEdited();
    return true;
}

void ScaleLibrary::WriteSelectedScale() {
    ScaleRecord r = scaleRecordFromState(state_);
    // Defaults keep their marker names whatever the state holds.
    r.ScaleName = store_.names().value(selected_);
    // Only the lines in memory change; the file is written by a later save.
    store_.setRecord(selected_, r);
}

} // namespace measure
