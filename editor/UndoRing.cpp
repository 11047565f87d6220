/*
 * Keeps up to four pictures in a circular array. Record writes at write_ and advances it, and undo
 * and redo move current_ and write_ together one slot at a time. valid_ marks the slots undo and
 * redo may reach, and live_ marks those still on the redo path; each record copies live_ into
 * valid_.
 */
#include "editor/UndoRing.h"

#include "platform/DiagnosticLog.h"

namespace editor {

void UndoRing::clear() {
    clearKeepingCount();
    stepCount_ = 0;
}

void UndoRing::clearKeepingCount() {
    for (QImage& s : slots_)
        s = QImage();
    valid_.fill(false);
    live_.fill(false);
    write_ = current_ = newest_ = redoStop_ = 0;
}

bool UndoRing::record(const QImage& picture) {
    if (picture.isNull()) {
        platform::DiagnosticLog::append(QStringLiteral("Execption Error at UndoRedoRecrod"));
        return false;
    }
    slots_[size_t(write_)] = picture.format() == QImage::Format_RGB888
                                 ? picture
                                 : picture.convertToFormat(QImage::Format_RGB888);
    current_ = newest_ = write_;
    live_[size_t(write_)] = true;
    // Slots undone earlier lost their live flag: redo no longer reaches them.
    valid_ = live_;
    write_ = next(write_);
    redoStop_ = write_;
    ++stepCount_;
    return true;
}

bool UndoRing::canUndo() const {
    const int k = previous(current_);
    // Example: after records into slots 0..3 (newest 3), undo reaches 2, 1 and 0. From 0 the
    // previous slot is 3, the newest, so undo stops there.
    return valid_[size_t(k)] && k != newest_;
}

bool UndoRing::canRedo() const {
    const int k = next(current_);
    return valid_[size_t(k)] && k != redoStop_;
}

QImage UndoRing::undo() {
    if (!canUndo())
        return {};
    const int k = previous(current_);
    // Only live_ drops here; valid_ keeps the slot, so redo can return to it until the next
    // record.
    live_[size_t(current_)] = false;
    current_ = k;
    write_ = previous(write_);
    --stepCount_;
    return slots_[size_t(k)];
}

QImage UndoRing::redo() {
    if (!canRedo())
        return {};
    const int k = next(current_);
    current_ = k;
    write_ = next(write_);
    live_[size_t(k)] = true;
    ++stepCount_;
    return slots_[size_t(k)];
}

} // namespace editor
