#include "camera/LatestFrame.h"

#include <gtest/gtest.h>

#include <set>

using camera::LatestFrame;

namespace {
void fillWith(LatestFrame& f, int value) {
    QImage& img = f.writeBuffer();
    if (img.isNull())
        img = QImage(4, 4, QImage::Format_RGB888);
    img.fill(qRgb(value, 0, 0));
}
int shown(const LatestFrame& f) {
    return qRed(f.current().pixel(0, 0));
}
} // namespace

TEST(LatestFrame, NewestFrameWinsAndTheScreenIsToldOnce) {
    LatestFrame f;
    EXPECT_FALSE(f.hasFrame());
    EXPECT_FALSE(f.take());
    fillWith(f, 10);
    EXPECT_TRUE(f.publish()); // first frame: tell the screen
    fillWith(f, 20);
    EXPECT_FALSE(f.publish()); // already told: no second notification queued
    fillWith(f, 30);
    EXPECT_FALSE(f.publish());
    ASSERT_TRUE(f.take());
    EXPECT_EQ(shown(f), 30); // the older two were dropped, not queued
    EXPECT_FALSE(f.take());  // nothing new
    EXPECT_EQ(shown(f), 30);
    fillWith(f, 40);
    EXPECT_TRUE(f.publish()); // told again after the screen took one
    ASSERT_TRUE(f.take());
    EXPECT_EQ(shown(f), 40);
}

TEST(LatestFrame, BuffersAreReusedOnceAllThreeExist) {
    LatestFrame f;
    for (int i = 0; i < 3; ++i) {
        fillWith(f, i);
        f.publish();
        f.take();
    }
    std::set<const uchar*> seen;
    for (int i = 0; i < 9; ++i) {
        fillWith(f, 100 + i);
        seen.insert(f.writeBuffer().constBits());
        f.publish();
        f.take();
        EXPECT_EQ(shown(f), 100 + i);
    }
    EXPECT_EQ(seen.size(), 3u); // no new picture memory in the steady state
}

TEST(LatestFrame, ClearDropsTheFrameOnScreen) {
    LatestFrame f;
    fillWith(f, 5);
    f.publish();
    f.take();
    f.clear();
    EXPECT_FALSE(f.hasFrame());
    EXPECT_FALSE(f.take());
}
