/*
 * Implements the editor's drawing tools and the shared pen setup. Two-point shapes and the polygon
 * rebuild their preview from the committed picture on each move, while the sketch paints straight
 * into the canvas. TwoPointTool keeps the press point and defers to each subclass's drawShape.
 * PolygonTool alone keeps state across several press and release gestures, so one instance must
 * serve the whole outline. makeDrawTool hands out a fresh tool per call.
 */
#include "editor/DrawTools.h"

#include "measure/Geometry.h"

#include <QPainter>

#include <cstdlib>

namespace editor {

namespace {

// Figures are drawn as on the classic canvas: no smoothing, round ends.
void beginPainting(QPainter& painter, const DrawStyle& style) {
    // Antialiasing is switched off explicitly, because a painter may inherit a render hint from an
    // earlier setup.
    painter.setRenderHint(QPainter::Antialiasing, false);
    applyDrawStyle(painter, style);
}

// Turns two corners in any order into a positive box: a=(10,20), b=(4,25) gives top-left (4,20)
// and size 6x5.
QRect boxOf(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

class SketchTool final : public DrawTool {
public:
    EditTool kind() const override { return EditTool::Sketch; }
    void start(QImage&, QPoint p0, const DrawStyle&) override {
        // A new stroke starts unchanged, so a press and release with no movement records no undo
        // step.
        last_ = p0;
        drew_ = false;
    }
    void move(QImage& canvas, const QImage&, QPoint p, Qt::KeyboardModifiers,
              const DrawStyle& style) override {
        // Repeated events at the same pixel draw nothing and leave drew_ alone.
        if (p == last_)
            return;
        // The stroke is never restored from the committed picture, so each segment stays on the
        // canvas and the segments join into one line.
        QPainter painter(&canvas);
        beginPainting(painter, style);
        painter.drawLine(last_, p);
        last_ = p;
        drew_ = true;
    }
    ToolEnd end(QImage&, const QImage&, QPoint, Qt::MouseButton, Qt::KeyboardModifiers,
                const DrawStyle&) override {
        // A stroke that came back to where it began still changed the picture.
        return {drew_, false};
    }

private:
    QPoint last_;
    bool drew_ = false;
};

class LineTool final : public TwoPointTool {
public:
    EditTool kind() const override { return EditTool::Line; }

protected:
    void drawShape(QPainter& painter, QPoint a, QPoint b,
                   Qt::KeyboardModifiers mods) const override {
        // Only the end point is snapped; the press point stays where it was.
        if (mods & Qt::ShiftModifier)
            b = straightenLine(a, b);
        painter.drawLine(a, b);
    }
};

class RectangleTool final : public TwoPointTool {
public:
    EditTool kind() const override { return EditTool::Rectangle; }

protected:
    void drawShape(QPainter& painter, QPoint a, QPoint b, Qt::KeyboardModifiers) const override {
        painter.drawRect(boxOf(a, b));
    }
};

class SquareTool final : public TwoPointTool {
public:
    EditTool kind() const override { return EditTool::Square; }

protected:
    void drawShape(QPainter& painter, QPoint a, QPoint b, Qt::KeyboardModifiers) const override {
        // The drag end is handed to measure::SquareFromDrag as floats, read back afterwards and
        // truncated to whole pixels for the box.
        float x2 = float(b.x()), y2 = float(b.y());
        measure::SquareFromDrag(float(a.x()), float(a.y()), x2, y2);
        painter.drawRect(boxOf(a, QPoint(int(x2), int(y2))));
    }
};

class EllipseTool final : public TwoPointTool {
public:
    EditTool kind() const override { return EditTool::Ellipse; }

protected:
    void drawShape(QPainter& painter, QPoint a, QPoint b, Qt::KeyboardModifiers) const override {
        painter.drawEllipse(boxOf(a, b));
    }
};

class CircleTool final : public TwoPointTool {
public:
    EditTool kind() const override { return EditTool::Circle; }

protected:
    void drawShape(QPainter& painter, QPoint a, QPoint b, Qt::KeyboardModifiers) const override {
        measure::CircleBox box;
        // The press and pointer points feed measure::CircleBoxFromDiameter, and normalized() swaps
        // reversed corners so the ellipse gets a positive size.
        measure::CircleBoxFromDiameter(float(a.x()), float(a.y()), float(b.x()), float(b.y()),
                                       &box);
        painter.drawEllipse(
            QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)).normalized());
    }
};

// Left releases add vertices; a right release adds the last one and
// closes the outline. The edges drawn so far are committed as they come,
// and the closed polygon is one undo step.
class PolygonTool final : public DrawTool {
public:
    EditTool kind() const override { return EditTool::Polygon; }
    bool hasOpenFigure() const override { return open_; }

    void start(QImage&, QPoint p0, const DrawStyle&) override {
        // A press while the outline is open keeps first_ and last_, so the next edge carries on
        // from the last vertex.
        if (!open_) {
            first_ = last_ = p0;
            open_ = true;
        }
        // An open polygon's next edge starts at its last vertex.
    }
    void move(QImage& canvas, const QImage& still, QPoint p, Qt::KeyboardModifiers,
              const DrawStyle& style) override {
        // Each preview starts again from the committed picture, so only the current rubber-band
        // edge is visible.
        canvas = still;
        QPainter painter(&canvas);
        beginPainting(painter, style);
        painter.drawLine(last_, p);
        // Where the outline would close.
        painter.setPen(QPen(style.color, 1, Qt::DotLine));
        painter.drawLine(first_, p);
    }
    ToolEnd end(QImage& canvas, const QImage& still, QPoint p1, Qt::MouseButton button,
                Qt::KeyboardModifiers, const DrawStyle& style) override {
        canvas = still;
        QPainter painter(&canvas);
        beginPainting(painter, style);
        painter.drawLine(last_, p1);
        // A right release draws the final edge and the closing edge, then clears open_ so the next
        // press begins a new polygon.
        if (button == Qt::RightButton) {
            painter.drawLine(first_, p1);
            open_ = false;
            return {true, false};
        }
        // A left release keeps the edge on the canvas, reports no step yet and asks for the
        // gesture to continue.
        last_ = p1;
        return {false, true};
    }

private:
    QPoint first_, last_;
    bool open_ = false;
};

} // namespace

void applyDrawStyle(QPainter& painter, const DrawStyle& style) {
    // Widths below one are raised to one: a width of 0 draws a one-pixel pen.
    QPen pen(style.color, std::max(1, style.penWidth), style.penStyle, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(QBrush(style.color, style.brushStyle));
    // Resets any composition mode left on the painter, so figures are painted over the picture.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPoint straightenLine(QPoint p0, QPoint p) {
    // (0,0) to (3,10) has |dx| 3 < |dy| 10 and becomes (0,10); equal spans such as (0,0) to (5,5)
    // become horizontal, (5,0).
    if (std::abs(p0.x() - p.x()) < std::abs(p0.y() - p.y()))
        return {p0.x(), p.y()};
    return {p.x(), p0.y()};
}

void TwoPointTool::start(QImage&, QPoint p0, const DrawStyle&) {
    p0_ = p0;
}

void TwoPointTool::draw(QImage& canvas, const QImage& still, QPoint b, Qt::KeyboardModifiers mods,
                        const DrawStyle& style) const {
    // The canvas is reset even for a click, which removes any preview left by an earlier move.
    canvas = still;
    if (b == p0_)
        return; // a click without a drag draws nothing
    QPainter painter(&canvas);
    beginPainting(painter, style);
    drawShape(painter, p0_, b, mods);
}

void TwoPointTool::move(QImage& canvas, const QImage& still, QPoint p, Qt::KeyboardModifiers mods,
                        const DrawStyle& style) {
    draw(canvas, still, p, mods, style);
}

ToolEnd TwoPointTool::end(QImage& canvas, const QImage& still, QPoint p1, Qt::MouseButton,
                          Qt::KeyboardModifiers mods, const DrawStyle& style) {
    draw(canvas, still, p1, mods, style);
    // A release at the press point counts as no change and is not an undo step.
    return {p1 != p0_, false};
}

std::unique_ptr<DrawTool> makeDrawTool(EditTool tool) {
    switch (tool) {
    case EditTool::Sketch:
        return std::make_unique<SketchTool>();
    case EditTool::Line:
        return std::make_unique<LineTool>();
    case EditTool::Square:
        return std::make_unique<SquareTool>();
    case EditTool::Rectangle:
        return std::make_unique<RectangleTool>();
    case EditTool::Circle:
        return std::make_unique<CircleTool>();
    case EditTool::Ellipse:
        return std::make_unique<EllipseTool>();
    case EditTool::Polygon:
        return std::make_unique<PolygonTool>();
    // Codes that do not draw get no tool, so callers must check for null.
    default:
        return nullptr;
    }
}

} // namespace editor
