/*
 * Checks the geometry behind measured shapes: the values shapeValues gives for each kind at a
 * millimetre-per-pixel scale, angles, degenerate and corrupt input, and point appending. It also
 * covers click counts, the Ctrl and Shift adjustments, small helpers and the mapping between
 * picture and control sizes. Shapes are built directly by the shape and polyline helpers instead
 * of by clicks. Drawing tests render onto a white QImage and inspect its pixels.
 */
#include "TestData.h"

#include "measure/Shapes.h"

#include "lang/LangTexts.h"

#include <QImage>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace measure;

namespace {

// The 3-point angle and fillet share one vertex, so for those kinds PX is forced onto P2 whatever
// px is given.
ShapeData shape(int kind, FPoint p1, FPoint p2, FPoint p3 = {}, FPoint px = {}) {
    ShapeData s;
    s.Kind = kind;
    s.P1 = p1;
    s.P2 = p2;
    s.P3 = p3;
    s.PX = px;
    if (kind == ST_3PointsAngle || kind == ST_3PointsFillet)
        s.PX = p2;
    return s;
}

// Sets the kind's count to the last index, not the number of points, so three points give a count
// of 2. A polygon also gets the closing copy of vertex 0 right after its last vertex. P1 and P2
// take the first and last points.
ShapeData polyline(int kind, std::initializer_list<FPoint> pts) {
    ShapeData s;
    s.Kind = kind;
    int i = 0;
    for (FPoint p : pts) {
        if (kind == ST_Polygon)
            s.PolygonPoints[i] = p;
        else if (kind == ST_NodeLine)
            s.NodePoints[i] = p;
        else
            s.MultiPoints[i] = p;
        ++i;
    }
    const int last = i - 1;
    if (kind == ST_Polygon) {
        s.PolygonCount = last;
        s.PolygonPoints[last + 1] = s.PolygonPoints[0];
    } else if (kind == ST_NodeLine) {
        s.NodeCount = last;
    } else {
        s.MultiCount = last;
    }
    s.P1 = *pts.begin();
    s.P2 = *(pts.end() - 1);
    return s;
}

// One hundredth per pixel on both axes: 100 px measure 1.0.
constexpr ScaleFactors kIso{0.01f, 0.01f};
// 8.00 mm by 4.80 mm over 640 x 480: 0.0125 and 0.01.
constexpr ScaleFactors kAniso{0.0125f, 0.01f};

} // namespace

// Every value a kind has, in the order of its label items, at a scale.
struct ValueCase {
    // expected holds one list per label item, since an item such as the ellipse axes carries two
    // values.
    const char* name;
    ShapeData shape;
    ScaleFactors f;
    std::vector<std::vector<double>> expected;
};
KQ_PRINTS_BY_NAME(ValueCase)

class ShapeValues : public ::testing::TestWithParam<ValueCase> {};

// Values must match within 5e-5. The square takes its 100-px drag as the diagonal: side 0.7071,
// perimeter 2.828, area 0.5. The aniso rectangle is 100 by 50 px, or 1.25 by 0.5. The aniso
// polygon's 80 by 100 px is a unit square.
TEST_P(ShapeValues, MatchTheFormulas) {
    const ValueCase& c = GetParam();
    const auto groups = shapeValues(c.shape, c.f);
    ASSERT_EQ(groups.size(), c.expected.size()) << c.name;
    for (size_t g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(groups[g].size(), c.expected[g].size()) << c.name << " item " << g + 1;
        for (size_t i = 0; i < groups[g].size(); ++i)
            EXPECT_NEAR(static_cast<double>(groups[g][i].value), c.expected[g][i], 5e-5)
                << c.name << " item " << g + 1 << " value " << i;
    }
}

const double kPi = 3.141592653589793;

// The 3-4-5 line spans 500 px, 5.0 at 0.01. With kAniso, 100 px across give 1.25 and 100 down 1.0:
// the node line sums 2.25, while the multiple line lists each segment. A 200-px horizontal
// diameter is 2.5, so the radius is 1.25 and the area 1.5625π. The arcs have a radius of 50√2 px
// (0.7071), turning 1.5π or π/2. The arch's area is the π/8 sector less a 0.25 triangle. The
// ellipse perimeter is Ramanujan's approximation for semi-axes 1.0 and 0.5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShapeValues,
    ::testing::Values(
        ValueCase{"line 3-4-5", shape(ST_Line, {100, 100}, {400, 500}), kIso, {{5.0}}},
        ValueCase{"aux line", shape(ST_AuxiliaryLine, {0, 0}, {100, 0}), kIso, {{1.0}}},
        ValueCase{"horizontal line aniso", shape(ST_Line, {0, 0}, {100, 0}), kAniso, {{1.25}}},
        ValueCase{"vertical line aniso", shape(ST_Line, {0, 0}, {0, 100}), kAniso, {{1.0}}},
        ValueCase{
            "node line", polyline(ST_NodeLine, {{0, 0}, {100, 0}, {100, 100}}), kAniso, {{2.25}}},
        ValueCase{"multiple line",
                  polyline(ST_MultiLine, {{0, 0}, {100, 0}, {100, 100}}),
                  kAniso,
                  {{1.25, 1.0}}},
        ValueCase{"2-point circle vertical",
                  shape(ST_2PointsCircle, {50, 0}, {50, 200}),
                  kAniso,
                  {{2 * kPi}, {kPi}, {1.0}, {2.0}}},
        ValueCase{"2-point circle horizontal",
                  shape(ST_2PointsCircle, {0, 0}, {200, 0}),
                  kAniso,
                  {{2 * kPi * 1.25}, {kPi * 1.5625}, {1.25}, {2.5}}},
        ValueCase{"3-point circle",
                  shape(ST_3PointsCircle, {0, 0}, {200, 0}, {100, 100}),
                  kIso,
                  {{2 * kPi}, {kPi}, {1.0}, {2.0}}},
        // Centre below the chord (on screen): the larger arc, 270 degrees.
        ValueCase{"arc reflex",
                  shape(ST_Arc, {0, 0}, {100, 0}, {50, 50}),
                  kIso,
                  {{0.7071068 * 1.5 * kPi},
                   {2 * 0.7071068 + 0.7071068 * 1.5 * kPi},
                   {0.7071068 * 0.7071068 * 1.5 * kPi / 2},
                   {0.7071068},
                   {270.0}}},
        ValueCase{"arc quarter",
                  shape(ST_Arc, {0, 0}, {100, 0}, {50, -50}),
                  kIso,
                  {{0.7071068 * kPi / 2},
                   {2 * 0.7071068 + 0.7071068 * kPi / 2},
                   {0.25 * kPi / 2},
                   {0.7071068},
                   {90.0}}},
        ValueCase{"arch quarter",
                  shape(ST_Arch, {0, 0}, {100, 0}, {50, -50}),
                  kIso,
                  {{0.7071068 * kPi / 2 + 1.0},
                   {0.5 * kPi / 4 - 0.25},
                   {0.7071068 * kPi / 2},
                   {1.0},
                   {0.7071068},
                   {90.0}}},
        ValueCase{"ellipse",
                  shape(ST_Ellipse, {0, 0}, {200, 100}),
                  kIso,
                  {{kPi * (3 * 1.5 - std::sqrt(2.5 * 3.5))}, {kPi * 0.5}, {0.5, 1.0}, {1.0, 2.0}}},
        ValueCase{"ellipse reversed drag",
                  shape(ST_Ellipse, {200, 100}, {0, 0}),
                  kIso,
                  {{kPi * (3 * 1.5 - std::sqrt(2.5 * 3.5))}, {kPi * 0.5}, {0.5, 1.0}, {1.0, 2.0}}},
        ValueCase{"ellipse aniso circle",
                  shape(ST_Ellipse, {0, 0}, {80, 100}),
                  kAniso,
                  {{2 * kPi * 0.5}, {kPi * 0.25}, {0.5, 0.5}, {1.0, 1.0}}},
        ValueCase{"square over a 100-px diagonal",
                  shape(ST_Square, {0, 0}, {100, 0}),
                  kIso,
                  {{2.8284272}, {0.5}}},
        ValueCase{"rectangle aniso",
                  shape(ST_Rectangle, {10, 10}, {110, 60}),
                  kAniso,
                  {{2 * 1.25 + 2 * 0.5}, {0.625}}},
        ValueCase{"polygon triangle",
                  polyline(ST_Polygon, {{0, 0}, {100, 0}, {0, 100}}),
                  kIso,
                  {{2 + std::sqrt(2.0)}, {0.5}}},
        ValueCase{
            "polygon two vertices", polyline(ST_Polygon, {{0, 0}, {100, 0}}), kIso, {{1.0}, {0.0}}},
        ValueCase{"polygon aniso",
                  polyline(ST_Polygon, {{0, 0}, {80, 0}, {80, 100}, {0, 100}}),
                  kAniso,
                  {{4.0}, {1.0}}}),
    KQ_NAMED_CASES);

// A degrees value below 0 marks a shape that must give no value at all.
struct AngleCase {
    const char* name;
    int kind;
    FPoint p1, p2, px, p3;
    double degrees; // < 0: no value
};
KQ_PRINTS_BY_NAME(AngleCase)

class Angles : public ::testing::TestWithParam<AngleCase> {};

// A valid angle is the only value of the only group, tagged MeasureItem::Angle.
TEST_P(Angles, Degrees) {
    const AngleCase& c = GetParam();
    ShapeData s = shape(c.kind, c.p1, c.p2, c.p3, c.px);
    const auto groups = shapeValues(s, kIso);
    if (c.degrees < 0) {
        EXPECT_TRUE(groups.empty()) << c.name;
        return;
    }
    ASSERT_EQ(groups.size(), 1u) << c.name;
    EXPECT_NEAR(static_cast<double>(groups[0][0].value), c.degrees, 1e-4) << c.name;
    EXPECT_EQ(groups[0][0].item, MeasureItem::Angle);
}

// The 3-point angle is taken at P2 between P1 and P3: arms towards (0, 0) and (0, 100) from (100,
// 0) give 45. The fillet reports 135 for the same points. The 4-point angle lies between lines
// P1P2 and PXP3 and reads the acute side, so 135 reads 45 and antiparallel lines read 0. An arm of
// zero length gives no value.
INSTANTIATE_TEST_SUITE_P(
    Table, Angles,
    ::testing::Values(
        AngleCase{"3-point perpendicular", ST_3PointsAngle, {0, 0}, {100, 0}, {}, {100, 100}, 90},
        AngleCase{"fillet perpendicular", ST_3PointsFillet, {0, 0}, {100, 0}, {}, {100, 100}, 90},
        AngleCase{"3-point 45", ST_3PointsAngle, {0, 0}, {100, 0}, {}, {0, 100}, 45},
        AngleCase{"fillet 45", ST_3PointsFillet, {0, 0}, {100, 0}, {}, {0, 100}, 135},
        AngleCase{"3-point 135", ST_3PointsAngle, {0, 0}, {100, 0}, {}, {200, 100}, 135},
        AngleCase{"3-point straight", ST_3PointsAngle, {0, 0}, {100, 0}, {}, {200, 0}, 180},
        AngleCase{"3-point folded back", ST_3PointsAngle, {0, 0}, {100, 0}, {}, {10, 0}, 0},
        AngleCase{"3-point zero arm", ST_3PointsAngle, {100, 0}, {100, 0}, {}, {100, 50}, -1},
        AngleCase{"3-point zero second arm", ST_3PointsAngle, {0, 0}, {100, 0}, {}, {100, 0}, -1},
        AngleCase{
            "4-point perpendicular", ST_4PointsAngle, {0, 0}, {100, 0}, {50, 50}, {50, 90}, 90},
        AngleCase{"4-point 45", ST_4PointsAngle, {0, 0}, {100, 0}, {0, 0}, {100, 100}, 45},
        AngleCase{
            "4-point 135 reads acute", ST_4PointsAngle, {0, 0}, {100, 0}, {0, 0}, {-100, 100}, 45},
        AngleCase{"4-point parallel", ST_4PointsAngle, {0, 0}, {100, 0}, {0, 50}, {300, 50}, 0},
        AngleCase{"4-point antiparallel", ST_4PointsAngle, {0, 0}, {100, 0}, {300, 50}, {0, 50}, 0},
        AngleCase{"4-point zero arm", ST_4PointsAngle, {0, 0}, {100, 0}, {50, 50}, {50, 50}, -1}),
    KQ_NAMED_CASES);

// These give no value: a line whose ends lie under a pixel apart, three collinear circle points,
// and a zero-size ellipse. So do a square or rectangle under a pixel, an arc centred on its own
// first point, a one-vertex polygon, ST_None and kind 99.
TEST(DegenerateShapes, GiveNoValue) {
    EXPECT_TRUE(shapeValues(shape(ST_Line, {10.2f, 10.7f}, {10.9f, 10.1f}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(ST_3PointsCircle, {0, 0}, {50, 50}, {100, 100}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(ST_Ellipse, {5, 5}, {5, 5}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(ST_Square, {5, 5}, {5.5f, 5.5f}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(ST_Rectangle, {5, 5}, {5.9f, 5.9f}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(ST_Arc, {0, 0}, {100, 0}, {0, 0}), kIso).empty());
    EXPECT_TRUE(shapeValues(polyline(ST_Polygon, {{3, 3}}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(ST_None, {0, 0}, {100, 0}), kIso).empty());
    EXPECT_TRUE(shapeValues(shape(99, {0, 0}, {100, 0}), kIso).empty());
    // No scale (a zero picture or control size) measures nothing.
    EXPECT_TRUE(shapeValues(shape(ST_Line, {0, 0}, {100, 0}), ScaleFactors{}).empty());
}

// A count past the array still measures and a negative one measures nothing. Drawing with such
// counts must stay inside the arrays.
TEST(DegenerateShapes, CorruptCountsStayInsideTheArrays) {
    ShapeData s = polyline(ST_NodeLine, {{0, 0}, {100, 0}});
    s.NodeCount = 100000;
    EXPECT_FALSE(shapeValues(s, kIso).empty());
    s.NodeCount = -7;
    EXPECT_TRUE(shapeValues(s, kIso).empty());
    ShapeData p = polyline(ST_Polygon, {{0, 0}, {100, 0}, {0, 100}});
    p.PolygonCount = 1 << 30;
    EXPECT_FALSE(shapeValues(p, kIso).empty());
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    drawShape(img, s, LabelOptions{}, false);
    drawShape(img, p, LabelOptions{}, true);
}

// The segments measure 1.0, 0 and 1.0; the label lists only the first and stops at the zero-length
// one.
TEST(MultipleLine, LabelsStopAtTheFirstZeroLengthSegment) {
    const ShapeData s = polyline(ST_MultiLine, {{0, 0}, {100, 0}, {100, 0}, {100, 100}});
    const auto groups = shapeValues(s, kIso);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 1u);
}

// Repeating the last point is refused, and i % 7 keeps the later points distinct. Of 199 tries,
// only kMaxShapePoints − 1 vertices join vertex 0. A line kind takes no appended point.
TEST(PointPlacement, NodesAreBoundedAndRepeatsRefused) {
    ShapeData s;
    s.Kind = ST_Polygon;
    s.PolygonPoints[0] = {0, 0};
    EXPECT_FALSE(appendShapePoint(s, {0, 0}));
    int accepted = 0;
    for (int i = 1; i < 200; ++i)
        accepted += appendShapePoint(s, {static_cast<float>(i), static_cast<float>(i % 7)});
    EXPECT_EQ(accepted, kMaxShapePoints - 1);
    EXPECT_EQ(s.PolygonCount, kMaxShapePoints - 1);
    // The closing copy of vertex 0 sits right after the last vertex.
    EXPECT_EQ(s.PolygonPoints[kMaxShapePoints], s.PolygonPoints[0]);

    ShapeData n;
    n.Kind = ST_NodeLine;
    for (int i = 1; i < 100; ++i)
        appendShapePoint(n, {static_cast<float>(i), 0});
    EXPECT_EQ(n.NodeCount, kMaxShapePoints - 1);
    ShapeData line = shape(ST_Line, {}, {});
    EXPECT_FALSE(appendShapePoint(line, {1, 1}));
}

struct ClickCase {
    int kind;
    int clicks;
};
// Names each case by kind and click count in gtest's output.
[[maybe_unused]] void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << "kind " << c.kind << ", " << c.clicks << " clicks";
}

class ClickSequence : public ::testing::TestWithParam<ClickCase> {};

// A count of 0 marks the node kinds, which finish on a right click, so the loop feeds them
// nothing. Click n goes in at (10n, n): click 2 sets P2 (20, 2) and the last click sets P3. Click
// 3 of the 4-point angle sets PX (30, 3), while other 3-click kinds keep PX on P2.
TEST_P(ClickSequence, FinishesAfterItsClicks) {
    const ClickCase c = GetParam();
    const ShapeModel* m = shapeModel(c.kind);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->clicksToFinish(), c.clicks);
    ShapeData s;
    s.Kind = c.kind;
    s.P1 = {1, 1};
    for (int click = 2; click <= c.clicks; ++click)
        m->acceptPoint(s, click, {static_cast<float>(10 * click), static_cast<float>(click)});
    if (c.clicks >= 3) {
        EXPECT_EQ(s.P3, (FPoint{10.0f * c.clicks, static_cast<float>(c.clicks)}));
        EXPECT_EQ(s.P2, (FPoint{20, 2}));
    } else if (c.clicks == 2) {
        EXPECT_EQ(s.P2, (FPoint{20, 2}));
    }
    if (c.kind == ST_4PointsAngle) {
        EXPECT_EQ(s.PX, (FPoint{30, 3}));
    } else if (c.clicks == 3) {
        EXPECT_EQ(s.PX, s.P2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ClickSequence,
    ::testing::Values(ClickCase{ST_Line, 2}, ClickCase{ST_AuxiliaryLine, 2},
                      ClickCase{ST_NodeLine, 0}, ClickCase{ST_MultiLine, 0},
                      ClickCase{ST_2PointsCircle, 2}, ClickCase{ST_3PointsCircle, 3},
                      ClickCase{ST_Arc, 3}, ClickCase{ST_Arch, 3}, ClickCase{ST_Ellipse, 2},
                      ClickCase{ST_Square, 2}, ClickCase{ST_Rectangle, 2},
                      ClickCase{ST_3PointsAngle, 3}, ClickCase{ST_3PointsFillet, 3},
                      ClickCase{ST_4PointsAngle, 4}, ClickCase{ST_Polygon, 0}));

// The quarter arc reads 90. After P1 and P2 swap, the centre lies on the other side of the
// reversed chord, so the shape reads 270. armed stops a held Ctrl from swapping again until a call
// with false re-arms it.
TEST(ArcControl, CtrlSwapsTheChordOncePerPress) {
    ShapeData s = shape(ST_Arc, {0, 0}, {100, 0}, {50, -50});
    const double before = static_cast<double>(shapeValues(s, kIso)[4][0].value);
    EXPECT_NEAR(before, 90.0, 1e-4);
    bool armed = true;
    dsChangeP1P2RedefineP3(s, true, false, armed);
    EXPECT_EQ(s.P1, (FPoint{100, 0}));
    EXPECT_EQ(s.P2, (FPoint{0, 0}));
    EXPECT_EQ(s.PX, (FPoint{0, 0})); // the former P1
    // Same centre, other side of the exchanged chord: the other arc.
    EXPECT_NEAR(static_cast<double>(shapeValues(s, kIso)[4][0].value), 270.0, 1e-3);
    // Held down: no second exchange until released.
    dsChangeP1P2RedefineP3(s, true, false, armed);
    EXPECT_EQ(s.P1, (FPoint{100, 0}));
    dsChangeP1P2RedefineP3(s, false, false, armed);
    dsChangeP1P2RedefineP3(s, true, false, armed);
    EXPECT_EQ(s.P1, (FPoint{0, 0}));
}

// The chord's middle is (50, 0). The click (80, 30) lies √1800 away below it, so the centre moves
// to (50, √1800). The click (20, −40) lies 50 away above it and lands at (50, −50). With the third
// argument true the centre stays where it was.
TEST(ArcControl, CentreMovesOntoTheBisectorKeepingDistanceAndSide) {
    ShapeData s = shape(ST_Arch, {0, 0}, {100, 0}, {80, 30});
    bool armed = true;
    const float d = PixelDistance(50, 0, 80, 30);
    dsChangeP1P2RedefineP3(s, false, false, armed);
    EXPECT_NEAR(s.P3.x, 50.0f, 1e-4);
    EXPECT_NEAR(s.P3.y, d, 1e-4);
    ShapeData up = shape(ST_Arch, {0, 0}, {100, 0}, {20, -40});
    dsChangeP1P2RedefineP3(up, false, false, armed);
    EXPECT_NEAR(up.P3.x, 50.0f, 1e-4);
    EXPECT_NEAR(up.P3.y, -PixelDistance(50, 0, 20, -40), 1e-4);
    ShapeData held = shape(ST_Arch, {0, 0}, {100, 0}, {80, 30});
    dsChangeP1P2RedefineP3(held, false, true, armed);
    EXPECT_EQ(held.P3, (FPoint{80, 30}));
}

// The snapped coordinate uses P1 as the whole pixel (100, 200). (110, 260) is 60 down against 10
// across, so x snaps to 100, and (160, 205) snaps y to 200. Axis 1 fixes y and reports 400.5 −
// 100.7 = 299.8, using the unrounded x; axis 2 fixes x.
TEST(LineConstraint, ShiftSnapsToTheNearerAxis) {
    ShapeData s = shape(ST_Line, {100.7f, 200.2f}, {});
    EXPECT_EQ(dsDrawLineShiftAction(s, {110, 260}, true), (FPoint{100, 260}));
    EXPECT_EQ(dsDrawLineShiftAction(s, {160, 205}, true), (FPoint{160, 200}));
    EXPECT_EQ(dsDrawLineShiftAction(s, {160, 205}, false), (FPoint{160, 205}));
    // Node lines take the last fixed node as the reference.
    ShapeData n = polyline(ST_NodeLine, {{0, 0}, {50, 50}, {70, 90}});
    // With NodeCount 2 the reference is node 1 at (50, 50), not the pending (70, 90). (55, 90) is
    // 5 across against 40 down, so x snaps to 50.
    EXPECT_EQ(dsDrawLineShiftAction(n, {55, 90}, true), (FPoint{50, 90}));
    float length = 0;
    EXPECT_EQ(dsDrawLineShiftAction(s, {400.5f, 240}, false, 1, &length), (FPoint{400.5f, 200}));
    EXPECT_NEAR(length, 299.8f, 1e-3);
    EXPECT_EQ(dsDrawLineShiftAction(s, {150, 240}, false, 2, &length), (FPoint{100, 240}));
}

// (5, 5) lies on the chord's lower side on screen; above it or on its line gives false. A zero
// vector gives 0 and clears valid. The loop pairs opposite vectors of growing length, where the
// quotient can round past 1; the result must stay a number near 0.
TEST(GeometryHelpers, Basics) {
    EXPECT_EQ(PixelDistance(0, 0, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(ScaledDistance(0, 0, 100, 100, 0.0125f, 0.01f), std::hypot(1.25f, 1.0f));
    EXPECT_TRUE(SideOfChord({0, 0}, {10, 0}, {5, 5}));
    EXPECT_FALSE(SideOfChord({0, 0}, {10, 0}, {5, -5}));
    EXPECT_FALSE(SideOfChord({0, 0}, {10, 0}, {20, 0}));
    bool valid = true;
    EXPECT_EQ(VectorCosine(0, 0, 0, 0, 1, 1, 0, 0, true, &valid), 0.0f);
    EXPECT_FALSE(valid);
    // Nearly parallel long vectors: the quotient may round past 1.
    for (float k : {1.0f, 3.0f, 1e6f, 3.3e7f}) {
        const float a = VectorCosine(0, 0, k, k * 0.1f, 0, 0, -k, -k * 0.1f, false, &valid);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_TRUE(valid);
        EXPECT_NEAR(a, 0.0f, 1e-3);
    }
}

// From (100, 50) to (130.6, 20) the side is 30, and x2 is put 30 right of 100. With x unchanged
// the square goes left, so x2 becomes 90 for a side of 10.
TEST(GeometryHelpers, SquareFromDrag) {
    float x2 = 130.6f, y2 = 20;
    EXPECT_EQ(SquareFromDrag(100, 50, x2, y2), 30.0f);
    EXPECT_EQ(x2, 130.0f);
    EXPECT_EQ(y2, 20.0f);
    x2 = 100, y2 = 60; // zero x delta counts as negative
    EXPECT_EQ(SquareFromDrag(100, 50, x2, y2), 10.0f);
    EXPECT_EQ(x2, 90.0f);
    EXPECT_EQ(y2, 60.0f);
}

// The diameter from (100, 100) to (40, 20) is 100, and the centre is the midpoint (70, 60). The
// box keeps the drag's direction, so left 120 lies right of right 20 and top 110 below bottom 10.
TEST(GeometryHelpers, CircleBoxFollowsTheDrag) {
    CircleBox box;
    EXPECT_FLOAT_EQ(CircleBoxFromDiameter(100, 100, 40, 20, &box), 100.0f);
    EXPECT_NEAR(box.centre.x, 70.0f, 1e-4);
    EXPECT_NEAR(box.centre.y, 60.0f, 1e-4);
    EXPECT_NEAR(box.left, 120.0f, 1e-4);
    EXPECT_NEAR(box.right, 20.0f, 1e-4);
    EXPECT_NEAR(box.top, 110.0f, 1e-4);
    EXPECT_NEAR(box.bottom, 10.0f, 1e-4);
}

TEST(MeasurementCoordinates, ScaleFactorsAndMapping) {
    // 6.40 mm x 4.80 mm over a 640-px picture in a 640-px control.
    const ScaleFactors f = scaleFactorsFor(6.4f, 4.8f, 640, 480, 640, 480);
    EXPECT_FLOAT_EQ(f.sx, 0.01f);
    EXPECT_FLOAT_EQ(f.sy, 0.01f);
    // Doubling the first size pair or the second one gives the same 0.01. The true flag with 3200
    // by 2400 divides 6.4 by 3200 instead, giving 0.002. Any zero size makes the factors invalid.
    EXPECT_FLOAT_EQ(scaleFactorsFor(6.4f, 4.8f, 1280, 960, 640, 480).sx, 0.01f);
    EXPECT_FLOAT_EQ(scaleFactorsFor(6.4f, 4.8f, 640, 480, 1280, 960).sx, 0.01f);
    EXPECT_FLOAT_EQ(scaleFactorsFor(6.4f, 4.8f, 640, 480, 640, 480, true, 3200, 2400).sx, 0.002f);
    EXPECT_FALSE(scaleFactorsFor(6.4f, 4.8f, 0, 480, 640, 480).valid());
    EXPECT_FALSE(scaleFactorsFor(6.4f, 4.8f, 640, 480, 0, 0).valid());
    EXPECT_FALSE(scaleFactorsFor(6.4f, 4.8f, 640, 480, 640, 480, true, 0, 10).valid());

    // With sizes 1280 and 640, 333 halves to 166.5 and is truncated to 166. Sizes 320 and 640
    // leave the point as it is, and a zero size gives no point.
    EXPECT_EQ(measurementPoint(333, 100, 1280, 960, 640, 480), (FPoint{166, 50}));
    EXPECT_EQ(measurementPoint(333, 100, 320, 240, 640, 480), (FPoint{333, 100}));
    EXPECT_FALSE(measurementPoint(1, 1, 0, 480, 640, 480));
    EXPECT_FALSE(measurementPoint(1, 1, 640, 480, 640, 0));
}

// The overlay treats pure white as transparent: drawing must not leave
// blended pixels around shapes or labels.
class Drawing : public ::testing::TestWithParam<int> {};

// The pen 0x0000FF is in 0x00BBGGRR order and shows as QImage red. Every pixel must be white, red
// or the green label, so any other colour is a blended pixel. Every point is set for each kind,
// and the four appended nodes feed the node kinds.
TEST_P(Drawing, UsesOnlyThePenAndTextColours) {
    const int kind = GetParam();
    ShapeData s;
    s.Kind = kind;
    s.PenColor = 0x0000FF;
    s.PenWidth = 2;
    s.P1 = {40, 60};
    s.P2 = {200, 140};
    s.PX = kind == ST_4PointsAngle ? FPoint{50, 200} : s.P2;
    s.P3 = kind == ST_Arc || kind == ST_Arch ? FPoint{120, 40} : FPoint{150, 220};
    for (FPoint p : {FPoint{40, 60}, FPoint{120, 30}, FPoint{220, 90}, FPoint{160, 200}})
        appendShapePoint(s, p);
    LabelOptions o;
    o.TextColor = 0x00FF00;
    for (bool preview : {true, false}) {
        QImage img(320, 260, QImage::Format_RGB32);
        img.fill(Qt::white);
        drawShape(img, s, o, preview);
        ShowDrawInfo(img, s, o, kIso, 0);
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y) & 0xFFFFFF);
        EXPECT_TRUE(colours.contains(0xFF0000)) << shapeCaption(kind).toStdString();
        colours.remove(0xFFFFFF);
        colours.remove(0xFF0000); // pen, 0x00BBGGRR red
        colours.remove(0x00FF00); // label
        EXPECT_TRUE(colours.isEmpty())
            << shapeCaption(kind).toStdString() << " preview " << preview << " stray " << std::hex
            << (colours.isEmpty() ? 0 : *colours.begin());
    }
}

// Every kind from 1 to kShapeKindCount − 1, leaving out ST_None.
INSTANTIATE_TEST_SUITE_P(Kinds, Drawing, ::testing::Range(1, kShapeKindCount));

// A null image draws nothing, yet ShowDrawInfo still returns the table row.
TEST(Drawing, EmptyBitmapIsIgnored) {
    QImage empty;
    ShapeData s = shape(ST_Line, {0, 0}, {10, 10});
    drawShape(empty, s, LabelOptions{}, false);
    const auto rows = ShowDrawInfo(empty, s, LabelOptions{}, kIso, 0);
    EXPECT_EQ(rows.size(), 1u); // the table still gets its row
}

// Three clicks a pixel off one line put the circle's centre, where its
// label goes, about 10^12 pixels away: the label must not wrap an int.
TEST(Drawing, LabelOfACircleWithAFarCentreStaysOffThePicture) {
    const ShapeData s = shape(ST_3PointsCircle, {0, 0}, {6765, 10946}, {10946, 17711});
    ASSERT_TRUE(circleCentre(s));
    ASSERT_GT(std::abs(circleCentre(s)->y), 1e9f);
    LabelOptions o;
    o.ShowUnit = true;
    o.CircleItem = 2; // area: its label draws a raised "2" above the line
    o.TextColor = 0x00FF00;
    QImage img(320, 260, QImage::Format_RGB32);
    img.fill(Qt::white);
    const auto rows = ShowDrawInfo(img, s, o, kIso, 0);
    EXPECT_EQ(rows.size(), 1u);
    // The label must land wholly off the picture, leaving every pixel white.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
}

// Captions follow the menu text, leading space included, and kind 16 has none. ST_None has no
// model; every other kind below kShapeKindCount has one.
TEST(Captions, FollowTheDrawStyleMenu) {
    EXPECT_EQ(shapeCaption(ST_AuxiliaryLine), QStringLiteral(" Auxiliary Line"));
    EXPECT_EQ(shapeCaption(ST_4PointsAngle), QStringLiteral("4 Points Angle"));
    EXPECT_EQ(shapeCaption(16), QString());
    EXPECT_EQ(shapeModel(ST_None), nullptr);
    for (int k = 1; k < kShapeKindCount; ++k)
        EXPECT_NE(shapeModel(k), nullptr);
}

// A collinear circle has no centre, so the last one, (100, 0), is kept. A 2-point circle's centre
// is the midpoint of its diameter.
TEST(CircleCentre, RememberedOnlyForARealCircle) {
    CurrentShapeState state;
    state.shape = shape(ST_3PointsCircle, {0, 0}, {200, 0}, {100, 100});
    rememberCircleCentre(state);
    EXPECT_TRUE(state.HasLastCircleCentre);
    EXPECT_EQ(state.LastCircleCentre, (FPoint{100, 0}));
    state.shape = shape(ST_3PointsCircle, {0, 0}, {50, 50}, {100, 100});
    rememberCircleCentre(state);
    EXPECT_EQ(state.LastCircleCentre, (FPoint{100, 0}));
    state.shape = shape(ST_2PointsCircle, {10, 20}, {30, 20});
    rememberCircleCentre(state);
    EXPECT_EQ(state.LastCircleCentre, (FPoint{20, 20}));
    EXPECT_FALSE(circleCentre(shape(ST_Line, {0, 0}, {1, 1})));
}

TEST(Drawing, AidLineBarsAreAsLongAsTheLine) {
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    DrawAidLine(img, 50, 50, 90, 50, QPen(Qt::black));
    // Vertical bars of length 40 centred on both ends; nothing between.
    EXPECT_EQ(img.pixel(50, 31) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(50, 69) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(90, 40) & 0xFFFFFF, 0u);
    // (50, 75) lies past the bar's end and (70, 50) on the line itself; both stay white, so the
    // line between the bars is not drawn.
    EXPECT_EQ(img.pixel(50, 75) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(70, 50) & 0xFFFFFF, 0xFFFFFFu);
    // A null image is left alone.
    QImage empty;
    DrawAidLine(empty, 0, 0, 10, 10, QPen(Qt::black));
}
