/*
 * Turns mouse input into measurement shapes, keeps the drawing layers and feeds the measurement
 * table through an optional sink. mousePress starts a shape through its ShapeModel, mouseMove lets
 * it follow the pointer, and each mouseRelease places a point until the model answers Finished,
 * when finishShape draws the record and sends its rows. In overlap mode finished shapes pile up in
 * an undoable list and the points are cleared; otherwise the one finished shape is drawn over a
 * copy of the base layer and replaced by the next. ClearData resets points, list, numbering and
 * table, and view size changes rebuild the base. Changes are reported through the layerChanged and
 * stateChanged callbacks, when they are set.
 */
#include "measure/MeasureEngine.h"

#include "measure/MeasureTableSink.h"
#include "measure/ScaleFile.h"

#include <algorithm>

namespace measure {

namespace {

// The pen width each pen style draws with.
int penWidthOf(int style) {
    // Style 7 draws 3 wide, style 6 draws 2 wide, and every other style draws 1 wide.
    return style == 7 ? 3 : style == 6 ? 2 : 1;
}

} // namespace

MeasureEngine::MeasureEngine(ScaleState& scale, LabelOptions& options)
    : scale_(scale), options_(options) {
    current_.shape.Kind = selected_;
    setPen(penStyle_, penColour_);
}

// With both sizes valid, the narrower one wins: a control of 800x600 over a picture of 640x480
// gives the picture, and a control of 500x400 gives the control. With only one valid that one is
// used, and with neither an empty size.
QSize MeasureEngine::space() const {
    const bool haveControl = control_.width() > 0 && control_.height() > 0;
    const bool havePicture = picture_.width() > 0 && picture_.height() > 0;
    if (haveControl && havePicture)
        return control_.width() >= picture_.width() ? picture_ : control_;
    return havePicture ? picture_ : haveControl ? control_ : QSize();
}

std::optional<FPoint> MeasureEngine::map(const MouseInput& in) const {
    // Without a picture size the control size stands in for it, so points map one to one onto the
    // control.
    const QSize picture = picture_.isEmpty() ? control_ : picture_;
    return measurementPoint(in.x, in.y, control_.width(), control_.height(), picture.width(),
                            picture.height());
}

void MeasureEngine::setViewSizes(QSize control, QSize picture) {
    // Unchanged sizes return early, so nothing is rebuilt or notified.
    if (control == control_ && picture == picture_)
        return;
    control_ = control;
    picture_ = picture;
    const QSize now = space();
    // The shape being drawn keeps getting points in the new space: its
    // fixed points follow it there. Finished shapes keep their own space.
    if (inProgress_ && now.isValid() && shapeSpace_.isValid() && now != shapeSpace_) {
        // The points are scaled by the ratio of the new space to the old: from 640x480 to 320x240
        // both factors are 0.5.
        current_.shape =
            mapShapePoints(current_.shape, float(now.width()) / float(shapeSpace_.width()),
                           float(now.height()) / float(shapeSpace_.height()));
        shapeSpace_ = now;
    }
    ChangeWindows();
}

void MeasureEngine::setRulerHidden(bool hidden) {
    if (rulerHidden_ == hidden)
        return;
    rulerHidden_ = hidden;
    ChangeWindows();
}

void MeasureEngine::setCalibration(bool active, int axis) {
    calibrating_ = active;
    // The axis is kept within 0 to 2, and leaving calibration resets it to 0.
    calibrationAxis_ = active ? std::clamp(axis, 0, 2) : 0;
    // Calibration measures with a line, outside overlap mode and with drawing enabled; a shape of
    // another kind still being drawn is dropped.
    if (active) {
        overlap_ = false;
        drawingDisabled_ = false;
        selected_ = ST_Line;
        if (current_.shape.Kind != ST_Line) {
            abandonShape();
            current_.shape.Kind = ST_Line;
        }
    }
}

void MeasureEngine::setSelectedKind(int kind) {
    // Kinds outside ST_None up to kShapeKindCount are ignored with no change at all.
    if (kind < ST_None || kind >= kShapeKindCount)
        return;
    selected_ = kind;
    if (kind == ST_None) {
        // Only the first ST_None clears the drawing; choosing it again while drawing is already
        // disabled does not clear again.
        if (!drawingDisabled_) {
            drawingDisabled_ = true;
            ClearData(1);
        }
    } else {
        drawingDisabled_ = false;
    }
    // Changing the kind clears the whole drawing outside overlap mode; in overlap mode only the
    // unfinished shape is dropped, so the list survives.
    if (kind != current_.shape.Kind) {
        if (!overlap_)
            ClearData(1);
        else
            abandonShape();
        current_.shape.Kind = kind;
    }
    notifyState();
}

void MeasureEngine::setPen(int style, uint32_t colour) {
    // Styles below 1 become 1 and above 7 become 7; only the low 24 bits of the colour reach
    // storedColor.
    penStyle_ = std::clamp(style, 1, 7);
    penColour_ = static_cast<uint32_t>(storedColor(static_cast<int>(colour & 0xFFFFFFu)));
    current_.shape.PenStyle = penStyle_;
    current_.shape.PenWidth = penWidthOf(penStyle_);
    current_.shape.PenColor = static_cast<int32_t>(penColour_);
}

void MeasureEngine::setOverlap(bool on) {
    overlap_ = on;
    // Turning overlap on or off always starts a fresh drawing.
    ClearData(1);
}

// ---------------------------------------------------------------------------
// The mouse.

MouseInput mouseInputOf(const QMouseEvent& e) {
    MouseInput in;
    const QPoint at = e.position().toPoint();
    in.x = at.x();
    in.y = at.y();
    in.shift = e.modifiers().testFlag(Qt::ShiftModifier);
    in.ctrl = e.modifiers().testFlag(Qt::ControlModifier);
    // Every button other than right and middle counts as the left one.
    in.button = e.button() == Qt::RightButton    ? MouseInput::Right
                : e.button() == Qt::MiddleButton ? MouseInput::Middle
                                                 : MouseInput::Left;
    return in;
}

void MeasureEngine::mousePress(const MouseInput& in) {
    // After the table was saved, loaded or opened from a file, the next
    // press starts a fresh drawing.
    if (sink_ && sink_->ConsumePendingClear())
        ClearData(1);
    if (in.button != MouseInput::Left || in.ctrl) // Ctrl drags the video instead
        return;
    // A press is ignored while a shape is still being drawn or while a release is to be swallowed.
    if (drawingDisabled_ || inProgress_ || ignoreRelease_)
        return;
    const auto p = map(in);
    if (!p)
        return;
    startShape(*p);
    // Each new calibration line measures its length from zero.
    if (calibrating_)
        calibrationLength_ = 0;
    showPreview();
    notifyLayer();
    notifyState();
}

void MeasureEngine::mouseMove(const MouseInput& in) {
    if (!inProgress_)
        return;
    const auto p = map(in);
    const ShapeModel* model = shapeModel(current_.shape.Kind);
    // Moves that stay on the same whole pixel as the first point are skipped.
    if (!p || !model || sameWholePixel(*p, current_.shape.P1))
        return;
    model->follow(current_.shape, progress_, pointInput(*p, in));
    showPreview();
    notifyLayer();
}

void MeasureEngine::mouseRelease(const MouseInput& in) {
    if (drawingDisabled_)
        return;
    // One release is swallowed and the flag reset, so the following release is handled normally.
    if (ignoreRelease_) {
        ignoreRelease_ = false;
        return;
    }
    if (!inProgress_ || in.button == MouseInput::Middle)
        return;
    const auto p = map(in);
    const ShapeModel* model = shapeModel(current_.shape.Kind);
    if (!p || !model)
        return;
    switch (model->place(current_.shape, progress_, pointInput(*p, in))) {
    case Placement::Ignored:
        return;
    case Placement::Placed:
        showPreview();
        notifyLayer();
        return;
    case Placement::Finished:
        finishShape();
        return;
    }
}

PointInput MeasureEngine::pointInput(FPoint at, const MouseInput& in) {
    PointInput p;
    p.at = at;
    p.shift = in.shift;
    p.ctrl = in.ctrl;
    p.right = in.button == MouseInput::Right;
    if (calibrating_) {
        p.calibrationAxis = calibrationAxis_;
        // The model gets a pointer to the engine's own calibrationLength_, so the length it
        // measures stays in the engine.
        p.calibrationLength = &calibrationLength_;
    }
    return p;
}

void MeasureEngine::startShape(FPoint p1) {
    const int kind = current_.shape.Kind;
    clearPoints();
    current_.shape.Kind = kind;
    inProgress_ = true;
    finished_ = false;
    shapeSpace_ = space();
    // Each started shape takes the next number, and shapeOptions_ holds the label options as they
    // were at its start.
    ++number_;
    shapeOptions_ = options_;
    shapeOptions_.Number = number_;
    if (const ShapeModel* model = shapeModel(kind))
        model->start(current_.shape, progress_, p1);
    else
        current_.shape.P1 = p1;
}

void MeasureEngine::finishShape() {
    inProgress_ = false;
    // Kept so that undo and redo can continue numbering after the last finished shape.
    lastFinishedNumber_ = number_;
    rememberCircleCentre(current_);
    const MeasureRecord record = currentRecord();
    std::vector<MeasureRow> rows;
    if (overlap_) {
        // The shape lives in the list from now on.
        rows = drawRecord(base_, record, false, true);
        list_.Record_Node(record);
        layer_ = base_;
        finished_ = false;
        clearPoints();
    } else {
        finished_ = true;
        // The layer is reset to the base before drawing, so only this shape shows and the next
        // finished one replaces it.
        layer_ = base_;
        rows = drawRecord(layer_, record, false, true);
    }
    sendRows(rows);
    notifyLayer();
    notifyState();
}

void MeasureEngine::abandonShape() {
    if (!inProgress_)
        return;
    inProgress_ = false;
    clearPoints();
    // The abandoned shape gives its number back, never going below 0.
    number_ = std::max(0, number_ - 1);
    layer_ = base_;
    notifyLayer();
}

void MeasureEngine::clearPoints() {
    const ShapeData& old = current_.shape;
    ShapeData fresh;
    fresh.Kind = old.Kind;
    fresh.PenStyle = old.PenStyle;
    fresh.PenWidth = old.PenWidth;
    fresh.PenColor = old.PenColor;
    current_.shape = fresh;
    progress_ = ShapeProgress{};
}

// ---------------------------------------------------------------------------
// Editing.

bool MeasureEngine::CanUndo() const {
    // Undo and redo exist only in overlap mode and never while a shape is being drawn.
    return overlap_ && !inProgress_ && list_.CanUndo();
}

bool MeasureEngine::CanRedo() const {
    return overlap_ && !inProgress_ && list_.CanRedo();
}

void MeasureEngine::UndoList() {
    if (!CanUndo())
        return;
    list_.MoveToPver_Node();
    showListUpToCursor();
}

void MeasureEngine::RedoList() {
    if (!CanRedo())
        return;
    list_.MoveToNext_Node();
    showListUpToCursor();
}

void MeasureEngine::showListUpToCursor() {
    rebuildBase(true);
    // Numbers are never given twice in a drawing: the next shape follows
    // the last one finished, shown or undone.
    number_ = lastFinishedNumber_;
    notifyLayer();
    notifyState();
}

void MeasureEngine::ClearData(int mode) {
    clearPoints();
    inProgress_ = false;
    finished_ = false;
    list_.DeleteAllLink();
    number_ = 0;
    lastFinishedNumber_ = 0;
    tableReset();
    // In mode 1 with overlap, the cleared state becomes the list's first node, which undo can
    // return to.
    if (overlap_ && mode == 1)
        recordClearedState();
    if (mode == 1) {
        rebuildBase(false);
    } else {
        // Modes other than 1 start from a blank layer rather than rebuilding the base.
        base_ = blankLayer();
        layer_ = base_;
    }
    notifyLayer();
    notifyState();
}

void MeasureEngine::recordClearedState() {
    MeasureRecord cleared;
    cleared.shape = current_.shape; // kind and pen, no points
    cleared.options = options_;
    // Number 0 marks the cleared state, which has no shape points.
    cleared.options.Number = 0;
    cleared.space = space();
    list_.Insert_Node(cleared);
}

void MeasureEngine::ChangeWindows() {
    rebuildBase(false);
    notifyLayer();
}

void MeasureEngine::tableReset() {
    if (!sink_)
        return;
    // The table row is set back to 0 before the table is emptied.
    sink_->SetCurrentTableRow(0);
    sink_->ClearMeasureTable();
}

void MeasureEngine::sendRows(const std::vector<MeasureRow>& rows) {
    if (!sink_)
        return;
    for (const MeasureRow& row : rows)
        sink_->addMeasureRow(row);
}

void MeasureEngine::notifyLayer() {
    if (layerChanged)
        layerChanged();
}

void MeasureEngine::notifyState() {
    if (stateChanged)
        stateChanged();
}

} // namespace measure
