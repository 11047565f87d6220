// Lines, node lines, multiple lines and polygons: the kinds whose points
// are lines' ends or a list of nodes.

#include "measure/ShapeKinds.h"

#include <cmath>

namespace measure::kinds {

namespace {

// The Shift constraint of the line kinds, and during calibration the held
// axis and the line's pixel length.
FPoint constrainedLinePoint(const ShapeData& s, const PointInput& in) {
    // The record s is passed as the reference the constraint works from.
    return dsDrawLineShiftAction(s, in.at, in.shift, in.calibrationAxis, in.calibrationLength);
}

class LineShape : public ShapeModel {
public:
    explicit LineShape(bool auxiliary) : auxiliary_(auxiliary) {}
    int clicksToFinish() const override { return 2; }
    void follow(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        // The pointer goes through the Shift and calibration constraint before the base class sees
        // it. The copy leaves the caller's input unchanged.
        PointInput held = in;
        held.at = constrainedLinePoint(s, in);
        ShapeModel::follow(s, progress, held);
    }
    Placement place(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        PointInput held = in;
        held.at = constrainedLinePoint(s, in);
        return ShapeModel::place(s, progress, held);
    }
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        if (sameWholePixel(s.P1, s.P2))
            return {};
        // The length is the scaled distance between the two ends.
        return single(MeasureItem::Length, scaled(s.P1, s.P2, f));
    }
    int selectedItem(const LabelOptions& o) const override { return o.LineItem; }
    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        // While the line is drawn, only the dotted drag shows.
        if (preview) {
            drawPreviewDrag(p, s.P1, s.P2);
            return;
        }
        p.drawLine(qp(s.P1), qp(s.P2));
        // Auxiliary lines get end bars on their finished form.
        if (auxiliary_)
            EndBars(p, s.P1, s.P2);
    }

protected:
    LabelAnchor anchor(const ShapeData& s) const override {
        LabelAnchor a = ShapeModel::anchor(s);
        // Marks the label anchor as a line.
        a.line = true;
        return a;
    }

private:
    bool auxiliary_;
};

// Node lines, multiple lines and polygons collect nodes 0..count; while
// the shape is drawn the node after the fixed ones follows the pointer. A
// right click ends the shape once it has a segment; so does the click that
// fixes the 64th node.
class NodeShape : public ShapeModel {
public:
    // No fixed number of clicks: the shape ends only when place() returns Finished.
    int clicksToFinish() const override { return 0; }
    void acceptPoint(ShapeData& s, int, FPoint p) const override { appendShapePoint(s, p); }

    // Node 0 is P1, the count is 0 and one node is fixed. A polygon also keeps its closing copy of
    // vertex 0 in slot 1.
    void start(ShapeData& s, ShapeProgress& progress, FPoint p1) const override {
        ShapeModel::start(s, progress, p1);
        points(s)[0] = p1;
        count(s) = 0;
        progress.fixed = 1;
        if (closed())
            points(s)[1] = p1;
    }

    // The moving node takes index `fixed`, just after the fixed ones.
    void follow(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        const FPoint p = pointFor(s, progress, in);
        const int fixed = progress.fixed;
        // Nothing moves once every slot is fixed, which keeps the write inside the arrays.
        if (fixed < 1 || fixed >= kMaxShapePoints)
            return;
        points(s)[fixed] = p;
        // The moving node counts as the last one; for example, 3 fixed nodes give nodes 0..3 and a
        // count of 3.
        count(s) = fixed;
        if (closed())
            points(s)[fixed + 1] = points(s)[0];
        s.P2 = p;
    }

    Placement place(ShapeData& s, ShapeProgress& progress, const PointInput& in) const override {
        int& fixed = progress.fixed;
        // A right click is ignored before there is a segment: with nothing fixed, or with only P1
        // fixed and the pointer still on P1.
        if (in.right && (fixed < 1 || (fixed == 1 && in.at == s.P1)))
            return Placement::Ignored;
        // The release is counted even when the point repeats and is not added.
        ++progress.releases;
        const FPoint p = pointFor(s, progress, in);
        // A point equal to the last fixed node is not added, so a double click adds no zero-length
        // segment.
        const bool repeats = p == lastFixed(s, progress);
        if (!repeats && fixed < kMaxShapePoints) {
            points(s)[fixed] = p;
            ++fixed;
        }
        // The count drops back to the fixed nodes, without the moving one.
        count(s) = fixed - 1;
        if (closed())
            points(s)[fixed] = points(s)[0];
        s.P2 = lastFixed(s, progress);
        // A right click finishes once it has added a node and at least two are fixed. A left click
        // finishes only when it fixes the last slot, kMaxShapePoints.
        const bool done = in.right ? !repeats && fixed >= 2 : !repeats && fixed >= kMaxShapePoints;
        return done ? Placement::Finished : Placement::Placed;
    }

    // Labels are shown while the nodes are still being placed.
    bool labelWhilePlacing(const ShapeProgress&) const override { return true; }

protected:
    virtual int32_t& count(ShapeData& s) const = 0;
    virtual FPoint* points(ShapeData& s) const = 0;
    // Polygons keep a copy of vertex 0 after the last vertex.
    virtual bool closed() const { return false; }
    // Node and multiple lines are lines: Shift and calibration hold them.
    virtual bool isLine() const { return true; }

private:
    // The point a mouse position gives; a line's constraint takes the last
    // fixed node as its reference.
    FPoint pointFor(ShapeData& s, const ShapeProgress& progress, const PointInput& in) const {
        // Polygons are not lines, so they take the raw pointer position.
        if (!isLine())
            return in.at;
        // The count is set to the fixed nodes (clamped) before the constraint reads the record.
        // follow() and place() set the count again afterwards.
        count(s) = std::min(progress.fixed, kMaxShapePoints - 1);
        return constrainedLinePoint(s, in);
    }
    FPoint lastFixed(ShapeData& s, const ShapeProgress& progress) const {
        // clampCount keeps the index inside the array; for example, 0 fixed nodes give index 0.
        return points(s)[clampCount(progress.fixed - 1)];
    }
};

class PolylineShape : public NodeShape {
public:
    explicit PolylineShape(bool multi) : multi_(multi) {}

    // Clamped so that nodes[n] stays a valid index.
    static int count(const ShapeData& s, bool multi) {
        return clampCount(multi ? s.MultiCount : s.NodeCount);
    }
    static const FPoint* nodes(const ShapeData& s, bool multi) {
        return multi ? s.MultiPoints.data() : s.NodePoints.data();
    }

    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const int n = count(s, multi_);
        const FPoint* v = nodes(s, multi_);
        // A count below 1 means there is no segment yet.
        if (n < 1)
            return {};
        if (!multi_) {
            // The sum is kept in single precision as it grows, like the
            // polygon's perimeter.
            float sum = 0;
            for (int i = 0; i < n; ++i)
                sum = static_cast<float>(static_cast<ld>(sum) + scaled(v[i], v[i + 1], f));
            return single(MeasureItem::Length, sum);
        }
        std::vector<MeasuredValue> segs;
        for (int i = 0; i < n; ++i) {
            const float l = scaled(v[i], v[i + 1], f);
            // Segments are listed up to the first zero-length one, which ends the list.
            if (l == 0)
                break;
            segs.push_back({MeasureItem::Length, l});
        }
        if (segs.empty())
            return {};
        // One group holding one length per segment.
        return {segs};
    }
    int selectedItem(const LabelOptions& o) const override { return o.LineItem; }

    std::vector<LabelRequest> labels(const ShapeData& s, ScaleFactors f, const LabelOptions& o,
                                     const ShapeData& placed) const override {
        // Node lines get a single label from the base class.
        if (!multi_)
            return ShapeModel::labels(s, f, o, placed);
        const auto groups = valueGroups(s, f);
        if (groups.empty())
            return {};
        // Label positions come from the `placed` record, while the values come from s.
        const FPoint* v = nodes(placed, true);
        const int w = labelReferenceWidth(), th = labelTextHeight();
        // With no item selected, each label keeps its position but gets an empty value.
        const bool none = selectedItem(o) == 0;
        std::vector<LabelRequest> out;
        for (size_t i = 0; i < groups[0].size(); ++i) {
            LabelAnchor a{v[i], mid(v[i], v[i + 1]), v[i + 1], true};
            LabelRequest r;
            r.value = none ? MeasuredValue{} : groups[0][i];
            r.at = labelPosition(a, o.LabelPosition, w);
            // Neighbouring labels of a nearly horizontal run would overlap.
            if (i % 2 == 0 && std::fabs(static_cast<ld>(v[i + 1].y) - v[i].y) <= th)
                r.at.y -= th;
            out.push_back(r);
        }
        return out;
    }

    void draw(QPainter& p, const ShapeData& s, int, bool preview) const override {
        const int n = count(s, multi_);
        const FPoint* v = nodes(s, multi_);
        const QPen pen = p.pen();
        // In a preview the last segment is the one following the pointer; it is drawn dotted with
        // end bars after the fixed ones.
        const int fixed = preview ? n - 1 : n;
        for (int i = 0; i < fixed; ++i) {
            p.drawLine(qp(v[i]), qp(v[i + 1]));
            if (multi_)
                EndTicks(p, v[i], v[i + 1], 10);
        }
        if (preview && n >= 1) {
            p.setPen(previewPen(pen));
            p.drawLine(qp(v[n - 1]), qp(v[n]));
            EndBars(p, v[n - 1], v[n]);
            p.setPen(pen);
        }
        // A 7-pixel circle marks every node, including the moving one.
        for (int i = 0; i <= n; ++i)
            p.drawEllipse(QRectF(v[i].x - 3, v[i].y - 3, 7, 7));
    }

protected:
    int32_t& count(ShapeData& s) const override { return multi_ ? s.MultiCount : s.NodeCount; }
    FPoint* points(ShapeData& s) const override {
        return multi_ ? s.MultiPoints.data() : s.NodePoints.data();
    }
    LabelAnchor anchor(const ShapeData& s) const override {
        const FPoint* v = nodes(s, multi_);
        const int n = count(s, multi_);
        // The label spans the first node to the last.
        return {v[0], mid(v[0], v[n]), v[n], true};
    }

private:
    bool multi_;
};

class PolygonShape : public NodeShape {
public:
    std::vector<std::vector<MeasuredValue>> valueGroups(const ShapeData& s,
                                                        ScaleFactors f) const override {
        const int n = clampCount(s.PolygonCount);
        if (n < 1)
            return {};
        const auto& v = s.PolygonPoints;
        // Any index past n wraps to vertex 0, which closes the polygon.
        auto vertex = [&](int i) { return i > n ? v[0] : v[i]; };
        // The perimeter is kept in single precision as it grows; the area's
        // sum of cross products in extended precision until it is stored.
        float perimeter = 0;
        // With only two vertices (n = 1) the single segment v0-v1 is counted once. Otherwise the
        // closing edge vn-v0 is added; a triangle (n = 2) gives three segments.
        const int last = n <= 1 ? 0 : n;
        for (int i = 0; i <= last; ++i)
            perimeter = static_cast<float>(static_cast<ld>(perimeter) +
                                           scaled(vertex(i), vertex(i + 1), f));
        ld area = 0;
        if (n > 1) {
            ld sum = 0;
            for (int i = 0; i <= n; ++i) {
                const FPoint a = vertex(i), b = vertex(i + 1);
                // The shoelace sum over every edge, closing edge included. For the unit square
                // (0,0),(1,0),(1,1),(0,1) with factors of 1 the sum is -2, so the area is 1.
                sum += (static_cast<ld>(b.x) * f.sx) * (static_cast<ld>(a.y) * f.sy) -
                       (static_cast<ld>(b.y) * f.sy) * (static_cast<ld>(a.x) * f.sx);
            }
            area = std::fabs(sum) / 2;
        }
        return {{{MeasureItem::Perimeter, perimeter}}, {{MeasureItem::Area, area}}};
    }
    int selectedItem(const LabelOptions& o) const override { return o.PolygonItem; }
    // drawPolygon closes the outline itself, from vertex n back to vertex 0.
    void draw(QPainter& p, const ShapeData& s, int, bool) const override {
        const int n = clampCount(s.PolygonCount);
        QPolygonF poly;
        for (int i = 0; i <= n; ++i)
            poly << qp(s.PolygonPoints[i]);
        p.drawPolygon(poly);
    }

protected:
    int32_t& count(ShapeData& s) const override { return s.PolygonCount; }
    FPoint* points(ShapeData& s) const override { return s.PolygonPoints.data(); }
    bool closed() const override { return true; }
    bool isLine() const override { return false; }
    LabelAnchor anchor(const ShapeData& s) const override {
        const int n = clampCount(s.PolygonCount);
        // The label spans vertex 0 to vertex n, the last one placed.
        const FPoint a = s.PolygonPoints[0], b = s.PolygonPoints[n];
        return {a, mid(a, b), b, false};
    }
};

} // namespace

const ShapeModel& lineShape(bool auxiliary) {
    // One shared instance for each kind of line.
    static const LineShape line(false), aux(true);
    return auxiliary ? aux : line;
}

const ShapeModel& polylineShape(bool multi) {
    // One shared instance each for node lines and multiple lines.
    static const PolylineShape node(false), multiple(true);
    return multi ? multiple : node;
}

const ShapeModel& polygonShape() {
    // A single instance is shared by every polygon.
    static const PolygonShape polygon;
    return polygon;
}

} // namespace measure::kinds
