/*
 * Looks flip modes up in one table giving both the axes a picture is mirrored on and the mixer
 * rectangle, and applies those axes to RGB888 pictures row by row; an unknown mode falls back to
 * no flip.
 */
#include "camera/PictureGeometry.h"

#include <cstdlib>
#include <cstring>

namespace camera {

namespace {

// Each rectangle is built from two corners, top-left then bottom-right, so mode 0's (1,0) to (0,1)
// has left 1 and right 0.
struct FlipRow {
    FlipAxes axes;
    QRectF rect; // left, top, width, height of the normalised output
};

// Indexed by mode.
const FlipRow kFlipTable[kFlipModeCount] = {
    {{true, false}, QRectF(QPointF(1, 0), QPointF(0, 1))},
    {{true, true}, QRectF(QPointF(1, 1), QPointF(0, 0))},
    {{false, true}, QRectF(QPointF(0, 1), QPointF(1, 0))},
    {{false, false}, QRectF(QPointF(0, 0), QPointF(1, 1))},
};

} // namespace

bool isValidFlipMode(int mode) {
    return mode >= 0 && mode < kFlipModeCount;
}

FlipAxes flipAxes(int mode) {
    return isValidFlipMode(mode) ? kFlipTable[mode].axes : FlipAxes{};
}

QRectF flipOutputRect(int mode) {
    return isValidFlipMode(mode) ? kFlipTable[mode].rect : kFlipTable[kFlipNone].rect;
}

bool flipInto(const QImage& src, int mode, QImage& dst) {
    if (!isValidFlipMode(mode) || src.isNull())
        return false;
    const QImage* in = &src;
    QImage converted;
    if (src.format() != QImage::Format_RGB888) {
        converted = src.convertToFormat(QImage::Format_RGB888);
        in = &converted;
    }
    const int w = in->width();
    const int h = in->height();
    if (dst.width() != w || dst.height() != h || dst.format() != QImage::Format_RGB888 ||
        &dst == &src)
        dst = QImage(w, h, QImage::Format_RGB888);
    const FlipAxes axes = flipAxes(mode);
    for (int y = 0; y < h; ++y) {
        // Mirroring top to bottom reads source row h-1-y: with h = 4, output row 0 takes source
        // row 3.
        const uint8_t* s = in->constScanLine(axes.mirrorTopBottom ? h - 1 - y : y);
        uint8_t* d = dst.scanLine(y);
        if (!axes.mirrorLeftRight) {
            std::memcpy(d, s, size_t(w) * 3);
            continue;
        }
        // Mirroring left to right walks the source backwards from its last pixel, three bytes at a
        // time.
        const uint8_t* sp = s + size_t(w - 1) * 3;
        for (int x = 0; x < w; ++x, d += 3, sp -= 3) {
            d[0] = sp[0];
            d[1] = sp[1];
            d[2] = sp[2];
        }
    }
    return true;
}

bool isWideFormat(int width, int height) {
    const long h = std::labs(long(height));
    if (h == 0 || width <= 0)
        return false;
    // Integer division floors the ratio: 1920x1080 gives 19200/1080 = 17 and is wide, 1600x1200
    // gives 13 and is not.
    return (10L * width) / h == 17;
}

} // namespace camera
