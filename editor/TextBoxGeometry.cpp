/*
 * Computes the text box's geometry from plain numbers and rectangles. textPixelHeight feeds
 * textLineStep and growTextBox. boxDragMode classifies a press through boxCursorAt, so a press
 * starts the resize its cursor shows. dragTextBox then applies that mode to the rectangle saved at
 * the press. Moves are clamped to the view and then to the panel, while resizes hold the opposite
 * edge and the 16-pixel minimum.
 */
#include "editor/TextBoxGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace editor {

namespace {

// However long the text, the box stays a size a window can have.
constexpr int kMaxTextBoxSide = 32768;

} // namespace

int textPixelHeight(int points) {
    // points x 96 / 72, rounded to nearest, for the sizes the tool offers
    // and anything a caller passes.
    const int p = std::clamp(points, 1, 1000);
    // The clamp keeps p * 96 far from overflow and gives at least 1 for zero or negative points.
    // Adding 36, half of 72, rounds the result: 10 points gives 996 / 72 = 13.
    return (p * 96 + 36) / 72;
}

int textLineStep(int pixelHeight) {
    return pixelHeight + 4;
}

std::optional<QRect> placeTextBox(QPoint p0, QPoint p1, QPoint viewTopLeft) {
    const int w = std::abs(p1.x() - p0.x()), h = std::abs(p1.y() - p0.y());
    if (w < kMinTextBox || h < kMinTextBox)
        return std::nullopt;
    // The smaller coordinate of each axis wins, so a drag in any direction works: p0 (50,40) to p1
    // (20,80) gives a 30x40 box at (20,40), plus the view's top-left.
    return QRect(viewTopLeft.x() + std::min(p0.x(), p1.x()),
                 viewTopLeft.y() + std::min(p0.y(), p1.y()), w, h);
}

QRect growTextBox(QRect box, const QStringList& lines, int pixelHeight) {
    for (const QString& line : lines) {
        // At a pixel height of 13, a 20-character line needs 12.5 x 0.5 x 20 = 125 pixels. The
        // width only ever grows.
        const long double need = (pixelHeight - 0.5L) * 0.5L * line.size();
        if (box.width() < need)
            box.setWidth(int(std::min<long double>(std::trunc(need), kMaxTextBoxSide)));
    }
    // Three lines at a pixel height of 13 need 3 x 17 = 51 pixels. Like the width, the height only
    // grows and is capped at 32768.
    const long long tall = (long long)lines.size() * textLineStep(pixelHeight);
    if (tall >= box.height())
        box.setHeight(int(std::min<long long>(tall, kMaxTextBoxSide)));
    return box;
}

std::array<QPoint, 8> dragSpotPositions(QRect box) {
    const int l = box.left(), t = box.top(), w = box.width(), h = box.height();
    // The 2 is half of kDragSpotSize, so edge spots are centred on the midpoint, and right and
    // bottom keep spots inside the box. A 200x100 box at (100,50) puts spot 3 at (198,50) and spot
    // 7 at (296,146).
    const int midX = l - 2 + w / 2, midY = t - 2 + h / 2;
    const int right = l + w - kDragSpotSize, bottom = t + h - kDragSpotSize;
    return {QPoint(l, t),         QPoint(l, midY),  QPoint(l, bottom),   QPoint(midX, t),
            QPoint(midX, bottom), QPoint(right, t), QPoint(right, midY), QPoint(right, bottom)};
}

BoxCursor dragSpotCursor(int spot) {
    static constexpr BoxCursor kCursors[8] = {BoxCursor::SizeNwSe,       BoxCursor::SizeHorizontal,
                                              BoxCursor::SizeNeSw,       BoxCursor::SizeVertical,
                                              BoxCursor::SizeVertical,   BoxCursor::SizeNeSw,
                                              BoxCursor::SizeHorizontal, BoxCursor::SizeNwSe};
    return kCursors[std::clamp(spot, 0, 7)];
}

BoxCursor boxCursorAt(QPoint local, QSize size, bool rightButtonHeld) {
    // For a width of 100, an x of at most 5 is the left zone and an x of 95 or more is the right
    // zone. A corner combines both zones into a diagonal cursor.
    const bool left = local.x() <= 5, right = local.x() > size.width() - 6;
    const bool top = local.y() <= 5, bottom = local.y() > size.height() - 6;
    if (left)
        return top ? BoxCursor::SizeNwSe
                   : (bottom ? BoxCursor::SizeNeSw : BoxCursor::SizeHorizontal);
    if (right)
        return top ? BoxCursor::SizeNeSw
                   : (bottom ? BoxCursor::SizeNwSe : BoxCursor::SizeHorizontal);
    if (top || bottom)
        return BoxCursor::SizeVertical;
    return rightButtonHeld ? BoxCursor::SizeAll : BoxCursor::IBeam;
}

int boxDragMode(QPoint local, QSize size, Qt::MouseButton button) {
    // A right press moves the box from anywhere, edges included.
    if (button == Qt::RightButton)
        return kDragMove;
    if (button != Qt::LeftButton)
        return kDragNone;
    // farX and farY tell the two sides of a zone apart: in a horizontal-resize zone, an x above 5
    // means the right edge.
    const bool farX = local.x() > 5, farY = local.y() > 5;
    switch (boxCursorAt(local, size, false)) {
    case BoxCursor::SizeHorizontal:
        return farX ? kDragRight : kDragLeft;
    case BoxCursor::SizeNwSe:
        return farX ? kDragRight | kDragBottom : kDragLeft | kDragTop;
    case BoxCursor::SizeVertical:
        return farY ? kDragBottom : kDragTop;
    case BoxCursor::SizeNeSw:
        return farX ? kDragRight | kDragTop : kDragLeft | kDragBottom;
    default:
        return kDragNone;
    }
}

QRect dragTextBox(QRect start, int mode, QPoint offset, QRect view, QSize panel) {
    int l = start.left(), t = start.top(), w = start.width(), h = start.height();
    const int viewRight = view.left() + view.width(), viewBottom = view.top() + view.height();
    // The panel clamps come last and win over the view's. For example, start left 200, width 50,
    // offset 80, view right 260 and panel width 240 give 280, then 210, then 190.
    if (mode == kDragMove) {
        l += offset.x();
        t += offset.y();
        if (t < view.top())
            t = view.top();
        if (l < view.left())
            l = view.left();
        if (t + h > viewBottom)
            t = viewBottom - h;
        if (l + w > viewRight)
            l = viewRight - w;
        if (t < 0)
            t = 0;
        if (l < 0)
            l = 0;
        if (t + h > panel.height())
            t = panel.height() - h;
        if (l + w > panel.width())
            l = panel.width() - w;
        return {l, t, w, h};
    }
    // One edge moves; the opposite one stays where it was.
    auto moveNearEdge = [](int& pos, int& size, int start, int startSize, int by, int viewEdge) {
        const int farEdge = start + startSize;
        // With start left 100, width 40 and offset 35, pos 135 would leave 5 pixels, so size
        // becomes 16 and pos 124, keeping the far edge at 140.
        pos = std::max({start + by, viewEdge, 0});
        size = farEdge - pos;
        if (size < kMinTextBox) {
            size = kMinTextBox;
            pos = farEdge - kMinTextBox;
        }
    };
    auto moveFarEdge = [](int pos, int& size, int startSize, int by, int viewEnd, int panelEnd) {
        size = startSize + by;
        if (pos + size > viewEnd)
            size = viewEnd - pos;
        if (pos + size > panelEnd)
            size = panelEnd - pos;
        // The minimum is applied last, so it holds even where the view or panel edge would leave
        // less room.
        size = std::max(size, kMinTextBox);
    };
    // Corner modes set two bits and resize both axes independently.
    if (mode & kDragLeft)
        moveNearEdge(l, w, start.left(), start.width(), offset.x(), view.left());
    if (mode & kDragRight)
        moveFarEdge(l, w, start.width(), offset.x(), viewRight, panel.width());
    if (mode & kDragTop)
        moveNearEdge(t, h, start.top(), start.height(), offset.y(), view.top());
    if (mode & kDragBottom)
        moveFarEdge(t, h, start.height(), offset.y(), viewBottom, panel.height());
    return {l, t, w, h};
}

} // namespace editor
