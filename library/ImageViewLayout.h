#pragma once

// The sizes of the image viewer and of a printed still, as plain rules.

#include <QRect>
#include <QSize>

namespace library {

struct ViewerFitInput {
    QSize picture;         // the still, shown pixel for pixel
    QSize workArea;        // the screen's work area
    QSize frame;           // window size minus client size
    int toolbarHeight = 0; // the image-processing toolbar while it is in the viewer
};

// FitViewer: the scroll box around the picture. Wide enough for the
// picture plus its border, and for a vertical scroll bar when the picture
// is taller than the work area; no wider than the work area allows; the
// same for the height.
QSize viewerScrollBoxSize(const ViewerFitInput& in);

// PrintViewImage: where a still of `image` pixels lands on a page of a
// printer with the given resolutions: one pixel is a ninety-sixth of an
// inch in each direction, from the page's top-left corner, nothing fitted.
QRect printTargetRect(QSize image, int dpiX, int dpiY);

} // namespace library
