// The text box's geometry as tables: placement, growth with the text, the
// eight drag spots, the cursor zones, the gesture a press starts, and the
// moves and resizes with their limits.

#include "editor/TextBoxGeometry.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// The same 400 x 300 panel as the editor tests, which bounds moves and resizes alongside the view.
const QSize kPanel(400, 300);

// placeTextBox orders the two drag points, adds the view's offset (100, 75) to the top-left
// corner, and gives no box unless both sides are at least 16.
TEST(EditorTextBox, ADragPlacesABoxOnlyWhenBothSidesExceed15) {
    struct Case {
        QPoint p0, p1;
        std::optional<QRect> box;
    } const cases[] = {
        {{10, 10}, {20, 50}, std::nullopt},             // 10 by 40: not shown
        {{10, 10}, {110, 50}, QRect(110, 85, 100, 40)}, // 100 by 40
        {{110, 50}, {10, 10}, QRect(110, 85, 100, 40)}, // dragged backwards
        {{0, 0}, {15, 100}, std::nullopt},              // 15 wide
        {{0, 0}, {16, 16}, QRect(100, 75, 16, 16)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeTextBox(c.p0, c.p1, QPoint(100, 75)), c.box)
            << c.p0.x() << ',' << c.p0.y() << " - " << c.p1.x() << ',' << c.p1.y();
}

TEST(EditorTextBox, FontSizesInPixelsAndLineSteps) {
    struct Case {
        int points, pixels;
    } const cases[] = {{8, 11}, {9, 12}, {10, 13}, {11, 15}, {12, 16}, {14, 19}, {36, 48}};
    for (const Case& c : cases)
        EXPECT_EQ(textPixelHeight(c.points), c.pixels) << c.points;
    EXPECT_EQ(textLineStep(11), 15) << "two lines of an 11-pixel font are 15 pixels apart";
}

TEST(EditorTextBox, TheBoxGrowsWithItsText) {
    // The box never shrinks below its starting 100 x 40; only a longer line or more lines make it
    // grow.
    const QRect box(50, 40, 100, 40);
    struct Case {
        const char* what;
        QStringList lines;
        int pixels;
        QSize size;
    } const cases[] = {
        {"short text fits", {"abc"}, 11, {100, 40}},
        // 40 characters want trunc(10.5 x 0.5 x 40) = 210 pixels.
        {"a long line widens it", {QString(40, 'x')}, 11, {210, 40}},
        {"the longest line counts", {"ab", QString(50, 'x'), "c"}, 11, {262, 45}},
        {"three lines of 15 pixels make it 45 high", {"a", "b", "c"}, 11, {100, 45}},
        {"two lines of 16-pixel text: 40, grown though equal", {"a", "b"}, 16, {100, 40}},
    };
    // Only the widest line sets the width: 50 characters give 10.5 x 0.5 x 50 = 262.5, so 262.
    for (const Case& c : cases)
        EXPECT_EQ(growTextBox(box, c.lines, c.pixels).size(), c.size) << c.what;
    EXPECT_EQ(growTextBox(box, {QString(1000000, 'x')}, 48).width(), 32768)
        << "a huge paste does not make a box no window can have";
}

TEST(EditorTextBox, EightSpotsAtTheCornersAndEdgeMidpoints) {
    const QRect box(110, 85, 100, 40);
    // Each spot's position is its top-left: the left and top spots sit on the edge, the middle
    // ones at half the size minus 2, and the far ones 4 in from the far edge, e.g. 110 + 50 - 2 =
    // 158 and 110 + 100 - 4 = 206.
    const std::array<QPoint, 8> want{QPoint(110, 85),  QPoint(110, 103), QPoint(110, 121),
                                     QPoint(158, 85),  QPoint(158, 121), QPoint(206, 85),
                                     QPoint(206, 103), QPoint(206, 121)};
    EXPECT_EQ(dragSpotPositions(box), want);
    // Odd sizes: the halves are truncated.
    EXPECT_EQ(dragSpotPositions(QRect(0, 0, 17, 19))[6], QPoint(13, 7));
    // The cursors follow the spot order: left column top to bottom, then the middle top and
    // bottom, then the right column top to bottom.
    const BoxCursor cursors[8] = {BoxCursor::SizeNwSe,       BoxCursor::SizeHorizontal,
                                  BoxCursor::SizeNeSw,       BoxCursor::SizeVertical,
                                  BoxCursor::SizeVertical,   BoxCursor::SizeNeSw,
                                  BoxCursor::SizeHorizontal, BoxCursor::SizeNwSe};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dragSpotCursor(i), cursors[i]) << "spot " << i;
}

TEST(EditorTextBox, CursorZonesAndTheGestureAPressStarts) {
    const QSize size(100, 40);
    struct Case {
        const char* what;
        QPoint at;
        BoxCursor cursor;
        int leftPress;
    } const cases[] = {
        {"top-left corner", {2, 3}, BoxCursor::SizeNwSe, kDragLeft | kDragTop},
        {"left edge", {5, 20}, BoxCursor::SizeHorizontal, kDragLeft},
        {"bottom-left corner", {0, 39}, BoxCursor::SizeNeSw, kDragLeft | kDragBottom},
        {"top edge", {50, 5}, BoxCursor::SizeVertical, kDragTop},
        {"middle", {50, 20}, BoxCursor::IBeam, kDragNone},
        {"bottom edge", {50, 35}, BoxCursor::SizeVertical, kDragBottom},
        {"top-right corner", {95, 0}, BoxCursor::SizeNeSw, kDragRight | kDragTop},
        {"right edge", {95, 20}, BoxCursor::SizeHorizontal, kDragRight},
        {"bottom-right corner", {99, 39}, BoxCursor::SizeNwSe, kDragRight | kDragBottom},
        {"just inside the right zone", {94, 20}, BoxCursor::IBeam, kDragNone},
        {"just inside the bottom zone", {50, 34}, BoxCursor::IBeam, kDragNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boxCursorAt(c.at, size, false), c.cursor) << c.what;
        EXPECT_EQ(boxDragMode(c.at, size, Qt::LeftButton), c.leftPress) << c.what;
        // The right button moves the box from any point, and the middle button starts nothing.
        EXPECT_EQ(boxDragMode(c.at, size, Qt::RightButton), kDragMove) << c.what;
    }
    // With the third argument true, the middle of the box shows the move cursor instead of the
    // I-beam.
    EXPECT_EQ(boxCursorAt({50, 20}, size, true), BoxCursor::SizeAll);
    EXPECT_EQ(boxDragMode({50, 20}, size, Qt::MiddleButton), kDragNone);
}

TEST(EditorTextBox, MovesAndResizesStayInsideTheViewAndThePanel) {
    const QRect view(50, 25, 300, 250); // the picture in the panel
    const QRect box(100, 100, 100, 40);
    struct Case {
        const char* what;
        int mode;
        QPoint offset;
        QRect want;
    } const cases[] = {
        {"move", kDragMove, {20, -10}, {120, 90, 100, 40}},
        {"move past the view's left and top", kDragMove, {-200, -200}, {50, 25, 100, 40}},
        {"move past the view's right and bottom", kDragMove, {500, 500}, {250, 235, 100, 40}},
        {"right edge out", kDragRight, {30, 0}, {100, 100, 130, 40}},
        {"right edge past the view's edge stops there", kDragRight, {400, 0}, {100, 100, 250, 40}},
        {"left edge keeps the right edge", kDragLeft, {-20, 0}, {80, 100, 120, 40}},
        {"left edge past the view's edge", kDragLeft, {-90, 0}, {50, 100, 150, 40}},
        {"bottom edge past the view's edge", kDragBottom, {0, 500}, {100, 100, 100, 175}},
        {"top edge down to 10 high is held at 16", kDragTop, {0, 30}, {100, 124, 100, 16}},
        {"corner", kDragRight | kDragBottom, {10, 20}, {100, 100, 110, 60}},
        // Never below 16 by 16, however far an edge is pushed across.
        {"left edge across the right", kDragLeft, {300, 0}, {184, 100, 16, 40}},
        {"right edge across the left", kDragRight, {-300, 0}, {100, 100, 16, 40}},
        {"top edge across the bottom", kDragTop, {0, 300}, {100, 124, 100, 16}},
        {"bottom edge across the top", kDragBottom, {0, -300}, {100, 100, 100, 16}},
    };
    for (const Case& c : cases) {
        const QRect got = dragTextBox(box, c.mode, c.offset, view, kPanel);
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_GE(got.width(), kMinTextBox) << c.what;
        EXPECT_GE(got.height(), kMinTextBox) << c.what;
    }
    // A view larger than the panel: the panel's edges hold too.
    const QRect big(-100, -100, 800, 600);
    // With a view larger than the panel, the panel's right edge at 400 limits the width to 300,
    // and its top-left corner stops the move at (0, 0).
    EXPECT_EQ(dragTextBox(box, kDragRight, {900, 0}, big, kPanel), QRect(100, 100, 300, 40));
    EXPECT_EQ(dragTextBox(box, kDragMove, {-900, -900}, big, kPanel), QRect(0, 0, 100, 40));
}

} // namespace
