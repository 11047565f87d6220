// Circles by two and by three points, arcs (sectors) and arches (circular
// segments).

#include "measure/ShapeKinds.h"

#include <cmath>

namespace measure::kinds {

namespace {

// Screen angle in degrees (counter-clockwise, y down) of the radial c -> q.
ld radialAngle(FPoint c, FPoint q) {
    // The y difference is negated because screen y grows downward. A point straight above c
    // therefore gives 90 degrees, and one to its right gives 0.
    return std::atan2(-(static_cast<ld>(q.y) - c.y), static_cast<ld>(q.x) - c.x) * kDegPerRadArc;
}

// Arc around c from a's radial counter-clockwise to b's radial.
struct ArcSweep {
    ld startDeg = 0, spanDeg = 0;
};
// The span is normalised into (0, 360]. A start of 350 and an end of 10 give -340, which becomes
// 20. Equal radials give a full 360, never 0.
ArcSweep sweep(FPoint c, FPoint a, FPoint b) {
    ArcSweep s;
    s.startDeg = radialAngle(c, a);
    ld span = radialAngle(c, b) - s.startDeg;
    while (span <= 0)
        span += 360;
    while (span > 360)
        span -= 360;
    s.spanDeg = span;
    return s;
}

void drawArcAround(QPainter& p, FPoint c, ld r, const ArcSweep& s) {
    // Written as !(r > 0) so that a NaN radius is rejected along with zero and negative ones.
    if (!(r > 0))
        return;
    const QRectF box(static_cast<double>(c.x - r), static_cast<double>(c.y - r),
                     static_cast<double>(2 * r), static_cast<double>(2 * r));
    // QPainter::drawArc takes its angles in sixteenths of a degree, counter-clockwise from three
    // o'clock, so both values are scaled by 16 and rounded.
    p.drawArc(box, static_cast<int>(std::lround(s.startDeg * 16)),
              static_cast<int>(std::lround(s.spanDeg * 16)));
}

FPoint onArc(FPoint c, ld r, ld deg) {
    const ld a = deg / kDegPerRadArc;
    // The inverse of radialAngle: the sine is subtracted because screen y points down.
    return {static_cast<float>(c.x + r * std::cos(a)), static_cast<float>(c.y - r * std::sin(a))};
}

// The 2-point circle: P1 and P2 are the ends of a diameter. The 3-point
// circle passes through P1, P2 (= PX) and P3.
class CircleShape : public ShapeModel {
public:
    explicit CircleShape(bool threePoints) : three_(threePoints) {}
    int clicksToFinish() const override { return three_ ? 3 : 2; }
    // In the two-point kind every click after the first moves P2. In the three-point kind click 2
    // fixes P2 and PX, and later clicks fix P3.
    void acceptPoint(ShapeData& s, int click, FPoint p) const override {
        if (!three_)
            s.P2 = p;
        else if (click == 2)
            s.P2 = s.PX = p;
        else if (click >= 3)
            s.P3 = p;
    }
    // In the three-point kind P3 follows along with P2 until the second release; only then does it
    // move on its own.
    void follow(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        if (!three_)
            s.P2 = in.at;
        else if (progress.releases + 1 <= 2)
            s.P2 = s.PX = s.P3 = in.at; // no circle through two points
        else
            s.P3 = in.at;
    }
    // Returns no centre while P1 and P2 share a whole pixel. Otherwise the three-point kind takes
    // circumcentre's result and the two-point kind takes the centre of the box built on the
    // diameter P1-P2.
    std::optional<FPoint> centre(const ShapeData& s) const {
        if (sameWholePixel(s.P1, s.P2))
            return std::nullopt;
        if (three_)
            return circumcentre(s.P1, s.P2, s.P3);
        CircleBox box;
        CircleBoxFromDiameter(s.P1.x, s.P1.y, s.P2.x, s.P2.y, &box);
        return box.centre;
    }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const auto c = centre(s);
        if (!c)
            return {};
        // P1 lies on the circle in both kinds, so the scaled distance from the centre to P1 is the
        // radius.
        const float r = scaled(*c, s.P1, f);
        // r squared in extended precision, like every product here: a
        // single-precision square would move a large area by a float step.
        return {{{MeasureItem::Circumference, r * kTwoPi}},
                {{MeasureItem::Area, static_cast<ld>(r) * r * kPi}},
                {{MeasureItem::Radius, r}},
                {{MeasureItem::Diameter, 2 * r}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.CircleItem; }
    // The preview drag gets end bars only for the two-point kind, where P1-P2 is the diameter.
    void draw(QPainter& p, const ShapeData& s, int item, bool preview) const override {
        const auto c = centre(s);
        if (preview)
            drawPreviewDrag(p, s.P1, s.P2, !three_);
        if (!c)
            return;
        // The radius is measured in unscaled pixels here because it is only used for drawing.
        const ld r = PixelDistance(c->x, c->y, s.P1.x, s.P1.y);
        p.drawEllipse(qp(*c), static_cast<double>(r), static_cast<double>(r));
        if (preview)
            return;
        // P1 reflected through the centre: the far end of the diameter that starts at P1.
        const FPoint far{static_cast<float>(2.0L * c->x - s.P1.x),
                         static_cast<float>(2.0L * c->y - s.P1.y)};
        // The radius mark (item 3) runs to P1 in the three-point kind and to P2 in the two-point
        // kind. The diameter mark (item 4) always runs from P1 through the centre.
        if (item == 3)
            p.drawLine(qp(*c), three_ ? qp(s.P1) : qp(s.P2));
        else if (item == 4)
            p.drawLine(qp(s.P1), qp(far));
    }

protected:
    // Labels are placed from the centre when it exists, otherwise from the midpoint of P1-P2.
    LabelAnchor anchor(const ShapeData& s) const override {
        const auto c = centre(s);
        return {s.P1, c ? *c : mid(s.P1, s.P2), three_ ? s.P3 : s.P2, false};
    }

private:
    bool three_;
};

// Arc (sector) and arch (circular segment): chord P1 P2, centre P3. While
// the centre is placed Ctrl takes the other arc and, unless Shift is held,
// the centre moves onto the chord's perpendicular bisector.
class ArcShape : public ShapeModel {
public:
    explicit ArcShape(bool arch) : arch_(arch) {}
    int clicksToFinish() const override { return 3; }
    // Click 2 fixes the chord's end P2 (and PX); any later click fixes the centre P3.
    void acceptPoint(ShapeData& s, int click, FPoint p) const override {
        if (click == 2)
            s.P2 = s.PX = p;
        else if (click >= 3)
            s.P3 = p;
    }
    void follow(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        if (progress.releases + 1 <= 2) {
            s.P2 = s.PX = in.at;
            // With P3 on P1, draw() returns before drawing any arc.
            s.P3 = s.P1; // no arc before its centre is placed
            return;
        }
        s.P3 = in.at;
        // While the centre moves, Ctrl, Shift and the progress's swapArmed flag may move P3 and
        // swap the arc, as the class comment describes.
        dsChangeP1P2RedefineP3(s, in.ctrl, in.shift, progress.swapArmed);
    }
    Placement place(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        // The base class fixes the point first. From the third release on, the same adjustment as
        // in follow() is applied, so the placed centre matches the preview.
        const Placement done = ShapeModel::place(s, progress, in);
        if (progress.releases >= 3)
            dsChangeP1P2RedefineP3(s, in.ctrl, in.shift, progress.swapArmed);
        return done;
    }
    static bool angleAt(const ShapeData& s, float* theta) {
        bool valid = false;
        // The angle at P3 between the radials to P2 and P1. With the false flag the result is used
        // directly as radians, and SideOfChord switches it to its reflex value 2pi - t.
        const float t = VectorCosine(s.P3.x, s.P3.y, s.P2.x, s.P2.y, s.P1.x, s.P1.y, s.P3.x, s.P3.y,
                                     false, &valid);
        if (!valid)
            return false;
        *theta = SideOfChord(s.P1, s.P2, s.P3) ? static_cast<float>(kTwoPi - t) : t;
        return true;
    }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        float theta = 0;
        if (sameWholePixel(s.P1, s.P2) || !angleAt(s, &theta))
            return {};
        // The radius is the scaled distance from the centre P3 to P2.
        const float r = scaled(s.P3, s.P2, f);
        // Arc length is r times theta. For example, r = 10 and theta = pi/2 give about 15.71 and
        // an angle of 90 degrees.
        const float l = static_cast<float>(static_cast<ld>(r) * theta);
        const float deg = static_cast<float>(theta * kDegPerRadArc);
        // Sector groups in order: arc length, perimeter (two radii plus the arc), area r*l/2,
        // radius and angle.
        if (!arch_)
            return {{{MeasureItem::ArcLength, l}},
                    {{MeasureItem::Perimeter, 2.0L * r + l}},
                    {{MeasureItem::Area, static_cast<ld>(r) * l / 2}},
                    {{MeasureItem::Radius, r}},
                    {{MeasureItem::Angle, deg}}};
        // The chord is 2r sin(theta/2). With r = 10 and theta = pi/2 it is about 14.14, and the
        // segment's area is 78.54 - 50 = 28.54 (the sector minus the triangle).
        const float chord = static_cast<float>(2.0L * r * std::sin(static_cast<ld>(theta) / 2));
        return {{{MeasureItem::Perimeter, static_cast<ld>(l) + chord}},
                {{MeasureItem::Area,
                  static_cast<ld>(l) * r / 2 -
                      static_cast<ld>(r) * r * std::sin(static_cast<ld>(theta)) / 2}},
                {{MeasureItem::ArcLength, l}},
                {{MeasureItem::ChordLength, chord}},
                {{MeasureItem::Radius, r}},
                {{MeasureItem::Angle, deg}}};
    }
    int selectedItem(const LabelOptions& o) const override {
        return arch_ ? o.ArchItem : o.ArcItem;
    }
    std::vector<LabelRequest> labels(const ShapeData& s, ScaleFactors f, const LabelOptions& o,
                                     const ShapeData& placed) const override {
        // Only the label that carries the angle value is flagged as an angle.
        auto out = ShapeModel::labels(s, f, o, placed);
        for (LabelRequest& r : out)
            r.angle = r.value.item == MeasureItem::Angle;
        return out;
    }
    void draw(QPainter& p, const ShapeData& s, int item, bool preview) const override {
        if (preview)
            drawPreviewDrag(p, s.P1, s.P2);
        const ld r = PixelDistance(s.P3.x, s.P3.y, s.P2.x, s.P2.y);
        // Nothing is drawn for an empty chord, a zero radius or a centre lying on P1.
        if (sameWholePixel(s.P1, s.P2) || !(r > 0) || sameWholePixel(s.P3, s.P1))
            return;
        // The arc sweeps counter-clockwise from P1's radial to P2's, at P2's distance from the
        // centre. a1 and a2 are its ends and `middle` is its halfway point.
        const ArcSweep sw = sweep(s.P3, s.P1, s.P2);
        const FPoint a1 = onArc(s.P3, r, sw.startDeg);
        const FPoint a2 = onArc(s.P3, r, sw.startDeg + sw.spanDeg);
        const FPoint middle = onArc(s.P3, r, sw.startDeg + sw.spanDeg / 2);
        drawArcAround(p, s.P3, r, sw);
        if (preview) {
            p.drawLine(qp(s.P3), qp(a1));
            p.drawLine(qp(s.P3), qp(a2));
            p.drawLine(qp(s.P3), qp(middle));
            EndBars(p, s.P3, middle);
            return;
        }
        // These item numbers match the group order in valueGroups: the arch's perimeter, area,
        // radius and angle are groups 1, 2, 5 and 6; the sector's are 2, 3, 4 and 5.
        const int perimeterItem = arch_ ? 1 : 2, areaItem = arch_ ? 2 : 3;
        const int radiusItem = arch_ ? 5 : 4, angleItem = arch_ ? 6 : 5;
        if (arch_) {
            p.drawLine(qp(a1), qp(a2));
            // Item 4 of an arch is the chord length, so the chord gets end ticks.
            if (item == 4)
                EndTicks(p, a1, a2, 20);
        }
        if (item == perimeterItem || item == areaItem || item == angleItem) {
            p.drawLine(qp(s.P3), qp(a1));
            p.drawLine(qp(s.P3), qp(a2));
        }
        if (item == radiusItem)
            p.drawLine(qp(s.P3), qp(middle));
        if (item == angleItem)
            drawArcAround(p, s.P3, std::trunc(0.2L * r), sw);
    }

private:
    bool arch_;
};

// circleShape and circleCentreOf share these two objects.
const CircleShape& circle(bool threePoints) {
    static const CircleShape two(false), three(true);
    return threePoints ? three : two;
}

} // namespace

const ShapeModel& circleShape(bool threePoints) {
    return circle(threePoints);
}

// Lets other code find a circle's centre the same way the model does, including the case where
// there is none.
std::optional<FPoint> circleCentreOf(const ShapeData& s, bool threePoints) {
    return circle(threePoints).centre(s);
}

const ShapeModel& arcShape(bool arch) {
    static const ArcShape arc(false), archShape(true);
    return arch ? archShape : arc;
}

} // namespace measure::kinds
