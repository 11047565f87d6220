// Ellipses, squares and rectangles: two-point shapes drawn in or on the box
// of a drag.

#include "measure/ShapeKinds.h"

#include <cmath>

namespace measure::kinds {

namespace {

// The ellipse inscribed in the box with corners P1 and P2.
class EllipseShape : public ShapeModel {
public:
    int clicksToFinish() const override { return 2; }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        // Signed width and height of the drag, scaled separately on each axis by sx and sy.
        const ld g = (static_cast<ld>(s.P2.x) - s.P1.x) * f.sx;
        const ld h = (static_cast<ld>(s.P2.y) - s.P1.y) * f.sy;
        // No value when the corners fall on the same whole pixel or when both scaled extents are
        // zero.
        if (sameWholePixel(s.P1, s.P2) || (g == 0 && h == 0))
            return {};
        const ld a = std::fabs(g) / 2, b = std::fabs(h) / 2;
        // The semi-axes are rounded to float and then widened, so the radii shown and the formulas
        // below use the same numbers.
        const float sh = static_cast<float>(std::min(a, b));
        const float lo = static_cast<float>(std::max(a, b));
        const ld sx = sh, lx = lo;
        // Ramanujan's approximation of an ellipse's perimeter. With a = b = 1 it gives pi(6 -
        // sqrt(16)) = 2pi, exactly a circle's circumference.
        const ld c = kPi * (3 * (sx + lx) - std::sqrt((3 * sx + lx) * (sx + 3 * lx)));
        // The four groups are circumference, area, radii and diameters; draw() marks item 3 with
        // the two radii and item 4 with the two diameters.
        return {{{MeasureItem::Circumference, c}},
                {{MeasureItem::Area, kPi * sx * lx}},
                {{MeasureItem::ShortRadius, sh}, {MeasureItem::LongRadius, lo}},
                {{MeasureItem::ShortDiameter, 2 * sx}, {MeasureItem::LongDiameter, 2 * lx}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.EllipseItem; }
    void draw(QPainter& p, const ShapeData& s, int item, bool preview) const override {
        // Normalising makes the box the same whichever way the drag went.
        const QRectF box = QRectF(qp(s.P1), qp(s.P2)).normalized();
        if (preview)
            drawPreviewDrag(p, s.P1, s.P2);
        p.drawEllipse(box);
        // A preview shows only the outline, never the radius or diameter marks.
        if (preview)
            return;
        const QPointF c = box.center();
        if (item == 3) {
            p.drawLine(c, QPointF(box.right(), c.y()));
            p.drawLine(c, QPointF(c.x(), box.bottom()));
        } else if (item == 4) {
            p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
            p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        }
    }
};

// The square whose diagonal is P1 P2.
class SquareShape : public ShapeModel {
public:
    int clicksToFinish() const override { return 2; }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        if (sameWholePixel(s.P1, s.P2))
            return {};
        // The side is the scaled diagonal times sqrt(2)/2. A diagonal of 10 gives a side of about
        // 7.071, a perimeter of about 28.28 and an area of 50.
        const float side = static_cast<float>(static_cast<ld>(scaled(s.P1, s.P2, f)) * kHalfSqrt2);
        const ld sd = side;
        return {{{MeasureItem::Perimeter, 4 * sd}}, {{MeasureItem::Area, sd * sd}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.PolygonItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        if (preview)
            drawPreviewDrag(p, s.P1, s.P2);
        // The other corners are P1 turned by +-90 degrees about the centre.
        const FPoint m = mid(s.P1, s.P2);
        // (dx, dy) runs from the centre to P1. Turning it by +90 and -90 degrees gives the other
        // two corners.
        const ld dx = static_cast<ld>(s.P1.x) - m.x, dy = static_cast<ld>(s.P1.y) - m.y;
        // Worked example: P1=(0,0) and P2=(2,2) give m=(1,1) and dx=dy=-1, so c2=(2,0) and
        // c4=(0,2).
        const QPointF c2(static_cast<double>(m.x - dy), static_cast<double>(m.y + dx));
        const QPointF c4(static_cast<double>(m.x + dy), static_cast<double>(m.y - dx));
        // The corners are listed in order around the square, so the polygon never crosses itself.
        const QPointF pts[4] = {qp(s.P1), c2, qp(s.P2), c4};
        p.drawPolygon(pts, 4);
    }
};

// The axis-parallel rectangle with opposite corners P1 and P2.
class RectangleShape : public ShapeModel {
public:
    int clicksToFinish() const override { return 2; }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const ld w = std::fabs(static_cast<ld>(s.P2.x) - s.P1.x);
        const ld h = std::fabs(static_cast<ld>(s.P2.y) - s.P1.y);
        // Truncation treats a drag under one pixel on both axes as empty; for example, extents of
        // 0.4 and 0.7 give no value.
        if (std::trunc(w) == 0 && std::trunc(h) == 0)
            return {};
        // The scaled width and height are rounded to float before the perimeter and area are
        // formed from them.
        const ld W = static_cast<float>(w * f.sx), H = static_cast<float>(h * f.sy);
        return {{{MeasureItem::Perimeter, 2 * W + 2 * H}}, {{MeasureItem::Area, W * H}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.PolygonItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        if (preview)
            drawPreviewDrag(p, s.P1, s.P2);
        p.drawRect(QRectF(qp(s.P1), qp(s.P2)).normalized());
    }
};

} // namespace

const ShapeModel& ellipseShape() {
    // A single instance is shared by every ellipse.
    static const EllipseShape ellipse;
    return ellipse;
}

const ShapeModel& squareShape() {
    static const SquareShape square;
    return square;
}

const ShapeModel& rectangleShape() {
    static const RectangleShape rectangle;
    return rectangle;
}

} // namespace measure::kinds
