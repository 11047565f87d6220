/*
 * Keeps the filters' input (original_) and the picture on show (shown_), and every filter run
 * starts from the input, so results never stack. pressFilter and setParameter set the mode and
 * parameter and call run, which hands the result to the host through showPicture. restoreOriginal,
 * keepResult and leave each end a result in their own way. Each public change emits changedState
 * for the toolbar to redraw from.
 */
#include "editor/ImageProcessing.h"

#include <algorithm>

namespace editor {

ImageProcessing::ImageProcessing(StillHost host, QObject* parent)
    : QObject(parent), host_(completedHost(std::move(host))) {}

void ImageProcessing::enter() {
    active_ = true;
    mode_ = ProcMode::None;
    scroll_.enabled = false;
    emit changedState();
}

void ImageProcessing::leave() {
    if (!active_)
        return;
    if (changed_) {
        if (host_.ask("WhetherModifyImage") == platform::MsgResult::Ok) {
            original_ = shown_; // kept: the view stays unsaved
        } else {
            showPicture(original_, unsavedBefore_);
        }
    }
    reset();
    active_ = false;
    emit changedState();
}

void ImageProcessing::setOriginal(const QImage& picture) {
    if (picture.isNull())
        return;
    // Converted once here so each filter run gets 24-bit input.
    original_ = picture.format() == QImage::Format_RGB888
                    ? picture
                    : picture.convertToFormat(QImage::Format_RGB888);
    shown_ = original_;
}

void ImageProcessing::pressFilter(ProcMode mode, bool down) {
    if (!down) {
        mode_ = ProcMode::None;
        scroll_.enabled = false;
        restoreOriginal();
        return;
    }
    mode_ = mode;
    scroll_.enabled = usesParameter(mode);
    scroll_.maximum = 255;
    scroll_.position = initialParameter(mode);
    // Read only before the first result, since afterwards the host's flag is already true from
    // publishing it. E.g. a saved still, then Grey, then Edge: unsavedBefore_ stays false, so
    // restoring brings back the saved state.
    if (!changed_)
        unsavedBefore_ = host_.unsaved();
    run();
    emit changedState();
}

void ImageProcessing::setParameter(int p) {
    // E.g. p = 300 with maximum 255 stores 255.
    scroll_.position = std::clamp(p, 0, scroll_.maximum);
    if (usesParameter(mode_))
        run();
    emit changedState();
}

void ImageProcessing::run() {
    if (original_.isNull() || mode_ == ProcMode::None)
        return;
    const QImage result = filtered(original_, mode_, scroll_.position);
    if (result.isNull())
        return; // no memory for the result: the input stays on show
    changed_ = true;
    showPicture(result, true);
}

void ImageProcessing::restoreOriginal() {
    scroll_.enabled = false;
    // reset clears changed_, so it is read first.
    const bool wasChanged = changed_;
    reset();
    // The still goes back to the input too, so saving or editing now works
    // on what the user sees.
    if (wasChanged)
        showPicture(original_, unsavedBefore_);
    emit changedState();
}

void ImageProcessing::keepResult() {
    if (changed_)
        original_ = shown_;
    reset();
    emit changedState();
}

void ImageProcessing::reset() {
    mode_ = ProcMode::None;
    scroll_.enabled = false;
    changed_ = false;
}

void ImageProcessing::showPicture(const QImage& picture, bool unsaved) {
    shown_ = picture;
    host_.publish(picture, unsaved, false);
}

} // namespace editor
