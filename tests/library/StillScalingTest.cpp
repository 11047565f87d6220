/*
 * Tests the still scaling helpers. scaledStillSize multiplies a size by a factor, truncates the
 * result and refuses results that are empty, too large or come from a bad factor.
 * ScaleSnapshotToView returns an RGB888 picture scaled by such a factor, or a null picture and a
 * reason. viewImagePlacement fits a picture inside a panel, keeping its shape, and centres it. A
 * refusal shows up as a result that tests false.
 */
#include "library/StillScaling.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace library;

// 641 x 481 doubled is exactly 1282 x 962, while 3 x 3 halved is 1.5 and truncates to 1. A 1 x 1
// halved truncates to 0. 8000 x 10 times 10 is 80000 wide, and 20000 x 20000 doubled is 40000 on
// each side. Infinite, NaN and negative factors and an empty size are refused as well.
TEST(StillScaling, SizesAreTruncatedAndBounded) {
    EXPECT_EQ(scaledStillSize({640, 480}, 1.0), QSize(640, 480));
    EXPECT_EQ(scaledStillSize({641, 481}, 2.0), QSize(1282, 962));
    EXPECT_EQ(scaledStillSize({3, 3}, 0.5), QSize(1, 1));
    EXPECT_FALSE(scaledStillSize({1, 1}, 0.5));       // nothing left
    EXPECT_FALSE(scaledStillSize({8000, 10}, 10));    // wider than a still can be stored
    EXPECT_FALSE(scaledStillSize({20000, 20000}, 2)); // more memory than one still may take
    EXPECT_FALSE(scaledStillSize({640, 480}, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(scaledStillSize({640, 480}, std::nan("")));
    EXPECT_FALSE(scaledStillSize({640, 480}, -1));
    EXPECT_FALSE(scaledStillSize({}, 1));
}

TEST(StillScaling, KeepsColoursAndSizeAtFactorOne) {
    QImage src(33, 17, QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) & 255));
    // The source values stay in range, x * 7 at most 224 and y * 11 at most 176, so the RGB32
    // input can be compared pixel for pixel with the RGB888 output.
    const QImage out = ScaleSnapshotToView(src, 1.0);
    ASSERT_EQ(out.size(), src.size());
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            ASSERT_EQ(out.pixel(x, y), src.pixel(x, y));
}

TEST(StillScaling, AFlatColourStaysExactlyThatColour) {
    QImage src(40, 30, QImage::Format_RGB888);
    src.fill(QColor(17, 130, 250));
    const QImage out = ScaleSnapshotToView(src, 3.0);
    ASSERT_EQ(out.size(), QSize(120, 90));
    // 40 x 30 at a factor of 3 gives 120 x 90. Every fifth pixel is checked, including the first
    // row and column, so the borders must keep the colour too.
    for (int y = 0; y < out.height(); y += 5)
        for (int x = 0; x < out.width(); x += 5)
            ASSERT_EQ(out.pixelColor(x, y), QColor(17, 130, 250)) << x << "," << y;
}

// Bicubic weights are negative beyond the nearest neighbours, so an edge
// enlarged overshoots on both sides; a linear or nearest filter never
// leaves the range of its input.
TEST(StillScaling, EnlargesWithABicubicFilter) {
    QImage src(16, 4, QImage::Format_RGB888);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            src.setPixelColor(x, y, x < 8 ? QColor(40, 40, 40) : QColor(200, 200, 200));
    // The step sits at column 8, from 40 to 200 in every channel. Four times larger puts it near
    // column 32, and row 8 is a middle row of the 16. Columns 2 and 61 lie far from the step.
    const QImage out = ScaleSnapshotToView(src, 4.0);
    ASSERT_EQ(out.size(), QSize(64, 16));
    int lowest = 255, highest = 0;
    for (int x = 0; x < out.width(); ++x) {
        const int g = out.pixelColor(x, 8).green();
        lowest = std::min(lowest, g);
        highest = std::max(highest, g);
    }
    EXPECT_LT(lowest, 40);
    EXPECT_GT(highest, 200);
    // Far from the edge the flat parts keep their value.
    EXPECT_EQ(out.pixelColor(2, 8).green(), 40);
    EXPECT_EQ(out.pixelColor(61, 8).green(), 200);
}

TEST(StillScaling, AStillThatCannotBeMadeIsANullPictureWithAReason) {
    QImage src(8000, 8, QImage::Format_RGB888);
    src.fill(Qt::red);
    QString why;
    // 8000 times 10 is too wide, as in the size test, and a null source gives a null result; both
    // must fill in a reason.
    EXPECT_TRUE(ScaleSnapshotToView(src, 10.0, &why).isNull());
    EXPECT_FALSE(why.isEmpty());
    why.clear();
    EXPECT_TRUE(ScaleSnapshotToView(QImage(), 2.0, &why).isNull());
    EXPECT_FALSE(why.isEmpty());
}

// 1280 x 720 in 400 x 300 is limited by width: 400/1280 = 0.3125 gives a height of 225 and a top
// of (300 - 225) / 2 = 37.5, cut to 37. The portrait 300 x 600 is limited by height at 0.5, giving
// 150 wide and a left of 125. The 201 x 101 picture fits as it is, at (199/2, 199/2), cut to (99,
// 99).
TEST(ViewPlacement, ShrinksToThePanelKeepingTheShapeAndCentres) {
    struct Row {
        const char* what;
        QSize picture, panel;
        QRect place;
    };
    const Row rows[] = {
        {"fits: own size, centred", {200, 100}, {400, 300}, {100, 100, 200, 100}},
        {"odd offsets halve toward zero", {201, 101}, {400, 300}, {99, 99, 201, 101}},
        {"landscape too wide", {1600, 1200}, {400, 300}, {0, 0, 400, 300}},
        {"wide picture", {1280, 720}, {400, 300}, {0, 37, 400, 225}},
        // A portrait picture narrower than the panel but taller is scaled
        // to the panel's height, its width in proportion.
        {"portrait", {300, 600}, {400, 300}, {125, 0, 150, 300}},
        {"exactly the panel", {400, 300}, {400, 300}, {0, 0, 400, 300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(viewImagePlacement(row.picture, row.panel), row.place);
    }
}

// A zero panel width or height, or an empty picture, gives no placement.
TEST(ViewPlacement, EmptyPanelsAndPicturesAreSkipped) {
    EXPECT_FALSE(viewImagePlacement({640, 480}, {0, 300}));
    EXPECT_FALSE(viewImagePlacement({640, 480}, {400, 0}));
    EXPECT_FALSE(viewImagePlacement({}, {400, 300}));
}
