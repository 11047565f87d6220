#pragma once

// A quarter turn of a 24-bit picture: W x H becomes H x W. Counter-
// clockwise puts pixel (x, y) at (y, W - 1 - x); clockwise at (H - 1 - y, x).

#include <QImage>

namespace editor {

// Null when there is no memory for the turned picture.
QImage rotatedQuarter(const QImage& picture, bool counterClockwise);

} // namespace editor
