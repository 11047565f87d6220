// The four-step undo ring over sequences of edits: how far undo and redo
// reach, what a new step after an undo cuts off, and the restarts.

#include "editor/UndoRing.h"

#include "platform/DiagnosticLog.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using editor::UndoRing;

namespace {

// A picture that tells which step it is by its colour.
QImage step(int n) {
    QImage img(4, 3, QImage::Format_RGB888);
    img.fill(QColor(n * 10, 0, 0));
    return img;
}

int stepOf(const QImage& img) {
    return img.isNull() ? -1 : qRed(img.pixel(0, 0)) / 10;
}

// Runs a script on a fresh ring: a digit records that step, 'u' undoes,
// 'r' redoes. Returns what was on show after each command ('.' when an
// undo or redo had nothing to give).
std::string play(UndoRing& ring, const std::string& script) {
    std::string shown;
    for (char c : script) {
        if (c >= '0' && c <= '9') {
            ring.record(step(c - '0'));
            shown += c;
        } else {
            const QImage img = c == 'u' ? ring.undo() : ring.redo();
            shown += img.isNull() ? '.' : char('0' + stepOf(img));
        }
    }
    return shown;
}

TEST(EditorUndoRing, UndoAndRedoReachAsFarAsTheRingHolds) {
    struct Case {
        const char* what;
        const char* script;
        const char* shown;
        int steps;
        bool canUndo, canRedo;
    } const cases[] = {
        {"one step: nothing to undo", "0u", "0.", 1, false, false},
        {"two steps", "01uu", "010.", 1, false, true},
        {"four steps: three undos, then no more", "0123uuuu", "0123210.", 1, false, true},
        {"six steps: still only three undos", "012345uuuu", "012345432.", 3, false, true},
        {"redo walks back to the newest and stops", "0123uuurrrr", "01232101 23.", 4, true, false},
        {"undo then a new step: the undone ones are gone", "012uu5r", "012105.", 2, true, false},
        {"undo, new step, undo, redo", "0123uu5uru", "012321515 1", 2, true, true},
    };
    for (const Case& c : cases) {
        UndoRing ring;
        std::string want = c.shown;
        want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
        EXPECT_EQ(play(ring, c.script), want) << c.what;
        EXPECT_EQ(ring.stepCount(), c.steps) << c.what;
        EXPECT_EQ(ring.canUndo(), c.canUndo) << c.what;
        EXPECT_EQ(ring.canRedo(), c.canRedo) << c.what;
    }
}

TEST(EditorUndoRing, ClearingForgetsTheStepsAndMaybeTheCount) {
    UndoRing ring;
    play(ring, "0123");
    ring.clearKeepingCount(); // a rotation
    EXPECT_EQ(ring.stepCount(), 4);
    ring.record(step(7));
    EXPECT_EQ(ring.stepCount(), 5);
    EXPECT_FALSE(ring.canUndo()) << "steps before the restart cannot come back";
    EXPECT_FALSE(ring.canRedo());
    ring.clear();
    EXPECT_EQ(ring.stepCount(), 0);
    EXPECT_FALSE(ring.canUndo());
    for (int i = 0; i < UndoRing::kSlots; ++i) {
        EXPECT_FALSE(ring.slotValid(i));
        EXPECT_FALSE(ring.slotLive(i));
        EXPECT_TRUE(ring.slot(i).isNull());
    }
}

TEST(EditorUndoRing, ARecordThatCannotBeKeptIsLoggedAndChangesNothing) {
    platform::DiagnosticLog::clear();
    UndoRing ring;
    play(ring, "01");
    EXPECT_FALSE(ring.record(QImage()));
    EXPECT_EQ(ring.stepCount(), 2);
    EXPECT_EQ(stepOf(ring.undo()), 0);
    EXPECT_TRUE(platform::DiagnosticLog::lines().contains("Execption Error at UndoRedoRecrod"));
}

TEST(EditorUndoRing, UndoAndRedoWithNothingToGiveLeaveTheCountAlone) {
    UndoRing ring;
    play(ring, "0");
    EXPECT_TRUE(ring.undo().isNull());
    EXPECT_TRUE(ring.redo().isNull());
    EXPECT_EQ(ring.stepCount(), 1);
}

TEST(EditorUndoRing, KeptPicturesDoNotChangeWhenTheViewIsPaintedOn) {
    UndoRing ring;
    QImage view = step(1);
    ring.record(view);
    view.fill(Qt::blue); // the view is painted on after the step
    ring.record(view);
    EXPECT_EQ(stepOf(ring.undo()), 1);
}

} // namespace
