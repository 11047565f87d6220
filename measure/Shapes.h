#pragma once

#include "measure/Geometry.h"
#include "measure/Labels.h"

#include <QPen>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace measure {

enum ShapeKind : int {
    ST_None = 0,
    ST_Line,
    ST_AuxiliaryLine,
    ST_NodeLine,
    ST_MultiLine,
    ST_2PointsCircle,
    ST_3PointsCircle,
    ST_Arc,
    ST_Arch,
    ST_Ellipse,
    ST_Square,
    ST_Rectangle,
    ST_3PointsAngle,
    ST_3PointsFillet,
    ST_4PointsAngle,
    ST_Polygon,
};
constexpr int kShapeKindCount = 16;
// Nodes of a node or multiple line and vertices of a polygon.
constexpr int kMaxShapePoints = 64;

// The points, pen and kind of one measurement. Arrays the kind does not use
// stay zero.
struct ShapeData {
    FPoint P1, P2, PX, P3;
    int32_t PenWidth = 1;
    int32_t PenStyle = 1;        // 1..7
    int32_t PenColor = 0x0000FF; // 0x00BBGGRR
    int32_t Kind = ST_None;
    int32_t PolygonCount = 0;                                // index of the last vertex
    std::array<FPoint, kMaxShapePoints + 1> PolygonPoints{}; // + closing copy of vertex 0
    int32_t NodeCount = 0;                                   // segments of a node line
    std::array<FPoint, kMaxShapePoints> NodePoints{};
    int32_t MultiCount = 0; // segments of a multiple line
    std::array<FPoint, kMaxShapePoints> MultiPoints{};
};

// The one working measurement of the process.
struct CurrentShapeState {
    ShapeData shape;
    FPoint LastCircleCentre;
    bool HasLastCircleCentre = false;
    float CalibrationPixelLength = 0;
};
extern CurrentShapeState CurrentShape;

// The kind's draw-style menu caption ("Line", "3 Points Angle", ...).
QString shapeCaption(int kind);

// One value of a shape. Derived values (lengths, radii, areas, angles) are
// kept in single precision before they are rounded for a label, as stored
// measurements always were, so labels and table cells read the same digits.
struct MeasuredValue {
    MeasuredValue() = default;
    MeasuredValue(MeasureItem i, long double v) : item(i), value(static_cast<float>(v)) {}
    MeasureItem item = MeasureItem::None;
    float value = 0;
};

// One label to write and, unless its item is None, one table row.
struct LabelRequest {
    MeasuredValue value;
    bool angle = false;
    FPoint at; // top left of the text
};

// How far the shape being drawn has come.
struct ShapeProgress {
    int releases = 0;      // mouse-ups taken (the first click's mouse-down is P1)
    int fixed = 0;         // nodes fixed so far (node lines, multiple lines, polygons)
    bool swapArmed = true; // Ctrl may exchange the arc's chord ends again
};

// One point given by the mouse, in measurement coordinates, with what
// changes how it is placed.
struct PointInput {
    FPoint at;
    bool shift = false; // lines: horizontal or vertical; arcs: centre left where it is
    bool ctrl = false;  // arcs: the other arc
    bool right = false; // the right button (ends node lines and polygons)
    // While calibrating: lines keep this axis (1 horizontal, 2 vertical,
    // 0 free) and report their pixel length here (null otherwise).
    int calibrationAxis = 0;
    float* calibrationLength = nullptr;
};

// What a mouse-up did to the shape being drawn.
enum class Placement {
    Ignored,  // no click for this shape (a right click before a node shape has a segment)
    Placed,   // a point was placed; more are to come
    Finished, // the shape is complete
};

// One measurement kind: how its points are placed, what it measures, how
// it is drawn and where its label goes.
class ShapeModel {
public:
    virtual ~ShapeModel() = default;
    // Mouse-ups that finish the shape (the first click's mouse-down is P1);
    // 0 for shapes that collect points until a right click.
    virtual int clicksToFinish() const = 0;
    // Stores the point of mouse-up number `click` (2 for the second point).
    virtual void acceptPoint(ShapeData& s, int click, FPoint p) const;

    // --- placing the points with the mouse ---
    // The first click's mouse-down: P1 (and the first node).
    virtual void start(ShapeData& s, ShapeProgress& progress, FPoint p1) const;
    // The pointer moved: the point the next mouse-up will place follows it.
    virtual void follow(ShapeData& s, ShapeProgress& progress, const PointInput& in) const;
    // A mouse-up: places its point and tells whether the shape is done.
    virtual Placement place(ShapeData& s, ShapeProgress& progress, const PointInput& in) const;
    // The preview shows the label once the moving point is the last one.
    virtual bool labelWhilePlacing(const ShapeProgress& progress) const;

    // Every value the shape has, grouped by label item (index 0 = item 1);
    // empty for a degenerate shape.
    virtual std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                                ScaleFactors f) const = 0;
    // The label item chosen for the kind's family (angles: always 1).
    virtual int selectedItem(const LabelOptions& o) const = 0;
    virtual bool isAngle() const { return false; }
    // Labels for the chosen item, placed by the position option. The values
    // come from `s`; the places from `placed`, the same shape brought into
    // the bitmap being drawn on (a redraw at another size).
    virtual std::vector<LabelRequest> labels(const ShapeData& s, ScaleFactors f,
                                             const LabelOptions& o, const ShapeData& placed) const;
    std::vector<LabelRequest> labels(const ShapeData& s, ScaleFactors f,
                                     const LabelOptions& o) const {
        return labels(s, f, o, s);
    }
    // Draws the shape; `preview` while its last point still moves.
    virtual void draw(QPainter& p, const ShapeData& s, int item, bool preview) const = 0;

protected:
    virtual LabelAnchor anchor(const ShapeData& s) const;
};

// nullptr for ST_None and out-of-range values.
const ShapeModel* shapeModel(int kind);

// Values of a shape without labels, for callers that only need numbers.
std::vector<std::vector<MeasuredValue>> shapeValues(const ShapeData& s, ScaleFactors f);

// Node and polygon shapes: appends a point; false when the list is full or
// the point repeats the last one.
bool appendShapePoint(ShapeData& s, FPoint p);

// The Shift constraint for lines: snaps to the horizontal or vertical
// through the reference point. During calibration (axis 1 horizontal,
// 2 vertical) the axis is fixed instead and `calibrationLength` receives
// the pixel length.
FPoint dsDrawLineShiftAction(const ShapeData& s, FPoint p, bool shift, int calibrationAxis = 0,
                             float* calibrationLength = nullptr);
// Arc and arch while P3 is placed: Ctrl exchanges P1 and P2 once per press
// (`swapArmed` re-arms on release); unless Shift is held P3 moves onto the
// perpendicular bisector of the chord, keeping its distance and side.
void dsChangeP1P2RedefineP3(ShapeData& s, bool ctrl, bool shift, bool& swapArmed);

// Centre of a 2- or 3-point circle; nothing for other kinds, coincident
// points or three collinear points.
std::optional<FPoint> circleCentre(const ShapeData& s);
// Records the centre of the circle just drawn; collinear points leave the
// previous centre as it was.
void rememberCircleCentre(CurrentShapeState& state);

// Two bars through A and B, perpendicular to AB and as long as AB.
void EndBars(QPainter& p, FPoint a, FPoint b);
// Two ticks of length 2k through A and B, perpendicular to AB.
void EndTicks(QPainter& p, FPoint a, FPoint b, long double k);
// The bars of EndBars for (a, b)-(c, d) on a bitmap.
void DrawAidLine(QImage& bitmap, float a, float b, float c, float d, const QPen& pen);

// Pen of a shape (style 1..7, width 1..3, colour 0x00BBGGRR).
QPen shapePen(const ShapeData& s);
// Draws the shape on the bitmap; nothing for an empty bitmap.
void drawShape(QImage& bitmap, const ShapeData& s, const LabelOptions& o, bool preview);

// Writes the labels of the shape on the bitmap and returns one table row
// per value shown (none for an item None or a degenerate shape). `number`
// is the measurement number shown as "[%02d]". The values are measured on
// `s` with `f`; `placed`, when given, is where the shape stands on the
// bitmap (the same shape at the bitmap's size).
std::vector<MeasureRow> ShowDrawInfo(QImage& bitmap, const ShapeData& s, const LabelOptions& o,
                                     ScaleFactors f, int measureUnit,
                                     const ShapeData* placed = nullptr);

// The shape with every point multiplied by (kx, ky): the same shape in a
// coordinate space of another size.
ShapeData mapShapePoints(const ShapeData& s, float kx, float ky);

} // namespace measure
