// Image processing and its rules with the editor: filters never stack,
// "original" brings back the picture and the working copy, leaving asks
// whether to keep a result, and entering one mode leaves the other. The
// program's unsaved flag is never lowered below what it was.

#include "editor/StillTools.h"

#include "FakeProgram.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

const QColor kStill(200, 100, 50); // grey 124

// The tools reach the fake program only through the callbacks from program.host(), which point at
// program. Program and clipboard are declared before tools so they are built first, and proc is
// bound only once tools exists.
class EditorProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        // The still starts out both in the program's view and in the tools.
        program.view = picture(64, 48, kStill);
        tools.setStill(program.view);
    }
    // Reads what the last publish call stored, which is what the program would be showing.
    QColor shownAt(int x, int y) const { return program.view.pixelColor(x, y); }

    FakeProgram program;
    SystemClipboard clipboard;
    StillTools tools{program.host(), clipboard};
    ImageProcessing& proc = tools.processing();
};

TEST_F(EditorProcessing, FiltersStartFromTheStillEachTime) {
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    EXPECT_EQ(shownAt(0, 0), QColor(124, 124, 124));
    EXPECT_TRUE(proc.changed());
    // Grey takes no parameter, so the scroll bar is off. Complement starts it at 0 and binary at
    // 127.
    EXPECT_FALSE(proc.scrollBar().enabled);
    // The program shows the result and hands it back: no stacking.
    tools.setStill(program.view);
    proc.pressFilter(ProcMode::Complement, true);
    EXPECT_TRUE(proc.scrollBar().enabled);
    EXPECT_EQ(proc.scrollBar().position, 0);
    EXPECT_EQ(shownAt(0, 0), QColor(55, 155, 205)) << "the complement of the still, not of grey";
    // At level 100 the complement is |155 - c|: 155 - 200 gives 45, then 55 and 105.
    proc.setParameter(100);
    EXPECT_EQ(shownAt(0, 0), QColor(45, 55, 105));
    proc.pressFilter(ProcMode::Binary, true);
    EXPECT_EQ(proc.scrollBar().position, 127);
    EXPECT_EQ(shownAt(0, 0), QColor(0, 0, 0)) << "grey 124 is not above 127";
    // Level 100 is below grey 124, so the pixel turns white.
    proc.setParameter(100);
    EXPECT_EQ(shownAt(0, 0), QColor(255, 255, 255));
}

TEST_F(EditorProcessing, OriginalRestoresThePictureTheWorkingCopyAndTheFlag) {
    program.unsaved = false; // a saved file
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Edge, true);
    EXPECT_TRUE(program.unsaved) << "a filter result counts as unsaved";
    // The flag goes back to false because it was false when processing began.
    proc.restoreOriginal();
    EXPECT_EQ(shownAt(0, 0), kStill);
    EXPECT_EQ(tools.still(), program.view) << "what the editor would start from is the original";
    EXPECT_FALSE(program.unsaved) << "the file's picture again";
    EXPECT_FALSE(proc.changed());
    // Entering the editor now edits the original, not the filtered picture.
    tools.toggleEditor();
    EXPECT_EQ(tools.editor().picture().pixelColor(0, 0), kStill);
}

TEST_F(EditorProcessing, OriginalNeverMarksAnUnsavedStillSaved) {
    program.unsaved = true; // a fresh capture
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    // Releasing the pressed button shows the still again. The flag stays raised because it was
    // raised before the filter.
    proc.pressFilter(ProcMode::Grey, false); // the button released
    EXPECT_EQ(shownAt(0, 0), kStill);
    EXPECT_TRUE(program.unsaved);
}

TEST_F(EditorProcessing, LeavingAsksWhetherToKeepTheResult) {
    // Cancel throws the result away. The second round answers OK to keep it.
    program.answer = platform::MsgResult::Cancel;
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    tools.toggleProcessing();
    ASSERT_EQ(program.questions.size(), 1u);
    EXPECT_EQ(program.questions[0], "WhetherModifyImage");
    EXPECT_EQ(shownAt(0, 0), kStill) << "Cancel puts the still back";
    EXPECT_FALSE(proc.active());

    program.answer = platform::MsgResult::Ok;
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    tools.toggleProcessing();
    EXPECT_EQ(shownAt(0, 0), QColor(124, 124, 124)) << "OK keeps it";
    EXPECT_TRUE(program.unsaved);
    // A filter afterwards works on the kept result.
    tools.toggleProcessing();
    // 131 is 255 - 124: the complement at level 0 of the kept grey, not of the still.
    proc.pressFilter(ProcMode::Complement, true);
    EXPECT_EQ(shownAt(0, 0), QColor(131, 131, 131));
}

TEST_F(EditorProcessing, NoQuestionWithoutAResultOnShow) {
    // Entering and leaving with nothing filtered on show leaves nothing to keep, so nothing is
    // asked.
    tools.toggleProcessing();
    tools.toggleProcessing();
    EXPECT_TRUE(program.questions.empty());
}

TEST_F(EditorProcessing, EnteringOneModeLeavesTheOther) {
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    // OK is set before the switch because entering the editor leaves processing, and that asks
    // about the grey result.
    program.answer = platform::MsgResult::Ok;
    tools.toggleEditor();
    EXPECT_FALSE(proc.active());
    ASSERT_TRUE(tools.editor().active());
    EXPECT_EQ(tools.editor().picture().pixelColor(0, 0), QColor(124, 124, 124))
        << "the editor edits what was kept";
    EXPECT_EQ(tools.editor().stepCount(), 1);

    tools.toggleProcessing();
    EXPECT_FALSE(tools.editor().active());
    EXPECT_TRUE(proc.active());
    // Processing is entered from the editor, and the filter starts from the kept grey 124, which
    // gives 131.
    proc.pressFilter(ProcMode::Complement, true);
    EXPECT_EQ(shownAt(0, 0), QColor(131, 131, 131)) << "filters start from the edited still";
}

TEST_F(EditorProcessing, EditorEditsReachTheFilters) {
    tools.toggleEditor();
    StillEditor& ed = tools.editor();
    // The line runs along the top row from x 0 to x 40 in red.
    ed.chooseDrawStyle(2); // Line
    ed.mousePress({0, 0}, Qt::LeftButton);
    ed.mouseMove({40, 0}, Qt::LeftButton, Qt::NoModifier);
    ed.mouseRelease({40, 0}, Qt::LeftButton, Qt::NoModifier);
    // The line has to reach the program's view before the editor is left.
    ASSERT_EQ(program.view.pixelColor(20, 0), QColor(Qt::red));
    tools.toggleEditor();
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    EXPECT_EQ(shownAt(20, 0), QColor(76, 76, 76)) << "grey of the red line";
}

TEST_F(EditorProcessing, FiltersStartFromTheEditedStillHoweverTheEditorWasLeft) {
    tools.toggleEditor();
    tools.editor().popupCut(); // the picture is white now
    // The editor is left through its own tool bar rather than by toggling. The white picture must
    // still reach the filters, where it gives grey 254.
    tools.editor().ExitToolBar();
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Grey, true);
    EXPECT_EQ(shownAt(0, 0), QColor(254, 254, 254));
}

TEST_F(EditorProcessing, ANewStillResetsTheFilterButtons) {
    tools.toggleProcessing();
    proc.pressFilter(ProcMode::Edge, true);
    // A new still arriving in the middle of processing clears the pressed filter. The next filter
    // then starts from the new white picture.
    tools.setStill(picture(32, 32, Qt::white));
    EXPECT_EQ(proc.mode(), ProcMode::None);
    EXPECT_FALSE(proc.changed());
    proc.pressFilter(ProcMode::Grey, true);
    EXPECT_EQ(shownAt(0, 0), QColor(254, 254, 254));
}

TEST_F(EditorProcessing, DeletingTheStillLeavesBothModesWithoutQuestions) {
    tools.toggleEditor();
    tools.editor().popupCut(); // an edit
    // Deleting the still closes both modes at once and asks nothing, even with an editor change
    // pending.
    tools.clearStill();
    EXPECT_FALSE(tools.editor().active());
    EXPECT_FALSE(proc.active());
    EXPECT_TRUE(program.questions.empty());
}

} // namespace
