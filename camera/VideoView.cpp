/*
 * The live picture is painted here. paintVideoFrame stretches a frame over a target rectangle, or
 * fills it black when there is no frame. A mirror is applied by scaling the painter about the
 * area's centre, and the visible layers are painted over the same area. The widget paints the
 * frame slot of its LatestFrame and repaints whenever its current layer stack reports a change.
 */
#include "camera/VideoView.h"

#include "camera/LatestFrame.h"
#include "camera/LiveDecoder.h"
#include "camera/PictureGeometry.h"

#include <QPaintEvent>
#include <QPainter>

namespace camera {

void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, int flipMode,
                     std::span<ViewLayer* const> layers) {
    // The numeric mode is turned into mirror axes by flipAxes.
    paintVideoFrame(painter, target, frame, flipAxes(flipMode), layers);
}

void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, FlipAxes axes,
                     std::span<ViewLayer* const> layers) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF area(target);
    if (frame.isNull()) {
        painter.fillRect(target, Qt::black);
    } else if (!axes.mirrorLeftRight && !axes.mirrorTopBottom) {
        painter.drawImage(area, frame); // straight: a plain copy when the sizes match
    } else {
        painter.save();
        // Translate, scale and translate back mirror the image about the area's centre, so it
        // keeps its place. For example, scale(-1, 1) maps x to 2*cx - x.
        painter.translate(area.center());
        painter.scale(axes.mirrorLeftRight ? -1 : 1, axes.mirrorTopBottom ? -1 : 1);
        painter.translate(-area.center());
        painter.drawImage(area, frame);
        painter.restore();
    }
    for (ViewLayer* layer : layers)
        if (layer && layer->isVisible())
            layer->paint(painter, area);
}

VideoView::VideoView(LatestFrame& frames, LayerStack& layers, QWidget* parent)
    : QWidget(parent), frames_(frames) {
    // Every paint covers the whole widget, either with the image or with black, so Qt need not
    // clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setLayers(layers);
}

void VideoView::setLayers(LayerStack& layers) {
    // The old stack's connection is dropped, so only the stack in use triggers repaints.
    disconnect(layersChanged_);
    layers_ = &layers;
    layersChanged_ = connect(&layers, &LayerStack::layersChanged, this, [this] { update(); });
    update();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A reduced picture comes already flipped for the mode it was decoded
    // under; only a change since then is left to the painter.
    const FrameSlot& slot = frames_.currentSlot();
    static const std::vector<ViewLayer*> none;
    // remainingFlip gives the part of flipMode_ that the slot's decode has not already applied.
    paintVideoFrame(painter, rect(), slot.picture, remainingFlip(slot, flipMode_),
                    layers_ ? layers_->inOrder() : none);
}

} // namespace camera
