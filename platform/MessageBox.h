#pragma once

#include <QString>
#include <functional>

namespace platform {

// Buttons and icons of the program's own message box. The numbers are the
// codes callers pass around and must not change.
enum class MsgButtons { Ok = 0, OkCancel = 1, YesNo = 4, YesNoCancel = 3 };
enum class MsgIcon { None = 0, Error = 0x10, Question = 0x20, Attention = 0x30, Info = 0x40 };
enum class MsgResult { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// The seam behind ShowMessageBox: the application installs the dialog,
// tests install a scripted answerer. With nothing installed the call logs
// the text and answers Cancel (never a silent "yes").
using MessageBoxHandler =
    std::function<MsgResult(const QString& text, const QString& caption, MsgButtons, MsgIcon)>;

void setMessageBoxHandler(MessageBoxHandler handler);
MsgResult ShowMessageBox(const QString& text, const QString& caption, MsgButtons buttons,
                         MsgIcon icon);

} // namespace platform
