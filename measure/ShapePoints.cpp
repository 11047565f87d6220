/*
 * Point rules shared by the kinds' models. appendShapePoint grows the kind's own node or vertex
 * array. dsDrawLineShiftAction bends a line's moving end onto a horizontal, vertical or
 * calibration axis through the last fixed point. dsChangeP1P2RedefineP3 lets Ctrl exchange an
 * arc's chord ends and keeps P3 on the chord's perpendicular bisector.
 */
#include "measure/Shapes.h"

#include "measure/ShapeKinds.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The point rules the kinds' models share: node lists, the Shift
// constraint of lines and the chord exchange of arcs.

namespace measure {

using kinds::clampCount;
using kinds::ld;
using kinds::mid;

bool appendShapePoint(ShapeData& s, FPoint p) {
    int32_t* count = nullptr;
    FPoint* pts = nullptr;
    int capacity = kMaxShapePoints;
    switch (s.Kind) {
    case ST_NodeLine:
        count = &s.NodeCount, pts = s.NodePoints.data();
        break;
    case ST_MultiLine:
        count = &s.MultiCount, pts = s.MultiPoints.data();
        break;
    case ST_Polygon:
        count = &s.PolygonCount, pts = s.PolygonPoints.data();
        break;
    default:
        return false;
    }
    // The count is the index of the last stored point, so pts[n] is the point a repeat is checked
    // against. With 64 slots the last usable index is 63, so a list holds at most 64 points.
    const int n = std::clamp(*count, 0, capacity - 1);
    if (pts[n] == p || n + 1 >= capacity)
        return false;
    *count = n + 1;
    pts[n + 1] = p;
    // The polygon keeps a copy of vertex 0 just past its last vertex, at index 64 at most, so its
    // outline closes.
    if (s.Kind == ST_Polygon)
        s.PolygonPoints[static_cast<size_t>(n + 2)] = s.PolygonPoints[0];
    return true;
}

FPoint dsDrawLineShiftAction(const ShapeData& s, FPoint p, bool shift, int calibrationAxis,
                             float* calibrationLength) {
    // Node and multiple lines measure from their last fixed node; every other kind, and a node
    // shape with nothing fixed yet, measures from P1.
    FPoint ref = s.P1;
    if (s.Kind == ST_NodeLine && s.NodeCount > 0)
        ref = s.NodePoints[static_cast<size_t>(clampCount(s.NodeCount - 1))];
    else if (s.Kind == ST_MultiLine && s.MultiCount > 0)
        ref = s.MultiPoints[static_cast<size_t>(clampCount(s.MultiCount - 1))];
    if (shift) {
        // The smaller of the truncated horizontal and vertical offsets is dropped. With ref
        // (10,10) and p (12,50), 2 < 40, so x becomes 10 and the line is vertical; a tie snaps y
        // instead.
        if (std::fabs(std::trunc(static_cast<ld>(ref.x) - p.x)) <
            std::fabs(std::trunc(static_cast<ld>(ref.y) - p.y)))
            p.x = std::trunc(ref.x);
        else
            p.y = std::trunc(ref.y);
        return p;
    }
    if (calibrationAxis == 1)
        p.y = std::trunc(ref.y);
    else if (calibrationAxis == 2)
        p.x = std::trunc(ref.x);
    // Axis 0 with a pointer reports the free length too.
    if (calibrationLength && calibrationAxis >= 0)
        *calibrationLength = PixelDistance(p.x, p.y, ref.x, ref.y);
    return p;
}

void dsChangeP1P2RedefineP3(ShapeData& s, bool ctrl, bool shift, bool& swapArmed) {
    // Holding Ctrl swaps only once; releasing it re-arms. PX keeps the P1 from before the swap.
    if (ctrl && swapArmed) {
        s.PX = s.P1;
        std::swap(s.P1, s.P2);
        swapArmed = false;
    } else if (!ctrl) {
        swapArmed = true;
    }
    if (shift)
        return;
    const ld l = PixelDistance(s.P1.x, s.P1.y, s.P2.x, s.P2.y);
    // Coincident chord ends give no direction to divide by, so P3 is left alone.
    if (!(l > 0))
        return;
    const FPoint m = mid(s.P1, s.P2);
    const ld d = PixelDistance(m.x, m.y, s.P3.x, s.P3.y);
    const ld dx = static_cast<ld>(s.P2.x) - s.P1.x, dy = static_cast<ld>(s.P2.y) - s.P1.y;
    // P3 moves along the chord's unit normal (−dy, dx)/l. For example, P1 (0,0), P2 (10,0) and P3
    // (7,4) give m (5,0) and d ≈ 4.47, so P3 becomes (5, 4.47) or (5, −4.47).
    if (SideOfChord(s.P1, s.P2, s.P3))
        s.P3 = {static_cast<float>(m.x - d * dy / l), static_cast<float>(m.y + d * dx / l)};
    else
        s.P3 = {static_cast<float>(m.x + d * dy / l), static_cast<float>(m.y - d * dx / l)};
}

} // namespace measure
