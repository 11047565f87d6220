#include "camera/VideoView.h"

#include "camera/LatestFrame.h"
#include "camera/LiveDecoder.h"
#include "camera/PictureGeometry.h"

#include <QPaintEvent>
#include <QPainter>

namespace camera {

void VideoLayer::setPicture(const QImage& picture) {
    picture_ = picture;
    dirty_ = true;
}

void VideoLayer::clear() {
    picture_ = QImage();
    keyedCopy_ = QImage();
    dirty_ = true;
}

const QImage& VideoLayer::composited() {
    if (!keyed_ || picture_.isNull())
        return picture_;
    if (dirty_) {
        const QImage src = picture_.format() == QImage::Format_RGB32
                               ? picture_
                               : picture_.convertToFormat(QImage::Format_RGB32);
        if (keyedCopy_.size() != src.size())
            keyedCopy_ = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < src.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            QRgb* d = reinterpret_cast<QRgb*>(keyedCopy_.scanLine(y));
            for (int x = 0; x < src.width(); ++x)
                d[x] = (s[x] & 0xFFFFFF) == kLayerKeyColour ? 0u : (s[x] | 0xFF000000u);
        }
        dirty_ = false;
    }
    return keyedCopy_;
}

void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, int flipMode,
                     VideoLayer* const* layers, int layerCount) {
    paintVideoFrame(painter, target, frame, flipAxes(flipMode), layers, layerCount);
}

void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, FlipAxes axes,
                     VideoLayer* const* layers, int layerCount) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF area(target);
    if (frame.isNull()) {
        painter.fillRect(target, Qt::black);
    } else if (!axes.mirrorLeftRight && !axes.mirrorTopBottom) {
        painter.drawImage(area, frame); // straight: a plain copy when the sizes match
    } else {
        painter.save();
        painter.translate(area.center());
        painter.scale(axes.mirrorLeftRight ? -1 : 1, axes.mirrorTopBottom ? -1 : 1);
        painter.translate(-area.center());
        painter.drawImage(area, frame);
        painter.restore();
    }
    for (int i = 0; i < layerCount; ++i) {
        VideoLayer* layer = layers[i];
        if (!layer || !layer->isVisible() || layer->isEmpty())
            continue;
        painter.drawImage(area, layer->composited());
    }
}

VideoView::VideoView(LatestFrame& frames, VideoLayer* still, VideoLayer* drawing, VideoLayer* top,
                     QWidget* parent)
    : QWidget(parent), frames_(frames), layers_{still, drawing, top} {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A reduced picture comes already flipped for the mode it was decoded
    // under; only a change since then is left to the painter.
    const FrameSlot& slot = frames_.currentSlot();
    paintVideoFrame(painter, rect(), slot.picture, remainingFlip(slot, flipMode_), layers_, 3);
}

} // namespace camera
