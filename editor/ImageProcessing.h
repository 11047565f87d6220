#pragma once

// Image processing without its toolbar: the filters' input (a copy of the
// still taken when it came into the view), the filter on show, the scroll
// bar's state, "original", and leaving with the question whether to keep
// the result. Filters never stack: each run starts from the copy.

#include "editor/Filters.h"
#include "editor/StillHost.h"

#include <QImage>
#include <QObject>

namespace editor {

struct ScrollBarState {
    bool enabled = false;
    int maximum = 255;
    int position = 0;
};

class ImageProcessing final : public QObject {
    Q_OBJECT
public:
    explicit ImageProcessing(StillHost host, QObject* parent = nullptr);

    bool active() const { return active_; }
    // Shows the mode: no filter down, the scroll bar disabled.
    void enter();
    // Leaves the mode. With a filter result on show the host is asked
    // "WhetherModifyImage": OK keeps it (it becomes the filters' input),
    // anything else puts the input back on show.
    void leave();

    // Imageprocess_CopyTemp: `picture` is the still on show and the input
    // of every filter from now on. Nothing for a null picture.
    void setOriginal(const QImage& picture);
    const QImage& original() const { return original_; }
    // What the view shows: the input or a filter's result.
    const QImage& shown() const { return shown_; }

    ProcMode mode() const { return mode_; }
    // A filter result is on show.
    bool changed() const { return changed_; }
    const ScrollBarState& scrollBar() const { return scroll_; }

    // A filter button went down (runs the filter) or up (back to the input).
    void pressFilter(ProcMode mode, bool down);
    // The scroll bar moved: the filter runs again with `p`.
    void setParameter(int p);
    // "Original": the input on show again, the buttons released.
    void restoreOriginal();
    // The result on show becomes the input (saving it makes it the still).
    void keepResult();
    // ImaProToolBtn_Reset: releases the buttons, disables the scroll bar.
    void reset();

signals:
    void changedState();

private:
    void run();
    void showPicture(const QImage& picture, bool unsaved);

    StillHost host_;
    bool active_ = false;
    QImage original_;
    QImage shown_;
    ProcMode mode_ = ProcMode::None;
    bool changed_ = false;
    // The unsaved flag before the first filter: restoring the input
    // restores it too, never lower.
    bool unsavedBefore_ = false;
    ScrollBarState scroll_;
};

} // namespace editor
