#pragma once

// The geometry of the editor's text box: where a drag places it, how it
// grows with its text, where its eight drag spots sit, which cursor each
// part of it shows, which resize a press starts and how a drag moves or
// resizes it within the view and the panel. Pure functions of rectangles
// in panel coordinates, so every rule can be tested as a table.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <array>
#include <optional>

namespace editor {

// The box is never smaller than this in either direction: a smaller drag
// places nothing, and no resize goes below it.
constexpr int kMinTextBox = 16;
constexpr int kDragSpotSize = 4;

// Pixel height of a font of `points` on the 96-dot-per-inch canvas the
// tool lays out on, rounded to nearest (8 points: 11 pixels).
int textPixelHeight(int points);
// Distance between two lines of text: the font's pixel height plus four.
int textLineStep(int pixelHeight);

// The box a drag from p0 to p1 (picture pixels, the view at 1:1) places;
// nothing when it is 15 pixels or less in either direction.
std::optional<QRect> placeTextBox(QPoint p0, QPoint p1, QPoint viewTopLeft);

// The box grown to hold `lines` in a font of `pixelHeight`: each line
// wants (h - 0.5) x 0.5 pixels a character, and n lines n x (h + 4).
QRect growTextBox(QRect box, const QStringList& lines, int pixelHeight);

// Top-left corners of the eight 4x4 spots: the corners and the midpoints
// of the edges, in the order 0 top-left, 1 left, 2 bottom-left, 3 top,
// 4 bottom, 5 top-right, 6 right, 7 bottom-right.
std::array<QPoint, 8> dragSpotPositions(QRect box);

// The cursor a spot of the box shows.
enum class BoxCursor { IBeam, SizeHorizontal, SizeVertical, SizeNwSe, SizeNeSw, SizeAll };
BoxCursor dragSpotCursor(int spot);

// The cursor at `local` (box coordinates) for a box of `size`: the five
// outer pixels of each side are resize zones.
BoxCursor boxCursorAt(QPoint local, QSize size, bool rightButtonHeld);

// What a press on the box starts: 0 nothing (text editing), 1 move, or a
// sum of 2 left edge, 4 right edge, 8 top edge, 16 bottom edge.
enum BoxDrag : int {
    kDragNone = 0,
    kDragMove = 1,
    kDragLeft = 2,
    kDragRight = 4,
    kDragTop = 8,
    kDragBottom = 16
};
int boxDragMode(QPoint local, QSize size, Qt::MouseButton button);

// The box after a drag of `offset` (panel pixels) from the press, where it
// was `start`. Moves keep it inside the view and the panel; resizes keep
// the opposite edge, stop at the view's and the panel's edges and never
// make it smaller than kMinTextBox.
QRect dragTextBox(QRect start, int mode, QPoint offset, QRect view, QSize panel);

} // namespace editor
