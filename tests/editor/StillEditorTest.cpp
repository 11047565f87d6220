// The editor driven as the user drives it: the mouse on the view, the
// toolbar commands, the clipboard (the offscreen platform's, in the
// process), and the program's one unsaved flag.

#include "editor/StillEditor.h"
#include "editor/TextBoxGeometry.h"

#include "FakeProgram.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// The colour of the still every test starts on; a pixel that still shows it after an action proves
// the action left that pixel alone.
const QColor kPaper(40, 90, 160);

// Each test gets a fresh fake program, clipboard and editor; SetUp puts a 200 x 150 still on show
// and enters the editor with it, so every test starts with one step in the ring.
class EditorStill : public ::testing::Test {
public:
    void SetUp() override {
        // A 1 x 1 image on the clipboard before the editor starts; a clipboard image still 1 x 1
        // afterwards is how the tests tell that Copy or Cut wrote nothing.
        clipboard.setImage(picture(1, 1, Qt::yellow)); // something from before
        // The program shows the still first, and the editor is then entered with that same image,
        // as the program hands it over.
        program.view = picture(200, 150, kPaper);
        ed.enter(program.view);
    }

    // A 200 x 150 still sits at its own size in the 400 x 300 panel, so
    // mouse positions on the view are picture pixels.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Press, a move to the midpoint, a move to the end, then release: from (20, 20) to (80,
        // 60) the editor sees (50, 40) first, so at least one preview is drawn before the final
        // one.
        ed.mousePress(from, button);
        ed.mouseMove((from + to) / 2, button, mods);
        ed.mouseMove(to, button, mods);
        ed.mouseRelease(to, button, mods);
    }
    // No move between press and release, so the editor sees a gesture of zero size.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        ed.mousePress(at, button);
        ed.mouseRelease(at, button, Qt::NoModifier);
    }
    // Reads the editor's working picture, where previews are drawn, not the still.
    QColor at(int x, int y) const { return ed.picture().pixelColor(x, y); }
    // Chooses by index in kDrawStyles; every entry whose tool matches is chosen in turn, and a
    // tool that has no entry leaves the choice as it was.
    void chooseTool(EditTool tool) {
        for (size_t i = 0; i < kDrawStyles.size(); ++i)
            if (kDrawStyles[i].tool == tool)
                ed.chooseDrawStyle(int(i));
    }

    // The members are built in declaration order, so program and clipboard exist before ed is
    // constructed from them; moving ed above them would hand it objects that are not built yet.
    FakeProgram program;
    SystemClipboard clipboard;
    StillEditor ed{program.host(), clipboard};
};

TEST_F(EditorStill, EnteringStartsTheRingWithThePictureOnShow) {
    EXPECT_TRUE(ed.active());
    EXPECT_EQ(ed.stepCount(), 1);
    // Centred in the 400 x 300 panel: (400 - 200) / 2 = 100 and (300 - 150) / 2 = 75.
    EXPECT_EQ(ed.viewRect(), QRect(100, 75, 200, 150));
    EXPECT_FALSE(ed.applyRules().undo);
    EXPECT_EQ(program.publishes, 0) << "entering changes nothing the program shows";
}

// A rectangle drag is recorded on release, while a press and release at one point records nothing.
TEST_F(EditorStill, ARectangleIsOneStepAndAClickWithoutMovingNone) {
    chooseTool(EditTool::Rectangle);
    click({50, 50});
    EXPECT_EQ(ed.stepCount(), 1);
    EXPECT_EQ(ed.picture(), ed.still());
    EXPECT_EQ(at(50, 50), kPaper) << "a click draws nothing";

    // The rectangle spans (20, 20) to (80, 60), so (20, 40) lies on its left side and (50, 40)
    // lies inside it.
    drag({20, 20}, {80, 60});
    EXPECT_EQ(ed.stepCount(), 2);
    EXPECT_EQ(at(20, 40), QColor(Qt::red)) << "the left side in the drawing colour";
    EXPECT_EQ(at(50, 40), kPaper) << "not filled with the clear brush";
    // A finished shape raises the program's unsaved flag and publishes the edited picture as the
    // program's view.
    EXPECT_TRUE(program.unsaved);
    EXPECT_EQ(program.view, ed.picture());
    EXPECT_TRUE(ed.applyRules().undo);
}

// Each move must replace the previous preview, so a pixel on an earlier rubber band goes back to
// the paper colour.
TEST_F(EditorStill, PreviewsLeaveNoTrail) {
    chooseTool(EditTool::Line);
    ed.mousePress({10, 10}, Qt::LeftButton);
    ed.mouseMove({150, 10}, Qt::LeftButton, Qt::NoModifier);
    // (100, 10) lies on the preview line from (10, 10) to (150, 10).
    EXPECT_EQ(at(100, 10), QColor(Qt::red));
    ed.mouseMove({10, 100}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(at(100, 10), kPaper) << "the earlier rubber band is gone";
    ed.mouseRelease({10, 100}, Qt::LeftButton, Qt::NoModifier);
    // (10, 50) lies on the final line from (10, 10) to (10, 100), and after release the still
    // holds the same pixels as the working picture.
    EXPECT_EQ(at(10, 50), QColor(Qt::red));
    EXPECT_EQ(ed.still(), ed.picture());
}

TEST_F(EditorStill, AShiftLineIsStraightAndOneStep) {
    chooseTool(EditTool::Line);
    // With Shift held, the end (120, 40) is pulled onto the press's row y = 30, so the line ends
    // up horizontal.
    drag({20, 30}, {120, 40}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(ed.stepCount(), 2);
    EXPECT_EQ(at(100, 30), QColor(Qt::red)) << "horizontal at the press's height";
    EXPECT_EQ(at(120, 40), kPaper);
}

// The polygon's vertices (20, 20), (100, 20), (100, 100) and (20, 100) form a square, and each
// pixel checked later sits at the middle of one of its sides.
TEST_F(EditorStill, APolygonAddsVerticesAndClosesOnTheRightButtonAsOneStep) {
    chooseTool(EditTool::Polygon);
    drag({20, 20}, {100, 20}); // first edge
    EXPECT_EQ(ed.state(), EditState::Drawing) << "the polygon stays open";
    EXPECT_TRUE(ed.polygonOpen());
    // A click with the polygon open adds a vertex without recording a step.
    click({100, 100});
    EXPECT_EQ(ed.stepCount(), 1) << "vertices record nothing";
    // A move with no button held draws the previews, including the dotted edge from the pointer
    // back to the first vertex along x = 20.
    ed.mouseMove({20, 100}, Qt::NoButton, Qt::NoModifier);
    int dots = 0;
    // The 60 rows from y = 30 to 89 on that dotted edge: more than 10 inked shows the edge is
    // drawn, fewer than 60 shows gaps.
    for (int y = 30; y < 90; ++y)
        dots += at(20, y) == QColor(Qt::red);
    EXPECT_GT(dots, 10) << "the dotted closing preview";
    EXPECT_LT(dots, 60) << "dotted, not solid";
    // The right button closes the polygon and records all of its edges as one step.
    click({20, 100}, Qt::RightButton);
    EXPECT_FALSE(ed.polygonOpen());
    EXPECT_EQ(ed.state(), EditState::Idle);
    EXPECT_EQ(ed.stepCount(), 2);
    EXPECT_EQ(at(60, 20), QColor(Qt::red));
    EXPECT_EQ(at(100, 60), QColor(Qt::red));
    EXPECT_EQ(at(60, 100), QColor(Qt::red));
    EXPECT_EQ(at(20, 60), QColor(Qt::red)) << "closed back to the first vertex";
    ed.Undo();
    EXPECT_EQ(at(60, 20), kPaper) << "the whole polygon is one step";
}

// Choosing another tool with the polygon open records the edges drawn so far as one step and
// closes the polygon.
TEST_F(EditorStill, ChangingToolWithAnOpenPolygonKeepsItsEdgesAsAStep) {
    chooseTool(EditTool::Polygon);
    drag({20, 20}, {100, 20});
    chooseTool(EditTool::Line);
    EXPECT_FALSE(ed.polygonOpen());
    EXPECT_EQ(ed.state(), EditState::Idle);
    EXPECT_EQ(ed.stepCount(), 2);
    ed.Undo();
    EXPECT_EQ(at(60, 20), kPaper);
}

TEST_F(EditorStill, UndoThreeTimesThenRedoToTheNewestAndADrawingCutsRedoOff) {
    chooseTool(EditTool::Line);
    // Lines at y = 10, 30, 50 and 70 make five pictures with the first, but the ring holds four,
    // so three undos reach the picture with only the y = 10 line.
    for (int i = 0; i < 4; ++i)
        drag({10, 10 + 20 * i}, {150, 10 + 20 * i});
    EXPECT_EQ(ed.stepCount(), 5);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ed.applyRules().undo) << i;
        ed.Undo();
    }
    EXPECT_FALSE(ed.applyRules().undo) << "the picture before the first line is out of reach";
    EXPECT_EQ(at(80, 10), QColor(Qt::red));
    EXPECT_EQ(at(80, 30), kPaper);
    // Redo brings back the y = 30 line; the undo and new drag that follow then cut off every
    // undone step.
    ed.Redo();
    EXPECT_EQ(at(80, 30), QColor(Qt::red));
    ed.Undo();
    drag({10, 140}, {150, 140});
    EXPECT_FALSE(ed.applyRules().redo) << "the undone steps are out of reach";
}

TEST_F(EditorStill, CutPutsExactlyTheSelectionOnTheClipboardAndWhitensIt) {
    // The selection toggle is pressed, so the drag marks a range instead of drawing.
    ed.setSelectRangDown(true);
    drag({30, 20}, {90, 60});
    EXPECT_TRUE(ed.applyRules().cut);
    // From (30, 20) to (90, 60) the selection covers x 30 to 89 and y 20 to 59, 60 x 40 pixels;
    // Cut copies those and paints them white as one step.
    ed.Cut();
    const QImage cut = clipboard.image();
    EXPECT_EQ(cut.size(), QSize(60, 40));
    EXPECT_EQ(cut.pixelColor(0, 0), kPaper);
    EXPECT_EQ(at(30, 20), QColor(Qt::white));
    EXPECT_EQ(at(89, 59), QColor(Qt::white));
    EXPECT_EQ(at(90, 60), kPaper) << "exactly the copied pixels";
    EXPECT_EQ(ed.stepCount(), 2);
    ed.Undo();
    EXPECT_EQ(at(30, 20), kPaper);
}

TEST_F(EditorStill, AnEmptySelectionNeverReachesTheClipboard) {
    ed.setSelectRangDown(true);
    // A zero-size, a zero-width and a zero-height selection; for each, Copy and Cut must leave the
    // 1 x 1 clipboard image, the step count and the picture as they were.
    for (QPoint end : {QPoint(50, 50), QPoint(50, 90), QPoint(120, 50)}) {
        drag({50, 50}, end); // nothing, a vertical and a horizontal line
        ed.Copy();
        ed.Cut();
        EXPECT_EQ(clipboard.image().size(), QSize(1, 1)) << "the earlier clipboard stays";
        EXPECT_EQ(ed.stepCount(), 1);
        EXPECT_EQ(at(50, 50), kPaper);
    }
}

TEST_F(EditorStill, CopyAndCutDoNothingWhileSelectionIsUp) {
    ed.setSelectRangDown(true);
    drag({30, 20}, {90, 60});
    // Once the toggle is released, Copy and Cut ignore the range drawn while it was down.
    ed.setSelectRangDown(false);
    ed.Copy();
    ed.Cut();
    EXPECT_EQ(clipboard.image().size(), QSize(1, 1));
}

TEST_F(EditorStill, PasteFollowsTheDragAndIsOneStep) {
    clipboard.setImage(picture(20, 10, Qt::green));
    // Paste switches to the placement tool, and undo stays off until the pasted image is dropped.
    ed.Paste();
    EXPECT_EQ(ed.tool(), EditTool::PastePlacement);
    EXPECT_FALSE(ed.applyRules().undo) << "no undo while a paste waits to be placed";
    // The 20 x 10 image follows the drag by (40, 30), so it lands covering (40, 30) to (59, 39),
    // and the tool becomes Select.
    drag({0, 0}, {40, 30});
    EXPECT_EQ(at(40, 30), QColor(Qt::green));
    EXPECT_EQ(at(59, 39), QColor(Qt::green));
    EXPECT_EQ(at(5, 5), kPaper);
    EXPECT_EQ(ed.tool(), EditTool::Select);
    EXPECT_EQ(ed.stepCount(), 2);
}

TEST_F(EditorStill, APasteDroppedWhereItStartedIsStillAStep) {
    clipboard.setImage(picture(20, 10, Qt::green));
    ed.Paste();
    // A click without a move still drops the paste; (5, 5) turning green shows it lands where it
    // was shown at first, not under the click.
    click({60, 60});
    EXPECT_EQ(at(5, 5), QColor(Qt::green));
    EXPECT_EQ(ed.stepCount(), 2);
}

TEST_F(EditorStill, PopupCutAndPasteAreEditsLikeAnyOther) {
    // The popup's Cut takes the whole 200 x 150 picture, paints it white and records a step like a
    // toolbar edit.
    ed.popupCut();
    EXPECT_EQ(clipboard.image().size(), QSize(200, 150));
    EXPECT_EQ(at(10, 10), QColor(Qt::white));
    EXPECT_EQ(ed.still(), ed.picture()) << "the working copy follows";
    EXPECT_EQ(ed.stepCount(), 2);
    EXPECT_TRUE(program.unsaved);
    ed.Undo();
    EXPECT_EQ(at(10, 10), kPaper);

    // A paste of another size: the ring restarts (one step more).
    clipboard.setImage(picture(120, 80, Qt::green));
    const int before = ed.stepCount();
    // A pasted image of another size replaces the picture, restarts the ring keeping its count,
    // and is fitted: (400 - 120) / 2 = 140 and (300 - 80) / 2 = 110.
    ed.popupPaste();
    EXPECT_EQ(ed.picture().size(), QSize(120, 80));
    EXPECT_EQ(ed.still(), ed.picture());
    EXPECT_EQ(ed.stepCount(), before + 1);
    EXPECT_FALSE(ed.applyRules().undo) << "steps of the other size are gone";
    EXPECT_EQ(program.view, ed.picture());
    EXPECT_EQ(ed.viewRect(), QRect(140, 110, 120, 80)) << "fitted";

    // One of the same size is an ordinary step.
    clipboard.setImage(picture(120, 80, Qt::blue));
    // At the same 120 x 80 size the paste is an ordinary step, so undo brings back the green
    // picture.
    ed.popupPaste();
    EXPECT_TRUE(ed.applyRules().undo);
    ed.Undo();
    EXPECT_EQ(at(5, 5), QColor(Qt::green));
}

TEST_F(EditorStill, RotationsTurnTheSizeAndLeftThenRightGivesThePixelsBack) {
    QImage marked = picture(200, 150, kPaper);
    marked.setPixelColor(0, 0, Qt::red);     // top-left
    marked.setPixelColor(199, 0, Qt::green); // top-right
    ed.replaceStill(marked);
    // Turning left makes 200 x 150 into 150 x 200, moves the top-right pixel (199, 0) to (0, 0)
    // and the top-left one to (0, 199), and restarts the ring while the count goes on.
    ed.RotateLeft();
    EXPECT_EQ(ed.picture().size(), QSize(150, 200));
    EXPECT_EQ(ed.picture().pixelColor(0, 0), QColor(Qt::green)) << "top-right goes top-left";
    EXPECT_EQ(ed.picture().pixelColor(0, 199), QColor(Qt::red));
    EXPECT_EQ(ed.stepCount(), 2);
    EXPECT_FALSE(ed.applyRules().undo) << "a rotation starts the ring again";
    // A right turn after a left one gives back every pixel of the marked picture, and each turn
    // adds one to the count.
    ed.RotateRight();
    EXPECT_EQ(ed.picture(), marked);
    EXPECT_EQ(ed.stepCount(), 3);
    ed.RotateRight();
    EXPECT_EQ(ed.picture().pixelColor(149, 0), QColor(Qt::red)) << "top-left goes top-right";
}

TEST_F(EditorStill, NewMakesAWhitePictureInMemoryAndForgetsTheFile) {
    // NewFile runs with an empty temporary folder as the current one, so any file it wrote there
    // would show up in the listing; the old folder is restored right after the call.
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    program.unsaved = false;
    ed.NewFile();
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "nothing written";
    // The new picture is 640 x 480 and white, with a ring of one step; no question is asked
    // because the flag was lowered first.
    EXPECT_EQ(ed.picture().size(), QSize(640, 480));
    EXPECT_EQ(ed.picture().pixelColor(320, 240), QColor(Qt::white));
    EXPECT_EQ(ed.stepCount(), 1);
    EXPECT_EQ(program.view, ed.picture());
    EXPECT_TRUE(program.file.isEmpty()) << "Delete must not reach the old file";
    EXPECT_FALSE(program.unsaved);
    EXPECT_TRUE(program.questions.empty());
}

TEST_F(EditorStill, NewOffersAnUnsavedStillForSavingFirst) {
    // The flag is up with no edit in this session, yet NewFile still asks once; with Ok the
    // current 200 x 150 still is offered for saving.
    program.unsaved = true; // a fresh capture, not edited
    program.answer = platform::MsgResult::Ok;
    ed.NewFile();
    ASSERT_EQ(program.questions.size(), 1u);
    EXPECT_EQ(program.questions[0], "WhetherSaveImage_MsgBox");
    ASSERT_EQ(program.savedViews.size(), 1u);
    EXPECT_EQ(program.savedViews[0].pixelColor(0, 0), kPaper);

    // A failed save keeps the picture.
    program.unsaved = true;
    // When that save fails, NewFile leaves the picture as it was.
    program.saveSucceeds = false;
    const QImage kept = ed.picture();
    ed.NewFile();
    EXPECT_EQ(ed.picture(), kept);
}

TEST_F(EditorStill, SavingASelectionLeavesTheViewAndItsStepsAlone) {
    chooseTool(EditTool::Line);
    drag({10, 10}, {150, 10});
    ASSERT_TRUE(program.unsaved);
    const QString file = program.file;
    ed.setSelectRangDown(true);
    drag({0, 0}, {50, 40});
    // Only the 50 x 40 selection is saved as its own picture; the view, its file name, the unsaved
    // flag and the ring are not touched.
    ed.SelectSave();
    ASSERT_EQ(program.savedPictures.size(), 1u);
    EXPECT_EQ(program.savedPictures[0].size(), QSize(50, 40));
    EXPECT_TRUE(program.savedViews.empty());
    EXPECT_TRUE(program.unsaved) << "the view is still unsaved";
    EXPECT_EQ(program.file, file);
    EXPECT_EQ(ed.stepCount(), 2);
    EXPECT_TRUE(ed.applyRules().undo) << "the steps are still there";
}

TEST_F(EditorStill, SavingTheViewRestartsTheRing) {
    chooseTool(EditTool::Line);
    drag({10, 10}, {150, 10});
    // Saving the view lowers the flag and restarts the ring at one step, so nothing before the
    // save can be undone.
    ed.Save();
    EXPECT_EQ(program.savedViews.size(), 1u);
    EXPECT_FALSE(program.unsaved);
    EXPECT_EQ(ed.stepCount(), 1);
    EXPECT_FALSE(ed.applyRules().undo);
}

// The program's one flag: entering and leaving never lower it; edits
// raise it; undoing every edit brings back what it was before them.
TEST_F(EditorStill, TheUnsavedFlagThroughEnteringEditingAndLeaving) {
    // Each row is an action on the fixture and the flag value expected once the action has run.
    struct Step {
        const char* what;
        std::function<void(EditorStill&)> act;
        bool unsaved;
    };
    const Step steps[] = {
        {"leave an unsaved capture at once", [](EditorStill& t) { t.ed.leave(); }, true},
        {"enter it again", [](EditorStill& t) { t.ed.enter(t.program.view); }, true},
        {"draw",
         [](EditorStill& t) {
             t.chooseTool(EditTool::Line);
             t.drag({10, 10}, {150, 10});
         },
         true},
        {"undo the drawing: back to unsaved, as before it", [](EditorStill& t) { t.ed.Undo(); },
         true},
        {"save", [](EditorStill& t) { t.ed.Save(); }, false},
        {"draw on the saved still",
         [](EditorStill& t) {
             t.drag({10, 50}, {150, 50});
         },
         true},
        {"undo: the saved picture again", [](EditorStill& t) { t.ed.Undo(); }, false},
        {"redo", [](EditorStill& t) { t.ed.Redo(); }, true},
        {"leave", [](EditorStill& t) { t.ed.leave(); }, true},
    };
    // The flag starts up as for a fresh capture and is left and entered once before the table
    // runs.
    program.unsaved = true; // a fresh capture
    ed.leave();
    ed.enter(program.view);
    for (const Step& s : steps) {
        // The rows run in order on one fixture, so each expectation depends on the rows before it.
        s.act(*this);
        EXPECT_EQ(program.unsaved, s.unsaved) << s.what;
    }
}

TEST_F(EditorStill, LeavingAsksOnlyWhenThisSessionChangedThePicture) {
    program.unsaved = true;
    // With no edit since entering, leaving asks nothing and keeps the flag up.
    ed.ExitToolBar();
    EXPECT_TRUE(program.questions.empty()) << "a fresh capture left at once asks nothing";
    EXPECT_FALSE(ed.active());
    EXPECT_TRUE(program.unsaved);

    ed.enter(program.view);
    chooseTool(EditTool::Line);
    drag({10, 10}, {150, 10});
    // After an edit, leaving asks once; Cancel saves nothing and keeps the flag up.
    program.answer = platform::MsgResult::Cancel;
    ed.ExitToolBar();
    EXPECT_EQ(program.questions.size(), 1u);
    EXPECT_TRUE(program.savedViews.empty());
    EXPECT_TRUE(program.unsaved) << "Cancel leaves it unsaved, and leaving does not change that";
}

TEST_F(EditorStill, ZoomInDisablesDrawingUntilTheOriginalSize) {
    // 640 x 480 in the 400 x 300 panel: fitted, then zoomed in.
    ed.replaceStill(picture(640, 480));
    EXPECT_EQ(ed.viewRect(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(ed.applyRules().drawStyle);
    // The expected sizes match 400 x 300 divided by 0.9, 0.8, 0.7 and 0.6 with the fractions
    // dropped, e.g. 300 / 0.7 = 428.57 gives 428.
    for (QSize want : {QSize(444, 333), QSize(500, 375), QSize(571, 428), QSize(666, 500)}) {
        ASSERT_TRUE(ed.applyRules().zoomIn);
        ed.ZoomIn();
        EXPECT_EQ(ed.viewRect().size(), want);
    }
    // At 666 x 500 the view is already larger than the picture, so zooming in stops, but drawing
    // is still off until the view is at the picture's own size.
    const EditorActions a = ed.applyRules();
    EXPECT_FALSE(a.zoomIn) << "larger than the picture";
    EXPECT_FALSE(a.drawStyle);
    EXPECT_TRUE(a.originalFit);
    ed.OriginalFit();
    // At its own size the picture is centred: (400 - 640) / 2 = -120 and (300 - 480) / 2 = -90;
    // drawing and panning are then allowed.
    EXPECT_EQ(ed.viewRect(), QRect(-120, -90, 640, 480));
    EXPECT_TRUE(ed.applyRules().drawStyle);
    EXPECT_TRUE(ed.applyRules().move);
}

TEST_F(EditorStill, PanningFollowsThePointerWithinTheBounds) {
    ed.replaceStill(picture(640, 480));
    ed.OriginalFit();
    ed.setMoveDown(true);
    ed.mousePress({300, 200}, Qt::LeftButton);
    // The pointer moves by (30, -10), so the top-left goes from (-120, -90) to (-90, -100).
    ed.mouseMove({330, 190}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(ed.viewRect().topLeft(), QPoint(-90, -100));
    // A move of (300, 400) would take the top-left to (180, 310), but it stops at (0, 0) so that
    // no gap opens at the panel's top-left.
    ed.mouseMove({600, 600}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(ed.viewRect().topLeft(), QPoint(0, 0)) << "held at the bounds";
    ed.mouseRelease({600, 600}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(ed.stepCount(), 1) << "panning is no edit";
    // Fitting again makes panning impossible: it is released.
    ed.ZoomFit();
    // After a fit there is nothing to pan, so applyRules releases a pressed move toggle and clears
    // the tool.
    ed.setMoveDown(true);
    ed.applyRules();
    EXPECT_FALSE(ed.moveDown());
    EXPECT_EQ(ed.tool(), EditTool::None);
}

TEST_F(EditorStill, TheTextBoxIsPlacedTypedIntoAndWrittenAsOneStep) {
    ed.setTextDown(true);
    ed.setTextColour(Qt::black);
    // 10 by 40 is under the size a box needs, so nothing is shown.
    drag({10, 10}, {20, 50}); // 10 by 40: too small
    EXPECT_FALSE(ed.textBox().visible);
    drag({10, 10}, {110, 50});
    ASSERT_TRUE(ed.textBox().visible);
    // The drag's top-left (10, 10) in the picture plus the view's offset (100, 75) gives the box's
    // panel position (110, 85).
    EXPECT_EQ(ed.textBox().rect, QRect(110, 85, 100, 40));
    ed.setTextBoxText(QStringLiteral("W\nW"));
    // The next press outside the box writes the typed text into the picture as one step and hides
    // the box.
    click({150, 120}); // the next press writes the text
    EXPECT_FALSE(ed.textBox().visible);
    EXPECT_EQ(ed.stepCount(), 2);
    // The opaque box is filled with the white background over picture pixels (10, 10) to (109,
    // 49), and (110, 50) is just outside it.
    EXPECT_EQ(at(10, 10), QColor(Qt::white)) << "the box is filled with the background";
    EXPECT_EQ(at(109, 49), QColor(Qt::white));
    EXPECT_EQ(at(110, 50), kPaper);
    // Two lines 15 pixels apart: ink in both cells.
    auto inked = [&](int top) {
        for (int y = top; y < top + 15; ++y)
            for (int x = 10; x < 40; ++x)
                if (at(x, y).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(10));
    EXPECT_TRUE(inked(25));
}

TEST_F(EditorStill, AnEmptyBoxWritesNothingAndATransparentOneKeepsThePicture) {
    ed.setTextDown(true);
    drag({10, 10}, {110, 50});
    // A box with no text records no step and paints no background.
    click({150, 120});
    EXPECT_EQ(ed.stepCount(), 1) << "nothing typed, nothing recorded";
    EXPECT_EQ(at(20, 20), kPaper);

    ed.setTextTransparent(true);
    drag({10, 10}, {110, 50});
    ed.setTextBoxText(QStringLiteral("."));
    click({150, 120});
    EXPECT_EQ(ed.stepCount(), 2);
    // (100, 45) lies inside the box, away from the dot, so with a transparent box it keeps the
    // paper colour.
    EXPECT_EQ(at(100, 45), kPaper) << "no background with a transparent box";
}

TEST_F(EditorStill, TheTextBoxNeverGetsSmallerThan16By16) {
    ed.setTextDown(true);
    drag({10, 10}, {110, 50});
    ASSERT_TRUE(ed.textBox().visible);
    const QRect box = ed.textBox().rect;
    // Grab the left edge and drag it far past the right one.
    ASSERT_TRUE(ed.textBoxPress(box.topLeft() + QPoint(2, 20), QPoint(2, 20), Qt::LeftButton));
    ed.textBoxDrag(box.topLeft() + QPoint(500, 20));
    EXPECT_EQ(ed.textBox().rect.size(), QSize(16, 40));
    ed.textBoxRelease();
    const QRect narrow = ed.textBox().rect;
    // On the 16-wide box, x 8 is in neither side zone and y 38 is in the bottom zone, so this
    // press grabs the bottom edge alone, and dragging it up stops the height at 16.
    ASSERT_TRUE(ed.textBoxPress(narrow.topLeft() + QPoint(8, 38), QPoint(8, 38), Qt::LeftButton));
    ed.textBoxDrag(narrow.topLeft() + QPoint(8, -400));
    EXPECT_EQ(ed.textBox().rect.size(), QSize(16, 16));
}

TEST_F(EditorStill, TheRightButtonOpensThePopupOnlyWhenNothingIsUnderWay) {
    int popups = 0;
    QObject::connect(&ed, &StillEditor::popupRequested, [&](QPoint at) {
        ++popups;
        // The popup is asked for at the click's panel position: picture point (50, 50) plus the
        // view's offset (100, 75).
        EXPECT_EQ(at, QPoint(150, 125));
    });
    click({50, 50}, Qt::RightButton);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(ed.state(), EditState::Idle);
    ed.setTextDown(true);
    drag({10, 10}, {110, 50});
    // While the text box is shown, a right click does not open the popup.
    click({50, 50}, Qt::RightButton);
    EXPECT_EQ(popups, 1) << "not while the text box shows";
}

TEST_F(EditorStill, TheMouseDoesNothingOutsideTheMode) {
    // After leaving, draws and tool changes neither touch the picture nor publish anything.
    ed.leave();
    chooseTool(EditTool::Line);
    drag({10, 10}, {150, 10});
    EXPECT_EQ(program.publishes, 0);
    EXPECT_EQ(ed.picture().pixelColor(80, 10), kPaper);
}

TEST_F(EditorStill, TheProgramsOwnPictureComingBackDoesNotRestartTheRing) {
    chooseTool(EditTool::Line);
    drag({10, 10}, {150, 10});
    // Getting back the picture it published itself keeps the ring; any other picture, here a new
    // 300 x 200 capture, restarts it at one step.
    ed.replaceStill(program.view); // the program shows what was published
    EXPECT_EQ(ed.stepCount(), 2);
    ed.replaceStill(picture(300, 200)); // a new capture
    EXPECT_EQ(ed.stepCount(), 1);
    EXPECT_EQ(ed.picture().size(), QSize(300, 200));
}

} // namespace
