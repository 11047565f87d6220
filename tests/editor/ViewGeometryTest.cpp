// The view's place in its panel: fit, zoom steps and their bounds, pan
// bounds, scrolling at the panel's edges, the point clamps and where a
// paste lands.

#include "editor/ViewGeometry.h"

#include <QRect>
#include <gtest/gtest.h>

using namespace editor;

namespace {

const QSize kPanel(400, 300);

ZoomState fitted(QRect view) {
    return {1.0f, float(view.width()), float(view.height())};
}

TEST(EditorViewGeometry, FitScalesDownLargePicturesAndCentres) {
    struct Case {
        QSize picture;
        QRect view;
    } const cases[] = {
        {{640, 480}, {0, 0, 400, 300}},
        {{2592, 1944}, {0, 0, 400, 300}},
        {{1600, 900}, {0, 37, 400, 225}},  // 16:9 in a 4:3 panel
        {{200, 150}, {100, 75, 200, 150}}, // smaller: own size
        {{400, 600}, {100, 0, 200, 300}},
        // Extreme shapes never give an empty view.
        {{32768, 1}, {0, 149, 400, 1}},
        {{1, 32768}, {199, 0, 1, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitView(c.picture, kPanel), c.view)
            << c.picture.width() << 'x' << c.picture.height();
}

TEST(EditorViewGeometry, ZoomInFromAFittedViewStepsByATenth) {
    // A 640 x 480 still fitted to 400 x 300, then Zoom In four times.
    QRect view = fitView({640, 480}, kPanel);
    ZoomState zoom = fitted(view);
    const QSize sizes[] = {{444, 333}, {500, 375}, {571, 428}, {666, 500}};
    for (QSize want : sizes) {
        const auto r = zoomStep(zoom, view, kPanel, true, false);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->view.size(), want);
        EXPECT_EQ(r->view.topLeft(), QPoint((400 - want.width()) / 2, (300 - want.height()) / 2))
            << "without panning the view is centred";
        view = r->view;
        zoom = r->zoom;
    }
}

TEST(EditorViewGeometry, ZoomHasALowerBoundAndNeverMakesAnEmptyOrHugeView) {
    // A long, thin picture fitted to 400 x 1: zooming in must stop before
    // the factor reaches zero (a division by zero, then negative sizes).
    QRect view = fitView({32768, 80}, kPanel);
    ZoomState zoom = fitted(view);
    int steps = 0;
    while (auto r = zoomStep(zoom, view, kPanel, true, false)) {
        ASSERT_GT(r->zoom.shrink, 0.0f);
        ASSERT_GE(r->view.width(), 1);
        ASSERT_GE(r->view.height(), 1);
        ASSERT_LE(r->view.width(), kMaxViewSide);
        view = r->view;
        zoom = r->zoom;
        ASSERT_LT(++steps, 100) << "zooming in never stopped";
    }
    EXPECT_EQ(steps, 9) << "ten times the fitted size at most";
    EXPECT_EQ(view.width(), 4000);

    // Zooming out from the smallest views keeps at least one pixel.
    ZoomState tiny{1.0f, 1.0f, 1.0f};
    QRect tinyView(0, 0, 1, 1);
    for (int i = 0; i < 50; ++i) {
        const auto r = zoomStep(tiny, tinyView, kPanel, false, false);
        ASSERT_TRUE(r);
        ASSERT_GE(r->view.width(), 1);
        ASSERT_GE(r->view.height(), 1);
        tiny = r->zoom;
        tinyView = r->view;
    }
    // A base so large that the next step passes the largest view.
    EXPECT_FALSE(zoomStep({0.2f, 30000.0f, 100.0f}, QRect(0, 0, 30000, 100), kPanel, true, false));
}

TEST(EditorViewGeometry, ZoomWhilePanningKeepsThePanelCentreOnTheSamePoint) {
    QRect view(-100, -60, 800, 600);
    const ZoomState zoom{1.0f, 800.0f, 600.0f};
    const auto r = zoomStep(zoom, view, kPanel, true, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->view.size(), QSize(888, 666));
    // rx = (-100 - 200) / 800, Left = trunc(888 rx + 200) = -133;
    // ry = (-60 - 150) / 600, Top = trunc(666 ry + 150) = -83.
    EXPECT_EQ(r->view.topLeft(), QPoint(-133, -83));
}

TEST(EditorViewGeometry, PanBoundsHoldSmallViewsCentred) {
    const PanBounds big = panBounds({800, 600}, kPanel);
    EXPECT_EQ(big.minLeft, -400);
    EXPECT_EQ(big.maxLeft, 0);
    EXPECT_EQ(big.minTop, -300);
    EXPECT_EQ(big.maxTop, 0);
    const PanBounds small = panBounds({201, 100}, kPanel);
    EXPECT_EQ(small.minLeft, 99);
    EXPECT_EQ(small.maxLeft, 99);
    EXPECT_EQ(clampToPan({-500, 20}, big), QPoint(-400, 0));
    EXPECT_EQ(clampToPan({-500, 20}, small), QPoint(99, 100));
}

TEST(EditorViewGeometry, DraggingPastAnEdgeScrollsByHalfTheOvershoot) {
    const QRect view(-100, -100, 800, 600);
    struct Case {
        const char* what;
        QPoint pointer; // relative to the view
        QPoint topLeft;
    } const cases[] = {
        {"inside", {300, 200}, {-100, -100}},
        {"past the top", {300, 60}, {-100, -80}}, // -100 - (60 - 100) / 2
        {"past the left", {40, 200}, {-70, -100}},
        {"past the top-left corner", {-300, -300}, {0, 0}}, // capped at 0
        {"past the bottom", {300, 440}, {-100, -120}},      // b = 400: -100 - 40 / 2
        {"far past the right", {2000, 200}, {-400, -100}},  // stops at PW - W
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollAtEdges(c.pointer, view, kPanel), c.topLeft) << c.what;
    // A view smaller than the panel has nowhere to go.
    EXPECT_EQ(scrollAtEdges({500, 500}, QRect(100, 75, 200, 150), kPanel), QPoint(100, 75));
}

TEST(EditorViewGeometry, DraggedPointsStayOnTheVisiblePicture) {
    struct Case {
        const char* what;
        QRect view;
        QPoint p, want;
    } const cases[] = {
        {"inside", {100, 75, 200, 150}, {50, 60}, {50, 60}},
        {"left of the picture", {100, 75, 200, 150}, {-20, 60}, {0, 60}},
        {"past the picture's far corner", {100, 75, 200, 150}, {250, 170}, {200, 150}},
        {"above the visible part", {-100, -50, 800, 600}, {300, 10}, {300, 50}},
        {"past the panel's right", {-100, -50, 800, 600}, {700, 100}, {500, 100}},
        {"past the panel's bottom", {-100, -50, 800, 600}, {100, 599}, {100, 350}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampPoint(c.p, c.view, kPanel), c.want) << c.what;
}

TEST(EditorViewGeometry, APasteLargerThanThePanelLinesUpWithItsFarEdges) {
    const QRect view(-200, -100, 800, 600);
    const QSize paste(500, 400); // larger than the 400 x 300 panel
    for (QPoint drag : {QPoint(0, 0), QPoint(-300, -300), QPoint(250, 180), QPoint(900, 900)}) {
        const QPoint at = pastePosition(QPoint(200, 100), drag, paste, view, kPanel);
        // Right and bottom edges on the panel's right and bottom edges.
        EXPECT_EQ(view.left() + at.x() + paste.width(), kPanel.width());
        EXPECT_EQ(view.top() + at.y() + paste.height(), kPanel.height());
    }
    // A small paste follows the drag inside the visible part.
    EXPECT_EQ(pastePosition({200, 100}, {30, 40}, {50, 50}, view, kPanel), QPoint(230, 140));
    EXPECT_EQ(pastePosition({200, 100}, {-500, -500}, {50, 50}, view, kPanel), QPoint(200, 100));
    EXPECT_EQ(pasteStart({800, 600}, view, kPanel), QPoint(200, 100));
    EXPECT_EQ(pasteStart({200, 150}, QRect(100, 75, 200, 150), kPanel), QPoint(0, 0));
}

TEST(EditorViewGeometry, PointerToPicturePixels) {
    EXPECT_EQ(toPicture({100, 50}, {640, 480}, {400, 300}), QPoint(160, 80));
    EXPECT_EQ(toPicture({37, 21}, {200, 150}, {200, 150}), QPoint(37, 21));
    EXPECT_EQ(toPicture({5, 5}, {200, 150}, {0, 0}), QPoint(0, 0));
}

} // namespace
