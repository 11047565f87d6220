#pragma once

// The finished measurements of a drawing in the order they were made, with
// a cursor: the records from the first to the cursor are shown, those after
// it were undone and can be redone. Recording after an undo drops them.

#include "measure/Labels.h"
#include "measure/Shapes.h"

#include <QSize>

#include <list>
#include <vector>

namespace measure {

// One finished measurement: its points, pen and kind, the label options it
// was drawn with (its number among them) and the size of the coordinate
// space its points were recorded in, so it can be drawn again at any size
// and always reads the same values.
struct MeasureRecord {
    ShapeData shape;
    LabelOptions options;
    QSize space;
};

class MeasureList {
public:
    MeasureList() = default;
    MeasureList(const MeasureList&) = delete;
    MeasureList& operator=(const MeasureList&) = delete;

    // Empties the list.
    void InitialNode() { DeleteAllLink(); }
    // Puts a record just after the cursor (the newer side) and moves the
    // cursor onto it. False when it could not be stored; the list is then
    // as it was.
    bool Insert_Node(const MeasureRecord& record);
    // Removes the cursor's record; the cursor moves to the older neighbour
    // (to the new first record when it was the first).
    void Delete_Node();
    // Undo and redo steps of the cursor; at either end it stays.
    void MoveToPver_Node();
    void MoveToNext_Node();
    // Insert_Node, then drop every record newer than the new one.
    bool Record_Node(const MeasureRecord& record);
    void DeleteAllLink();

    bool empty() const { return records_.empty(); }
    size_t size() const { return records_.size(); }
    const MeasureRecord* First() const;
    const MeasureRecord* Cursor() const;
    const MeasureRecord* Last() const;
    // An older record than the cursor's exists / a newer one.
    bool CanUndo() const;
    bool CanRedo() const;
    // The shown records, oldest first.
    std::vector<const MeasureRecord*> shown() const;
    // Every record, oldest first, and the cursor's place among them (-1
    // when empty).
    std::vector<const MeasureRecord*> all() const;
    int cursorIndex() const;

private:
    std::list<MeasureRecord> records_;
    std::list<MeasureRecord>::iterator cursor_ = records_.end();
};

} // namespace measure
