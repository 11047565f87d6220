#pragma once

// The component's picture: the newest camera frame scaled into the widget
// with the flip, then the still, drawing and top layers over it. Pure white
// (0xFFFFFF) in the drawing and top layers is transparent, which is why
// chosen white is stored as 0xFFFFFE elsewhere.

#include "camera/PictureGeometry.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace camera {

class LatestFrame;

inline constexpr QRgb kLayerKeyColour = 0xFFFFFF;

// One picture layer over the video. The keyed copy (white made transparent)
// is rebuilt only after the picture changed, never per painted frame.
class VideoLayer {
public:
    explicit VideoLayer(bool colourKeyed) : keyed_(colourKeyed) {}

    void setPicture(const QImage& picture);
    // Direct access for drawing; call changed() afterwards.
    QImage& picture() { return picture_; }
    const QImage& picture() const { return picture_; }
    void changed() { dirty_ = true; }
    void clear();

    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    bool isEmpty() const { return picture_.isNull(); }

    // What is painted: the picture, with the key colour made transparent when
    // this layer is keyed.
    const QImage& composited();

private:
    QImage picture_;
    QImage keyedCopy_;
    bool keyed_;
    bool dirty_ = true;
    bool visible_ = false;
};

// Paints one video frame with its flip and the visible layers into `target`.
// Shared by the widget and the paint benchmark.
void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, int flipMode,
                     VideoLayer* const* layers, int layerCount);
// The same for a frame that may already be partly flipped: `flip` is what
// is left to do.
void paintVideoFrame(QPainter& painter, const QRect& target, const QImage& frame, FlipAxes flip,
                     VideoLayer* const* layers, int layerCount);

class VideoView : public QWidget {
    Q_OBJECT
public:
    VideoView(LatestFrame& frames, VideoLayer* still, VideoLayer* drawing, VideoLayer* top,
              QWidget* parent = nullptr);

    void setFlipMode(int mode) { flipMode_ = mode; }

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
    VideoLayer* layers_[3];
    int flipMode_ = 3;
};

} // namespace camera
