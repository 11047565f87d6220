#include "measure/MeasureEngine.h"

#include "measure/MeasureTableSink.h"
#include "measure/ScaleFile.h"

#include <algorithm>

namespace measure {

namespace {

bool isLineKind(int kind) {
    return kind >= ST_Line && kind <= ST_MultiLine;
}

// The pen width each pen style draws with.
int penWidthOf(int style) {
    return style == 7 ? 3 : style == 6 ? 2 : 1;
}

} // namespace

MeasureEngine::MeasureEngine(ScaleState& scale, LabelOptions& options)
    : scale_(scale), options_(options) {
    current_.shape.Kind = selected_;
    setPen(penStyle_, penColour_);
}

QSize MeasureEngine::space() const {
    const bool haveControl = control_.width() > 0 && control_.height() > 0;
    const bool havePicture = picture_.width() > 0 && picture_.height() > 0;
    if (haveControl && havePicture)
        return control_.width() >= picture_.width() ? picture_ : control_;
    return havePicture ? picture_ : haveControl ? control_ : QSize();
}

std::optional<FPoint> MeasureEngine::map(const MouseInput& in) const {
    const QSize picture = picture_.isEmpty() ? control_ : picture_;
    return measurementPoint(in.x, in.y, control_.width(), control_.height(), picture.width(),
                            picture.height());
}

void MeasureEngine::setViewSizes(QSize control, QSize picture) {
    if (control == control_ && picture == picture_)
        return;
    control_ = control;
    picture_ = picture;
    const QSize now = space();
    // The shape being drawn keeps getting points in the new space: its
    // fixed points follow it there. Finished shapes keep their own space.
    if (inProgress_ && now.isValid() && shapeSpace_.isValid() && now != shapeSpace_) {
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
    calibrationAxis_ = active ? std::clamp(axis, 0, 2) : 0;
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
    if (kind < ST_None || kind >= kShapeKindCount)
        return;
    selected_ = kind;
    if (kind == ST_None) {
        if (!drawingDisabled_) {
            drawingDisabled_ = true;
            ClearData(1);
        }
    } else {
        drawingDisabled_ = false;
    }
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
    penStyle_ = std::clamp(style, 1, 7);
    penColour_ = static_cast<uint32_t>(storedColor(static_cast<int>(colour & 0xFFFFFFu)));
    current_.shape.PenStyle = penStyle_;
    current_.shape.PenWidth = penWidthOf(penStyle_);
    current_.shape.PenColor = static_cast<int32_t>(penColour_);
}

void MeasureEngine::setOverlap(bool on) {
    overlap_ = on;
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
    if (drawingDisabled_ || inProgress_ || ignoreRelease_)
        return;
    const auto p = map(in);
    if (!p)
        return;
    startShape(*p);
    if (calibrating_)
        calibrationLength_ = 0;
    showPreview();
    notifyLayer();
    notifyState();
}

void MeasureEngine::mouseMove(const MouseInput& in) {
    if (!inProgress_)
        return;
    auto p = map(in);
    if (!p || sameWholePixel(*p, current_.shape.P1))
        return;
    placePending(*p, in);
    showPreview();
    notifyLayer();
}

void MeasureEngine::mouseRelease(const MouseInput& in) {
    if (drawingDisabled_)
        return;
    if (ignoreRelease_) {
        ignoreRelease_ = false;
        return;
    }
    if (!inProgress_ || in.button == MouseInput::Middle)
        return;
    auto p = map(in);
    if (!p)
        return;
    const bool right = in.button == MouseInput::Right;
    if (isNodeKind() && right && (fixed_ < 1 || (fixed_ == 1 && *p == current_.shape.P1)))
        return;
    ++releases_;
    if (!advance(*p, in)) {
        showPreview();
        notifyLayer();
        return;
    }
    finishShape();
}

void MeasureEngine::startShape(FPoint p1) {
    const int kind = current_.shape.Kind;
    clearPoints();
    current_.shape.Kind = kind;
    current_.shape.P1 = p1;
    inProgress_ = true;
    finished_ = false;
    releases_ = 0;
    swapArmed_ = true;
    shapeSpace_ = space();
    ++number_;
    shapeOptions_ = options_;
    shapeOptions_.Number = number_;
    if (isNodeKind()) {
        nodes()[0] = p1;
        nodeCount() = 0;
        fixed_ = 1;
        if (kind == ST_Polygon)
            current_.shape.PolygonPoints[1] = p1;
    }
}

// The point that follows the pointer: the next one the kind's click
// sequence will fix.
void MeasureEngine::placePending(FPoint p, const MouseInput& in) {
    ShapeData& s = current_.shape;
    if (isLineKind(s.Kind)) {
        if (isNodeKind())
            nodeCount() = std::min(fixed_, kMaxShapePoints - 1);
        p = dsDrawLineShiftAction(s, p, in.shift, calibrating_ ? calibrationAxis_ : 0,
                                  calibrating_ ? &calibrationLength_ : nullptr);
    }
    const int next = releases_ + 1; // the release that will take the point
    switch (s.Kind) {
    case ST_NodeLine:
    case ST_MultiLine:
    case ST_Polygon:
        if (fixed_ < 1 || fixed_ >= kMaxShapePoints)
            return;
        nodes()[fixed_] = p;
        nodeCount() = fixed_;
        if (s.Kind == ST_Polygon)
            s.PolygonPoints[static_cast<size_t>(fixed_ + 1)] = s.PolygonPoints[0];
        s.P2 = p;
        break;
    case ST_3PointsCircle:
        if (next <= 2)
            s.P2 = s.PX = s.P3 = p; // no circle through two points
        else
            s.P3 = p;
        break;
    case ST_Arc:
    case ST_Arch:
        if (next <= 2) {
            s.P2 = s.PX = p;
            s.P3 = s.P1; // no arc before its centre is placed
        } else {
            s.P3 = p;
            dsChangeP1P2RedefineP3(s, in.ctrl, in.shift, swapArmed_);
        }
        break;
    case ST_3PointsAngle:
    case ST_3PointsFillet:
        if (next <= 2) {
            s.P2 = s.PX = p;
            s.P3 = {};
        } else {
            s.P3 = p;
        }
        break;
    case ST_4PointsAngle:
        if (next <= 2)
            s.P2 = p;
        else if (next == 3)
            s.PX = s.P3 = p;
        else
            s.P3 = p;
        break;
    default:
        s.P2 = p;
        break;
    }
}

// Takes the point of one mouse-up; true when it finished the shape.
bool MeasureEngine::advance(FPoint p, const MouseInput& in) {
    ShapeData& s = current_.shape;
    if (isLineKind(s.Kind)) {
        // The constraint's reference is the node before the pending one.
        if (isNodeKind())
            nodeCount() = std::min(fixed_, kMaxShapePoints - 1);
        p = dsDrawLineShiftAction(s, p, in.shift, calibrating_ ? calibrationAxis_ : 0,
                                  calibrating_ ? &calibrationLength_ : nullptr);
    }
    if (isNodeKind()) {
        const bool repeats = p == lastFixedNode();
        if (!repeats && fixed_ < kMaxShapePoints) {
            nodes()[fixed_] = p;
            ++fixed_;
        }
        nodeCount() = fixed_ - 1;
        if (s.Kind == ST_Polygon)
            s.PolygonPoints[static_cast<size_t>(fixed_)] = s.PolygonPoints[0];
        s.P2 = lastFixedNode();
        if (in.button == MouseInput::Right)
            return !repeats && fixed_ >= 2;
        return !repeats && fixed_ >= kMaxShapePoints;
    }
    const ShapeModel* model = shapeModel(s.Kind);
    const int last = model ? model->clicksToFinish() : 2;
    switch (s.Kind) {
    case ST_3PointsCircle:
    case ST_3PointsAngle:
    case ST_3PointsFillet:
        if (releases_ == 2)
            s.P2 = s.PX = p;
        else if (releases_ >= 3)
            s.P3 = p;
        break;
    case ST_Arc:
    case ST_Arch:
        if (releases_ == 2) {
            s.P2 = s.PX = p;
        } else if (releases_ >= 3) {
            s.P3 = p;
            dsChangeP1P2RedefineP3(s, in.ctrl, in.shift, swapArmed_);
        }
        break;
    case ST_4PointsAngle:
        if (releases_ == 2)
            s.P2 = p;
        else if (releases_ == 3)
            s.PX = s.P3 = p;
        else if (releases_ >= 4)
            s.P3 = p;
        break;
    default:
        s.P2 = p;
        break;
    }
    return releases_ >= last;
}

void MeasureEngine::finishShape() {
    inProgress_ = false;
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
    releases_ = 0;
    fixed_ = 0;
}

bool MeasureEngine::isNodeKind() const {
    const int k = current_.shape.Kind;
    return k == ST_NodeLine || k == ST_MultiLine || k == ST_Polygon;
}

int& MeasureEngine::nodeCount() {
    ShapeData& s = current_.shape;
    return s.Kind == ST_NodeLine    ? s.NodeCount
           : s.Kind == ST_MultiLine ? s.MultiCount
                                    : s.PolygonCount;
}

FPoint* MeasureEngine::nodes() {
    ShapeData& s = current_.shape;
    return s.Kind == ST_NodeLine    ? s.NodePoints.data()
           : s.Kind == ST_MultiLine ? s.MultiPoints.data()
                                    : s.PolygonPoints.data();
}

FPoint MeasureEngine::lastFixedNode() const {
    const ShapeData& s = current_.shape;
    const int i = std::clamp(fixed_ - 1, 0, kMaxShapePoints - 1);
    return s.Kind == ST_NodeLine    ? s.NodePoints[size_t(i)]
           : s.Kind == ST_MultiLine ? s.MultiPoints[size_t(i)]
                                    : s.PolygonPoints[size_t(i)];
}

// ---------------------------------------------------------------------------
// Editing.

bool MeasureEngine::CanUndo() const {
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
    number_ = list_.Cursor() ? list_.Cursor()->options.Number : 0;
    notifyLayer();
    notifyState();
}

void MeasureEngine::ClearData(int mode) {
    clearPoints();
    inProgress_ = false;
    finished_ = false;
    list_.DeleteAllLink();
    number_ = 0;
    tableReset();
    if (overlap_ && mode == 1)
        recordClearedState();
    if (mode == 1) {
        rebuildBase(false);
    } else {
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
