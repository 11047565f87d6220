/*
 * Checks two sizing rules of the image viewer against tables of expected results: the scroll box
 * that fits a picture on the screen, and the rectangle a still covers when printed.
 */
#include "library/ImageViewLayout.h"

#include <gtest/gtest.h>

using namespace library;

TEST(ViewerSizing, FitsThePictureWithItsBorderOrTheWorkArea) {
    const QSize work(1920, 1040);
    const QSize frame(2, 30);
    struct Row {
        const char* what;
        QSize picture;
        int toolbar;
        QSize box;
    };
    // The box is the picture plus 4 each way, capped at the work area less the frame (1920-2 =
    // 1918 by 1040-30 = 1010). A scroll bar adds 16 across the other axis, as in 800+4+16 = 820.
    // The toolbar's 40 leaves 1010-40 = 970.
    const Row rows[] = {
        {"smaller than the work area", {640, 480}, 0, {644, 484}},
        {"taller by more than 16: room for a vertical bar", {800, 1100}, 0, {820, 1010}},
        {"taller by 16 exactly: no bar", {800, 1056}, 0, {804, 1010}},
        {"wider than the work area by less than 16", {1930, 600}, 0, {1918, 604}},
        {"wider by more than 16 and short: room for a horizontal bar", {1950, 600}, 0, {1918, 620}},
        {"both larger", {4000, 3000}, 0, {1918, 1010}},
        {"the processing toolbar takes height", {800, 1000}, 40, {804, 970}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(viewerScrollBoxSize({row.picture, work, frame, row.toolbar}), row.box);
    }
}

// A pixel prints as a ninety-sixth of an inch, each direction at its own
// resolution.
TEST(PrintLayout, OnePixelIsANinetySixthOfAnInchPerAxis) {
    // 1280 pixels at 600 dpi print as 1280*600/96 = 8000 device dots.
    EXPECT_EQ(printTargetRect({1280, 1024}, 600, 600), QRect(0, 0, 8000, 6400));
    EXPECT_EQ(printTargetRect({640, 480}, 300, 300), QRect(0, 0, 2000, 1500));
    EXPECT_EQ(printTargetRect({640, 480}, 600, 300), QRect(0, 0, 4000, 1500));
    EXPECT_EQ(printTargetRect({640, 480}, 360, 180), QRect(0, 0, 2400, 900));
    EXPECT_EQ(printTargetRect({7, 5}, 100, 100), QRect(0, 0, 7, 5)); // 7.29 and 5.2 truncated
    EXPECT_EQ(printTargetRect({}, 600, 600), QRect(0, 0, 0, 0));
}
