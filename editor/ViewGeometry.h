#pragma once

// Where the still's view sits in its panel, and the rules that move it:
// the fit, zoom in and out, the pan bounds, scrolling while a drag runs
// past the panel's edge, and the clamps that keep a dragged point on the
// visible part of the picture. Pure arithmetic, no widgets.
//
// The panel is PW x PH; the view is a rectangle inside it whose Left and
// Top are negative when it is larger than the panel and scrolled. Halves
// are truncated toward zero.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace editor {

// Zoom never goes past ten times the fitted size (the step is a tenth and
// the factor stays at or above one tenth), and never past this side.
constexpr float kZoomStep = 0.1f;
constexpr float kMinZoomShrink = 0.09f; // the tenth, less rounding
constexpr int kMaxViewSide = 32768;

struct ZoomState {
    float shrink = 1.0f; // the view is the base size divided by this
    float baseWidth = 0; // the view's size at the last fit
    float baseHeight = 0;
};

// The view of a picture fitted into the panel: scaled down by the larger
// of W/PW and H/PH when it is larger than the panel (sides truncated,
// never below one pixel), else at its own size; centred.
QRect fitView(QSize picture, QSize panel);

// The view at the picture's own size, centred.
QRect originalSizeView(QSize picture, QSize panel);

struct PanBounds {
    int minLeft, maxLeft, minTop, maxTop;
};
// Per axis: a view at least as large as the panel ranges from PW - W to 0;
// a smaller one is held at (PW - W) / 2.
PanBounds panBounds(QSize view, QSize panel);
QPoint clampToPan(QPoint topLeft, const PanBounds& bounds);

// One zoom step. `in` lowers the shrink factor by a tenth, else raises it.
// With `keepCentre` (panning is on) the picture point under the panel's
// centre stays put and the view is clamped to its pan bounds; otherwise
// the view is centred. Nothing when the step would pass the bounds.
struct ZoomResult {
    QRect view;
    ZoomState zoom;
};
std::optional<ZoomResult> zoomStep(const ZoomState& zoom, QRect view, QSize panel, bool in,
                                   bool keepCentre);

// The view's new top-left after the pointer (in view coordinates) moved
// to or past an edge of the panel while a drag runs: half the overshoot a
// move. A view smaller than the panel stays where its pan bounds hold it.
QPoint scrollAtEdges(QPoint pointer, QRect view, QSize panel);

// A dragged point in picture pixels (the view shows the picture 1:1 while
// drawing) kept on the part of the picture visible in the panel; the far
// bound is one past the last visible pixel.
QPoint clampPoint(QPoint p, QRect view, QSize panel);

// A pointer position on the view in picture pixels.
QPoint toPicture(QPoint viewPos, QSize picture, QSize view);

// Where the pasted picture is drawn: the start corner moved by the drag,
// then kept inside the view and inside the visible part of the panel (the
// last bounds win when the paste is larger than the panel).
QPoint pastePosition(QPoint start, QPoint drag, QSize paste, QRect view, QSize panel);
// The paste's start corner: the top-left of the visible part.
QPoint pasteStart(QSize picture, QRect view, QSize panel);

} // namespace editor
