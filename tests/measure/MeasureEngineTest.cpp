// The measuring engine driven like the mouse drives it: presses, moves and
// releases in the video control, for every shape kind, with the table of
// results recorded by a fake. Then the overlap list through undo, redo,
// clearing and resizing, and the picture with the drawing burnt in.
#include "TestData.h"

#include "measure/MeasureEngine.h"
#include "measure/MeasureTableSink.h"

#include "lang/LangTexts.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace measure;

namespace {

// The table as the engine fills it.
class RecordingSink : public MeasureTableSink {
public:
    // Each call is also logged in calls, so a test can see that the table was rebuilt (the count
    // grows) even when its final rows are unchanged.
    void SetCurrentTableRow(int row) override { calls.push_back("row " + std::to_string(row)); }
    void addMeasureRow(const MeasureRow& row) override {
        rows.push_back(row);
        calls.push_back("add " + row.Number.toStdString());
    }
    void ClearMeasureTable() override {
        rows.clear();
        calls.push_back("clear");
    }
    // std::exchange returns the flag and resets it in one step, so a clear set by a test is
    // consumed by only the first shape that asks.
    bool ConsumePendingClear() override { return std::exchange(pendingClear, false); }
    bool SaveMeasureInfo(const QString&) override { return true; }

    std::vector<MeasureRow> rows;
    std::vector<std::string> calls;
    // A test sets this to stand for a clear requested from the table; the next finished shape
    // picks it up through ConsumePendingClear.
    bool pendingClear = false;
};

// shift and ctrl default to false, so the helpers below and a brace list of {kind, x, y} give
// plain button presses.
struct Step {
    enum Kind { Click, RightClick, Move, Press, Release } kind;
    int x, y;
    bool shift = false;
    bool ctrl = false;
};

Step click(int x, int y) {
    return {Step::Click, x, y};
}
Step rightClick(int x, int y) {
    return {Step::RightClick, x, y};
}
Step move(int x, int y) {
    return {Step::Move, x, y};
}

// 8.00 by 6.00 mm over 640 by 480: 0.0125 mm a pixel either way.
ScaleState scale8by6() {
    ScaleState s;
    s.Unit = Millimetre;
    s.MmStepsH = 800;
    s.MmStepsV = 600;
    convertFromSteps(s, Millimetre);
    s.HorizontalPosition = s.VerticalPosition = 0; // no ruler unless a test wants one
    return s;
}

struct EngineTest : ::testing::Test {
    EngineTest() {
        lang::setCurrentLanguage(QStringLiteral("English"));
        engine.setTableSink(&sink);
        engine.setViewSizes({640, 480}, {640, 480});
    }
    // Click and RightClick send press, move and release at one point, the way a real click
    // arrives; Move sends only a move, which tracks the pointer without adding a point; Press and
    // Release let a test split a click.
    void run(const Step& s) {
        MouseInput in;
        in.x = s.x;
        in.y = s.y;
        in.shift = s.shift;
        in.ctrl = s.ctrl;
        switch (s.kind) {
        case Step::Click:
        case Step::RightClick:
            in.button = s.kind == Step::Click ? MouseInput::Left : MouseInput::Right;
            engine.mousePress(in);
            engine.mouseMove(in);
            engine.mouseRelease(in);
            break;
        case Step::Move:
            engine.mouseMove(in);
            break;
        case Step::Press:
            engine.mousePress(in);
            break;
        case Step::Release:
            engine.mouseRelease(in);
            break;
        }
    }
    void run(std::initializer_list<Step> steps) {
        for (const Step& s : steps)
            run(s);
    }
    // Start click, a move to the end so the engine tracks the second point, then the end click; 80
    // pixels between the ends measure 1.000 mm at this scale.
    void line(int x1, int y1, int x2, int y2) { run({click(x1, y1), move(x2, y2), click(x2, y2)}); }
    // Each row becomes "Number Value", e.g. "[01] 1.000", so numbering and formatting are checked
    // together.
    std::vector<std::string> values() const {
        std::vector<std::string> v;
        for (const MeasureRow& r : sink.rows)
            v.push_back(r.Number.toStdString() + " " + r.Value.toStdString());
        return v;
    }
    // Pixels of the pen colour (pure red) in a rectangle of the layer.
    int penPixels(const QImage& img, QRect area) const {
        // The alpha byte is masked off before comparing with 0xFF0000, and the loops are clamped
        // to the image, so a rectangle scaled past an edge reads no pixel outside it.
        int n = 0;
        for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right());
                 ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        return n;
    }

    // Declared before engine because members are built in declaration order and the engine is
    // constructed from scale and options; tests also change both after construction and expect the
    // engine to see the new values.
    ScaleState scale = scale8by6();
    LabelOptions options;
    RecordingSink sink;
    MeasureEngine engine{scale, options};
};

// One shape kind, the steps that draw it and the rows it must add; name labels the instantiated
// test.
struct KindCase {
    const char* name;
    int kind;
    std::vector<Step> steps;
    // Info, Value, Unit of every row.
    std::vector<std::array<const char*, 3>> rows;
};
KQ_PRINTS_BY_NAME(KindCase)

class EveryKind : public EngineTest, public ::testing::WithParamInterface<KindCase> {};

} // namespace

TEST_P(EveryKind, ClicksMakeTheShapeAndItsRows) {
    const KindCase& c = GetParam();
    engine.setSelectedKind(c.kind);
    for (const Step& s : c.steps) {
        // Rows must stay empty until the last step has run; comparing addresses picks out the last
        // element even when two steps are equal.
        EXPECT_TRUE(sink.rows.empty() || &s == &c.steps.back()) << "finished early";
        run(s);
    }
    EXPECT_FALSE(engine.ShapeInProgress());
    EXPECT_TRUE(engine.hasFinishedShape());
    // The multiple line adds one row per segment, three here; every other kind adds one row.
    ASSERT_EQ(sink.rows.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE(i);
        // All rows of the first shape share the number [01].
        EXPECT_EQ(sink.rows[i].Number, QStringLiteral("[01]"));
        EXPECT_EQ(sink.rows[i].Type, shapeCaption(c.kind));
        EXPECT_EQ(sink.rows[i].Info, QString::fromLatin1(c.rows[i][0]));
        EXPECT_EQ(sink.rows[i].Value, QString::fromLatin1(c.rows[i][1]));
        EXPECT_EQ(sink.rows[i].Unit, QString::fromLatin1(c.rows[i][2]));
    }
    // Drawn in the pen colour, on white.
    EXPECT_GT(penPixels(engine.drawingLayer(), engine.drawingLayer().rect()), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryKind,
    ::testing::Values(
        KindCase{"line",
                 ST_Line,
                 {click(100, 100), move(180, 100), click(180, 100)},
                 {{"Length(L)", "1.000", "mm"}}},
        KindCase{"auxiliary line",
                 ST_AuxiliaryLine,
                 {click(100, 100), click(100, 180)},
                 {{"Length(L)", "1.000", "mm"}}},
        KindCase{"node line",
                 ST_NodeLine,
                 {click(100, 100), click(180, 100), click(180, 180), rightClick(260, 180)},
                 {{"Length(L)", "3.000", "mm"}}},
        KindCase{"multiple line",
                 ST_MultiLine,
                 {click(100, 100), click(180, 100), click(180, 180), rightClick(260, 180)},
                 {{"Length(L)", "1.000", "mm"},
                  {"Length(L)", "1.000", "mm"},
                  {"Length(L)", "1.000", "mm"}}},
        // Circumference of a circle 1 mm across.
        KindCase{"two-point circle",
                 ST_2PointsCircle,
                 {click(100, 100), click(180, 100)},
                 {{"Circumference(C)", "3.142", "mm"}}},
        KindCase{"three-point circle",
                 ST_3PointsCircle,
                 {click(100, 100), click(180, 100), click(140, 140)},
                 {{"Circumference(C)", "3.142", "mm"}}},
        // Centre below the chord: the long way round, 270 degrees of a
        // 0.7071 mm radius.
        KindCase{"arc",
                 ST_Arc,
                 {click(100, 100), click(180, 100), click(140, 140)},
                 {{"Arc Length(L)", "3.332", "mm"}}},
        KindCase{"arch",
                 ST_Arch,
                 {click(100, 100), click(180, 100), click(140, 140)},
                 {{"Perimeter(P)", "4.332", "mm"}}},
        KindCase{"ellipse",
                 ST_Ellipse,
                 {click(100, 100), click(260, 180)},
                 {{"Circumference(C)", "4.844", "mm"}}},
        KindCase{"square",
                 ST_Square,
                 {click(100, 100), click(180, 180)},
                 {{"Perimeter(P)", "4.000", "mm"}}},
        KindCase{"rectangle",
                 ST_Rectangle,
                 {click(100, 100), click(260, 180)},
                 {{"Perimeter(P)", "6.000", "mm"}}},
        KindCase{"three-point angle",
                 ST_3PointsAngle,
                 {click(200, 100), click(100, 100), click(200, 200)},
                 {{"Angle(Ag)", "45.0", "Deg"}}},
        KindCase{"fillet",
                 ST_3PointsFillet,
                 {click(200, 100), click(100, 100), click(200, 200)},
                 {{"Angle(Ag)", "135.0", "Deg"}}},
        KindCase{"four-point angle",
                 ST_4PointsAngle,
                 {click(100, 100), click(200, 100), click(100, 150), click(200, 250)},
                 {{"Angle(Ag)", "45.0", "Deg"}}},
        KindCase{"polygon",
                 ST_Polygon,
                 {click(100, 100), click(180, 100), click(180, 180), rightClick(100, 180)},
                 {{"Perimeter(P)", "4.000", "mm"}}}),
    KQ_NAMED_CASES);

TEST_F(EngineTest, ThePointsOfEachClickLandWhereTheKindWantsThem) {
    // The four clicks go to P1, P2, PX and P3 in that order, so the third click is in PX, not P3.
    engine.setSelectedKind(ST_4PointsAngle);
    run({click(100, 100), click(200, 100), click(100, 150), click(200, 250)});
    const ShapeData& s = engine.currentShape();
    EXPECT_EQ(s.P1, (FPoint{100, 100}));
    EXPECT_EQ(s.P2, (FPoint{200, 100}));
    EXPECT_EQ(s.PX, (FPoint{100, 150}));
    EXPECT_EQ(s.P3, (FPoint{200, 250}));

    engine.setSelectedKind(ST_3PointsAngle);
    run({click(200, 100), click(100, 100), click(200, 200)});
    // With three points no separate PX is clicked; it is set equal to P2, the vertex.
    EXPECT_EQ(engine.currentShape().PX, engine.currentShape().P2);

    engine.setSelectedKind(ST_Polygon);
    run({click(10, 10), click(50, 10), click(50, 50), rightClick(10, 50)});
    const ShapeData& p = engine.currentShape();
    // PolygonCount is the index of the last vertex: four vertices give 3, and index 4 holds a copy
    // of the first that closes the outline.
    EXPECT_EQ(p.PolygonCount, 3);
    EXPECT_EQ(p.PolygonPoints[3], (FPoint{10, 50}));
    EXPECT_EQ(p.PolygonPoints[4], p.PolygonPoints[0]); // the closing copy
}

TEST_F(EngineTest, ANodeLineDoesNotFinishOnARightClickAtItsLastNode) {
    engine.setSelectedKind(ST_NodeLine);
    run({click(100, 100), click(180, 100)});
    // A right-click on the last node adds no zero-length segment and does not finish the shape.
    run(rightClick(180, 100));
    EXPECT_TRUE(engine.ShapeInProgress());
    EXPECT_TRUE(sink.rows.empty());
    // A right-click at a new point adds that node and finishes: 80 + 80 pixels, 2 mm; NodeCount is
    // 2 for three nodes, the last index as with polygons.
    run(rightClick(180, 180));
    EXPECT_FALSE(engine.ShapeInProgress());
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].Value, QStringLiteral("2.000"));
    EXPECT_EQ(engine.currentShape().NodeCount, 2);
}

TEST_F(EngineTest, ARightClickOnTheFirstPointOfANodeLineIsIgnored) {
    engine.setSelectedKind(ST_MultiLine);
    // The first point is set by a press and a release with no move in between.
    run(Step{Step::Press, 100, 100});
    run(Step{Step::Release, 100, 100});
    // A right-click on that same point neither adds a node nor finishes.
    run(rightClick(100, 100));
    EXPECT_TRUE(engine.ShapeInProgress());
    // Forty pixels away the right-click finishes, with one row for its single segment.
    run(rightClick(140, 100));
    EXPECT_FALSE(engine.ShapeInProgress());
    EXPECT_EQ(sink.rows.size(), 1u);
}

TEST_F(EngineTest, APolygonTakesAtMostSixtyFourVertices) {
    engine.setSelectedKind(ST_Polygon);
    // Vertices alternate between y = 10 and y = 310 and step 9 pixels right, so no two coincide.
    for (int i = 0; i < 63; ++i)
        run(click(10 + i * 9, 10 + (i % 2) * 300));
    EXPECT_TRUE(engine.ShapeInProgress());
    run(click(600, 450)); // the 64th point finishes it
    EXPECT_FALSE(engine.ShapeInProgress());
    // 63 is the last index of 64 vertices; the closing copy sits at index 64.
    EXPECT_EQ(engine.currentShape().PolygonCount, 63);
    EXPECT_EQ(engine.currentShape().PolygonPoints[64], engine.currentShape().PolygonPoints[0]);
}

TEST_F(EngineTest, ShiftMakesALineHorizontalOrVertical) {
    // The end click is 3 pixels low and shift snaps it to y = 100; in the second line it is 3
    // pixels left and snaps to x = 100, leaving 90 pixels: 90 × 0.0125 = 1.125 mm.
    run({click(100, 100), Step{Step::Click, 180, 103, true}});
    EXPECT_EQ(engine.currentShape().P2, (FPoint{180, 100}));
    run({click(100, 100), Step{Step::Click, 97, 190, true}});
    EXPECT_EQ(engine.currentShape().P2, (FPoint{100, 190}));
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[1].Value, QStringLiteral("1.125"));
}

TEST_F(EngineTest, CtrlOnTheArcsCentreTakesTheOtherArc) {
    engine.setSelectedKind(ST_Arc);
    // Ctrl is held only on the third click, the one that places the centre.
    run({click(100, 100), click(180, 100), Step{Step::Click, 140, 140, false, true}});
    ASSERT_EQ(sink.rows.size(), 1u);
    // P1 and P2 exchanged: the short, 90-degree arc.
    EXPECT_EQ(sink.rows[0].Value, QStringLiteral("1.111"));
    // Ctrl swaps the ends, so P1 now holds the former second click.
    EXPECT_EQ(engine.currentShape().P1, (FPoint{180, 100}));
}

TEST_F(EngineTest, TheArcsCentreIsPutOnTheChordsBisector) {
    engine.setSelectedKind(ST_Arch);
    // The centre click is 10 pixels right of the bisector x = 140; its distance to the chord's
    // middle, √(10² + 40²), is kept while the centre is moved onto the bisector.
    run({click(100, 100), click(180, 100), click(150, 140)});
    // 41.23 pixels from the chord's middle, straight below it.
    EXPECT_FLOAT_EQ(engine.currentShape().P3.x, 140.0f);
    EXPECT_NEAR(engine.currentShape().P3.y, 100 + std::sqrt(10.0 * 10 + 40 * 40), 1e-3);
}

TEST_F(EngineTest, ALargerControlIsMappedIntoThePicture) {
    // The working space is the picture's 640 by 480, so control points are halved: (200, 200)
    // becomes (100, 100), and the 160-pixel drag is 80 picture pixels, 1 mm.
    engine.setViewSizes({1280, 960}, {640, 480});
    EXPECT_EQ(engine.space(), QSize(640, 480));
    run({click(200, 200), click(360, 200)});
    EXPECT_EQ(engine.currentShape().P1, (FPoint{100, 100}));
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].Value, QStringLiteral("1.000"));
    EXPECT_EQ(engine.drawingLayer().size(), QSize(640, 480));
    // A control narrower than the picture keeps its own pixels.
    engine.setViewSizes({640, 480}, {2592, 1944});
    EXPECT_EQ(engine.space(), QSize(640, 480));
}

TEST_F(EngineTest, WithoutOverlapANewShapeReplacesTheLastAndNumbersRunOn) {
    // Without overlap the second line replaces the first on the layer, yet the table keeps both
    // rows and the numbers run on.
    line(100, 100, 180, 100);
    line(100, 200, 260, 200);
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000", "[02] 2.000"}));
    // Only the second is drawn.
    EXPECT_EQ(penPixels(engine.drawingLayer(), QRect(110, 98, 60, 5)), 0);
    // Each rectangle spans y ± 2 around its line and x 110 to 169, inside the line's ends.
    EXPECT_GT(penPixels(engine.drawingLayer(), QRect(110, 198, 60, 5)), 50);
    // ClearData(1) empties the table and restarts numbering at [01]; without overlap the list
    // stays empty throughout.
    engine.ClearData(1);
    EXPECT_TRUE(sink.rows.empty());
    line(100, 100, 180, 100);
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000"}));
    EXPECT_TRUE(engine.list().empty());
}

TEST_F(EngineTest, ADoubleClickThatTheWindowTookSkipsTheNextRelease) {
    run(Step{Step::Press, 100, 100});
    // The release that would place the second point is dropped, so the line stays in progress with
    // no row.
    engine.ignoreNextRelease();
    run(Step{Step::Release, 200, 100});
    EXPECT_TRUE(engine.ShapeInProgress());
    EXPECT_TRUE(sink.rows.empty());
}

TEST_F(EngineTest, NothingIsDrawnWithTheKindNone) {
    engine.setSelectedKind(ST_None);
    // With ST_None drawing is reported disabled, and clicks begin no shape at all.
    EXPECT_TRUE(engine.drawingDisabled());
    line(100, 100, 180, 100);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_FALSE(engine.ShapeInProgress());
}

TEST_F(EngineTest, APendingClearFromTheTableStartsAFreshDrawing) {
    engine.setOverlap(true);
    line(100, 100, 180, 100);
    ASSERT_EQ(sink.rows.size(), 1u);
    // The next finished shape consumes the flag: the table is cleared before its row goes in, so
    // it is [01] again, and the first line is gone from the layer.
    sink.pendingClear = true;
    line(100, 200, 180, 200);
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000"}));
    EXPECT_EQ(engine.list().size(), 2u); // the cleared state and the new line
    EXPECT_EQ(penPixels(engine.drawingLayer(), QRect(110, 98, 60, 5)), 0);
}

// --- the overlap list ---

namespace {

// P1 of every record in list order; the cleared state's is (0, 0).
std::vector<FPoint> firstPoints(const MeasureList& list) {
    std::vector<FPoint> out;
    for (const MeasureRecord* r : list.all())
        out.push_back(r->shape.P1);
    return out;
}

} // namespace

TEST_F(EngineTest, OverlapUndoRedoAndRecordingAfterUndo) {
    engine.setOverlap(true);
    EXPECT_FALSE(engine.CanUndo()); // the cleared state cannot be undone
    // Undo at the lone cleared record leaves the list as it was.
    engine.UndoList();
    EXPECT_EQ(engine.list().size(), 1u);

    line(100, 100, 180, 100);
    line(100, 200, 180, 200);
    line(100, 300, 180, 300);
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000", "[02] 1.000", "[03] 1.000"}));
    EXPECT_TRUE(engine.CanUndo());
    EXPECT_FALSE(engine.CanRedo());

    // Two undos leave the cursor on the first line; the table is rebuilt from the shown records
    // and the layer redrawn without the second and third lines.
    engine.UndoList();
    engine.UndoList();
    EXPECT_EQ(engine.list().shown().size(), 2u); // the cleared state and one line
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000"}));
    EXPECT_GT(penPixels(engine.drawingLayer(), QRect(110, 98, 60, 5)), 50);
    EXPECT_EQ(penPixels(engine.drawingLayer(), QRect(110, 198, 60, 5)), 0);
    EXPECT_TRUE(engine.CanRedo());

    // Redo shows the second line again and restores its row.
    engine.RedoList();
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000", "[02] 1.000"}));
    engine.UndoList();

    // A fourth line drops the undone ones for good; its number follows the
    // last shape finished, not the one shown.
    line(300, 100, 460, 100);
    // The list now holds the cleared state, the first line and the new one, 160 pixels long, 2 mm,
    // numbered [04].
    EXPECT_FALSE(engine.CanRedo());
    EXPECT_EQ(engine.list().size(), 3u);
    EXPECT_EQ(firstPoints(engine.list()), (std::vector<FPoint>{{0, 0}, {100, 100}, {300, 100}}));
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000", "[04] 2.000"}));
    // There is nothing left to redo, so the cursor stays at index 2.
    engine.RedoList();
    EXPECT_EQ(engine.list().cursorIndex(), 2);
}

// Undo and redo show the list up to the cursor, then the numbering goes on
// from the last shape finished: three lines, two undone, the next is [04]
// on the picture and in the table.
TEST_F(EngineTest, AShapeAfterAnUndoTakesTheNumberAfterTheLastFinished) {
    engine.setOverlap(true);
    line(100, 100, 180, 100);
    line(100, 200, 180, 200);
    line(100, 300, 180, 300);
    engine.UndoList();
    engine.UndoList();
    // Undo does not lower the counter: it still holds 3, the last shape finished.
    EXPECT_EQ(engine.measurementNumber(), 3);
    line(300, 100, 380, 100);
    EXPECT_EQ(engine.measurementNumber(), 4);
    ASSERT_NE(engine.list().Cursor(), nullptr);
    EXPECT_EQ(engine.list().Cursor()->options.Number, 4); // what its label shows
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000", "[04] 1.000"}));

    // A redo changes nothing about what comes next either.
    line(300, 200, 380, 200);
    // After [05] at y = 200, two undos bring the cursor back to [01] and one redo to [04]; the
    // next line drops [05] and takes [06].
    engine.UndoList();
    engine.UndoList();
    engine.RedoList();
    line(300, 300, 380, 300);
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000", "[04] 1.000", "[06] 1.000"}));

    // Clearing starts the numbers again.
    engine.ClearData(1);
    // The clear reset the counter, so this line is [01].
    line(100, 100, 180, 100);
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000"}));
    // Undo back to the cleared state; the next line counts on as [02] and replaces [01], which was
    // undone.
    engine.UndoList();
    line(100, 200, 180, 200);
    EXPECT_EQ(values(), (std::vector<std::string>{"[02] 1.000"}));
}

TEST_F(EngineTest, UndoAndRedoWaitForTheShapeInProgressAndNeedOverlap) {
    line(100, 100, 180, 100);
    // Without overlap there is no list to step through, so undo leaves the table as it was.
    engine.UndoList();
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.000"}));
    engine.setOverlap(true);
    line(100, 100, 180, 100);
    line(100, 200, 180, 200);
    run(click(300, 300)); // a third line begun
    // While a shape is in progress undo is refused: shown still holds the cleared state and the
    // two finished lines.
    EXPECT_FALSE(engine.CanUndo());
    engine.UndoList();
    EXPECT_EQ(engine.list().shown().size(), 3u);
}

TEST_F(EngineTest, ResizingNeverRewritesTheRecordsAndKeepsShapesOnTheirPicture) {
    // A 2592 x 1944 camera in a 640-pixel control: points in control pixels.
    engine.setViewSizes({640, 480}, {2592, 1944});
    engine.setOverlap(true);
    line(100, 100, 180, 100);
    line(100, 200, 180, 200);
    // Snapshots of positions, rows and call count, compared after the resizes.
    const auto before = firstPoints(engine.list());
    const auto rowsBefore = values();
    const size_t calls = sink.calls.size();

    // Sizes above and below the picture's width, ending at the starting control size.
    for (QSize control : {QSize(1280, 960), QSize(800, 600), QSize(3000, 2250), QSize(640, 480)}) {
        SCOPED_TRACE(control.width());
        engine.setViewSizes(control, {2592, 1944});
        // Resizing leaves the stored points as drawn; only the layer is redrawn at the new size.
        EXPECT_EQ(firstPoints(engine.list()), before);
        // Still on the same picture content: a quarter of a control of 640.
        const QImage& layer = engine.drawingLayer();
        // k scales the rectangle around the line at y = 100 from a 640-wide control to the layer;
        // the extra 2 pixels of height absorb rounding.
        const double k = layer.width() / 640.0;
        EXPECT_GT(penPixels(layer, QRect(int(110 * k), int(98 * k), int(60 * k), int(5 * k) + 2)),
                  0);
        // Undo then redo forces the table and layer to be rebuilt at each size.
        engine.UndoList();
        engine.RedoList();
    }
    EXPECT_EQ(firstPoints(engine.list()), before);
    EXPECT_EQ(engine.list().size(), 3u);
    // The resizes added no rows; each undo and redo rebuilt the same table.
    EXPECT_EQ(values(), rowsBefore);
    // The rebuilds logged calls to the sink although the rows ended as before.
    EXPECT_GT(sink.calls.size(), calls);
}

TEST_F(EngineTest, AResizeWhileDrawingKeepsTheFixedPointsOnThePicture) {
    engine.setViewSizes({640, 480}, {2592, 1944});
    run(click(100, 100));
    // The control doubles while the line is half drawn; the first point must stay where it was on
    // the picture.
    engine.setViewSizes({1280, 960}, {2592, 1944});
    run(click(360, 200)); // (180, 100) in the old control
    ASSERT_EQ(sink.rows.size(), 1u);
    // The second click, in new control pixels, is 80 old pixels from the first, so the length is
    // still 1 mm.
    EXPECT_EQ(sink.rows[0].Value, QStringLiteral("1.000"));
}

TEST_F(EngineTest, RecordsKeepTheLabelOptionsTheyWereDrawnWith) {
    engine.setOverlap(true);
    // options changes between the lines; each record keeps the values in force when it was
    // finished.
    options.LabelPosition = 0;
    options.Precision = 2;
    line(300, 100, 380, 100);
    const QImage drawn = engine.drawingLayer();
    options.LabelPosition = 2;
    options.Precision = 4;
    line(300, 300, 380, 300);
    engine.UndoList();
    // Undoing to the first line reproduces its layer pixel for pixel, label at position 0 with two
    // places.
    EXPECT_EQ(engine.drawingLayer(), drawn);
    engine.RedoList();
    // The rebuilt table formats each row with its own record's precision.
    EXPECT_EQ(values(), (std::vector<std::string>{"[01] 1.00", "[02] 1.0000"}));
}

TEST_F(EngineTest, TheRenderedPictureCarriesEveryShownShapeAtItsSize) {
    engine.setViewSizes({640, 480}, {2592, 1944});
    engine.setOverlap(true);
    line(100, 100, 180, 100);
    line(100, 200, 180, 200);
    engine.UndoList();
    // A dark still at camera size; k = 2592 / 640 = 4.05 scales control pixels onto it.
    QImage still(2592, 1944, QImage::Format_RGB888);
    still.fill(QColor(20, 20, 20));
    const size_t rows = sink.rows.size();
    const QImage out = engine.renderDrawing(still);
    ASSERT_EQ(out.size(), still.size());
    const double k = 2592 / 640.0;
    EXPECT_GT(penPixels(out, QRect(int(110 * k), int(99 * k), int(60 * k), 6)), 100);
    // After the undo only the first line is shown, so only it is burnt in, and rendering adds no
    // rows.
    EXPECT_EQ(penPixels(out, QRect(int(110 * k), int(199 * k), int(60 * k), 6)), 0);
    EXPECT_EQ(sink.rows.size(), rows);
    // The picture itself is untouched away from the drawing.
    EXPECT_EQ(out.pixel(2000, 1800) & 0xFFFFFF, 0x141414u);
}

// The indicator beside the menu shows the magnification of the last
// drawing: on screen that of the control, after a saved picture was
// rendered that of the picture, and the window is told each time.
TEST_F(EngineTest, TheMagnificationCaptionFollowsTheRenderedPicture) {
    int told = 0;
    engine.magnificationChanged = [&told] { ++told; };
    engine.setMmPerScreenPixel(0.25f);
    engine.setViewSizes({640, 480}, {2592, 1944});
    // 640 pixels over 8 mm at 0.25 mm a screen pixel.
    EXPECT_EQ(engine.magnificationCaption(), QStringLiteral("20.0X"));
    EXPECT_GT(told, 0);
    told = 0;
    QImage still(2592, 1944, QImage::Format_RGB888);
    still.fill(Qt::black);
    for (int mode : {3, 0}) {
        SCOPED_TRACE(mode);
        scale.SavedImageMagnificationMode = mode; // None burns none in, the caption still follows
        engine.ChangeWindows();
        told = 0;
        ASSERT_FALSE(engine.renderDrawing(still).isNull());
        // The caption uses the picture's width after rendering: 2592 × 0.25 = 648 mm over 8 mm,
        // 81.0X, announced once per render.
        EXPECT_EQ(engine.magnificationCaption(), QStringLiteral("81.0X"));
        EXPECT_EQ(told, 1);
    }
    // ChangeWindows returns the caption to the control's 20.0X.
    engine.ChangeWindows();
    EXPECT_EQ(engine.magnificationCaption(), QStringLiteral("20.0X"));
}

TEST_F(EngineTest, CalibrationHoldsTheAxisAndMeasuresThePixelLength) {
    // With calibration in mode 1 the second point keeps the first's y: the move to (180, 130)
    // measures 80, and the click at (200, 140) lands at (200, 100), 100 pixels.
    engine.setCalibration(true, 1);
    run({click(100, 100), move(180, 130)});
    EXPECT_FLOAT_EQ(engine.calibrationPixelLength(), 80.0f);
    run(click(200, 140));
    EXPECT_EQ(engine.currentShape().P2, (FPoint{200, 100}));
    EXPECT_FLOAT_EQ(engine.calibrationPixelLength(), 100.0f);
    // In mode 0 the whole distance counts: 30 across and 40 down give 50.
    engine.setCalibration(true, 0);
    run({click(100, 100), click(130, 140)});
    EXPECT_FLOAT_EQ(engine.calibrationPixelLength(), 50.0f);
}

TEST_F(EngineTest, ThePenOfTheToolbarDrawsTheShapes) {
    engine.setPen(7, 0xFFFFFF);
    EXPECT_EQ(engine.penColour(), 0xFFFFFEu); // white is the overlay's key
    // Style 6 from the toolbar reaches the shape as PenStyle 6 with a 2-pixel PenWidth.
    engine.setPen(6, 0x0000FF);
    line(100, 100, 300, 100);
    EXPECT_EQ(engine.currentShape().PenWidth, 2);
    EXPECT_EQ(engine.currentShape().PenStyle, 6);
}
