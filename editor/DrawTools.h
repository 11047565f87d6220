#pragma once

// The editor's drawing tools, each a small class behind one interface: a
// press starts the gesture, each move previews, the release draws the
// final figure and says whether the picture changed (one undo step).
// Previews start from the committed picture, so a rubber band never
// leaves a trail; the sketch draws straight into the picture instead.
// Two-point shapes share a base; makeDrawTool turns a tool code into one.

#include "editor/EditorTypes.h"

#include <QImage>
#include <QPoint>

#include <memory>

class QPainter;

namespace editor {

struct ToolEnd {
    bool changed = false;      // the release drew something: record a step
    bool keepsDrawing = false; // the gesture goes on (an open polygon)
};

class DrawTool {
public:
    virtual ~DrawTool() = default;
    virtual EditTool kind() const = 0;

    // The button went down at `p0` (picture pixels).
    virtual void start(QImage& canvas, QPoint p0, const DrawStyle& style) = 0;
    // The pointer is at `p`: the preview on `canvas`, which the committed
    // picture `still` may be drawn over first.
    virtual void move(QImage& canvas, const QImage& still, QPoint p, Qt::KeyboardModifiers mods,
                      const DrawStyle& style) = 0;
    // The button came up at `p1`.
    virtual ToolEnd end(QImage& canvas, const QImage& still, QPoint p1, Qt::MouseButton button,
                        Qt::KeyboardModifiers mods, const DrawStyle& style) = 0;
    // Something drawn is waiting for the gesture to end (a polygon's edges).
    virtual bool hasOpenFigure() const { return false; }
};

// A tool whose figure is fixed by the press point and the pointer.
class TwoPointTool : public DrawTool {
public:
    void start(QImage& canvas, QPoint p0, const DrawStyle& style) override;
    void move(QImage& canvas, const QImage& still, QPoint p, Qt::KeyboardModifiers mods,
              const DrawStyle& style) override;
    ToolEnd end(QImage& canvas, const QImage& still, QPoint p1, Qt::MouseButton button,
                Qt::KeyboardModifiers mods, const DrawStyle& style) override;

protected:
    // Draws the figure from `a` to `b` (copies: the tool's points stay).
    virtual void drawShape(QPainter& painter, QPoint a, QPoint b,
                           Qt::KeyboardModifiers mods) const = 0;

private:
    void draw(QImage& canvas, const QImage& still, QPoint b, Qt::KeyboardModifiers mods,
              const DrawStyle& style) const;
    QPoint p0_;
};

// One tool of each drawing kind (sketch, line, square, rectangle, circle,
// ellipse, polygon); null for the codes that do not draw.
std::unique_ptr<DrawTool> makeDrawTool(EditTool tool);

// Sets pen and brush of `painter` as every figure is drawn.
void applyDrawStyle(QPainter& painter, const DrawStyle& style);

// The line tool's Shift rule: the line becomes vertical when it is more
// vertical than horizontal, else horizontal.
QPoint straightenLine(QPoint p0, QPoint p);

} // namespace editor
