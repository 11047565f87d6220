#pragma once

#include "measure/ScaleFile.h"
#include "measure/ScaleUnits.h"

#include <functional>

namespace measure {

// Copies a record into a scale state: placements, colour, monitor width and
// every unit's lengths from the record's millimetre counts.
void applyScaleRecord(ScaleState& s, const ScaleRecord& r);
// The record a scale state would be saved as.
ScaleRecord scaleRecordFromState(const ScaleState& s);

// The named scales and which one is in force: the scale file, the selected
// record and the active scale kept in step. The ruler dialog is a view of
// this; the lens code and the connect flow call it through the dialog.
class ScaleLibrary {
public:
    // `state` is the active scale this library keeps in step; `edited` is
    // told after every change to it (the dialog's live edits included).
    ScaleLibrary(QString dataDir, QString markerPath, ScaleState& state,
                 std::function<void()> edited = {});

    void setWideFormat(bool wide) { wide_ = wide; }
    bool wideFormat() const { return wide_; }

    // Start: reads or creates the file, selects and loads record 1.
    ScaleStore::LoadResult open();
    // Reloads the file (building it when missing) and loads the selection.
    void ReloadScaleFile();
    // Reads record `index` into the active scale. A default record that
    // lost its marker is rebuilt first.
    void LoadSelectedScale(int index);
    int selectedIndex() const { return selected_; }

    // renameOnly: only put the current language's names on the defaults.
    // Otherwise rebuild the three defaults in memory (nothing is written).
    void BuildDefaultScales(bool renameOnly);
    // Record 3 from the lens position; writes the file only when it changed.
    bool SetCurrentScale(bool keepSelection, int lensType, long double distanceCm, int32_t stepsV,
                         int32_t stepsH);

    // New record from the active scale with all lengths 0; selected.
    int AppendScaleRecord(const QString& name, int rulerColor);
    bool DeleteSelectedScale();
    bool RenameSelectedScale(const QString& name);
    // Overwrites the selected record from the active scale.
    void WriteSelectedScale();
    bool save(SaveAsked asked = SaveAsked::ByProgram) { return store_.save(asked); }

    ScaleStore& store() { return store_; }
    const ScaleStore& store() const { return store_; }
    ScaleState& state() { return state_; }
    // Tells the owner of the active scale that it changed.
    void stateEdited() const {
        if (edited_)
            edited_();
    }

private:
    ScaleStore store_;
    ScaleState& state_;
    std::function<void()> edited_;
    int selected_ = 0;
    bool wide_ = false;
};

} // namespace measure
