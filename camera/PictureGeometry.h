#pragma once

// The orientation and shape rules of the live picture. Display and grab
// both take their flips from `flipAxes`, so what is saved can never
// disagree with what is shown.

#include <QImage>
#include <QRectF>

namespace camera {

struct FlipAxes {
    bool mirrorLeftRight = false;
    bool mirrorTopBottom = false;
};

// Flip modes as the video control toolbar numbers them: 0 mirrored left to
// right, 1 turned by half a turn, 2 mirrored top to bottom, 3 as delivered.
inline constexpr int kFlipModeCount = 4;
inline constexpr int kFlipNone = 3;

bool isValidFlipMode(int mode);
// Axes of a valid mode; a mode outside the table has no flip.
FlipAxes flipAxes(int mode);
// Normalised output rectangle (left, top, right, bottom) of a mode, the form
// a mixer takes: a left greater than right mirrors left to right.
QRectF flipOutputRect(int mode);

// Writes `src` flipped by `mode` into `dst` as a 24-bit picture of the same
// size, reusing dst's pixels when the size already matches. Returns false
// for a mode outside the table or a null picture (dst untouched).
bool flipInto(const QImage& src, int mode, QImage& dst);

// Whether width x height is a 16:9 picture: floor(10 w / |h|) == 17. A zero
// height is not a valid picture and is never wide.
bool isWideFormat(int width, int height);

} // namespace camera
