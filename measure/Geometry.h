#pragma once

#include <optional>

namespace measure {

// A point in measurement coordinates, stored in single precision.
struct FPoint {
    float x = 0, y = 0;
    bool operator==(const FPoint&) const = default;
};

// Same whole pixel (the engine's test for "the pointer has not moved").
bool sameWholePixel(FPoint a, FPoint b);

// Geometry helpers: single-precision arguments and results, extended
// arithmetic in between.
float PixelDistance(float ax, float ay, float bx, float by);
float ScaledDistance(float ax, float ay, float bx, float by, float sx, float sy);
// Cosine of the angle between u = (c - a, d - b) and v = (e - g, f - h),
// clamped to [-1, 1], or with cosOnly false the angle in radians. 0 when
// either vector has zero length; `valid` then tells false.
float VectorCosine(float a, float b, float c, float d, float e, float f, float g, float h,
                   bool cosOnly, bool* valid = nullptr);
// True when q lies on the positive side of the chord p1 -> p2.
bool SideOfChord(FPoint p1, FPoint p2, FPoint q);
// Makes the drag (x1, y1)-(x2, y2) square; returns the side.
float SquareFromDrag(float x1, float y1, float& x2, float& y2);
// The box of the circle whose diameter is the drag; returns the diameter.
struct CircleBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    FPoint centre;
};
float CircleBoxFromDiameter(float x1, float y1, float x2, float y2, CircleBox* box);
// Centre of the circle through three points; nothing for collinear points.
std::optional<FPoint> circumcentre(FPoint p1, FPoint p2, FPoint p3);

// Real units per pixel of each axis.
struct ScaleFactors {
    float sx = 0, sy = 0;
    bool valid() const { return sx > 0 && sy > 0; }
};
// From the active lengths: while an image is burnt, per bitmap pixel; else
// per picture pixel when the control is at least as wide as the picture,
// else per control pixel. Any zero size gives invalid factors.
ScaleFactors scaleFactorsFor(float currentH, float currentV, int pictureWidth, int pictureHeight,
                             int controlWidth, int controlHeight, bool burning = false,
                             int bitmapWidth = 0, int bitmapHeight = 0);
// A mouse position in the control mapped into measurement coordinates;
// nothing when a size is zero.
std::optional<FPoint> measurementPoint(int x, int y, int controlWidth, int controlHeight,
                                       int pictureWidth, int pictureHeight);

} // namespace measure
