/*
 * Plane geometry for measuring: distances, angles between vectors, the side of a chord, square and
 * circle drags, circumcentres, and the mapping from control pixels to picture pixels and to real
 * units. Every function takes and returns float but widens to long double before subtracting, so
 * differences of large, close coordinates keep their digits until the final narrowing. None of the
 * functions keeps state, so they may be called in any order and from any thread.
 */
#include "measure/Geometry.h"

#include <algorithm>
#include <cmath>

namespace measure {

using ld = long double;

// trunc rather than floor: -0.5 and 0.4 both truncate to 0 and so count as the same pixel.
bool sameWholePixel(FPoint a, FPoint b) {
    return std::trunc(a.x) == std::trunc(b.x) && std::trunc(a.y) == std::trunc(b.y);
}

float PixelDistance(float ax, float ay, float bx, float by) {
    const ld dx = static_cast<ld>(bx) - ax, dy = static_cast<ld>(by) - ay;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float ScaledDistance(float ax, float ay, float bx, float by, float sx, float sy) {
    const ld dx = (static_cast<ld>(bx) - ax) * sx, dy = (static_cast<ld>(by) - ay) * sy;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float VectorCosine(float a, float b, float c, float d, float e, float f, float g, float h,
                   bool cosOnly, bool* valid) {
    // u runs from (a, b) to (c, d), but v runs from (g, h) to (e, f): the second pair is taken in
    // the opposite order.
    const ld ux = static_cast<ld>(c) - a, uy = static_cast<ld>(d) - b;
    const ld vx = static_cast<ld>(e) - g, vy = static_cast<ld>(f) - h;
    const ld lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    if (valid)
        *valid = lu > 0 && lv > 0;
    // Returns before dividing by a zero length. NaN lengths fail this test too, since comparisons
    // with NaN are false.
    if (!(lu > 0 && lv > 0))
        return 0;
    // Rounding can push the quotient just past 1 for parallel vectors.
    const ld cosine = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0L, 1.0L);
    // acos of the clamped cosine lies in 0 to pi radians.
    return static_cast<float>(cosOnly ? cosine : std::acos(cosine));
}

bool SideOfChord(FPoint p1, FPoint p2, FPoint q) {
    // The sign of a cross product. For p1 (0,0), p2 (1,0), q (0,1): 0 + 1 + 0 - 0 = 1, so true. A
    // point on the chord gives 0 and counts as false.
    const ld v = (static_cast<ld>(p1.y) - p2.y) * q.x + (static_cast<ld>(p2.x) - p1.x) * q.y +
                 static_cast<ld>(p2.y) * p1.x - static_cast<ld>(p1.y) * p2.x;
    return v > 0;
}

float SquareFromDrag(float x1, float y1, float& x2, float& y2) {
    // Both deltas are cut to whole pixels first and the larger magnitude becomes the side. From
    // (10,10) to (13.7,5.2): dx 3, dy -4, side 4, so the corner becomes (14,6).
    const ld dx = std::trunc(static_cast<ld>(x2) - x1), dy = std::trunc(static_cast<ld>(y2) - y1);
    const ld side = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
    // A zero delta counts as negative, so a drag with no horizontal movement grows the square
    // leftwards.
    x2 = static_cast<float>(std::trunc(dx > 0 ? x1 + side : x1 - side));
    y2 = static_cast<float>(std::trunc(dy > 0 ? y1 + side : y1 - side));
    return static_cast<float>(side);
}

float CircleBoxFromDiameter(float x1, float y1, float x2, float y2, CircleBox* box) {
    const float l = PixelDistance(x1, y1, x2, y2);
    // The centre comes from the angle and half the length. A drag from (0,0) to (10,0) gives phi
    // 0, half 5 and centre (5,0).
    const ld phi = std::atan2(static_cast<ld>(y2) - y1, static_cast<ld>(x2) - x1);
    const ld half = l / 2.0L;
    const ld cx = x1 + half * std::cos(phi), cy = y1 + half * std::sin(phi);
    if (box) {
        box->centre = {static_cast<float>(cx), static_cast<float>(cy)};
        // The signs follow the drag direction, so left is the start side rather than the smaller
        // x. From (10,0) to (0,0): sxn is -1, cx 5, left 10 and right 0.
        const ld sxn = x2 >= x1 ? 1 : -1, syn = y2 >= y1 ? 1 : -1;
        box->left = static_cast<float>(cx - sxn * half);
        box->right = static_cast<float>(cx + sxn * half);
        box->top = static_cast<float>(cy - syn * half);
        box->bottom = static_cast<float>(cy + syn * half);
    }
    return l;
}

std::optional<FPoint> circumcentre(FPoint p1, FPoint p2, FPoint p3) {
    const ld x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    // m and n are the right-hand sides of the two perpendicular-bisector equations, and f is their
    // determinant, zero when the points are collinear or two of them coincide.
    const ld m = (x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1) / 2;
    const ld n = (x3 * x3 - x2 * x2 + y3 * y3 - y2 * y2) / 2;
    const ld f = (x2 - x1) * (y3 - y2) - (y2 - y1) * (x3 - x2);
    if (f == 0)
        return std::nullopt;
    const ld cx = ((y3 - y2) * m - (y2 - y1) * n) / f;
    const ld cy = ((x2 - x1) * n - (x3 - x2) * m) / f;
    // A determinant that is tiny but not zero can overflow the centre; such non-finite results
    // give nothing as well.
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return std::nullopt;
    return FPoint{static_cast<float>(cx), static_cast<float>(cy)};
}

ScaleFactors scaleFactorsFor(float currentH, float currentV, int pictureWidth, int pictureHeight,
                             int controlWidth, int controlHeight, bool burning, int bitmapWidth,
                             int bitmapHeight) {
    int w = 0, h = 0;
    // A control 640 wide showing a picture 1280 wide takes the control branch, so sx is currentH /
    // 640.
    if (burning)
        w = bitmapWidth, h = bitmapHeight;
    else if (controlWidth >= pictureWidth)
        w = pictureWidth, h = pictureHeight;
    else
        w = controlWidth, h = controlHeight;
    // Control and picture sizes are checked even when the bitmap branch was taken. The default
    // factors are 0, 0 and so invalid.
    if (w <= 0 || h <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || controlWidth <= 0 ||
        controlHeight <= 0)
        return {};
    return {static_cast<float>(static_cast<ld>(currentH) / w),
            static_cast<float>(static_cast<ld>(currentV) / h)};
}

std::optional<FPoint> measurementPoint(int x, int y, int controlWidth, int controlHeight,
                                       int pictureWidth, int pictureHeight) {
    if (controlWidth <= 0 || controlHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return std::nullopt;
    // Only the widths decide. A control narrower than the picture keeps control pixels, like
    // scaleFactorsFor's control branch; otherwise the point is scaled down and truncated: control
    // 1280, picture 640, x 101 gives 50.
    if (controlWidth < pictureWidth)
        return FPoint{static_cast<float>(x), static_cast<float>(y)};
    return FPoint{
        static_cast<float>(std::trunc(static_cast<ld>(pictureWidth) / controlWidth * x)),
        static_cast<float>(std::trunc(static_cast<ld>(pictureHeight) / controlHeight * y))};
}

} // namespace measure
