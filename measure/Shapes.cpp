/*
 * Holds the process's working measurement and maps each ShapeKind to its caption and its
 * ShapeModel, routing drawing and labelling through that model. drawShape and ShowDrawInfo both
 * look the model up with shapeModel and do nothing for a kind without one. drawShape sets the
 * shape's pen and hands over to the model's draw. ShowDrawInfo asks the model for label requests,
 * writes each one on the bitmap and turns every request whose item is not None into a table row.
 * The ShapeModel defaults here serve two-point kinds: start sets P1, follow and mouse-ups set P2,
 * and place counts mouse-ups against clicksToFinish.
 */
#include "measure/Shapes.h"

#include "measure/ShapeKinds.h"

#include "lang/LangTexts.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace measure {

CurrentShapeState CurrentShape;

using kinds::ld;
using kinds::mid;
using kinds::qp;

namespace {

// Indexed by ShapeKind, so the order must follow the enum. The leading blank of the auxiliary
// line's caption is part of its text and reaches the table rows unchanged.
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

// A label's corner as a whole pixel. A circle through three nearly
// collinear points has its centre, and so its label, billions of pixels
// away; such a label is off the picture whatever its exact place, and the
// coordinate must stay inside int.
int labelCoordinate(float v) {
    constexpr float kFar = 1e6f;
    // std::clamp passes a NaN through and a NaN cannot become an int, so it is sent far off the
    // picture instead.
    if (std::isnan(v))
        return -static_cast<int>(kFar);
    // For example, 3.7e9 becomes 1000000 and −12.8 becomes −12.
    return static_cast<int>(std::trunc(std::clamp(v, -kFar, kFar)));
}

} // namespace

namespace kinds {

QPen previewPen(const QPen& pen) {
    // Only the colour is kept. A one-pixel dotted pen marks a preview whatever style the shape
    // has.
    QPen p(pen.color());
    p.setWidth(1);
    p.setStyle(Qt::DotLine);
    return p;
}

void drawPreviewDrag(QPainter& p, FPoint a, FPoint b, bool withBars) {
    // The painter's pen is saved and put back, so drawing after the preview continues with the
    // shape's own pen.
    const QPen pen = p.pen();
    p.setPen(previewPen(pen));
    p.drawLine(qp(a), qp(b));
    if (withBars)
        EndBars(p, a, b);
    p.setPen(pen);
}

} // namespace kinds

// Two bars through A and B, perpendicular to AB and as long as AB.
void EndBars(QPainter& p, FPoint a, FPoint b) {
    const ld dx = static_cast<ld>(b.x) - a.x, dy = static_cast<ld>(b.y) - a.y;
    // Coincident points give no direction for the bars.
    if (dx == 0 && dy == 0)
        return;
    // Half the perpendicular of AB, so each bar spans |AB|. A (0,0) and B (4,0) give n (0,2) and
    // bars from (0,−2) to (0,2).
    const QPointF n(static_cast<double>(-dy / 2), static_cast<double>(dx / 2));
    p.drawLine(qp(a) - n, qp(a) + n);
    p.drawLine(qp(b) - n, qp(b) + n);
}

// Two ticks of length 2k through A and B, perpendicular to AB.
void EndTicks(QPainter& p, FPoint a, FPoint b, long double k) {
    const ld dx = static_cast<ld>(b.x) - a.x, dy = static_cast<ld>(b.y) - a.y;
    const ld l = std::sqrt(dx * dx + dy * dy);
    // A zero-length AB has no unit direction to scale by k.
    if (l == 0)
        return;
    const QPointF n(static_cast<double>(-dy / l * k), static_cast<double>(dx / l * k));
    p.drawLine(qp(a) - n, qp(a) + n);
    p.drawLine(qp(b) - n, qp(b) + n);
}

ShapeData mapShapePoints(const ShapeData& s, float kx, float ky) {
    // A unit scale returns the shape as it is, with no rounding through long double and back.
    if (kx == 1.0f && ky == 1.0f)
        return s;
    auto map = [kx, ky](FPoint& p) {
        p = {static_cast<float>(static_cast<ld>(p.x) * kx),
             static_cast<float>(static_cast<ld>(p.y) * ky)};
    };
    ShapeData out = s;
    // Every point array is mapped, unused slots included; their zeros stay zero.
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
    // Out-of-range kinds get an empty caption.
    if (kind < 0 || kind >= kShapeKindCount)
        return {};
    return QString::fromLatin1(kCaptions[kind]);
}

// The one place that turns a kind into its model.
const ShapeModel* shapeModel(int kind) {
    using namespace kinds;
    // Built on the first call and kept. Index 0 is ST_None, so it has no model, and the order
    // mirrors ShapeKind. Paired kinds share one factory with a flag or an AngleKind.
    static const ShapeModel* const models[kShapeKindCount] = {
        nullptr,
        &lineShape(false),
        &lineShape(true),
        &polylineShape(false),
        &polylineShape(true),
        &circleShape(false),
        &circleShape(true),
        &arcShape(false),
        &arcShape(true),
        &ellipseShape(),
        &squareShape(),
        &rectangleShape(),
        &angleShape(AngleKind::ThreePoint),
        &angleShape(AngleKind::Fillet),
        &angleShape(AngleKind::FourPoint),
        &polygonShape(),
    };
    if (kind < 0 || kind >= kShapeKindCount)
        return nullptr;
    return models[kind];
}

// Two-point shapes: the latest mouse-up is P2 until the shape is finished.
void ShapeModel::acceptPoint(ShapeData& s, int, FPoint p) const {
    s.P2 = p;
}

void ShapeModel::start(ShapeData& s, ShapeProgress& progress, FPoint p1) const {
    // Resets releases, fixed and swapArmed before a new shape takes its first point.
    progress = ShapeProgress{};
    s.P1 = p1;
}

void ShapeModel::follow(ShapeData& s, ShapeProgress&, const PointInput& in) const {
    s.P2 = in.at;
}

Placement ShapeModel::place(ShapeData& s, ShapeProgress& progress, const PointInput& in) const {
    ++progress.releases;
    // acceptPoint is virtual, so a kind with more points can store each mouse-up by its number.
    acceptPoint(s, progress.releases, in.at);
    // A kind whose clicksToFinish is 2 finishes on the second mouse-up; the first returns Placed.
    return progress.releases >= clicksToFinish() ? Placement::Finished : Placement::Placed;
}

bool ShapeModel::labelWhilePlacing(const ShapeProgress& progress) const {
    // True once the next mouse-up would finish the shape. With clicksToFinish 2, that is after the
    // first release.
    return progress.releases + 1 >= clicksToFinish();
}

LabelAnchor ShapeModel::anchor(const ShapeData& s) const {
    return {s.P1, mid(s.P1, s.P2), s.P2, false};
}

std::vector<LabelRequest> ShapeModel::labels(const ShapeData& s, ScaleFactors f,
                                             const LabelOptions& o, const ShapeData& placed) const {
    const auto groups = valueGroups(s, f);
    if (groups.empty())
        return {};
    // Values come from s but the position comes from placed, so a redraw at another bitmap size
    // measures the same numbers in a new place.
    const FPoint at = labelPosition(anchor(placed), o.LabelPosition, labelReferenceWidth());
    const int item = selectedItem(o);
    // An item of 0 or beyond the groups gives one request with a None value. ShowDrawInfo still
    // writes its number but makes no row for it.
    if (item <= 0 || item > static_cast<int>(groups.size()))
        return {LabelRequest{{}, false, at}};
    std::vector<LabelRequest> out;
    FPoint next = at;
    for (const MeasuredValue& v : groups[static_cast<size_t>(item - 1)]) {
        out.push_back({v, isAngle(), next});
        // Several values of one item stack downward. With a start at y 50, the second label sits
        // at 50 plus the text height.
        next.y += labelTextHeight();
    }
    return out;
}

std::vector<std::vector<MeasuredValue>> shapeValues(const ShapeData& s, ScaleFactors f) {
    const ShapeModel* m = shapeModel(s.Kind);
    // No model or unusable scale factors give no values, the same as a degenerate shape.
    if (!m || !f.valid())
        return {};
    return m->valueGroups(s, f);
}

QPen shapePen(const ShapeData& s) {
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::SolidLine,   Qt::DashLine,
                                           Qt::DotLine,   Qt::DashDotLine, Qt::DashDotDotLine,
                                           Qt::SolidLine, Qt::SolidLine};
    // The clamp keeps the index at 1..7, so kStyles[0] is never read. Styles 6 and 7 both draw
    // solid.
    const int style = std::clamp(s.PenStyle, 1, 7);
    const uint32_t c = static_cast<uint32_t>(s.PenColor);
    // The low byte is red, so the default 0x0000FF gives a red pen.
    QPen pen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    pen.setStyle(kStyles[style]);
    pen.setWidth(std::clamp(s.PenWidth, 1, 3));
    return pen;
}

std::optional<FPoint> circleCentre(const ShapeData& s) {
    if (s.Kind == ST_2PointsCircle || s.Kind == ST_3PointsCircle)
        return kinds::circleCentreOf(s, s.Kind == ST_3PointsCircle);
    return std::nullopt;
}

void rememberCircleCentre(CurrentShapeState& state) {
    // Kinds without a centre, and collinear points, leave LastCircleCentre and its flag as they
    // were.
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
    // Only the two end bars are drawn, not the line between them.
    EndBars(p, {a, b}, {c, d});
}

void drawShape(QImage& bitmap, const ShapeData& s, const LabelOptions& o, bool preview) {
    const ShapeModel* m = shapeModel(s.Kind);
    if (!m || bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return;
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(shapePen(s));
    // Closed shapes are drawn as outlines.
    p.setBrush(Qt::NoBrush);
    m->draw(p, s, m->selectedItem(o), preview);
}

std::vector<MeasureRow> ShowDrawInfo(QImage& bitmap, const ShapeData& s, const LabelOptions& o,
                                     ScaleFactors f, int measureUnit, const ShapeData* placed) {
    const ShapeModel* m = shapeModel(s.Kind);
    if (!m || !f.valid())
        return {};
    // Labels are computed even when the bitmap cannot be drawn on, so the rows are still returned.
    const std::vector<LabelRequest> labels = m->labels(s, f, o, placed ? *placed : s);
    std::vector<MeasureRow> rows;
    // For example, number 7 gives "[07]".
    const QString number = QString::asprintf("[%02d]", std::clamp(o.Number, 0, 999999));
    const bool canDraw = !bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0;
    std::optional<QPainter> painter;
    // The painter exists only for a drawable bitmap. It ends with the function, which finishes the
    // painting before the rows are returned.
    if (canDraw)
        painter.emplace(&bitmap);
    for (const LabelRequest& r : labels) {
        const bool none = r.value.item == MeasureItem::None;
        const int code = unitCodeFor(o.ShowUnit, measureUnit, r.angle, none);
        // Angles always read to one decimal.
        const int precision = r.angle ? 1 : std::clamp(o.Precision, 0, 9);
        const QString letter = r.angle ? QStringLiteral("\u03B8") : itemLetter(r.value.item);
        // A None label is still written, showing the number and letter, but it gets no row below.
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
