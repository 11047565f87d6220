#pragma once

// What the filters and the editor need from the program around them: the
// program's one "unsaved" flag of the view still, a way to show the
// committed picture, the still saver and the delete command. The editor
// keeps no unsaved flag of its own; it reads and sets this one.

#include "platform/MessageBox.h"

#include <QImage>

#include <functional>

namespace editor {

struct StillHost {
    // The program's flag: the view still has not been saved.
    std::function<bool()> unsaved;
    // The committed picture is now the view still. `unsaved` is the flag's
    // new value; `forgetFile` says the picture no longer belongs to the
    // file the view named (a new picture).
    std::function<void(const QImage& picture, bool unsaved, bool forgetFile)> publish;
    // Saves the view picture under the naming rules: true when a file was
    // written, after which the program counts the view as saved.
    std::function<bool(const QImage& picture)> saveView;
    // Saves another picture (a selection) the same way: true when written.
    // The view's file, its saved state and the undo steps stay as they are.
    std::function<bool(const QImage& picture)> savePicture;
    // Deletes the still on show (it asks first, and leaves the editor).
    std::function<void()> deleteStill;
    // Asks an OK/Cancel question by language key under "AttentionTitle_MsgBox"
    // with the question icon. Unset: the program's message box.
    std::function<platform::MsgResult(const char* textKey)> ask;
};

// The pieces a host left unset behave harmlessly: nothing is unsaved,
// nothing is saved, questions go to the program's message box.
StillHost completedHost(StillHost host);

} // namespace editor
