#pragma once

// Telling the user that something could not be saved, and why, in the
// program's message box and the language of the interface.

#include "platform/FileError.h"

#include <QString>

namespace lang {

// The reason of `error` for a message: the system's own text, or the
// language file's sentence for the problems the system has no text for.
QString fileErrorReason(const platform::FileError& error);

// The language file's sentence for what was not saved (`whatKey`, e.g.
// "SettingsNotSaved_MsgBox"), then "SaveFailed_MsgBox" with %1 the file and
// %2 the reason.
QString saveFailureText(const char* whatKey, const platform::FileError& error);

// One kind of file's save failures. Each is logged; it is shown in the
// message box unless the same failure (file and reason) was shown already
// and nothing has been saved since, so a full disk does not raise a box on
// every lens step or photo number. `always` shows it in any case: for saves
// the user has just asked for, or the last one before the program ends.
class SaveFailureNotice {
public:
    explicit SaveFailureNotice(const char* whatKey) : whatKey_(whatKey) {}

    void failed(const platform::FileError& error, bool always = false);
    void succeeded() { shown_.clear(); }

private:
    const char* whatKey_;
    QString shown_;
};

} // namespace lang
