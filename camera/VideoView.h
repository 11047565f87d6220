#pragma once

// The component's picture: the newest camera frame scaled into the widget
// with the flip, then the layers of its stack over it, lowest first.

#include "camera/PictureGeometry.h"
#include "camera/ViewLayers.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <span>

class QPainter;

namespace camera {

class LatestFrame;

// Paints one video frame with its flip and the visible layers into `target`.
// Shared by the widget, the grab and the paint benchmark.
void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, int flipMode,
                     std::span<ViewLayer* const> layers);
// The same for a frame that may already be partly flipped: `flip` is what
// is left to do.
void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, FlipAxes flip,
                     std::span<ViewLayer* const> layers);

class VideoView : public QWidget {
    Q_OBJECT
public:
    VideoView(LatestFrame& frames, LayerStack& layers, QWidget* parent = nullptr);

    void setFlipMode(int mode) { flipMode_ = mode; }
    // The stack painted over the frame; it must outlive its use here.
    void setLayers(LayerStack& layers);
    LayerStack& layers() const { return *layers_; }

signals:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void doubleClicked(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override { emit mousePressed(event); }
    void mouseMoveEvent(QMouseEvent* event) override { emit mouseMoved(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { emit mouseReleased(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { emit doubleClicked(event); }

private:
    LatestFrame& frames_;
    QPointer<LayerStack> layers_;
    QMetaObject::Connection layersChanged_;
    int flipMode_ = 3;
};

} // namespace camera
