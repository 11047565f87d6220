#pragma once

// What the measurement drawing tells the table of results, and where a
// saved measurement picture keeps its table. The drawing knows only this
// interface; the table window implements it.

#include "measure/Labels.h"

#include <QString>

namespace measure {

class MeasureTableSink {
public:
    virtual ~MeasureTableSink() = default;

    // The row the next values go to (0 when a fresh record list starts,
    // before an undo or redo replay and when the drawing is cleared).
    virtual void SetCurrentTableRow(int row) = 0;
    // One value of a finished shape: a new row, its five cells, then the
    // statistics rows brought up to date.
    virtual void addMeasureRow(const MeasureRow& row) = 0;
    virtual void ClearMeasureTable() = 0;
    // Asked at every mouse press on the video: true once after the table
    // was saved, loaded or opened from a file and still holds rows, when
    // the drawing must be cleared (which also empties the table).
    virtual bool ConsumePendingClear() = 0;
    // Writes the table beside a saved measurement picture; the path has no
    // extension, the table's format adds its own. False when it failed (the
    // table told the user why).
    virtual bool SaveMeasureInfo(const QString& pathWithoutExtension) = 0;
};

// The table file beside a picture: the picture's path with ".txt", ".xls"
// or ".xlsx", the first that exists as a regular file; empty when none does.
QString FindMeasureInfoFile(const QString& picturePath);

} // namespace measure
