#include "library/ImageViewLayout.h"

#include <algorithm>
#include <cmath>

namespace library {

namespace {

// A border of two pixels on each side of the picture, and room for a
// scroll bar across the other direction when that one overflows.
constexpr int kBorder = 4;
constexpr int kScrollBar = 20;
constexpr int kOverflowSlack = 16;

} // namespace

QSize viewerScrollBoxSize(const ViewerFitInput& in) {
    const int w = in.picture.width();
    const int h = in.picture.height();
    int width = in.workArea.width() - in.frame.width();
    if (width >= w)
        width = w + (h > in.workArea.height() + kOverflowSlack ? kScrollBar : kBorder);
    int height = in.workArea.height() - in.frame.height() - in.toolbarHeight;
    if (height >= h)
        height = h + (w > in.workArea.width() + kOverflowSlack ? kScrollBar : kBorder);
    return QSize(std::max(width, 1), std::max(height, 1));
}

QRect printTargetRect(QSize image, int dpiX, int dpiY) {
    // The scale in single precision, as the page mapping has always used.
    const float sx = float(double(std::max(dpiX, 0)) * 0.010416666666666666667);
    const float sy = float(double(std::max(dpiY, 0)) * 0.010416666666666666667);
    auto side = [](int pixels, float s) {
        const double v = std::trunc(double(std::max(pixels, 0)) * double(s));
        return int(std::clamp(v, 0.0, 2147483647.0));
    };
    return QRect(0, 0, side(image.width(), sx), side(image.height(), sy));
}

} // namespace library
