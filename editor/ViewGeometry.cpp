#include "editor/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

using ld = long double;

// Real sizes become whole pixels by truncation, kept in 1..kMaxViewSide
// before the conversion so an extreme ratio is never undefined.
int toSide(ld v) {
    if (!(v >= 1))
        return 1;
    if (v >= kMaxViewSide)
        return kMaxViewSide;
    return int(std::trunc(v));
}

QRect centred(QSize size, QSize panel) {
    return {(panel.width() - size.width()) / 2, (panel.height() - size.height()) / 2, size.width(),
            size.height()};
}

} // namespace

QRect fitView(QSize picture, QSize panel) {
    if (picture.isEmpty() || panel.isEmpty())
        return {0, 0, std::max(0, picture.width()), std::max(0, picture.height())};
    QSize size = picture;
    if (picture.width() > panel.width() || picture.height() > panel.height()) {
        // Scaled by the larger of W/PW and H/PH, worked out in whole
        // numbers so a side that divides evenly is never a pixel short.
        const qint64 w = picture.width(), h = picture.height();
        const qint64 pw = panel.width(), ph = panel.height();
        if (w * ph >= h * pw)
            size = QSize(int(pw), int(std::max<qint64>(1, h * pw / w)));
        else
            size = QSize(int(std::max<qint64>(1, w * ph / h)), int(ph));
    }
    return centred(size, panel);
}

QRect originalSizeView(QSize picture, QSize panel) {
    return centred(picture, panel);
}

PanBounds panBounds(QSize view, QSize panel) {
    PanBounds b{};
    if (view.width() >= panel.width()) {
        b.minLeft = panel.width() - view.width();
        b.maxLeft = 0;
    } else {
        b.minLeft = b.maxLeft = (panel.width() - view.width()) / 2;
    }
    if (view.height() >= panel.height()) {
        b.minTop = panel.height() - view.height();
        b.maxTop = 0;
    } else {
        b.minTop = b.maxTop = (panel.height() - view.height()) / 2;
    }
    return b;
}

QPoint clampToPan(QPoint topLeft, const PanBounds& b) {
    int left = topLeft.x(), top = topLeft.y();
    if (left > b.maxLeft)
        left = b.maxLeft;
    if (left < b.minLeft)
        left = b.minLeft;
    if (top > b.maxTop)
        top = b.maxTop;
    if (top < b.minTop)
        top = b.minTop;
    return {left, top};
}

std::optional<ZoomResult> zoomStep(const ZoomState& zoom, QRect view, QSize panel, bool in,
                                   bool keepCentre) {
    // The factor is a single float; the step is taken in long double and
    // stored back, as every zoom before it was.
    const float shrink = float(ld(zoom.shrink) + (in ? -ld(kZoomStep) : ld(kZoomStep)));
    if (!(shrink >= kMinZoomShrink) || view.isEmpty())
        return std::nullopt;
    const ld w = ld(zoom.baseWidth) / shrink, h = ld(zoom.baseHeight) / shrink;
    if (!(w < kMaxViewSide && h < kMaxViewSide))
        return std::nullopt;
    const QSize size(toSide(w), toSide(h));
    ZoomResult r{QRect(QPoint(), size), zoom};
    r.zoom.shrink = shrink;
    if (!keepCentre) {
        r.view = centred(size, panel);
        return r;
    }
    const int halfW = panel.width() / 2, halfH = panel.height() / 2;
    const ld rx = ld(view.left() - halfW) / view.width();
    const ld ry = ld(view.top() - halfH) / view.height();
    const auto toCoord = [](ld v) {
        return int(std::clamp<ld>(std::trunc(v), -ld(kMaxViewSide) * 2, ld(kMaxViewSide) * 2));
    };
    const PanBounds b = panBounds(size, panel);
    // Left is clamped before Top's bounds are looked at, as the user sees
    // the view settle sideways first.
    const QPoint clamped = clampToPan(
        QPoint(toCoord(size.width() * rx + halfW), toCoord(size.height() * ry + halfH)), b);
    r.view.moveTopLeft(clamped);
    return r;
}

QPoint scrollAtEdges(QPoint pointer, QRect view, QSize panel) {
    const int x = pointer.x(), y = pointer.y();
    const int w = view.width(), h = view.height();
    const int pw = panel.width(), ph = panel.height();
    int left = view.left(), top = view.top();
    if (y <= -top) {
        top -= (y + top) / 2;
        if (top >= 0)
            top = 0;
    }
    if (x <= -left) {
        left -= (x + left) / 2;
        if (left >= 0)
            left = 0;
    }
    if (const int b = ph - top; y >= b) {
        top -= (y - b) / 2;
        if (ph >= top + h)
            top = ph - h;
    }
    if (const int b = pw - left; x >= b) {
        left -= (x - b) / 2;
        if (pw >= left + w)
            left = pw - w;
    }
    // A view smaller than the panel has nowhere to scroll: without this the
    // steps above would push it against the far edge.
    return clampToPan({left, top}, panBounds(view.size(), panel));
}

QPoint clampPoint(QPoint p, QRect view, QSize panel) {
    int x = p.x(), y = p.y();
    if (x < 1)
        x = 0;
    if (y < 1)
        y = 0;
    if (y >= view.height())
        y = view.height();
    if (x >= view.width())
        x = view.width();
    if (view.top() + y < 1)
        y = -view.top();
    if (view.left() + x < 1)
        x = -view.left();
    if (view.top() + y >= panel.height())
        y = panel.height() - view.top();
    if (view.left() + x >= panel.width())
        x = panel.width() - view.left();
    return {x, y};
}

QPoint toPicture(QPoint viewPos, QSize picture, QSize view) {
    if (view.isEmpty())
        return {};
    // trunc(picture side / view side x pos), as a whole-number quotient.
    const auto map = [](int pos, int pictureSide, int viewSide) {
        return int(qint64(pos) * pictureSide / viewSide);
    };
    return {map(viewPos.x(), picture.width(), view.width()),
            map(viewPos.y(), picture.height(), view.height())};
}

QPoint pastePosition(QPoint start, QPoint drag, QSize paste, QRect view, QSize panel) {
    int x = start.x() + drag.x(), y = start.y() + drag.y();
    const int pw = paste.width(), ph = paste.height();
    if (y < 1)
        y = 0;
    if (x < 1)
        x = 0;
    if (y + ph >= view.height())
        y = view.height() - ph;
    if (x + pw >= view.width())
        x = view.width() - pw;
    if (y <= -view.top())
        y = -view.top();
    if (x <= -view.left())
        x = -view.left();
    if (y + ph >= panel.height() - view.top())
        y = panel.height() - view.top() - ph;
    if (x + pw >= panel.width() - view.left())
        x = panel.width() - view.left() - pw;
    return {x, y};
}

QPoint pasteStart(QSize picture, QRect view, QSize panel) {
    return {picture.width() < panel.width() ? 0 : -view.left(),
            picture.height() < panel.height() ? 0 : -view.top()};
}

} // namespace editor
