// Each kind's model placing its points on its own, without the engine: the
// point that follows the pointer, the mouse-ups that place points, when
// the shape is finished and when a click is no click for it.
#include "TestData.h"

#include "measure/Shapes.h"

#include <gtest/gtest.h>

using namespace measure;

namespace {

// One pointer event after the first press: a move, or a left or right release, with the Shift and
// Ctrl states.
struct Step {
    enum Kind { Move, Up, RightUp } kind;
    FPoint at;
    bool shift = false;
    bool ctrl = false;
};

// These helpers leave shift and ctrl false.
Step move(float x, float y) {
    return {Step::Move, {x, y}};
}
Step up(float x, float y) {
    return {Step::Up, {x, y}};
}
Step rightUp(float x, float y) {
    return {Step::RightUp, {x, y}};
}

// A shape begun at `p1` and driven through `steps`; the result of the last
// mouse-up.
struct Drive {
    ShapeData s;
    ShapeProgress progress;
    Placement last = Placement::Placed;
    std::vector<bool> labelShown; // after each step: would the preview label it?
};

// start stands for the first press at p1. After that, moves go to follow and releases go to place,
// whose result lands in last. A kind with no model returns the Drive untouched, and last stays
// Placed if no release comes.
Drive drive(int kind, FPoint p1, const std::vector<Step>& steps) {
    Drive d;
    d.s.Kind = kind;
    const ShapeModel* m = shapeModel(kind);
    if (!m)
        return d;
    m->start(d.s, d.progress, p1);
    for (const Step& step : steps) {
        PointInput in;
        in.at = step.at;
        in.shift = step.shift;
        in.ctrl = step.ctrl;
        // Only RightUp sets right; moves carry false.
        in.right = step.kind == Step::RightUp;
        if (step.kind == Step::Move)
            m->follow(d.s, d.progress, in);
        else
            d.last = m->place(d.s, d.progress, in);
        // Recorded after every step, moves included.
        d.labelShown.push_back(m->labelWhilePlacing(d.progress));
    }
    return d;
}

// Gives the expected last result and the points after the steps; {} expects a default-made FPoint.
struct PlaceCase {
    const char* name;
    int kind;
    std::vector<Step> steps; // after the first mouse-down at (10, 10)
    Placement last;
    FPoint p2, px, p3;
};
KQ_PRINTS_BY_NAME(PlaceCase)

class Placing : public ::testing::TestWithParam<PlaceCase> {};

} // namespace

// The press at (10, 10) fixes P1, and no case moves it.
TEST_P(Placing, PutsEachPointWhereTheKindWantsIt) {
    const PlaceCase& c = GetParam();
    const Drive d = drive(c.kind, {10, 10}, c.steps);
    EXPECT_EQ(d.last, c.last);
    EXPECT_EQ(d.s.P1, (FPoint{10, 10}));
    EXPECT_EQ(d.s.P2, c.p2);
    EXPECT_EQ(d.s.PX, c.px);
    EXPECT_EQ(d.s.P3, c.p3);
}

// Each case opens with up(10, 10), the release of the press that began the shape. With Shift, (90,
// 14) keeps P1's row and becomes (90, 10). Circles and arcs keep PX on P2 once P2 is fixed. The
// 4-point angle's third release sets PX and P3 together, and its fourth release finishes it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Placing,
    ::testing::Values(PlaceCase{"line follows the pointer",
                                ST_Line,
                                {up(10, 10), move(90, 40)},
                                Placement::Placed,
                                {90, 40},
                                {},
                                {}},
                      PlaceCase{"line ends at its second mouse-up",
                                ST_Line,
                                {up(10, 10), up(90, 40)},
                                Placement::Finished,
                                {90, 40},
                                {},
                                {}},
                      PlaceCase{"shift holds a line horizontal",
                                ST_AuxiliaryLine,
                                {up(10, 10), Step{Step::Up, {90, 14}, true}},
                                Placement::Finished,
                                {90, 10},
                                {},
                                {}},
                      PlaceCase{"rectangle takes the right button like the left",
                                ST_Rectangle,
                                {up(10, 10), rightUp(50, 70)},
                                Placement::Finished,
                                {50, 70},
                                {},
                                {}},
                      // Before the second point the 3-point circle has no third one.
                      PlaceCase{"3-point circle before its second point",
                                ST_3PointsCircle,
                                {up(10, 10), move(60, 10)},
                                Placement::Placed,
                                {60, 10},
                                {60, 10},
                                {60, 10}},
                      PlaceCase{"3-point circle moves only its third point",
                                ST_3PointsCircle,
                                {up(10, 10), up(60, 10), move(35, 40)},
                                Placement::Placed,
                                {60, 10},
                                {60, 10},
                                {35, 40}},
                      PlaceCase{"3-point circle ends at its third mouse-up",
                                ST_3PointsCircle,
                                {up(10, 10), up(60, 10), up(35, 40)},
                                Placement::Finished,
                                {60, 10},
                                {60, 10},
                                {35, 40}},
                      // No arc before its centre: the centre sits on P1 meanwhile.
                      PlaceCase{"arc before its centre",
                                ST_Arc,
                                {up(10, 10), move(90, 10)},
                                Placement::Placed,
                                {90, 10},
                                {90, 10},
                                {10, 10}},
                      // The centre is put on the chord's bisector, as far from the
                      // chord's middle (50, 10) as the click was: 25 pixels.
                      PlaceCase{"arch centre goes onto the bisector",
                                ST_Arch,
                                {up(10, 10), up(90, 10), up(70, 25)},
                                Placement::Finished,
                                {90, 10},
                                {90, 10},
                                {50, 35}},
                      PlaceCase{"arc centre with shift stays put",
                                ST_Arc,
                                {up(10, 10), up(90, 10), Step{Step::Up, {70, 40}, true}},
                                Placement::Finished,
                                {90, 10},
                                {90, 10},
                                {70, 40}},
                      PlaceCase{"3-point angle's second arm waits for the third point",
                                ST_3PointsAngle,
                                {up(10, 10), move(60, 10)},
                                Placement::Placed,
                                {60, 10},
                                {60, 10},
                                {}},
                      PlaceCase{"fillet ends at its third mouse-up",
                                ST_3PointsFillet,
                                {up(10, 10), up(60, 10), up(60, 60)},
                                Placement::Finished,
                                {60, 10},
                                {60, 10},
                                {60, 60}},
                      // The third mouse-up starts the second line at PX and P3 alike.
                      PlaceCase{"4-point angle after its third point",
                                ST_4PointsAngle,
                                {up(10, 10), up(60, 10), up(20, 40)},
                                Placement::Placed,
                                {60, 10},
                                {20, 40},
                                {20, 40}},
                      PlaceCase{"4-point angle ends at its fourth mouse-up",
                                ST_4PointsAngle,
                                {up(10, 10), up(60, 10), up(20, 40), move(70, 90), up(80, 90)},
                                Placement::Finished,
                                {60, 10},
                                {20, 40},
                                {80, 90}}),
    KQ_NAMED_CASES);

// After the chord is fixed, Ctrl during a move swaps P1 and P2 and puts the former P1 into PX. A
// press held down swaps once; it swaps again only after Ctrl is released and pressed anew.
TEST(PlacingPoints, CtrlTakesTheOtherArcOncePerPress) {
    const auto ctrlMove = [](float x, float y, bool ctrl) {
        return Step{Step::Move, {x, y}, false, ctrl};
    };
    Drive d = drive(ST_Arc, {10, 10}, {up(10, 10), up(90, 10), ctrlMove(50, 40, true)});
    EXPECT_EQ(d.s.P1, (FPoint{90, 10}));
    EXPECT_EQ(d.s.P2, (FPoint{10, 10}));
    EXPECT_EQ(d.s.PX, (FPoint{10, 10})); // the former P1
    // Held down: the pointer moves on, no second exchange.
    d = drive(ST_Arc, {10, 10},
              {up(10, 10), up(90, 10), ctrlMove(50, 40, true), ctrlMove(50, 45, true)});
    EXPECT_EQ(d.s.P1, (FPoint{90, 10}));
    // Released and pressed again: back.
    d = drive(ST_Arc, {10, 10},
              {up(10, 10), up(90, 10), ctrlMove(50, 40, true), ctrlMove(50, 45, false),
               ctrlMove(50, 50, true)});
    EXPECT_EQ(d.s.P1, (FPoint{10, 10}));
}

// The preview label shows once the point under the pointer is the shape's last. For a line that is
// from the first step. A 3-point circle shows it after its second point is fixed, a 4-point angle
// at its third release, and a polygon at once.
TEST(PlacingPoints, TheLabelShowsOnceTheMovingPointIsTheLast) {
    EXPECT_EQ(drive(ST_Line, {10, 10}, {up(10, 10), move(40, 40)}).labelShown,
              (std::vector<bool>{true, true}));
    EXPECT_EQ(
        drive(ST_3PointsCircle, {10, 10}, {up(10, 10), move(40, 10), up(40, 10), move(25, 30)})
            .labelShown,
        (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(drive(ST_4PointsAngle, {10, 10}, {up(10, 10), up(40, 10), up(10, 40)}).labelShown,
              (std::vector<bool>{false, false, true}));
    EXPECT_EQ(drive(ST_Polygon, {10, 10}, {up(10, 10)}).labelShown, (std::vector<bool>{true}));
}

// Node lines, multiple lines and polygons: nodes until a right click.
TEST(PlacingNodes, ARightClickEndsTheShapeOnceItHasASegment) {
    // A right click on the start point before any segment is Ignored and is not counted as a
    // release. On the last node it adds nothing and leaves the shape open.
    for (int kind : {ST_NodeLine, ST_MultiLine, ST_Polygon}) {
        SCOPED_TRACE(shapeCaption(kind).toStdString());
        // On the first point, before any segment: no click at all.
        Drive d = drive(kind, {10, 10}, {up(10, 10), rightUp(10, 10)});
        EXPECT_EQ(d.last, Placement::Ignored);
        EXPECT_EQ(d.progress.releases, 1);
        // At the last node: placed nothing new, not finished.
        d = drive(kind, {10, 10}, {up(10, 10), up(50, 10), rightUp(50, 10)});
        EXPECT_EQ(d.last, Placement::Placed);
        // Elsewhere: the node is added and the shape is done.
        d = drive(kind, {10, 10}, {up(10, 10), up(50, 10), move(50, 40), rightUp(50, 50)});
        // Elsewhere the right click adds the third node, moves P2 there and finishes.
        EXPECT_EQ(d.last, Placement::Finished);
        EXPECT_EQ(d.progress.fixed, 3);
        EXPECT_EQ(d.s.P2, (FPoint{50, 50}));
    }
}

TEST(PlacingNodes, CountsPointsAndTheClosingVertex) {
    // With two vertices fixed, PolygonCount is 2, the index of the pending vertex. The closing
    // copy of vertex 0 sits at [3], and a right-up at (50, 40) keeps that layout.
    Drive d = drive(ST_Polygon, {10, 10}, {up(10, 10), up(50, 10), move(50, 40)});
    // The pending vertex follows the pointer, the closing copy after it.
    EXPECT_EQ(d.s.PolygonCount, 2);
    EXPECT_EQ(d.s.PolygonPoints[2], (FPoint{50, 40}));
    EXPECT_EQ(d.s.PolygonPoints[3], (FPoint{10, 10}));
    d = drive(ST_Polygon, {10, 10}, {up(10, 10), up(50, 10), rightUp(50, 40)});
    EXPECT_EQ(d.s.PolygonCount, 2);
    EXPECT_EQ(d.s.PolygonPoints[3], (FPoint{10, 10}));

    // A node line's Shift takes the last fixed node as its reference.
    d = drive(ST_NodeLine, {10, 10}, {up(10, 10), up(50, 30), Step{Step::RightUp, {53, 80}, true}});
    // Shift compares (53, 80) with the last fixed node (50, 30). The pointer is 3 across against
    // 50 down, so x snaps to 50 and the node lands at (50, 80).
    EXPECT_EQ(d.last, Placement::Finished);
    EXPECT_EQ(d.s.NodeCount, 2);
    EXPECT_EQ(d.s.NodePoints[2], (FPoint{50, 80}));
}

// The first release plus kMaxShapePoints − 1 more fill every node slot, and the last of them
// finishes the shape without a right click. With one release fewer it is only Placed. y alternates
// 0 and 50 while x grows, so no node repeats the one before.
TEST(PlacingNodes, TheSixtyFourthNodeFinishes) {
    std::vector<Step> steps{up(0, 0)};
    for (int i = 1; i < kMaxShapePoints; ++i)
        steps.push_back(up(float(i * 5), float(i % 2 * 50)));
    Drive d = drive(ST_MultiLine, {0, 0}, steps);
    EXPECT_EQ(d.last, Placement::Finished);
    EXPECT_EQ(d.s.MultiCount, kMaxShapePoints - 1);
    steps.pop_back();
    EXPECT_EQ(drive(ST_MultiLine, {0, 0}, steps).last, Placement::Placed);
}

// Calibration axis 1 holds P2 on P1's row, so (180, 160) becomes (180, 100). The 80-pixel run from
// x 100 to 180 is written through calibrationLength.
TEST(PlacingPoints, CalibrationHoldsTheAxisAndReportsThePixelLength) {
    ShapeData s;
    s.Kind = ST_Line;
    ShapeProgress progress;
    const ShapeModel* m = shapeModel(ST_Line);
    m->start(s, progress, {100, 100});
    float length = 0;
    PointInput in;
    in.at = {180, 160};
    in.calibrationAxis = 1;
    in.calibrationLength = &length;
    m->follow(s, progress, in);
    EXPECT_EQ(s.P2, (FPoint{180, 100}));
    EXPECT_FLOAT_EQ(length, 80.0f);
}
