// The three angle kinds: the angle at a vertex, its fillet (the supplement)
// and the acute angle between two lines.

#include "measure/ShapeKinds.h"

#include <cmath>

namespace measure::kinds {

namespace {

// Kinds 12 and 13 take P1, the vertex P2 (= PX) and P3; kind 14 the lines
// P1-P2 and PX-P3.
class AngleShape : public ShapeModel {
public:
    explicit AngleShape(AngleKind k) : kind_(k) {}
    // Four points for the two-line kind (P1, P2, then PX and P3 of the second line) and three for
    // the vertex kinds, where P2 doubles as the second line's start PX.
    int clicksToFinish() const override { return kind_ == AngleKind::FourPoint ? 4 : 3; }
    // In the two-line kind, click 3 sets PX and P3 together, so the second line starts with no
    // length until click 4 moves its end; any later click only moves P3.
    void acceptPoint(ShapeData& s, int click, FPoint p) const override {
        if (kind_ == AngleKind::FourPoint) {
            if (click == 2)
                s.P2 = p;
            else if (click == 3)
                s.PX = s.P3 = p;
            else if (click >= 4)
                s.P3 = p;
            return;
        }
        if (click == 2)
            s.P2 = s.PX = p;
        else if (click >= 3)
            s.P3 = p;
    }
    void follow(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        // The pointer moves the point that the next release will fix. For example, after one
        // release `next` is 2, so P2 follows the mouse.
        const int next = progress.releases + 1; // the mouse-up that will take the point
        if (kind_ == AngleKind::FourPoint) {
            if (next <= 2)
                s.P2 = in.at;
            else if (next == 3)
                s.PX = s.P3 = in.at;
            else
                s.P3 = in.at;
            return;
        }
        if (next <= 2) {
            s.P2 = s.PX = in.at;
            // The default FPoint in P3 is what draw() reads as "no second arm yet", so the preview
            // shows only P1-P2 until the second release.
            s.P3 = {}; // the second arm starts with the third point
        } else {
            s.P3 = in.at;
        }
    }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors) const override {
        bool valid = false;
        // The cosine between the arms P1-P2 and PX-P3. When the call reports no valid result, the
        // shape has no value.
        const ld c = VectorCosine(s.P1.x, s.P1.y, s.P2.x, s.P2.y, s.PX.x, s.PX.y, s.P3.x, s.P3.y,
                                  true, &valid);
        if (!valid)
            return {};
        ld deg = 0;
        switch (kind_) {
        case AngleKind::ThreePoint:
            deg = std::acos(c) * kDegPerRadAngle;
            break;
        case AngleKind::Fillet:
            // The fillet is the supplement of the vertex angle: a 60-degree vertex gives 120.
            deg = 180 - std::acos(c) * kDegPerRadAngle;
            break;
        case AngleKind::FourPoint:
            // The absolute cosine folds an obtuse crossing into the acute one: a cosine of -0.5
            // (120 degrees) gives 60.
            deg = std::acos(std::fabs(c)) * kDegPerRadAngle;
            break;
        }
        return single(MeasureItem::Angle, deg);
    }
    // valueGroups has a single group, so item 1 is the only one to label.
    int selectedItem(const LabelOptions&) const override { return 1; }
    bool isAngle() const override { return true; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        // The four-point kind always has its second arm, because PX and P3 are set on the same
        // click.
        const bool secondArm = !(s.P3 == FPoint{}) || kind_ == AngleKind::FourPoint;
        if (preview && !secondArm) {
            p.setPen(previewPen(p.pen()));
            p.drawLine(qp(s.P1), qp(s.P2));
            return;
        }
        p.drawLine(qp(s.P1), qp(s.P2));
        p.drawLine(qp(s.PX), qp(s.P3));
        // A 2x2 square in the pen's colour marks the vertex P2 on the finished shape.
        if (!preview)
            p.fillRect(QRectF(s.P2.x - 1, s.P2.y - 1, 2, 2), p.pen().color());
    }

private:
    AngleKind kind_;
};

} // namespace

const ShapeModel& angleShape(AngleKind kind) {
    // One shared instance per kind, built on first use. Any value other than Fillet or FourPoint
    // gets the three-point model.
    static const AngleShape threePoint(AngleKind::ThreePoint), fillet(AngleKind::Fillet),
        fourPoint(AngleKind::FourPoint);
    switch (kind) {
    case AngleKind::Fillet:
        return fillet;
    case AngleKind::FourPoint:
        return fourPoint;
    default:
        return threePoint;
    }
}

} // namespace measure::kinds
