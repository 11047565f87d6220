// The mouse on the editor's view, the text box's gestures and commit, and
// the rules that enable the editor's controls.

#include "editor/StillEditor.h"

#include "editor/TextBoxGeometry.h"

#include <QPainter>

namespace editor {

QPoint StillEditor::pictureAt(QPoint pos) const {
    return toPicture(pos, view_.size(), viewRect_.size());
}

QPoint StillEditor::clamped(QPoint p) const {
    return clampPoint(p, viewRect_, panel_);
}

// Dragging at or past the panel's edge scrolls the view by half the
// overshoot for each move.
void StillEditor::scrollFor(QPoint pos) {
    viewRect_.moveTopLeft(scrollAtEdges(pos, viewRect_, panel_));
}

// Creates each tool's DrawTool on first use and keeps it in drawTools_, so a tool's state lasts
// from one press to the next; that is how polygonOpen and finishOpenFigure can see a figure still
// open. Returns null when makeDrawTool gives nothing for tool_, so every caller checks the result.
DrawTool* StillEditor::drawTool() {
    auto it = drawTools_.find(tool_);
    if (it == drawTools_.end()) {
        std::unique_ptr<DrawTool> made = makeDrawTool(tool_);
        if (!made)
            return nullptr;
        it = drawTools_.emplace(tool_, std::move(made)).first;
    }
    return it->second.get();
}

// A polygon tool that was never made counts as having no open figure.
bool StillEditor::polygonOpen() const {
    const auto it = drawTools_.find(EditTool::Polygon);
    return it != drawTools_.end() && it->second->hasOpenFigure();
}

// A polygon left open by another command keeps the edges it has: they
// become one undo step, and the next polygon starts afresh.
void StillEditor::finishOpenFigure() {
    const auto it = drawTools_.find(EditTool::Polygon);
    if (it == drawTools_.end() || !it->second->hasOpenFigure())
        return;
    // Erasing the cached tool drops its open figure, and drawTool makes a fresh one on the next
    // press.
    drawTools_.erase(it);
    if (state_ == EditState::Drawing)
        state_ = EditState::Idle;
    // Each earlier release already copied view_ into still_, so this drops only what view_ holds
    // beyond the committed edges before the step is recorded.
    view_ = still_;
    recordStep();
}

// The frame is painted on view_ only, so the next view_ = still_ erases it. QRect(a, b) spans a to
// b inclusive, and normalized() lets b lie left of or above a. A one-pixel pen makes drawRect
// cover one pixel more each way, hence the -1: a=(10,10), b=(20,20) gives 11x11, shrunk to 10x10,
// whose outline covers pixels 10 to 20.
void StillEditor::drawFrame(QPoint a, QPoint b) {
    QPainter painter(&view_);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(a, b).normalized().adjusted(0, 0, -1, -1));
}

void StillEditor::mousePress(QPoint pos, Qt::MouseButton button) {
    if (!active_)
        return;
    // p0_ is set before the button is checked, so even a right press that only asks for the popup
    // moves the anchor.
    p0_ = pictureAt(pos);
    if (button == Qt::RightButton) {
        if (!box_.visible && state_ == EditState::Idle)
            emit popupRequested(viewRect_.topLeft() + pos);
        // A right press reaches the tools only while a polygon is open, and there it goes to the
        // polygon tool's start just as a left press does.
        if (!(tool_ == EditTool::Polygon && polygonOpen()))
            return;
    }
    switch (tool_) {
    case EditTool::Select:
        view_ = still_; // an old frame goes
        selectionActions_ = false;
        state_ = EditState::Selecting;
        break;
    case EditTool::PastePlacement:
        state_ = EditState::MovingPaste;
        break;
    case EditTool::Polygon:
        // p1_ holds the clamped point of the last release, so consecutive edges share their
        // vertices.
        if (polygonOpen())
            p0_ = p1_; // the next edge starts at the last vertex
        [[fallthrough]];
    case EditTool::Sketch:
    case EditTool::Line:
    case EditTool::Square:
    case EditTool::Rectangle:
    case EditTool::Circle:
    case EditTool::Ellipse:
        if (DrawTool* t = drawTool()) {
            t->start(view_, p0_, style_);
            state_ = EditState::Drawing;
        }
        break;
    case EditTool::Text:
        // A press with the text tool first stamps any box already shown, and textCommitted_ makes
        // the release record that as its own step.
        commitTextBox();
        state_ = EditState::PlacingText;
        break;
    case EditTool::Pan:
        // The bounds, pointer and origin are fixed at the press, so each move computes the offset
        // from the press instead of adding up small steps.
        panBounds_ = panBounds(viewRect_.size(), panel_);
        panPointer_ = viewRect_.topLeft() + pos;
        panOrigin_ = viewRect_.topLeft();
        state_ = EditState::Panning;
        break;
    case EditTool::None:
        break;
    }
    update();
}

void StillEditor::mouseMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    if (!active_)
        return;
    switch (state_) {
    case EditState::Selecting:
        // Each move starts again from still_, so only the current frame shows. The pointer is
        // mapped before scrollFor moves the view and clamped after it, so the clamp uses the
        // scrolled view.
        view_ = still_;
        p_ = pictureAt(pos);
        scrollFor(pos);
        p_ = clamped(p_);
        drawFrame(p0_, p_);
        // Selection actions turn on once the frame has both width and height, and they stay on for
        // the rest of the drag. From p0 (5,5), a move to (40,5) leaves them off, while a move to
        // (40,30) turns them on.
        if (p_.x() != p0_.x() && p_.y() != p0_.y())
            selectionActions_ = true;
        break;
    case EditState::MovingPaste:
        view_ = still_;
        p_ = pictureAt(pos);
        // The paste follows the pointer's offset from the press, added to pasteStart_. The release
        // repeats this with p1_ and false.
        drawPaste(pastePosition(pasteStart_, p_ - p0_, paste_.size(), viewRect_, panel_), true);
        break;
    case EditState::Drawing:
        p_ = pictureAt(pos);
        scrollFor(pos);
        p_ = clamped(p_);
        if (DrawTool* t = drawTool())
            t->move(view_, still_, p_, mods, style_);
        break;
    case EditState::Panning:
        // Each axis pans only when the view is larger than the panel on that axis. With panOrigin_
        // at (0,0), a press at (100,100) and q now at (130,90), the top-left becomes (30,-10)
        // before clampToPan.
        if (buttons & Qt::LeftButton) {
            const QPoint q = viewRect_.topLeft() + pos;
            QPoint topLeft = viewRect_.topLeft();
            if (viewRect_.width() > panel_.width())
                topLeft.setX(panOrigin_.x() + q.x() - panPointer_.x());
            if (viewRect_.height() > panel_.height())
                topLeft.setY(panOrigin_.y() + q.y() - panPointer_.y());
            viewRect_.moveTopLeft(clampToPan(topLeft, panBounds_));
        }
        break;
    case EditState::PlacingText:
        view_ = still_;
        p_ = pictureAt(pos);
        scrollFor(pos);
        p_ = clamped(p_);
        drawFrame(p0_, p_);
        break;
    case EditState::Idle:
        // Without a gesture there is nothing to repaint, so plain hovering skips update().
        return;
    }
    update();
}

void StillEditor::mouseRelease(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    if (!active_)
        return;
    // p1_ is set in every state, Idle included, and the next polygon edge starts from it.
    p1_ = clamped(pictureAt(pos));
    bool record = false;
    bool keepDrawing = false;
    switch (state_) {
    case EditState::MovingPaste:
        view_ = still_;
        drawPaste(pastePosition(pasteStart_, p1_ - p0_, paste_.size(), viewRect_, panel_), false);
        // Clearing paste_ and going back to Select makes each paste a single placement.
        paste_ = QImage();
        tool_ = EditTool::Select;
        cursor_ = Qt::CrossCursor;
        record = true; // placed where it started or not, the paste is an edit
        break;
    case EditState::Drawing:
        if (DrawTool* t = drawTool()) {
            const ToolEnd end = t->end(view_, still_, p1_, button, mods, style_);
            // keepsDrawing keeps the state at Drawing after this release, so a tool can take
            // several presses for one figure.
            record = end.changed;
            keepDrawing = end.keepsDrawing;
        }
        lastViewOrigin_ = viewRect_.topLeft();
        // still_ takes view_ whether or not the tool reported a change; only the undo step depends
        // on end.changed.
        still_ = view_;
        break;
    case EditState::PlacingText:
        view_ = still_;
        // A drag under kMinTextBox (16) on either axis, such as 40x10, places no box. The rect is
        // stored in panel coordinates, with the view's top-left added.
        if (const std::optional<QRect> placed = placeTextBox(p0_, p1_, viewRect_.topLeft())) {
            box_.rect = *placed;
            box_.visible = true;
            box_.text.clear();
        }
        lastViewOrigin_ = viewRect_.topLeft();
        break;
    case EditState::Selecting:
    case EditState::Panning:
        lastViewOrigin_ = viewRect_.topLeft();
        break;
    case EditState::Idle:
        break;
    }
    if (record)
        recordStep();
    // A text commit made at the press is recorded as a step of its own, after any paste or drawing
    // step.
    if (textCommitted_) {
        recordStep();
        textCommitted_ = false;
    }
    state_ = keepDrawing ? EditState::Drawing : EditState::Idle;
    update();
}

// --- the text box ---

void StillEditor::commitTextBox() {
    // The box is hidden even when stampText refuses empty text or a null canvas. Only a successful
    // stamp sets textCommitted_ and copies view_ into still_. The final view_ = still_ removes a
    // frame left on view_.
    selectionActions_ = false;
    textCommitted_ = false;
    if (box_.visible && stampText(view_, box_.rect, viewRect_.topLeft(), box_.text, text_)) {
        textCommitted_ = true; // recorded at the release
        still_ = view_;
    }
    hideTextBox();
    view_ = still_;
}

void StillEditor::hideTextBox() {
    box_.visible = false;
    box_.text.clear();
    box_.drag = kDragNone;
}

void StillEditor::setTextBoxText(const QString& text) {
    if (!box_.visible)
        return;
    // growTextBox only widens and heightens, so deleting text leaves the box at its size.
    box_.text = text;
    box_.rect = growTextBox(box_.rect, textLines(text), textPixelHeight(text_.points));
    update();
}

bool StillEditor::textBoxPress(QPoint panelPos, QPoint local, Qt::MouseButton button) {
    if (!box_.visible)
        return false;
    // The rect and pointer at the press are kept so that textBoxDrag measures from them. A false
    // result leaves the press to text editing.
    box_.drag = boxDragMode(local, box_.rect.size(), button);
    boxDragStart_ = box_.rect;
    boxDragPointer_ = panelPos;
    return box_.drag != kDragNone;
}

void StillEditor::textBoxDrag(QPoint panelPos) {
    if (!box_.visible || box_.drag == kDragNone)
        return;
    // The box is always the start rect plus the total offset, so the clamps do not add up across
    // moves.
    box_.rect =
        dragTextBox(boxDragStart_, box_.drag, panelPos - boxDragPointer_, viewRect_, panel_);
    update();
}

void StillEditor::textBoxRelease() {
    box_.drag = kDragNone;
}

// --- the enabling rules ---

EditorActions StillEditor::applyRules() {
    // Besides computing which actions are enabled, this resets any state the new rules forbid, so
    // the result and the editor's state change together.
    EditorActions a;
    const bool empty = view_.isNull();
    const QSize picture = view_.size(), view = viewRect_.size();
    const bool clip = clipboard_.hasImage();

    a.viCut = a.viCopy = !empty;
    a.viPaste = !empty && clip;

    // Panning needs a view larger than the panel on at least one axis.
    a.move = !empty && (view.width() > panel_.width() || view.height() > panel_.height());
    // Panning that is no longer possible is released.
    if (!a.move && (moveDown_ || tool_ == EditTool::Pan)) {
        moveDown_ = false;
        cursor_ = Qt::ArrowCursor;
        tool_ = EditTool::None;
        state_ = EditState::Idle;
    }

    // Drawing, selecting and text need the picture at its own size.
    const bool ownSize = !empty && view == picture;
    // ownSize means the view is exactly the picture's size, with no zoom.
    a.drawStyle = a.selectRang = a.text = ownSize;
    a.paste = ownSize && clip;
    if (!ownSize) {
        drawStyleShown_ = EditTool::None;
        selectRangDown_ = false;
        if (textDown_) {
            textDown_ = false;
            hideTextBox();
        }
        // Leaving the picture's own size closes an open polygon into an undo step and drops every
        // tool except Pan and None.
        if (tool_ != EditTool::Pan && tool_ != EditTool::None) {
            finishOpenFigure();
            tool_ = EditTool::None;
            state_ = EditState::Idle;
        }
    }

    // Cut, copy and saving the selection need a drawn frame, a tool, the range button down and the
    // text button up.
    a.selectSave = a.cut = a.copy =
        selectionActions_ && tool_ != EditTool::None && selectRangDown_ && !textDown_;

    // This runs on every call, so neither the text box nor transparency outlives the text button.
    if (!textDown_) {
        text_.transparent = false;
        hideTextBox();
    }
    a.textSize = a.textColor = a.textBgColor = a.textBgTransparent = textDown_;

    a.redo = ring_.canRedo();
    // Undo stays off while a paste waits to be placed.
    a.undo = tool_ != EditTool::PastePlacement && ring_.canUndo();

    a.originalFit = !empty && view != picture;
    // Zooming in is off when the view, or the panel, already covers the picture's size on both
    // axes. For example, an 800x600 picture on a 1024x768 panel cannot be zoomed in.
    a.zoomIn =
        !empty && !((view.width() >= picture.width() && view.height() >= picture.height()) ||
                    (panel_.width() >= picture.width() && panel_.height() >= picture.height()));
    a.zoomOut = view.width() > panel_.width() || view.height() > panel_.height();
    // Fit does something only when the view is not fitted already.
    a.zoomFit = !empty && viewRect_ != fitView(picture, panel_);
    return a;
}

} // namespace editor
