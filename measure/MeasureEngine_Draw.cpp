// The drawing layer, the replay of the recorded shapes and the picture with
// the measurements burnt in.

#include "measure/MeasureEngine.h"

namespace measure {

QImage MeasureEngine::blankLayer() const {
    const QSize size = space();
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    QImage layer(size, QImage::Format_RGB32);
    layer.fill(Qt::white); // the overlay's transparent key
    return layer;
}

void MeasureEngine::drawRuler(QImage& bitmap, bool rendering) {
    const RulerContext context{control_.width(), mmPerScreenPixel_, rendering, rulerHidden_};
    setCaption(DrawScale(bitmap, scale_, context));
}

void MeasureEngine::setCaption(const QString& caption) {
    const bool changed = caption != caption_;
    caption_ = caption;
    if (changed && magnificationChanged)
        magnificationChanged();
}

MeasureRecord MeasureEngine::currentRecord() const {
    return {current_.shape, shapeOptions_, shapeSpace_};
}

// Draws a record mapped from its own space into the bitmap's and returns
// its table rows. The values are measured in the record's own space with
// the scale in force, so a redraw at another size reads the same.
std::vector<MeasureRow> MeasureEngine::drawRecord(QImage& bitmap, const MeasureRecord& r,
                                                  bool preview, bool withLabel) const {
    if (bitmap.isNull() || r.space.width() <= 0 || r.space.height() <= 0)
        return {};
    const float kx = static_cast<float>(bitmap.width()) / static_cast<float>(r.space.width());
    const float ky = static_cast<float>(bitmap.height()) / static_cast<float>(r.space.height());
    const ShapeData placed = mapShapePoints(r.shape, kx, ky);
    drawShape(bitmap, placed, r.options, preview);
    if (!withLabel)
        return {};
    const ScaleFactors f = scaleFactorsFor(scale_.CurrentH, scale_.CurrentV, r.space.width(),
                                           r.space.height(), r.space.width(), r.space.height());
    return ShowDrawInfo(bitmap, r.shape, r.options, f, scale_.Unit, &placed);
}

void MeasureEngine::rebuildBase(bool rebuildTable) {
    base_ = blankLayer();
    drawRuler(base_, false);
    if (overlap_) {
        if (rebuildTable)
            tableReset();
        for (const MeasureRecord* r : list_.shown()) {
            const std::vector<MeasureRow> rows = drawRecord(base_, *r, false, true);
            if (rebuildTable)
                sendRows(rows);
        }
    }
    layer_ = base_;
    if (!overlap_ && finished_)
        drawRecord(layer_, currentRecord(), false, true);
    if (inProgress_)
        showPreview();
}

void MeasureEngine::showPreview() {
    layer_ = base_;
    if (!inProgress_)
        return;
    // The label shows once the point that moves is the shape's last one.
    const ShapeModel* model = shapeModel(current_.shape.Kind);
    const bool lastPoint = model && model->labelWhilePlacing(progress_);
    drawRecord(layer_, currentRecord(), true, lastPoint);
}

QImage MeasureEngine::renderDrawing(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    // The indicator then shows the saved picture's magnification.
    drawRuler(out, true);
    if (overlap_) {
        for (const MeasureRecord* r : list_.shown())
            drawRecord(out, *r, false, true);
    } else if (finished_) {
        drawRecord(out, currentRecord(), false, true);
    }
    return out;
}

} // namespace measure
