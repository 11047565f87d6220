/*
 * Tests the flip table shared by stills and the display, and the check for wide picture formats.
 * Modes 0 to 3 each map to a pair of mirror axes; flipInto applies them to a picture,
 * flipOutputRect gives the matching drawing rectangle, and the display uses the same axes, so both
 * must agree pixel for pixel. Modes outside the table and null pictures are refused without
 * touching the target.
 */
#include "camera/PictureGeometry.h"

#include <gtest/gtest.h>

using namespace camera;

namespace {

// 3 x 2 picture with a distinct value per pixel: odd width catches an
// off-by-one in the row mirror.
QImage numbered() {
    // Pixel (x, y) holds 10*x + y in red, e.g. (2, 1) holds 21, so any wrongly placed pixel is
    // seen.
    QImage img(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.setPixel(x, y, qRgb(10 * x + y, 0, 0));
    return img;
}

int at(const QImage& img, int x, int y) {
    return qRed(img.pixel(x, y));
}

} // namespace

TEST(FlipTable, EachModeMovesPixelsAsTheToolbarShowsThem) {
    struct Row {
        int mode;
        int sourceXOf0, sourceYOf0; // which source pixel lands at (0, 0)
        QRectF rect;
    };
    // Each rectangle runs from the corner where the source's top-left lands to the opposite one,
    // e.g. mode 0 runs from (1, 0) to (0, 1) because x is reversed.
    const Row rows[] = {
        {0, 2, 0, QRectF(QPointF(1, 0), QPointF(0, 1))}, // mirrored left to right
        {1, 2, 1, QRectF(QPointF(1, 1), QPointF(0, 0))}, // half a turn
        {2, 0, 1, QRectF(QPointF(0, 1), QPointF(1, 0))}, // mirrored top to bottom
        {3, 0, 0, QRectF(QPointF(0, 0), QPointF(1, 1))}, // as delivered
    };
    const QImage src = numbered();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        QImage out;
        ASSERT_TRUE(flipInto(src, r.mode, out));
        EXPECT_EQ(at(out, 0, 0), 10 * r.sourceXOf0 + r.sourceYOf0);
        EXPECT_EQ(out.size(), src.size());
        EXPECT_EQ(flipOutputRect(r.mode), r.rect);
        // Every pixel, through the axes the display also uses.
        const FlipAxes axes = flipAxes(r.mode);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(at(out, x, y), at(src, axes.mirrorLeftRight ? 2 - x : x,
                                            axes.mirrorTopBottom ? 1 - y : y));
    }
}

TEST(FlipTable, ModesOutsideTheTableAreRefusedAndLeaveTheTargetAlone) {
    const QImage src = numbered();
    for (int mode : {4, -1, 100}) {
        // The target starts as the numbered picture, so an untouched (0, 0) still reads 0.
        QImage out = numbered();
        EXPECT_FALSE(flipInto(src, mode, out)) << mode;
        EXPECT_EQ(at(out, 0, 0), 0);
        EXPECT_FALSE(isValidFlipMode(mode));
    }
    QImage out;
    // A null source is refused even with a valid mode.
    EXPECT_FALSE(flipInto(QImage(), 3, out));
}

TEST(FlipTable, FlippingTwiceRestoresThePicture) {
    const QImage src = numbered();
    // Each mode is its own inverse: applying it twice gives back the source exactly.
    for (int mode = 0; mode < kFlipModeCount; ++mode) {
        QImage once, twice;
        flipInto(src, mode, once);
        flipInto(once, mode, twice);
        EXPECT_EQ(twice, src) << mode;
    }
}

TEST(WideFormat, SixteenByNineIsWideAndInvalidHeightsAreNot) {
    struct Row {
        int w, h;
        bool wide;
    };
    // 16:9 sizes count as wide and a negative height is judged by its size; zero height or width
    // is not wide, and 1280x960 (4:3) is not.
    const Row rows[] = {
        {1280, 720, true},   {1024, 576, true},   {1920, 1080, true}, {640, 480, false},
        {1600, 1200, false}, {2592, 1944, false}, {1280, -720, true}, // bottom-up height
        {640, 0, false},                                              // no division by zero
        {0, 480, false},     {1280, 960, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(isWideFormat(r.w, r.h), r.wide) << r.w << "x" << r.h;
}
