/*
 * Builds save-failure messages from language keys with built-in English sentences as fallbacks.
 * fileErrorReason supplies the reason and saveFailureText joins two sentences.
 * SaveFailureNotice::failed logs each failure, then shows a message box unless the path and reason
 * equal the last one shown. succeeded clears that memory.
 */
#include "lang/SaveFailureNotice.h"

#include "lang/LangTexts.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

namespace lang {

namespace {

// Used only when the language file lacks the key.
struct Fallback {
    const char* key;
    const char* text;
};
const Fallback kFallbacks[] = {
    {"SaveFailed_MsgBox", "Could not write %1: %2."},
    {"SettingsNotSaved_MsgBox",
     "The settings could not be saved; the previous settings file was kept."},
    {"ScalesNotSaved_MsgBox", "The scales could not be saved; the previous scale file was kept."},
    {"StillNotSaved_MsgBox", "The still could not be saved."},
    {"NotRegularFile_MsgBox", "Not a regular file"},
    {"ForeignLinkFile_MsgBox", "A link to a file of another user"},
    {"ErrorTitle_MsgBox", "Error"},
};

// Unlike textOr, this skips the English file and goes straight to the built-in sentence; a key in
// neither gives an empty text.
QString textOrFallback(const char* key) {
    const QString found = text(QLatin1String(key));
    if (!found.isEmpty())
        return found;
    for (const Fallback& f : kFallbacks)
        if (qstrcmp(f.key, key) == 0)
            return QString::fromUtf8(f.text);
    return {};
}

} // namespace

QString fileErrorReason(const platform::FileError& error) {
    switch (error.problem) {
    case platform::FileProblem::NotRegular:
        return textOrFallback("NotRegularFile_MsgBox");
    case platform::FileProblem::ForeignLink:
        return textOrFallback("ForeignLinkFile_MsgBox");
    // These problems have no sentence of their own and use the FileError's reason text.
    case platform::FileProblem::TooBig: // only reading refuses a file for its size
    case platform::FileProblem::None:
    case platform::FileProblem::System:
        break;
    }
    return error.reason();
}

QString saveFailureText(const char* whatKey, const platform::FileError& error) {
    // One pass of arg(): a file name holding "%2" stays as it is.
    const QString detail =
        textOrFallback("SaveFailed_MsgBox").arg(error.path, fileErrorReason(error));
    // Example: "The still could not be saved.", a blank line, then "Could not write /a/b.jpg: Not
    // a regular file."
    return textOrFallback(whatKey) + QStringLiteral("\n\n") + detail;
}

void SaveFailureNotice::failed(const platform::FileError& error, bool always) {
    platform::DiagnosticLog::append(error.message());
    const QString which = error.path + u'\n' + error.reason();
    // The log entry is written before this check, so a repeat that raises no box still leaves a
    // trace.
    if (!always && which == shown_)
        return;
    shown_ = which;
    platform::ShowMessageBox(saveFailureText(whatKey_, error), textOrFallback("ErrorTitle_MsgBox"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

} // namespace lang
