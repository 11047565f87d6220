/*
 * Routes every message box through one replaceable handler, held in a function-local static.
 */
#include "platform/MessageBox.h"

#include "platform/DiagnosticLog.h"

namespace platform {

namespace {
MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}
} // namespace

void setMessageBoxHandler(MessageBoxHandler h) {
    handler() = std::move(h);
}

MsgResult ShowMessageBox(const QString& text, const QString& caption, MsgButtons buttons,
                         MsgIcon icon) {
    if (handler())
        return handler()(text, caption, buttons, icon);
    DiagnosticLog::append(QStringLiteral("Message: %1: %2").arg(caption, text));
    // Only a plain Ok box is answered Ok; any box that offers a choice, YesNo included, gets
    // Cancel.
    return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

} // namespace platform
