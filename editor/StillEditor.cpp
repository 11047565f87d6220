// The editor's mode, its commands and its undo steps. The mouse gestures,
// the text box and the enabling rules are in StillEditor_Gestures.cpp.

#include "editor/StillEditor.h"

#include "editor/Rotation.h"
#include "editor/TextBoxGeometry.h"

#include "lang/Retranslate.h"

#include <QPainter>

namespace editor {

namespace {

// A new picture is white, 640 by 480, and lives in memory until saved.
constexpr QSize kNewPictureSize(640, 480);

// Returns the picture as it is when already 24-bit, otherwise a converted copy, so entering or
// replacing the still gives view_ and still_ that format.
QImage rgb24(const QImage& picture) {
    return picture.format() == QImage::Format_RGB888
               ? picture
               : picture.convertToFormat(QImage::Format_RGB888);
}

} // namespace

// Fills each empty host callback with a default so callers never test them: not unsaved, no
// publishing, saves that report failure, no deleting, and an OK/Cancel question box whose text is
// looked up by key.
StillHost completedHost(StillHost host) {
    if (!host.unsaved)
        host.unsaved = [] { return false; };
    if (!host.publish)
        host.publish = [](const QImage&, bool, bool) {};
    if (!host.saveView)
        host.saveView = [](const QImage&) { return false; };
    if (!host.savePicture)
        host.savePicture = [](const QImage&) { return false; };
    if (!host.deleteStill)
        host.deleteStill = [] {};
    if (!host.ask)
        host.ask = [](const char* textKey) {
            return platform::ShowMessageBox(lang::textOr(QLatin1String(textKey)),
                                            lang::textOr(QStringLiteral("AttentionTitle_MsgBox")),
                                            platform::MsgButtons::OkCancel,
                                            platform::MsgIcon::Question);
        };
    return host;
}

StillEditor::StillEditor(StillHost host, ClipboardPort& clipboard, QObject* parent)
    : QObject(parent), host_(completedHost(std::move(host))), clipboard_(clipboard) {}

StillEditor::~StillEditor() = default;

// --- the mode ---

void StillEditor::enter(const QImage& picture) {
    // A second enter while active is ignored, so the ring is not restarted under a running
    // session.
    if (active_ || picture.isNull())
        return;
    still_ = view_ = rgb24(picture);
    active_ = true;
    fit();
    resetTools();
    // The ring's base takes the host's unsaved flag, so a fresh unsaved capture still reads as
    // unsaved with no steps on top.
    restartRing(false, host_.unsaved());
    update();
}

void StillEditor::leave(bool keepStepCount) {
    if (!active_)
        return;
    finishOpenFigure();
    hideTextBox();
    // Drops any preview left on the view picture, such as a selection frame or a paste being
    // placed.
    view_ = still_;
    active_ = false;
    resetTools();
    const int steps = ring_.stepCount();
    ring_.clear();
    if (keepStepCount)
        ring_.setStepCount(steps);
    lastViewOrigin_ = QPoint();
    update();
}

bool StillEditor::offerToSave() {
    // One step is the ring's base alone: nothing was edited, so there is nothing to ask about.
    if (view_.isNull() || ring_.stepCount() <= 1)
        return true;
    const platform::MsgResult answer = host_.ask("WhetherSaveImage_MsgBox");
    if (answer != platform::MsgResult::Ok)
        return true; // not wanted: the picture stays unsaved
    // The frame lives only on view_; without erasing it, it would be saved with the picture.
    eraseSelectionFrame();
    if (!host_.saveView(view_))
        return false;
    // The saved picture becomes the new base, with the unsaved flag the host now reports.
    restartRing(false, host_.unsaved());
    return true;
}

void StillEditor::replaceStill(const QImage& picture) {
    if (!active_ || picture.isNull())
        return;
    // The picture this editor published itself comes back from the program.
    if (picture.cacheKey() == lastPublished_)
        return;
    finishOpenFigure();
    hideTextBox();
    still_ = view_ = rgb24(picture);
    fit();
    resetTools();
    restartRing(false, host_.unsaved());
    update();
}

void StillEditor::setPanelSize(QSize panel) {
    // A zero or unchanged size is ignored; any other size refits the view, which resets the zoom.
    if (panel.isEmpty() || panel == panel_)
        return;
    panel_ = panel;
    if (active_)
        fit();
    update();
}

// --- undo steps ---

void StillEditor::restartRing(bool keepStepCount, bool baseUnsaved) {
    // Empties the ring (keeping its step count when asked), then records view_ as the only step
    // and makes it the working copy. baseUnsaved_ then decides the unsaved flag that publish
    // reports.
    const int steps = ring_.stepCount();
    ring_.clear();
    if (keepStepCount)
        ring_.setStepCount(steps);
    lastViewOrigin_ = QPoint();
    baseUnsaved_ = baseUnsaved;
    ring_.record(view_);
    still_ = view_;
}

void StillEditor::recordStep() {
    // When the ring refuses the step, still_ keeps the previous picture and nothing is published,
    // though view_ keeps the edit.
    if (!ring_.record(view_))
        return; // logged; editing goes on
    still_ = view_;
    publish();
}

void StillEditor::publish(bool forgetFile) {
    // Remembered so replaceStill can tell this picture when the host hands it back: copies of a
    // QImage share its cacheKey until one of them is changed.
    lastPublished_ = still_.cacheKey();
    // Unsaved when the base was unsaved or the ring holds more than one step.
    host_.publish(still_, baseUnsaved_ || ring_.stepCount() > 1, forgetFile);
}

void StillEditor::showStep(const QImage& picture) {
    if (picture.isNull())
        return;
    // A step of another size needs a new fit; one of the same size puts the view back at
    // lastViewOrigin_, clamped to the panel's pan bounds.
    const bool resized = picture.size() != view_.size();
    view_ = picture;
    still_ = view_;
    if (resized)
        fit();
    else
        setViewTopLeft(lastViewOrigin_);
    publish();
    update();
}

void StillEditor::Undo() {
    // While a paste is being placed its preview is drawn on view_, so undo is refused until the
    // paste is placed.
    if (!active_ || tool_ == EditTool::PastePlacement)
        return;
    showStep(ring_.undo());
}

void StillEditor::Redo() {
    if (!active_)
        return;
    showStep(ring_.redo());
}

// --- helpers ---

void StillEditor::eraseSelectionFrame() {
    // The frame is drawn only on view_, and still_ holds the picture without it, so copying still_
    // back erases it. Nothing is done unless the select tool is down.
    if (selectRangDown_)
        view_ = still_;
}

void StillEditor::resetTools() {
    drawStyleShown_ = EditTool::None;
    selectRangDown_ = false;
    textDown_ = false;
    moveDown_ = false;
    hideTextBox();
    tool_ = EditTool::None;
    state_ = EditState::Idle;
    cursor_ = Qt::ArrowCursor;
}

void StillEditor::fit() {
    // The zoom factor goes back to 1, with the fitted rectangle's size as its base.
    viewRect_ = fitView(view_.size(), panel_);
    zoom_ = ZoomState{1.0f, float(viewRect_.width()), float(viewRect_.height())};
}

void StillEditor::setViewTopLeft(QPoint topLeft) {
    viewRect_.moveTopLeft(clampToPan(topLeft, panBounds(viewRect_.size(), panel_)));
}

void StillEditor::update() {
    emit changed();
}

// Normalised from the two corners, e.g. P0 (10, 20) and P1 (4, 30) give x 4, y 20, 6 by 10. The
// size is the difference, so the far corner's row and column fall outside.
QRect StillEditor::selection() const {
    return QRect(QPoint(std::min(p0_.x(), p1_.x()), std::min(p0_.y(), p1_.y())),
                 QSize(std::abs(p1_.x() - p0_.x()), std::abs(p1_.y() - p0_.y())));
}

// --- the first toolbar ---

void StillEditor::NormalMode() {
    eraseSelectionFrame();
    finishOpenFigure();
    resetTools();
    update();
}

void StillEditor::setMoveDown(bool down) {
    if (down) {
        eraseSelectionFrame();
        finishOpenFigure();
        drawStyleShown_ = EditTool::None;
        selectRangDown_ = false;
        // Releasing the text tool drops any typed text.
        if (textDown_)
            setTextDown(false);
        moveDown_ = true;
        cursor_ = Qt::SizeAllCursor;
        tool_ = EditTool::Pan;
    } else {
        moveDown_ = false;
        tool_ = EditTool::None;
        cursor_ = Qt::ArrowCursor;
    }
    update();
}

void StillEditor::NewFile() {
    if (!active_)
        return;
    // A still that would be lost is offered for saving first: a fresh
    // capture counts as unsaved though the editor has not changed it.
    if (!view_.isNull() && (host_.unsaved() || ring_.stepCount() > 1) &&
        host_.ask("WhetherSaveImage_MsgBox") == platform::MsgResult::Ok) {
        eraseSelectionFrame();
        if (!host_.saveView(view_))
            return; // the save failed: keep the picture
    }
    finishOpenFigure();
    // A failed allocation returns here, leaving the old picture in place.
    QImage blank(kNewPictureSize, QImage::Format_RGB888);
    if (blank.isNull())
        return;
    blank.fill(Qt::white);
    view_ = blank;
    fit();
    resetTools();
    // The new picture is the ring's base and counts as saved.
    restartRing(false, false);
    // The new picture belongs to no file, so Delete cannot reach the old one.
    publish(true);
    update();
}

void StillEditor::Save() {
    if (!active_)
        return;
    eraseSelectionFrame();
    // The ring restarts only after a successful save, so a failed one keeps the steps and the
    // unsaved state.
    if (host_.saveView(view_))
        restartRing(false, host_.unsaved());
    update();
}

void StillEditor::rotate(bool counterClockwise) {
    if (!active_ || view_.isNull())
        return;
    eraseSelectionFrame();
    finishOpenFigure();
    const QImage turned = rotatedQuarter(view_, counterClockwise);
    // With no memory for the turned picture, nothing changes beyond the erased frame and the
    // finished figure.
    if (turned.isNull())
        return;
    hideTextBox();
    view_ = turned;
    // The earlier steps have the other shape: the rotation starts the ring
    // again, one step more than before.
    ring_.clearKeepingCount();
    lastViewOrigin_ = QPoint();
    // Records and publishes the turned picture; fit comes after because width and height have
    // swapped.
    recordStep();
    fit();
    update();
}

void StillEditor::RotateLeft() {
    rotate(true);
}

void StillEditor::RotateRight() {
    rotate(false);
}

void StillEditor::ZoomFit() {
    if (!active_)
        return;
    eraseSelectionFrame();
    fit();
    lastViewOrigin_ = QPoint();
    finishOpenFigure();
    resetTools();
    update();
}

void StillEditor::zoom(bool in) {
    if (!active_)
        return;
    eraseSelectionFrame();
    const std::optional<ZoomResult> r = zoomStep(zoom_, viewRect_, panel_, in, moveDown_);
    // No zoom step was available: the view and the zoom stay as they are.
    if (!r)
        return;
    zoom_ = r->zoom;
    viewRect_ = r->view;
    // While panning, the tool stays on so the pan can go on at the new zoom; otherwise an open
    // figure is finished and the tool dropped.
    if (!moveDown_) {
        finishOpenFigure();
        hideTextBox();
        tool_ = EditTool::None;
        state_ = EditState::Idle;
    }
    update();
}

void StillEditor::ZoomIn() {
    zoom(true);
}

void StillEditor::ZoomOut() {
    zoom(false);
}

void StillEditor::chooseLineStyle(int index) {
    if (index < 0 || index >= int(kLineStyles.size()))
        return;
    style_.penStyle = kLineStyles[size_t(index)].penStyle;
    style_.penWidth = kLineStyles[size_t(index)].penWidth;
    update();
}

void StillEditor::prepareColourDialog() {
    eraseSelectionFrame();
    update();
}

void StillEditor::setDrawColour(const QColor& colour) {
    // An invalid colour keeps the current one, though the view is still told to update.
    if (colour.isValid())
        style_.color = colour;
    update();
}

void StillEditor::DeleteToolBar() {
    eraseSelectionFrame();
    host_.deleteStill();
}

void StillEditor::ExitToolBar() {
    eraseSelectionFrame();
    // The mode is left even when the user wanted the picture saved and saving failed.
    offerToSave();
    leave();
}

// --- the second toolbar ---

void StillEditor::OriginalFit() {
    if (!active_)
        return;
    // The zoom factor returns to 1 with the new rectangle's size as its base, as in fit.
    viewRect_ = originalSizeView(view_.size(), panel_);
    zoom_ = ZoomState{1.0f, float(viewRect_.width()), float(viewRect_.height())};
    update();
}

void StillEditor::setTextDown(bool down) {
    eraseSelectionFrame();
    p0_ = p1_ = QPoint();
    if (down) {
        finishOpenFigure();
        drawStyleShown_ = EditTool::None;
        text_.transparent = false;
        cursor_ = Qt::CrossCursor;
        tool_ = EditTool::Text;
    } else {
        tool_ = EditTool::None;
        cursor_ = Qt::CrossCursor;
        hideTextBox(); // the typed text is dropped, not written
    }
    textDown_ = down;
    selectRangDown_ = false;
    moveDown_ = false;
    update();
}

void StillEditor::setTextSize(int points) {
    if (points > 0)
        text_.points = points;
    if (box_.visible)
        box_.rect = growTextBox(box_.rect, textLines(box_.text), textPixelHeight(text_.points));
    update();
}

void StillEditor::setTextColour(const QColor& colour) {
    if (colour.isValid())
        text_.color = colour;
    update();
}

void StillEditor::setTextBackground(const QColor& colour) {
    if (colour.isValid())
        text_.background = colour;
    update();
}

void StillEditor::setTextTransparent(bool transparent) {
    text_.transparent = transparent;
    update();
}

void StillEditor::chooseBrushStyle(int index) {
    if (index < 0 || index >= int(kBrushStyles.size()))
        return;
    style_.brushStyle = kBrushStyles[size_t(index)].brushStyle;
    update();
}

void StillEditor::chooseDrawStyle(int index) {
    if (index < 0 || index >= int(kDrawStyles.size()))
        return;
    const EditTool chosen = kDrawStyles[size_t(index)].tool;
    // Choosing the polygon again while the polygon tool is on keeps the open polygon; any other
    // choice finishes it first.
    if (chosen != EditTool::Polygon || tool_ != EditTool::Polygon)
        finishOpenFigure();
    drawStyleShown_ = chosen;
    tool_ = chosen;
    state_ = EditState::Idle;
    cursor_ = chosen == EditTool::None ? Qt::ArrowCursor : Qt::CrossCursor;
    update();
}

void StillEditor::drawStyleMenuOpening() {
    eraseSelectionFrame();
    selectRangDown_ = false;
    moveDown_ = false;
    if (textDown_)
        setTextDown(false);
    update();
}

void StillEditor::drawStyleButtonPressed() {
    eraseSelectionFrame();
    update();
}

void StillEditor::setSelectRangDown(bool down) {
    if (down) {
        finishOpenFigure();
        p0_ = p1_ = QPoint();
        drawStyleShown_ = EditTool::None;
        moveDown_ = false;
        if (textDown_)
            setTextDown(false);
        cursor_ = Qt::CrossCursor;
        tool_ = EditTool::Select;
    } else {
        tool_ = EditTool::None;
        cursor_ = Qt::ArrowCursor;
        // Releasing the tool copies the working copy back, which erases the frame.
        view_ = still_;
    }
    selectRangDown_ = down;
    update();
}

void StillEditor::Copy() {
    if (!active_ || !selectRangDown_)
        return;
    // Cut, copy and save stay disabled until a new frame is finished.
    selectionActions_ = false;
    // Erasing the frame first keeps its pixels out of the clipboard.
    view_ = still_;
    // Clipped to the picture, e.g. for a frame dragged past its edge.
    const QRect r = selection() & view_.rect();
    // An empty selection leaves the clipboard as it was.
    if (!r.isEmpty())
        clipboard_.setImage(view_.copy(r));
    update();
}

void StillEditor::Cut() {
    if (!active_ || !selectRangDown_)
        return;
    selectionActions_ = false;
    view_ = still_;
    const QRect r = selection() & view_.rect();
    if (!r.isEmpty()) {
        clipboard_.setImage(view_.copy(r));
        // The cut part turns white and becomes an undoable step.
        QPainter(&view_).fillRect(r, Qt::white);
        recordStep();
    }
    update();
}

void StillEditor::SelectSave() {
    if (!active_)
        return;
    selectionActions_ = false;
    view_ = still_;
    const QRect r = selection() & view_.rect();
    // The part is saved as a picture of its own: the view keeps its file,
    // its saved state and its undo steps.
    if (!r.isEmpty() && host_.savePicture(view_.copy(r)))
        view_ = still_;
    update();
}

void StillEditor::Paste() {
    if (!active_ || !clipboard_.hasImage())
        return;
    const QImage picture = clipboard_.image();
    if (picture.isNull())
        return;
    // The paste is drawn with its frame over a clean copy of the working picture, as a preview;
    // the PastePlacement tool keeps Undo off until it is placed.
    view_ = still_;
    finishOpenFigure();
    paste_ = picture;
    pasteStart_ = pasteStart(view_.size(), viewRect_, panel_);
    drawPaste(pasteStart_, true);
    cursor_ = Qt::SizeAllCursor;
    tool_ = EditTool::PastePlacement;
    update();
}

// --- the view's popup menu: the whole picture ---

void StillEditor::popupCut() {
    if (!active_ || view_.isNull())
        return;
    eraseSelectionFrame();
    view_ = still_;
    // The whole picture goes to the clipboard before the view turns white.
    clipboard_.setImage(view_);
    view_.fill(Qt::white);
    recordStep(); // an edit like any other: undoable, unsaved
    update();
}

void StillEditor::popupCopy() {
    if (!active_ || view_.isNull())
        return;
    eraseSelectionFrame();
    // still_ is copied rather than view_, so no preview on the view reaches the clipboard.
    clipboard_.setImage(still_);
    update();
}

void StillEditor::popupPaste() {
    if (!active_ || view_.isNull() || !clipboard_.hasImage())
        return;
    const QImage picture = clipboard_.image();
    if (picture.isNull())
        return;
    finishOpenFigure();
    hideTextBox();
    const bool resized = picture.size() != view_.size();
    view_ = picture;
    // Steps of another size cannot come back over this picture.
    if (resized) {
        ring_.clearKeepingCount();
        lastViewOrigin_ = QPoint();
    }
    recordStep();
    // Refits the view to the pasted picture and releases the tools.
    ZoomFit();
}

void StillEditor::drawPaste(QPoint at, bool framed) {
    // Paints straight onto view_; Paste restores view_ from still_ first so that only one copy of
    // the paste shows.
    QPainter painter(&view_);
    painter.drawImage(at, paste_);
    if (framed) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(at, paste_.size()));
    }
}

} // namespace editor
