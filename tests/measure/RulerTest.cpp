// The rulers' decades, ticks and numbers, worked out as lines and texts,
// the magnification and the bounds that keep an absurd scale from drawing.
#include "TestData.h"

#include "measure/Labels.h"
#include "measure/Ruler.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace measure;

namespace {

// Fixed metrics, so positions do not depend on the machine's fonts.
const RulerMetrics kMetrics{};

bool hasText(const RulerLayout& l, const char* text) {
    return std::any_of(l.texts.begin(), l.texts.end(),
                       [&](const RulerText& t) { return t.text == QLatin1String(text); });
}
const RulerText* findText(const RulerLayout& l, const char* text) {
    for (const RulerText& t : l.texts)
        if (t.text == QLatin1String(text))
            return &t;
    return nullptr;
}
int countText(const RulerLayout& l, const char* text) {
    return int(std::count_if(l.texts.begin(), l.texts.end(),
                             [&](const RulerText& t) { return t.text == QLatin1String(text); }));
}
bool hasLine(const RulerLayout& l, QLine line) {
    return std::find(l.lines.begin(), l.lines.end(), line) != l.lines.end();
}

struct RangeCase {
    const char* name;
    int unit;
    float width;
    const char* total; // the end label
    double ticks;      // major ticks over the width
};
KQ_PRINTS_BY_NAME(RangeCase)

class Decades : public ::testing::TestWithParam<RangeCase> {};

} // namespace

TEST_P(Decades, EndLabelAndMajorTicks) {
    const RangeCase& c = GetParam();
    const auto r = rulerRange(c.unit, c.width);
    ASSERT_TRUE(r);
    EXPECT_EQ(
        labelText(QStringLiteral("H"), r->displayUnitCode, r->precision, c.width * r->labelFactor),
        QString::fromLatin1(c.total));
    EXPECT_NEAR(double(c.width * r->ticksPerUnit), c.ticks, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, Decades,
    ::testing::Values(RangeCase{"6.40 mm", Millimetre, 6.40f, "H=6.40mm", 6.4},
                      RangeCase{"32 mm in cm", Millimetre, 32.0f, "H=3.200cm", 3.2},
                      RangeCase{"150 mm", Millimetre, 150.0f, "H=15.00cm", 1.5},
                      RangeCase{"half an inch in mil", Inch, 0.5f, "H=500.0mil", 5},
                      RangeCase{"2.5 inch", Inch, 2.5f, "H=2.5000in", 2.5},
                      RangeCase{"800 um", Micrometre, 800.0f, "H=800um", 8},
                      RangeCase{"8000 um in mm", Micrometre, 8000.0f, "H=8.000mm", 8},
                      RangeCase{"75 mil", Mil, 75.0f, "H=75mil", 7.5},
                      RangeCase{"3000 mil in inch", Mil, 3000.0f, "H=3.000in", 3}),
    KQ_NAMED_CASES);

TEST(Ruler, SixPointFourMillimetresAtTheTopFromTheLeft) {
    const RulerPlacement top{1, 0, 0, 0};
    const RulerLayout l = layoutRuler(top, 6.40f, 4.80f, Millimetre, {640, 480}, kMetrics);
    // Baseline along the top, a major tick every 100 pixels (1 mm).
    EXPECT_TRUE(hasLine(l, QLine(0, 0, 640, 0)));
    for (int k = 0; k <= 6; ++k)
        EXPECT_TRUE(hasLine(l, QLine(k * 100, 0, k * 100, kMajorTick))) << k;
    EXPECT_TRUE(hasLine(l, QLine(50, 0, 50, kHalfTick)));
    EXPECT_TRUE(hasLine(l, QLine(10, 0, 10, kTenthTick)));
    EXPECT_FALSE(hasLine(l, QLine(700, 0, 700, kMajorTick)));
    for (const char* n : {"1", "2", "3", "4", "5", "6"})
        EXPECT_EQ(countText(l, n), 1) << n;
    EXPECT_FALSE(hasText(l, "7"));
    EXPECT_TRUE(hasText(l, "0"));
    const RulerText* total = findText(l, "H=6.40mm");
    ASSERT_TRUE(total);
    EXPECT_EQ(total->x, 1);
    EXPECT_EQ(total->y, 40 + kMetrics.h0);
    // Number 3 centred on its tick, in the row under the ticks.
    const RulerText* three = findText(l, "3");
    EXPECT_EQ(three->x, 300 - kMetrics.w0 / 2);
    EXPECT_EQ(three->y, 40 + kMetrics.fontHeight + kMetrics.h0);
}

TEST(Ruler, CentredRulersCountBothWaysFromTheMiddle) {
    const RulerPlacement centre{2, 2, 1, 1};
    const RulerLayout l = layoutRuler(centre, 6.40f, 4.80f, Millimetre, {640, 480}, kMetrics);
    EXPECT_TRUE(hasLine(l, QLine(0, 240, 640, 240)));
    EXPECT_TRUE(hasLine(l, QLine(320, 0, 320, 480)));
    EXPECT_TRUE(hasLine(l, QLine(420, 220, 420, 260))); // 1 mm right of the middle
    EXPECT_TRUE(hasLine(l, QLine(220, 220, 220, 260))); // and left of it
    EXPECT_EQ(countText(l, "2"), 4);                    // 2 mm each way on both rulers
    EXPECT_EQ(countText(l, "3"), 2);                    // 3 mm only across the width
    EXPECT_EQ(countText(l, "0"), 1);                    // one zero where they cross
    EXPECT_TRUE(hasText(l, "H=6.40mm"));
    EXPECT_TRUE(hasText(l, "V=4.80mm"));
}

// Ticks counted from the middle start at half the width, 320.5 on a
// 641-pixel picture, not at a whole pixel: those left of the middle land a
// pixel further right than from 320. The numbers keep the whole middle.
TEST(Ruler, CentreTicksOfAnOddSizeCountFromTheTrueMiddle) {
    const RulerPlacement centre{1, 1, 1, 1};
    const RulerLayout l = layoutRuler(centre, 6.40f, 4.80f, Millimetre, {641, 481}, kMetrics);
    // 641 / 6.4 = 100.15625 pixels a millimetre across, 481 / 4.8 =
    // 100.2083 down.
    for (int x : {20, 120, 220, 320, 420, 520, 620})
        EXPECT_TRUE(hasLine(l, QLine(x, 0, x, kMajorTick))) << x;
    for (int x : {19, 119, 219})
        EXPECT_FALSE(hasLine(l, QLine(x, 0, x, kMajorTick))) << x;
    for (int y : {40, 140, 240, 340, 440})
        EXPECT_TRUE(hasLine(l, QLine(0, y, kMajorTick, y))) << y;
    for (int y : {39, 139})
        EXPECT_FALSE(hasLine(l, QLine(0, y, kMajorTick, y))) << y;
    // Half a millimetre left of the middle: 320.5 - 50.078 = 270.42.
    EXPECT_TRUE(hasLine(l, QLine(270, 0, 270, kHalfTick)));
    EXPECT_EQ(findText(l, "1")->x, 320 + 100 - kMetrics.w0 / 2);
}

TEST(Ruler, TheVerticalRulerCountingFromTheBottomWritesItsZero) {
    for (int position = 1; position <= 3; ++position) {
        SCOPED_TRACE(position);
        const RulerPlacement bottom{0, position, 0, 2};
        const RulerLayout l = layoutRuler(bottom, 6.40f, 4.80f, Millimetre, {640, 480}, kMetrics);
        ASSERT_TRUE(hasText(l, "0"));
        EXPECT_EQ(findText(l, "0")->y, 480 - 21);
        EXPECT_EQ(countText(l, "4"), 1);
        EXPECT_EQ(findText(l, "1")->y, 480 - 100 + kMetrics.fontHeight / 2 - 1);
    }
    // A horizontal ruler along the bottom from the same corner writes the
    // corner's one zero.
    const RulerPlacement corner{3, 1, 0, 2};
    const RulerLayout l = layoutRuler(corner, 6.40f, 4.80f, Millimetre, {640, 480}, kMetrics);
    EXPECT_EQ(countText(l, "0"), 1);
}

TEST(Ruler, AbsurdOrEmptyScalesDrawNothing) {
    const RulerPlacement both{1, 1, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto [h, v] : {std::pair{0.0f, 4.8f},
                        {6.4f, 0.0f},
                        {-1.0f, 4.8f},
                        {nan, 4.8f},
                        {6.4f, nan},
                        {inf, 4.8f},
                        {6.4f, inf},
                        {6.4f, 1e9f}}) {
        EXPECT_TRUE(layoutRuler(both, h, v, Millimetre, {640, 480}, kMetrics).lines.empty())
            << h << " x " << v;
    }
    EXPECT_TRUE(layoutRuler(both, 6.4f, 4.8f, Millimetre, {0, 480}, kMetrics).lines.empty());
    EXPECT_TRUE(
        layoutRuler({0, 0, 0, 0}, 6.4f, 4.8f, Millimetre, {640, 480}, kMetrics).lines.empty());
    // The largest scale the file holds, in the smallest decade of its unit:
    // a bounded number of ticks.
    const RulerLayout big = layoutRuler(both, 9.99f, 999.0f, Millimetre, {640, 480}, kMetrics);
    EXPECT_FALSE(big.lines.empty());
    EXPECT_LT(big.lines.size(), 40000u);
}

TEST(Magnification, ScreenAndPrintFromTheMonitorWidth) {
    ScaleState s;
    s.Unit = Millimetre;
    s.MmStepsH = 640;
    s.MmStepsV = 480;
    convertFromSteps(s, Millimetre);
    s.MonitorWidthMode = 0;
    s.DetectedMonitorWidthCm = static_cast<float>(476 * 0.1L); // EDID 476 mm
    const float mmPerPixel = mmPerScreenPixel(s, 1920);
    EXPECT_FLOAT_EQ(mmPerPixel, 476.0f / 1920.0f);
    const auto m = magnificationOf(s, 640, mmPerPixel);
    ASSERT_TRUE(m);
    EXPECT_EQ(magnificationCaption(m), QStringLiteral("24.8X"));
    EXPECT_NEAR(m->print, 26.46, 0.01);
    // The manual width when it is the one in force.
    s.MonitorWidthMode = 1;
    s.MonitorWidthEditCm = 60.0f;
    EXPECT_FLOAT_EQ(mmPerScreenPixel(s, 1920), 0.3125f);
    EXPECT_EQ(mmPerScreenPixel(s, 0), 0.0f);
    // The same picture in inches reads the same magnification.
    s.Unit = Inch;
    const auto inch = magnificationOf(s, 640, mmPerPixel);
    ASSERT_TRUE(inch);
    EXPECT_NEAR(inch->screen, m->screen, 0.01);
    // No width, no magnification.
    s.Unit = Millimetre;
    s.MmH = 0;
    EXPECT_FALSE(magnificationOf(s, 640, mmPerPixel));
    EXPECT_EQ(magnificationCaption(std::nullopt), QStringLiteral("0.0X"));
}

TEST(DrawScale, OnlyTheMagnificationWithBothPositionsNone) {
    ScaleState s;
    s.Unit = Millimetre;
    s.MmStepsH = 640;
    s.MmStepsV = 480;
    convertFromSteps(s, Millimetre);
    s.HorizontalPosition = s.VerticalPosition = 0;
    s.RulerColor = 0x0000FF;
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QString caption = DrawScale(img, s, {640, 0.25f, false, false});
    EXPECT_EQ(caption, QStringLiteral("25.0X"));
    int red = 0, yellow = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            red += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            yellow += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(yellow, 20);
    // A zero width: "0.0X" and nothing drawn.
    s.CurrentH = 0;
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(DrawScale(blank, s, {640, 0.25f, false, false}), QStringLiteral("0.0X"));
    QImage white(640, 480, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(blank, white);
}

TEST(DrawScale, RulersInTheirColourAndTheRenderedModes) {
    ScaleState s;
    s.Unit = Millimetre;
    s.MmStepsH = 640;
    s.MmStepsV = 480;
    convertFromSteps(s, Millimetre);
    s.HorizontalPosition = 1;
    s.VerticalPosition = 1;
    s.HorizontalOrigin = s.VerticalOrigin = 0;
    s.RulerColor = 0x0000FF; // red
    s.SavedImageMagnificationMode = 0;
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::white);
    DrawScale(img, s, {640, 0.25f, true, false});
    EXPECT_EQ(img.pixel(100, 10) & 0xFFFFFF, 0xFF0000u); // a major tick
    EXPECT_EQ(img.pixel(10, 100) & 0xFFFFFF, 0xFF0000u);
    int yellow = 0;
    for (int x = 400; x < 640; ++x)
        for (int y = 0; y < 30; ++y)
            yellow += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_EQ(yellow, 0); // mode None burns in no magnification
    // Hidden: nothing at all.
    QImage hidden(640, 480, QImage::Format_RGB32);
    hidden.fill(Qt::white);
    DrawScale(hidden, s, {640, 0.25f, false, true});
    EXPECT_EQ(hidden.pixel(100, 10) & 0xFFFFFF, 0xFFFFFFu);
}
