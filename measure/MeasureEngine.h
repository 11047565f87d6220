#pragma once

// Measuring on the picture: the mouse places the points of a shape, the
// finished shape is drawn with its label and its values go to the table of
// results; with overlap the finished shapes are kept in a list that can be
// undone, redone and drawn again at any size. The engine knows no widgets:
// it is fed mouse positions in the video control and the sizes of the
// control and the picture, and it draws into a picture of its own (the
// drawing layer) that the view shows over the video.
//
// Coordinates. Points are kept in the picture's pixels while the control is
// at least as wide as the picture, else in the control's; the drawing layer
// has the size of that space. Every record keeps the size of the space it
// was drawn in and is mapped into the space of the moment when it is drawn,
// so resizing the window or changing the picture never rewrites a record.

#include "measure/MeasureList.h"
#include "measure/Ruler.h"
#include "measure/Shapes.h"

#include <QImage>
#include <QMouseEvent>
#include <QSize>

#include <functional>

namespace measure {

class MeasureTableSink;

struct MouseInput {
    enum Button { Left, Right, Middle };
    Button button = Left;
    int x = 0, y = 0; // in the video control
    bool shift = false;
    bool ctrl = false;
};

// A window system's mouse event as the engine reads it.
MouseInput mouseInputOf(const QMouseEvent& e);

class MeasureEngine {
public:
    // The engine reads the scale and the label options in force from their
    // owner; they must outlive it.
    MeasureEngine(ScaleState& scale, LabelOptions& options);
    MeasureEngine(const MeasureEngine&) = delete;
    MeasureEngine& operator=(const MeasureEngine&) = delete;

    // --- where it draws ---
    // The video control and the picture mapped into it; either change
    // redraws at the new size (ChangeWindows).
    void setViewSizes(QSize control, QSize picture);
    QSize controlSize() const { return control_; }
    QSize pictureSize() const { return picture_; }
    // The coordinate space of points and of the drawing layer.
    QSize space() const;
    void setTableSink(MeasureTableSink* sink) { sink_ = sink; }
    // Millimetres per screen pixel, for the magnification.
    void setMmPerScreenPixel(float mm) { mmPerScreenPixel_ = mm; }
    // The ruler is left out (the calibration window's "Display ruler" off).
    void setRulerHidden(bool hidden);
    // Calibration: lines only, the axis held by `axis` (1 horizontal, 2
    // vertical) and the pixel length of the line followed.
    void setCalibration(bool active, int axis);
    float calibrationPixelLength() const { return calibrationLength_; }

    // --- the draw-style menu, the pen and the overlap ---
    // ST_None turns drawing off; another kind than the engine's discards the
    // drawing unless the overlap keeps it.
    void setSelectedKind(int kind);
    int selectedKind() const { return selected_; }
    bool drawingDisabled() const { return drawingDisabled_; }
    // Pen style 1..7 (6 and 7 are solid lines 2 and 3 pixels wide) and
    // colour 0x00BBGGRR; pure white is kept one step off.
    void setPen(int style, uint32_t colour);
    int penStyle() const { return penStyle_; }
    uint32_t penColour() const { return penColour_; }
    // The overlap button: keeps every finished shape; switching clears.
    void setOverlap(bool on);
    bool overlap() const { return overlap_; }

    // --- the mouse ---
    void mousePress(const MouseInput& in);
    void mouseMove(const MouseInput& in);
    void mouseRelease(const MouseInput& in);
    // A double click that the window took for itself: the next release is
    // not a click.
    void ignoreNextRelease() { ignoreRelease_ = true; }

    // --- editing ---
    void UndoList();
    void RedoList();
    // mode 1 also draws the ruler again; with overlap it leaves the cleared
    // state as the first record, which undo cannot pass.
    void ClearData(int mode);
    bool CanUndo() const;
    bool CanRedo() const;
    bool ShapeInProgress() const { return inProgress_; }
    // Draws everything again for the current sizes and scale (after a
    // resize, a new picture, a new scale); the table is left alone.
    void ChangeWindows();

    // --- results ---
    const QImage& drawingLayer() const { return layer_; }
    const MeasureList& list() const { return list_; }
    const ShapeData& currentShape() const { return current_.shape; }
    // The shape of the last finish, as drawn without overlap.
    bool hasFinishedShape() const { return finished_; }
    int measurementNumber() const { return number_; }
    // The magnification indicator's caption after the last ruler drawing.
    const QString& magnificationCaption() const { return caption_; }

    // The picture with the ruler, the magnification and every shown
    // measurement burnt in, at the picture's own size. No table rows. The
    // magnification caption becomes the rendered picture's.
    QImage renderDrawing(const QImage& picture);

    // Told after the drawing layer changed, and after undo, redo or the
    // shape in progress changed.
    std::function<void()> layerChanged;
    std::function<void()> stateChanged;
    // Told after the magnification caption changed: a ruler drawn on screen
    // or a picture rendered for saving.
    std::function<void()> magnificationChanged;

private:
    std::optional<FPoint> map(const MouseInput& in) const;
    // The mouse's point as the shape's model takes it (with the calibration's
    // held axis and length while calibrating).
    PointInput pointInput(FPoint at, const MouseInput& in);
    void startShape(FPoint p1);
    void finishShape();
    void abandonShape();
    void clearPoints();

    QImage blankLayer() const;
    void drawRuler(QImage& bitmap, bool rendering);
    void rebuildBase(bool rebuildTable);
    // After the cursor moved: the picture, the table and the numbering as
    // the list stands up to it.
    void showListUpToCursor();
    void showPreview();
    void showFinished();
    std::vector<MeasureRow> drawRecord(QImage& bitmap, const MeasureRecord& r, bool preview,
                                       bool withLabel) const;
    MeasureRecord currentRecord() const;
    void recordClearedState();
    void tableReset();
    void sendRows(const std::vector<MeasureRow>& rows);
    void notifyLayer();
    void notifyState();
    void setCaption(const QString& caption);

    ScaleState& scale_;
    LabelOptions& options_;
    MeasureTableSink* sink_ = nullptr;
    QSize control_, picture_;
    float mmPerScreenPixel_ = 0;
    bool rulerHidden_ = false;
    bool calibrating_ = false;
    int calibrationAxis_ = 0;
    float calibrationLength_ = 0;

    int selected_ = ST_Line;
    bool drawingDisabled_ = false;
    int penStyle_ = 1;
    uint32_t penColour_ = 0x0000FF;
    bool overlap_ = false;

    CurrentShapeState current_;
    LabelOptions shapeOptions_; // the options the shape in progress is drawn with
    QSize shapeSpace_;          // the space the current shape's points are in
    bool inProgress_ = false;
    bool finished_ = false;
    bool ignoreRelease_ = false;
    ShapeProgress progress_; // how far the shape in progress has come
    int number_ = 0;
    int lastFinishedNumber_ = 0; // the number of the last shape finished since the clear

    MeasureList list_;
    QImage base_;  // ruler and the shown records
    QImage layer_; // base plus the shape being drawn
    QString caption_;
};

} // namespace measure
