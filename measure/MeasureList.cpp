/*
 * Keeps the records in a std::list with a cursor iterator, and the records up to the cursor count
 * as shown. Insert_Node places a record after the cursor, Record_Node then drops the redo tail,
 * and the move methods step the cursor without leaving the list. The cursor equals end() only
 * while the list is empty, and std::list keeps it valid across inserts and erasures of other
 * elements.
 */
#include "measure/MeasureList.h"

#include <iterator>
#include <new>

namespace measure {

bool MeasureList::Insert_Node(const MeasureRecord& record) {
    try {
        // With an empty list the cursor is end(), so the record becomes the only one; otherwise it
        // goes right after the cursor, in front of any undone records.
        const auto where = cursor_ == records_.end() ? records_.end() : std::next(cursor_);
        cursor_ = records_.insert(where, record);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void MeasureList::Delete_Node() {
    if (cursor_ == records_.end())
        return;
    const bool wasFirst = cursor_ == records_.begin();
    // The older neighbour is taken before the erase, which invalidates the cursor; from the first
    // record the cursor falls to the new first one, or to end() when it was the only record.
    const auto older = wasFirst ? records_.end() : std::prev(cursor_);
    records_.erase(cursor_);
    cursor_ = wasFirst ? records_.begin() : older;
}

void MeasureList::MoveToPver_Node() {
    if (cursor_ != records_.end() && cursor_ != records_.begin())
        --cursor_;
}

void MeasureList::MoveToNext_Node() {
    if (cursor_ != records_.end() && std::next(cursor_) != records_.end())
        ++cursor_;
}

bool MeasureList::Record_Node(const MeasureRecord& record) {
    if (!Insert_Node(record))
        return false;
    // Example: A B C with the cursor on A (B and C undone); recording D gives A D B C, then B and
    // C are dropped, leaving A D.
    records_.erase(std::next(cursor_), records_.end());
    return true;
}

void MeasureList::DeleteAllLink() {
    records_.clear();
    cursor_ = records_.end();
}

const MeasureRecord* MeasureList::First() const {
    return records_.empty() ? nullptr : &records_.front();
}

const MeasureRecord* MeasureList::Cursor() const {
    return cursor_ == records_.end() ? nullptr : &*cursor_;
}

const MeasureRecord* MeasureList::Last() const {
    return records_.empty() ? nullptr : &records_.back();
}

bool MeasureList::CanUndo() const {
    return cursor_ != records_.end() && cursor_ != records_.begin();
}

bool MeasureList::CanRedo() const {
    return cursor_ != records_.end() && std::next(cursor_) != records_.end();
}

std::vector<const MeasureRecord*> MeasureList::shown() const {
    std::vector<const MeasureRecord*> out;
    if (cursor_ == records_.end())
        return out;
    // The cursor is a valid element here, so the walk from begin() always reaches it and stops
    // without an end check.
    for (auto it = records_.begin();; ++it) {
        out.push_back(&*it);
        if (it == cursor_)
            break;
    }
    return out;
}

std::vector<const MeasureRecord*> MeasureList::all() const {
    std::vector<const MeasureRecord*> out;
    for (const MeasureRecord& r : records_)
        out.push_back(&r);
    return out;
}

int MeasureList::cursorIndex() const {
    if (cursor_ == records_.end())
        return -1;
    // Converting the cursor gives std::distance two const_iterators, since begin() in a const
    // method yields one.
    return static_cast<int>(
        std::distance(records_.begin(), std::list<MeasureRecord>::const_iterator(cursor_)));
}

} // namespace measure
