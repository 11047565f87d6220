// The list of finished measurements and its cursor, primitive by primitive.
#include "measure/MeasureList.h"

#include <gtest/gtest.h>

using namespace measure;

namespace {

// The record's number identifies it in the checks; the space is fixed at 640 by 480.
MeasureRecord rec(int n) {
    MeasureRecord r;
    r.options.Number = n;
    r.space = {640, 480};
    return r;
}

std::vector<int> numbers(const std::vector<const MeasureRecord*>& records) {
    std::vector<int> out;
    for (const MeasureRecord* r : records)
        out.push_back(r->options.Number);
    return out;
}

// -1 stands for no cursor, as on an empty list.
int cursorNumber(const MeasureList& l) {
    return l.Cursor() ? l.Cursor()->options.Number : -1;
}

} // namespace

TEST(MeasureList, InsertGoesJustAfterTheCursor) {
    MeasureList l;
    EXPECT_EQ(l.Cursor(), nullptr);
    EXPECT_FALSE(l.CanUndo());
    // A lone record cannot be undone: undo needs an older record before the cursor.
    ASSERT_TRUE(l.Insert_Node(rec(1)));
    EXPECT_FALSE(l.CanUndo());
    EXPECT_FALSE(l.CanRedo());
    l.Insert_Node(rec(2));
    l.Insert_Node(rec(3));
    // Back twice to record 1, so the insert lands between 1 and 2 and becomes the cursor, with 2
    // and 3 left to redo.
    l.MoveToPver_Node();
    l.MoveToPver_Node();
    l.Insert_Node(rec(9)); // between 1 and 2
    EXPECT_EQ(numbers(l.all()), (std::vector<int>{1, 9, 2, 3}));
    EXPECT_EQ(cursorNumber(l), 9);
    EXPECT_TRUE(l.CanUndo());
    EXPECT_TRUE(l.CanRedo());
    // shown runs from the first record up to the cursor.
    EXPECT_EQ(numbers(l.shown()), (std::vector<int>{1, 9}));
}

TEST(MeasureList, TheCursorStopsAtEitherEnd) {
    MeasureList l;
    // Moves on an empty list leave it empty with no cursor.
    l.MoveToPver_Node(); // empty: nothing happens
    l.MoveToNext_Node();
    for (int i = 1; i <= 3; ++i)
        l.Insert_Node(rec(i));
    l.MoveToNext_Node();
    EXPECT_EQ(cursorNumber(l), 3);
    for (int i = 0; i < 5; ++i)
        l.MoveToPver_Node();
    EXPECT_EQ(cursorNumber(l), 1);
    EXPECT_FALSE(l.CanUndo());
    EXPECT_TRUE(l.CanRedo());
    EXPECT_EQ(l.cursorIndex(), 0);
}

TEST(MeasureList, RecordingAfterAnUndoDropsTheNewerRecords) {
    MeasureList l;
    for (int i = 1; i <= 4; ++i)
        l.Record_Node(rec(i));
    l.MoveToPver_Node();
    l.MoveToPver_Node();
    // Unlike Insert_Node, Record_Node drops every record after the cursor (3 and 4) before adding
    // the new one.
    ASSERT_TRUE(l.Record_Node(rec(7)));
    EXPECT_EQ(numbers(l.all()), (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(l.Last(), l.Cursor());
    EXPECT_FALSE(l.CanRedo());
}

TEST(MeasureList, DeletingMovesTheCursorToTheOlderNeighbour) {
    MeasureList l;
    for (int i = 1; i <= 3; ++i)
        l.Insert_Node(rec(i));
    l.MoveToPver_Node();
    l.Delete_Node(); // the middle one
    EXPECT_EQ(numbers(l.all()), (std::vector<int>{1, 3}));
    EXPECT_EQ(cursorNumber(l), 1);
    // With no older neighbour the cursor goes to the new first record.
    l.Delete_Node(); // the first: the cursor goes to the new first
    EXPECT_EQ(numbers(l.all()), (std::vector<int>{3}));
    EXPECT_EQ(cursorNumber(l), 3);
    l.Delete_Node(); // the only one
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.Cursor(), nullptr);
    // Deleting from an empty list does nothing.
    l.Delete_Node();
    EXPECT_TRUE(l.empty());
    l.Insert_Node(rec(5));
    EXPECT_EQ(l.First(), l.Cursor());
    l.DeleteAllLink();
    EXPECT_TRUE(l.empty());
    // cursorIndex is -1 once the list is empty.
    EXPECT_EQ(l.cursorIndex(), -1);
    EXPECT_TRUE(l.shown().empty());
}
