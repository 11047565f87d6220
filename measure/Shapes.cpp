#include "measure/Shapes.h"

#include "lang/LangTexts.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace measure {

CurrentShapeState CurrentShape;

using ld = long double;

namespace {

constexpr ld kPi = 3.141592653589793L;
constexpr ld kTwoPi = 6.283185307179586L;
constexpr ld kDegPerRadArc = 57.29577951308232L;
constexpr ld kDegPerRadAngle = 57.29578L;
constexpr float kHalfSqrt2 = 0.70710679f;

const char* const kCaptions[kShapeKindCount] = {"None",
                                                "Line",
                                                " Auxiliary Line",
                                                "Node Line",
                                                "Multiple Line",
                                                "2 Points Circle",
                                                "3 Points Circle",
                                                "Arc",
                                                "Arch",
                                                "Ellipse",
                                                "Square",
                                                "Rectangle",
                                                "3 Points Angle",
                                                "3 Points Fillet",
                                                "4 Points Angle",
                                                "Polygon"};

QPointF qp(FPoint p) {
    return {p.x, p.y};
}
FPoint mid(FPoint a, FPoint b) {
    return {static_cast<float>((static_cast<ld>(a.x) + b.x) / 2),
            static_cast<float>((static_cast<ld>(a.y) + b.y) / 2)};
}
float scaled(FPoint a, FPoint b, ScaleFactors f) {
    return ScaledDistance(a.x, a.y, b.x, b.y, f.sx, f.sy);
}
int clampCount(int n) {
    return std::clamp(n, 0, kMaxShapePoints - 1);
}

QPen previewPen(const QPen& pen) {
    QPen p(pen.color());
    p.setWidth(1);
    p.setStyle(Qt::DotLine);
    return p;
}

void nodeCircle(QPainter& p, FPoint n) {
    p.drawEllipse(QRectF(n.x - 3, n.y - 3, 7, 7));
}

// Screen angle in degrees (counter-clockwise, y down) of the radial c -> q.
ld radialAngle(FPoint c, FPoint q) {
    return std::atan2(-(static_cast<ld>(q.y) - c.y), static_cast<ld>(q.x) - c.x) * kDegPerRadArc;
}

// Arc around c from a's radial counter-clockwise to b's radial.
struct ArcSweep {
    ld startDeg = 0, spanDeg = 0;
};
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
    if (!(r > 0))
        return;
    const QRectF box(static_cast<double>(c.x - r), static_cast<double>(c.y - r),
                     static_cast<double>(2 * r), static_cast<double>(2 * r));
    p.drawArc(box, static_cast<int>(std::lround(s.startDeg * 16)),
              static_cast<int>(std::lround(s.spanDeg * 16)));
}

FPoint onArc(FPoint c, ld r, ld deg) {
    const ld a = deg / kDegPerRadArc;
    return {static_cast<float>(c.x + r * std::cos(a)), static_cast<float>(c.y - r * std::sin(a))};
}

std::vector<std::vector<MeasuredValue>> single(MeasureItem item, ld v) {
    return {{{item, v}}};
}

// ---------------------------------------------------------------------------
// Two-point shapes share the click sequence and the "same whole pixel" rule.

class TwoPointShape : public ShapeModel {
public:
    int clicksToFinish() const override { return 2; }
};

class LineShape : public TwoPointShape {
public:
    explicit LineShape(bool auxiliary) : auxiliary_(auxiliary) {}
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        if (sameWholePixel(s.P1, s.P2))
            return {};
        return single(MeasureItem::Length, scaled(s.P1, s.P2, f));
    }
    int selectedItem(const LabelOptions& o) const override { return o.LineItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        if (preview) {
            p.setPen(previewPen(p.pen()));
            p.drawLine(qp(s.P1), qp(s.P2));
            EndBars(p, s.P1, s.P2);
            return;
        }
        p.drawLine(qp(s.P1), qp(s.P2));
        if (auxiliary_)
            EndBars(p, s.P1, s.P2);
    }

protected:
    LabelAnchor anchor(const ShapeData& s) const override {
        LabelAnchor a = ShapeModel::anchor(s);
        a.line = true;
        return a;
    }

private:
    bool auxiliary_;
};

// Node line and multiple line: nodes 0..count, the last one following the
// pointer while the shape is drawn.
class PolylineShape : public ShapeModel {
public:
    explicit PolylineShape(bool multi) : multi_(multi) {}
    int clicksToFinish() const override { return 0; }
    void acceptPoint(ShapeData& s, int, FPoint p) const override { appendShapePoint(s, p); }

    static int count(const ShapeData& s, bool multi) {
        return clampCount(multi ? s.MultiCount : s.NodeCount);
    }
    static const FPoint* nodes(const ShapeData& s, bool multi) {
        return multi ? s.MultiPoints.data() : s.NodePoints.data();
    }

    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const int n = count(s, multi_);
        const FPoint* v = nodes(s, multi_);
        if (n < 1)
            return {};
        if (!multi_) {
            ld sum = 0;
            for (int i = 0; i < n; ++i)
                sum += scaled(v[i], v[i + 1], f);
            return single(MeasureItem::Length, sum);
        }
        std::vector<MeasuredValue> segs;
        for (int i = 0; i < n; ++i) {
            const float l = scaled(v[i], v[i + 1], f);
            if (l == 0)
                break;
            segs.push_back({MeasureItem::Length, l});
        }
        if (segs.empty())
            return {};
        return {segs};
    }
    int selectedItem(const LabelOptions& o) const override { return o.LineItem; }

    std::vector<LabelRequest> labels(const ShapeData& s, ScaleFactors f, const LabelOptions& o,
                                     const ShapeData& placed) const override {
        if (!multi_)
            return ShapeModel::labels(s, f, o, placed);
        const auto groups = valueGroups(s, f);
        if (groups.empty())
            return {};
        const FPoint* v = nodes(placed, true);
        const int w = labelReferenceWidth(), th = labelTextHeight();
        const bool none = selectedItem(o) == 0;
        std::vector<LabelRequest> out;
        for (size_t i = 0; i < groups[0].size(); ++i) {
            LabelAnchor a{v[i], mid(v[i], v[i + 1]), v[i + 1], true};
            LabelRequest r;
            r.value = none ? MeasuredValue{} : groups[0][i];
            r.at = labelPosition(a, o.LabelPosition, w);
            // Neighbouring labels of a nearly horizontal run would overlap.
            if (i % 2 == 0 && std::fabs(static_cast<ld>(v[i + 1].y) - v[i].y) <= th)
                r.at.y -= th;
            out.push_back(r);
        }
        return out;
    }

    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        const int n = count(s, multi_);
        const FPoint* v = nodes(s, multi_);
        const QPen pen = p.pen();
        const int fixed = preview ? n - 1 : n;
        for (int i = 0; i < fixed; ++i) {
            p.drawLine(qp(v[i]), qp(v[i + 1]));
            if (multi_)
                EndTicks(p, v[i], v[i + 1], 10);
        }
        if (preview && n >= 1) {
            p.setPen(previewPen(pen));
            p.drawLine(qp(v[n - 1]), qp(v[n]));
            EndBars(p, v[n - 1], v[n]);
            p.setPen(pen);
        }
        for (int i = 0; i <= n; ++i)
            nodeCircle(p, v[i]);
    }

protected:
    LabelAnchor anchor(const ShapeData& s) const override {
        const FPoint* v = nodes(s, multi_);
        const int n = count(s, multi_);
        return {v[0], mid(v[0], v[n]), v[n], true};
    }

private:
    bool multi_;
};

class CircleShape : public ShapeModel {
public:
    explicit CircleShape(bool threePoints) : three_(threePoints) {}
    int clicksToFinish() const override { return three_ ? 3 : 2; }
    void acceptPoint(ShapeData& s, int click, FPoint p) const override {
        if (click == 2) {
            s.P2 = p;
            if (three_)
                s.PX = p;
        } else if (click == 3) {
            s.P3 = p;
        }
    }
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
        const float r = scaled(*c, s.P1, f);
        return {{{MeasureItem::Circumference, r * kTwoPi}},
                {{MeasureItem::Area, r * r * kPi}},
                {{MeasureItem::Radius, r}},
                {{MeasureItem::Diameter, 2 * r}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.CircleItem; }
    void draw(QPainter& p, const ShapeData& s, int item, bool preview) const override {
        const auto c = centre(s);
        if (preview) {
            const QPen pen = p.pen();
            p.setPen(previewPen(pen));
            p.drawLine(qp(s.P1), qp(s.P2));
            if (!three_)
                EndBars(p, s.P1, s.P2);
            p.setPen(pen);
        }
        if (!c)
            return;
        const ld r = PixelDistance(c->x, c->y, s.P1.x, s.P1.y);
        p.drawEllipse(qp(*c), static_cast<double>(r), static_cast<double>(r));
        if (preview)
            return;
        const FPoint far{static_cast<float>(2.0L * c->x - s.P1.x),
                         static_cast<float>(2.0L * c->y - s.P1.y)};
        if (item == 3)
            p.drawLine(qp(*c), three_ ? qp(s.P1) : qp(s.P2));
        else if (item == 4)
            p.drawLine(qp(s.P1), qp(far));
    }

protected:
    LabelAnchor anchor(const ShapeData& s) const override {
        const auto c = centre(s);
        return {s.P1, c ? *c : mid(s.P1, s.P2), three_ ? s.P3 : s.P2, false};
    }

private:
    bool three_;
};

// Arc (sector) and arch (circular segment): chord P1 P2, centre P3.
class ArcShape : public ShapeModel {
public:
    explicit ArcShape(bool arch) : arch_(arch) {}
    int clicksToFinish() const override { return 3; }
    void acceptPoint(ShapeData& s, int click, FPoint p) const override {
        if (click == 2)
            s.P2 = s.PX = p;
        else if (click == 3)
            s.P3 = p;
    }
    static bool angleAt(const ShapeData& s, float* theta) {
        bool valid = false;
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
        const float r = scaled(s.P3, s.P2, f);
        const float l = static_cast<float>(static_cast<ld>(r) * theta);
        const float deg = static_cast<float>(theta * kDegPerRadArc);
        if (!arch_)
            return {{{MeasureItem::ArcLength, l}},
                    {{MeasureItem::Perimeter, 2.0L * r + l}},
                    {{MeasureItem::Area, static_cast<ld>(r) * l / 2}},
                    {{MeasureItem::Radius, r}},
                    {{MeasureItem::Angle, deg}}};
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
        auto out = ShapeModel::labels(s, f, o, placed);
        for (LabelRequest& r : out)
            r.angle = r.value.item == MeasureItem::Angle;
        return out;
    }
    void draw(QPainter& p, const ShapeData& s, int item, bool preview) const override {
        const QPen pen = p.pen();
        if (preview) {
            p.setPen(previewPen(pen));
            p.drawLine(qp(s.P1), qp(s.P2));
            EndBars(p, s.P1, s.P2);
            p.setPen(pen);
        }
        const ld r = PixelDistance(s.P3.x, s.P3.y, s.P2.x, s.P2.y);
        if (sameWholePixel(s.P1, s.P2) || !(r > 0) || sameWholePixel(s.P3, s.P1))
            return;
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
        const int perimeterItem = arch_ ? 1 : 2, areaItem = arch_ ? 2 : 3;
        const int radiusItem = arch_ ? 5 : 4, angleItem = arch_ ? 6 : 5;
        if (arch_) {
            p.drawLine(qp(a1), qp(a2));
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

class EllipseShape : public TwoPointShape {
public:
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const ld g = (static_cast<ld>(s.P2.x) - s.P1.x) * f.sx;
        const ld h = (static_cast<ld>(s.P2.y) - s.P1.y) * f.sy;
        if (sameWholePixel(s.P1, s.P2) || (g == 0 && h == 0))
            return {};
        const ld a = std::fabs(g) / 2, b = std::fabs(h) / 2;
        const float sh = static_cast<float>(std::min(a, b));
        const float lo = static_cast<float>(std::max(a, b));
        const ld sx = sh, lx = lo;
        const ld c = kPi * (3 * (sx + lx) - std::sqrt((3 * sx + lx) * (sx + 3 * lx)));
        return {{{MeasureItem::Circumference, c}},
                {{MeasureItem::Area, kPi * sx * lx}},
                {{MeasureItem::ShortRadius, sh}, {MeasureItem::LongRadius, lo}},
                {{MeasureItem::ShortDiameter, 2 * sx}, {MeasureItem::LongDiameter, 2 * lx}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.EllipseItem; }
    void draw(QPainter& p, const ShapeData& s, int item, bool preview) const override {
        const QRectF box = QRectF(qp(s.P1), qp(s.P2)).normalized();
        if (preview) {
            const QPen pen = p.pen();
            p.setPen(previewPen(pen));
            p.drawLine(qp(s.P1), qp(s.P2));
            EndBars(p, s.P1, s.P2);
            p.setPen(pen);
        }
        p.drawEllipse(box);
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

class SquareShape : public TwoPointShape {
public:
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        if (sameWholePixel(s.P1, s.P2))
            return {};
        const float side = static_cast<float>(static_cast<ld>(scaled(s.P1, s.P2, f)) * kHalfSqrt2);
        const ld sd = side;
        return {{{MeasureItem::Perimeter, 4 * sd}}, {{MeasureItem::Area, sd * sd}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.PolygonItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        if (preview) {
            const QPen pen = p.pen();
            p.setPen(previewPen(pen));
            p.drawLine(qp(s.P1), qp(s.P2));
            EndBars(p, s.P1, s.P2);
            p.setPen(pen);
        }
        // The other corners are P1 turned by +-90 degrees about the centre.
        const FPoint m = mid(s.P1, s.P2);
        const ld dx = static_cast<ld>(s.P1.x) - m.x, dy = static_cast<ld>(s.P1.y) - m.y;
        const QPointF c2(static_cast<double>(m.x - dy), static_cast<double>(m.y + dx));
        const QPointF c4(static_cast<double>(m.x + dy), static_cast<double>(m.y - dx));
        const QPointF pts[4] = {qp(s.P1), c2, qp(s.P2), c4};
        p.drawPolygon(pts, 4);
    }
};

class RectangleShape : public TwoPointShape {
public:
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const ld w = std::fabs(static_cast<ld>(s.P2.x) - s.P1.x);
        const ld h = std::fabs(static_cast<ld>(s.P2.y) - s.P1.y);
        if (std::trunc(w) == 0 && std::trunc(h) == 0)
            return {};
        const ld W = static_cast<float>(w * f.sx), H = static_cast<float>(h * f.sy);
        return {{{MeasureItem::Perimeter, 2 * W + 2 * H}}, {{MeasureItem::Area, W * H}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.PolygonItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        if (preview) {
            const QPen pen = p.pen();
            p.setPen(previewPen(pen));
            p.drawLine(qp(s.P1), qp(s.P2));
            EndBars(p, s.P1, s.P2);
            p.setPen(pen);
        }
        p.drawRect(QRectF(qp(s.P1), qp(s.P2)).normalized());
    }
};

enum class AngleKind { ThreePoint, Fillet, FourPoint };

class AngleShape : public ShapeModel {
public:
    explicit AngleShape(AngleKind k) : kind_(k) {}
    int clicksToFinish() const override { return kind_ == AngleKind::FourPoint ? 4 : 3; }
    void acceptPoint(ShapeData& s, int click, FPoint p) const override {
        if (kind_ == AngleKind::FourPoint) {
            if (click == 2)
                s.P2 = p;
            else if (click == 3)
                s.PX = p;
            else if (click == 4)
                s.P3 = p;
            return;
        }
        if (click == 2)
            s.P2 = s.PX = p;
        else if (click == 3)
            s.P3 = p;
    }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors) const override {
        bool valid = false;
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
            deg = 180 - std::acos(c) * kDegPerRadAngle;
            break;
        case AngleKind::FourPoint:
            deg = std::acos(std::fabs(c)) * kDegPerRadAngle;
            break;
        }
        return single(MeasureItem::Angle, deg);
    }
    int selectedItem(const LabelOptions&) const override { return 1; }
    bool isAngle() const override { return true; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        const bool secondArm = !(s.P3 == FPoint{}) || kind_ == AngleKind::FourPoint;
        if (preview && !secondArm) {
            p.setPen(previewPen(p.pen()));
            p.drawLine(qp(s.P1), qp(s.P2));
            return;
        }
        p.drawLine(qp(s.P1), qp(s.P2));
        p.drawLine(qp(s.PX), qp(s.P3));
        if (!preview)
            p.fillRect(QRectF(s.P2.x - 1, s.P2.y - 1, 2, 2), p.pen().color());
    }

private:
    AngleKind kind_;
};

class PolygonShape : public ShapeModel {
public:
    int clicksToFinish() const override { return 0; }
    void acceptPoint(ShapeData& s, int, FPoint p) const override { appendShapePoint(s, p); }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const int n = clampCount(s.PolygonCount);
        if (n < 1)
            return {};
        const auto& v = s.PolygonPoints;
        auto vertex = [&](int i) { return i > n ? v[0] : v[i]; };
        ld perimeter = 0;
        const int last = n <= 1 ? 0 : n;
        for (int i = 0; i <= last; ++i)
            perimeter += scaled(vertex(i), vertex(i + 1), f);
        ld area = 0;
        if (n > 1) {
            ld sum = 0;
            for (int i = 0; i <= n; ++i) {
                const FPoint a = vertex(i), b = vertex(i + 1);
                sum += (static_cast<ld>(b.x) * f.sx) * (static_cast<ld>(a.y) * f.sy) -
                       (static_cast<ld>(b.y) * f.sy) * (static_cast<ld>(a.x) * f.sx);
            }
            area = std::fabs(sum) / 2;
        }
        return {{{MeasureItem::Perimeter, perimeter}}, {{MeasureItem::Area, area}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.PolygonItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool) const override {
        const int n = clampCount(s.PolygonCount);
        QPolygonF poly;
        for (int i = 0; i <= n; ++i)
            poly << qp(s.PolygonPoints[i]);
        p.drawPolygon(poly);
    }

protected:
    LabelAnchor anchor(const ShapeData& s) const override {
        const int n = clampCount(s.PolygonCount);
        const FPoint a = s.PolygonPoints[0], b = s.PolygonPoints[n];
        return {a, mid(a, b), b, false};
    }
};

const LineShape kLine(false), kAuxLine(true);
const PolylineShape kNodeLine(false), kMultiLine(true);
const CircleShape kCircle2(false), kCircle3(true);
const ArcShape kArc(false), kArch(true);
const EllipseShape kEllipse;
const SquareShape kSquare;
const RectangleShape kRectangle;
const AngleShape kAngle3(AngleKind::ThreePoint), kFillet(AngleKind::Fillet),
    kAngle4(AngleKind::FourPoint);
const PolygonShape kPolygon;

const ShapeModel* const kModels[kShapeKindCount] = {
    nullptr, &kLine,    &kAuxLine, &kNodeLine,  &kMultiLine, &kCircle2, &kCircle3, &kArc,
    &kArch,  &kEllipse, &kSquare,  &kRectangle, &kAngle3,    &kFillet,  &kAngle4,  &kPolygon};

// A label's corner as a whole pixel. A circle through three nearly
// collinear points has its centre, and so its label, billions of pixels
// away; such a label is off the picture whatever its exact place, and the
// coordinate must stay inside int.
int labelCoordinate(float v) {
    constexpr float kFar = 1e6f;
    if (std::isnan(v))
        return -static_cast<int>(kFar);
    return static_cast<int>(std::trunc(std::clamp(v, -kFar, kFar)));
}

} // namespace

// Two bars through A and B, perpendicular to AB and as long as AB.
void EndBars(QPainter& p, FPoint a, FPoint b) {
    const ld dx = static_cast<ld>(b.x) - a.x, dy = static_cast<ld>(b.y) - a.y;
    if (dx == 0 && dy == 0)
        return;
    const QPointF n(static_cast<double>(-dy / 2), static_cast<double>(dx / 2));
    p.drawLine(qp(a) - n, qp(a) + n);
    p.drawLine(qp(b) - n, qp(b) + n);
}

// Two ticks of length 2k through A and B, perpendicular to AB.
void EndTicks(QPainter& p, FPoint a, FPoint b, long double k) {
    const ld dx = static_cast<ld>(b.x) - a.x, dy = static_cast<ld>(b.y) - a.y;
    const ld l = std::sqrt(dx * dx + dy * dy);
    if (l == 0)
        return;
    const QPointF n(static_cast<double>(-dy / l * k), static_cast<double>(dx / l * k));
    p.drawLine(qp(a) - n, qp(a) + n);
    p.drawLine(qp(b) - n, qp(b) + n);
}

ShapeData mapShapePoints(const ShapeData& s, float kx, float ky) {
    if (kx == 1.0f && ky == 1.0f)
        return s;
    auto map = [kx, ky](FPoint& p) {
        p = {static_cast<float>(static_cast<ld>(p.x) * kx),
             static_cast<float>(static_cast<ld>(p.y) * ky)};
    };
    ShapeData out = s;
    for (FPoint* p : {&out.P1, &out.P2, &out.PX, &out.P3})
        map(*p);
    for (FPoint& p : out.PolygonPoints)
        map(p);
    for (FPoint& p : out.NodePoints)
        map(p);
    for (FPoint& p : out.MultiPoints)
        map(p);
    return out;
}

QString shapeCaption(int kind) {
    if (kind < 0 || kind >= kShapeKindCount)
        return {};
    return QString::fromLatin1(kCaptions[kind]);
}

const ShapeModel* shapeModel(int kind) {
    if (kind < 0 || kind >= kShapeKindCount)
        return nullptr;
    return kModels[kind];
}

void ShapeModel::acceptPoint(ShapeData& s, int click, FPoint p) const {
    if (click == 2)
        s.P2 = p;
}

LabelAnchor ShapeModel::anchor(const ShapeData& s) const {
    return {s.P1, mid(s.P1, s.P2), s.P2, false};
}

std::vector<LabelRequest> ShapeModel::labels(const ShapeData& s, ScaleFactors f,
                                             const LabelOptions& o, const ShapeData& placed) const {
    const auto groups = valueGroups(s, f);
    if (groups.empty())
        return {};
    const FPoint at = labelPosition(anchor(placed), o.LabelPosition, labelReferenceWidth());
    const int item = selectedItem(o);
    if (item <= 0 || item > static_cast<int>(groups.size()))
        return {LabelRequest{{}, false, at}};
    std::vector<LabelRequest> out;
    FPoint next = at;
    for (const MeasuredValue& v : groups[static_cast<size_t>(item - 1)]) {
        out.push_back({v, isAngle(), next});
        next.y += labelTextHeight();
    }
    return out;
}

std::vector<std::vector<MeasuredValue>> shapeValues(const ShapeData& s, ScaleFactors f) {
    const ShapeModel* m = shapeModel(s.Kind);
    if (!m || !f.valid())
        return {};
    return m->valueGroups(s, f);
}

QPen shapePen(const ShapeData& s) {
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::SolidLine,   Qt::DashLine,
                                           Qt::DotLine,   Qt::DashDotLine, Qt::DashDotDotLine,
                                           Qt::SolidLine, Qt::SolidLine};
    const int style = std::clamp(s.PenStyle, 1, 7);
    const uint32_t c = static_cast<uint32_t>(s.PenColor);
    QPen pen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    pen.setStyle(kStyles[style]);
    pen.setWidth(std::clamp(s.PenWidth, 1, 3));
    return pen;
}

std::optional<FPoint> circleCentre(const ShapeData& s) {
    if (s.Kind == ST_2PointsCircle)
        return kCircle2.centre(s);
    if (s.Kind == ST_3PointsCircle)
        return kCircle3.centre(s);
    return std::nullopt;
}

void rememberCircleCentre(CurrentShapeState& state) {
    if (const auto c = circleCentre(state.shape)) {
        state.LastCircleCentre = *c;
        state.HasLastCircleCentre = true;
    }
}

void DrawAidLine(QImage& bitmap, float a, float b, float c, float d, const QPen& pen) {
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return;
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    EndBars(p, {a, b}, {c, d});
}

void drawShape(QImage& bitmap, const ShapeData& s, const LabelOptions& o, bool preview) {
    const ShapeModel* m = shapeModel(s.Kind);
    if (!m || bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return;
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(shapePen(s));
    p.setBrush(Qt::NoBrush);
    m->draw(p, s, m->selectedItem(o), preview);
}

std::vector<MeasureRow> ShowDrawInfo(QImage& bitmap, const ShapeData& s, const LabelOptions& o,
                                     ScaleFactors f, int measureUnit, const ShapeData* placed) {
    const ShapeModel* m = shapeModel(s.Kind);
    if (!m || !f.valid())
        return {};
    const std::vector<LabelRequest> labels = m->labels(s, f, o, placed ? *placed : s);
    std::vector<MeasureRow> rows;
    const QString number = QString::asprintf("[%02d]", std::clamp(o.Number, 0, 999999));
    const bool canDraw = !bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0;
    std::optional<QPainter> painter;
    if (canDraw)
        painter.emplace(&bitmap);
    for (const LabelRequest& r : labels) {
        const bool none = r.value.item == MeasureItem::None;
        const int code = unitCodeFor(o.ShowUnit, measureUnit, r.angle, none);
        // Angles always read to one decimal.
        const int precision = r.angle ? 1 : std::clamp(o.Precision, 0, 9);
        const QString letter = r.angle ? QStringLiteral("\u03B8") : itemLetter(r.value.item);
        if (painter)
            DrawTextA(*painter, labelCoordinate(r.at.x), number + letter, code, precision,
                      r.value.value, labelCoordinate(r.at.y), o.TextColor);
        if (none)
            continue;
        MeasureRow row;
        row.Number = number;
        // The caption exactly as the menu has it, leading blank included.
        row.Type = shapeCaption(s.Kind);
        fillMeasureRow(row, lang::text(itemNameKey(r.value.item)), itemLetter(r.value.item),
                       precision, code, r.value.value);
        rows.push_back(row);
    }
    return rows;
}

} // namespace measure
