#pragma once

// What the files of the shape kinds share: the constants of the formulas,
// small point helpers, the dotted preview pen and the model of each family.
// Each kind is one ShapeModel; the table that turns a ShapeKind into its
// model is shapeModel() in Shapes.cpp.

#include "measure/Shapes.h"

#include <QPainter>
#include <QPointF>
#include <algorithm>

namespace measure::kinds {

using ld = long double;

constexpr ld kPi = 3.141592653589793L;
constexpr ld kTwoPi = 6.283185307179586L;
constexpr ld kDegPerRadArc = 57.29577951308232L;
constexpr ld kDegPerRadAngle = 57.29578L;
constexpr float kHalfSqrt2 = 0.70710679f;

inline QPointF qp(FPoint p) {
    return {p.x, p.y};
}

inline FPoint mid(FPoint a, FPoint b) {
    return {static_cast<float>((static_cast<ld>(a.x) + b.x) / 2),
            static_cast<float>((static_cast<ld>(a.y) + b.y) / 2)};
}

inline float scaled(FPoint a, FPoint b, ScaleFactors f) {
    return ScaledDistance(a.x, a.y, b.x, b.y, f.sx, f.sy);
}

// A node or vertex index inside the arrays whatever a record's count says.
inline int clampCount(int n) {
    return std::clamp(n, 0, kMaxShapePoints - 1);
}

inline std::vector<std::vector<MeasuredValue>> single(MeasureItem item, ld v) {
    return {{{item, v}}};
}

// Preview lines are dotted and one pixel wide, in the pen's colour.
QPen previewPen(const QPen& pen);
// The dotted drag P1-P2 with its end bars, drawn while the second point
// still moves; the painter's pen is left as it was.
void drawPreviewDrag(QPainter& p, FPoint a, FPoint b, bool withBars = true);

// The kinds, one model each (the objects live as long as the program).
const ShapeModel& lineShape(bool auxiliary);
const ShapeModel& polylineShape(bool multi); // node line, multiple line
const ShapeModel& polygonShape();
const ShapeModel& circleShape(bool threePoints);
const ShapeModel& arcShape(bool arch);
const ShapeModel& ellipseShape();
const ShapeModel& squareShape();
const ShapeModel& rectangleShape();
enum class AngleKind { ThreePoint, Fillet, FourPoint };
const ShapeModel& angleShape(AngleKind kind);

// Centre of a 2- or 3-point circle as its model finds it.
std::optional<FPoint> circleCentreOf(const ShapeData& s, bool threePoints);

} // namespace measure::kinds
