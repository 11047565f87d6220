#include "TestData.h"

#include "measure/ScaleUnits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace measure;

namespace {

ScaleState fromSteps(int unit, int32_t h, int32_t v) {
    ScaleState s;
    s.Unit = static_cast<int16_t>(unit);
    s.setSteps(unit, h, v);
    convertFromSteps(s, unit);
    return s;
}

} // namespace

// Every count derived from another unit is rounded to the nearest step, so
// a length entered in one unit survives the trip through the millimetre
// counts the scale file keeps.
struct ConversionCase {
    int unit;
    int32_t steps;
    int32_t mm, inch, micro, mil;
};
[[maybe_unused]] void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << "unit " << c.unit << ", " << c.steps << " steps";
}

class ScaleConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ScaleConversion, CountsInEveryUnit) {
    const ConversionCase c = GetParam();
    const ScaleState s = fromSteps(c.unit, c.steps, c.steps);
    EXPECT_EQ(s.MmStepsH, c.mm);
    EXPECT_EQ(s.InchStepsH, c.inch);
    EXPECT_EQ(s.MicroStepsH, c.micro);
    EXPECT_EQ(s.MilStepsH, c.mil);
    EXPECT_EQ(s.MmStepsV, c.mm);
}

INSTANTIATE_TEST_SUITE_P(Units, ScaleConversion,
                         ::testing::Values(
                             // 1.0000 inch is 25.4 mm: stored as 2540 (truncation gave 2539).
                             ConversionCase{Inch, 10000, 2540, 10000, 25400, 1000},
                             ConversionCase{Millimetre, 2540, 2540, 10000, 25400, 1000},
                             ConversionCase{Millimetre, 640, 640, 2520, 6400, 252},
                             ConversionCase{Micrometre, 1000, 100, 394, 1000, 39},
                             ConversionCase{Mil, 1000, 2540, 10000, 25400, 1000},
                             ConversionCase{Millimetre, 16500, 16500, 64960, 165000, 6496},
                             ConversionCase{Millimetre, 0, 0, 0, 0, 0}));

TEST(ScaleConversion, InchRecordReadsBackUnchanged) {
    const ScaleState saved = fromSteps(Inch, 10000, 7500);
    // The file keeps only the millimetre counts; reading converts back.
    ScaleState loaded;
    loaded.Unit = Inch;
    loaded.MmStepsH = saved.MmStepsH;
    loaded.MmStepsV = saved.MmStepsV;
    convertFromSteps(loaded, Millimetre);
    EXPECT_EQ(loaded.InchStepsH, 10000);
    EXPECT_EQ(loaded.InchStepsV, 7500);
    EXPECT_EQ(formatScaleLength(Inch, loaded.CurrentH), QStringLiteral("1.0000 in."));
}

TEST(ScaleConversion, SinglePrecisionFactorsAreKept) {
    const ScaleState s = fromSteps(Millimetre, 100, 100);
    // 1.00 mm times the single-precision 0.03937, not 1/25.4.
    EXPECT_EQ(s.InchH, static_cast<float>(1.0L * static_cast<long double>(0.03937f)));
    EXPECT_EQ(s.MicroH, 1000.0f);
    EXPECT_EQ(s.CurrentH, 1.0f);
}

TEST(ScaleConversion, CurrentFollowsTheUnit) {
    ScaleState s = fromSteps(Millimetre, 2540, 1905);
    s.Unit = Mil;
    setCurrentFromUnit(s, s.Unit);
    // 25.4 mm x 0.03937 x 1000: the single-precision factor, 999.998 mil.
    EXPECT_NEAR(s.CurrentH, 1000.0f, 0.005f);
    EXPECT_NEAR(s.CurrentV, 750.0f, 0.005f);
    EXPECT_EQ(s.MilStepsH, 1000);
    EXPECT_EQ(s.MilStepsV, 750);
}

TEST(ScaleSteps, EntryIsClampedToTheUnitRange) {
    EXPECT_EQ(clampStepCount(Millimetre, 20000), 16500);
    EXPECT_EQ(clampStepCount(Inch, -5), 0);
    EXPECT_EQ(clampStepCount(Micrometre, 1e30L), 165000);
    EXPECT_EQ(clampStepCount(Mil, std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(clampStepCount(Mil, std::numeric_limits<long double>::infinity()), 6496);
    EXPECT_EQ(clampStepCount(99, 17000), 16500); // unknown unit reads as mm
}

// The scale file keeps hundredths of a millimetre. Every count an edit
// accepts, in any unit, must come back from those, or a scale reloads as
// another one (100000 x 75000 mil once came back as a square 6496 x 6496).
TEST(ScaleSteps, EveryAcceptedCountSurvivesTheMillimetreCountsOfTheFile) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const int32_t max = unitStep(unit).maxCount;
        for (const int32_t h : {max, max * 3 / 4, max / 7, int32_t(1)}) {
            SCOPED_TRACE(::testing::Message() << "unit " << unit << " count " << h);
            ScaleState entered;
            entered.Unit = static_cast<int16_t>(unit);
            entered.setSteps(unit, h, h * 3 / 4);
            convertFromSteps(entered, unit);
            ScaleState reloaded;
            reloaded.Unit = entered.Unit;
            reloaded.MmStepsH = entered.MmStepsH;
            reloaded.MmStepsV = entered.MmStepsV;
            convertFromSteps(reloaded, Millimetre);
            // Half a hundredth of a millimetre of slack, in the unit's steps.
            const int slack[kUnitCount] = {0, 3, 6, 1};
            EXPECT_NEAR(reloaded.stepsH(unit), h, slack[unit]);
            EXPECT_NEAR(reloaded.stepsV(unit), h * 3 / 4, slack[unit]);
            EXPECT_LE(entered.MmStepsH, unitStep(Millimetre).maxCount);
        }
    }
}

TEST(ScaleSteps, LengthTexts) {
    EXPECT_EQ(formatScaleLength(Millimetre, 3.2f), QStringLiteral("3.20 mm"));
    EXPECT_EQ(formatScaleLength(Inch, 0.9996f), QStringLiteral("0.9996 in."));
    EXPECT_EQ(formatScaleLength(Micrometre, 1200.0f), QStringLiteral("1200 um"));
    EXPECT_EQ(formatScaleLength(Mil, 47.0f), QStringLiteral("47 mil"));
    EXPECT_FLOAT_EQ(lengthFromSteps(Inch, 12345), 1.2345f);
}

struct RatioCase {
    bool wide;
    int32_t horizontal, vertical;     // the vertical edit following the horizontal
    int32_t typedVertical, followedH; // the horizontal edit following the vertical
};
[[maybe_unused]] void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << (c.wide ? "wide " : "4:3 ") << c.horizontal << " x " << c.vertical;
}

class FixedRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(FixedRatio, OtherEditFollows) {
    const RatioCase c = GetParam();
    EXPECT_EQ(followingVertical(Millimetre, c.horizontal, c.wide), c.vertical);
    EXPECT_EQ(followingHorizontal(Millimetre, c.typedVertical, c.wide), c.followedH);
}

INSTANTIATE_TEST_SUITE_P(Ratios, FixedRatio,
                         ::testing::Values(RatioCase{false, 1000, 750, 750, 1000},
                                           RatioCase{true, 1000, 563, 563, 1001},
                                           RatioCase{true, 3000, 1688, 1125, 2000},
                                           RatioCase{false, 16500, 12375, 16500, 16500}));

struct CalibrationCase {
    const char* name;
    int unit;
    long double realLength, move;
    int w, h;
    int32_t stepsH, stepsV;
    bool clamped;
};
KQ_PRINTS_BY_NAME(CalibrationCase)

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, StepsFromAKnownLength) {
    const CalibrationCase c = GetParam();
    CalibrationInput in;
    in.unit = c.unit;
    in.realLength = c.realLength;
    in.moveDistance = c.move;
    in.spaceWidth = c.w;
    in.spaceHeight = c.h;
    const auto r = computeCalibratedScale(in);
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_EQ(r->stepsH, c.stepsH) << c.name;
    EXPECT_EQ(r->stepsV, c.stepsV) << c.name;
    EXPECT_EQ(r->clamped, c.clamped) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Calibration,
    ::testing::Values(
        // 1.00 mm over 200 px: 3.1999998 x 2.3999999 mm round to 3.20 x 2.40.
        CalibrationCase{"mm", Millimetre, 1.0L, 200, 640, 480, 320, 240, false},
        CalibrationCase{"inch", Inch, 0.01L, 100, 640, 480, 640, 480, false},
        CalibrationCase{"um", Micrometre, 100, 50, 1280, 720, 2560, 1440, false},
        CalibrationCase{"mil", Mil, 10, 64, 640, 480, 100, 75, false},
        // 100 mm over 300 px would be 213.33 mm: both axes scaled to the limit.
        CalibrationCase{"over the mm limit", Millimetre, 100, 300, 640, 480, 16500, 12375, true},
        // Far past what the file holds: both axes stop at 165 mm, in proportion.
        CalibrationCase{"huge um", Micrometre, 16500000, 1, 2592, 1944, 165000, 123750, true},
        CalibrationCase{"huge mil", Mil, 100000, 2, 640, 480, 6496, 4872, true}),
    KQ_NAMED_CASES);

TEST(Calibration, ShortLinesNoLongerRaiseAClampedScale) {
    CalibrationInput in{Millimetre, 100, 300.6L, 0, 640, 480};
    const auto first = computeCalibratedScale(in);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->minMoveDistance, 300);
    in.minMoveDistance = first->minMoveDistance;
    in.moveDistance = 120;
    const auto second = computeCalibratedScale(in);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->stepsH, 16500);
    EXPECT_EQ(second->stepsV, 12375);
}

TEST(Calibration, DegenerateInputGivesNothing) {
    EXPECT_FALSE(computeCalibratedScale({Millimetre, 1, 0.9L, 0, 640, 480}));
    EXPECT_FALSE(computeCalibratedScale({Millimetre, 1, 0, 0, 640, 480}));
    EXPECT_FALSE(computeCalibratedScale({Millimetre, 0, 200, 0, 640, 480}));
    EXPECT_FALSE(computeCalibratedScale({Millimetre, 1, 200, 0, 0, 480}));
    EXPECT_FALSE(computeCalibratedScale(
        {Millimetre, 1, std::numeric_limits<long double>::quiet_NaN(), 0, 640, 480}));
}

TEST(MonitorWidth, UnitTogglesDoNotDrift) {
    const float cm = 47.60f;
    EXPECT_EQ(monitorWidthSpinValue(cm, 0), 4760);
    // 47.60 cm is 18.7401 inches: shown 18.74 and spin 1874 (rounded).
    EXPECT_EQ(monitorWidthSpinValue(cm, 1), 1874);
    EXPECT_EQ(formatMonitorWidth(cm, 1), QStringLiteral("18.74 in."));
    EXPECT_EQ(formatMonitorWidth(cm, 0), QStringLiteral("47.60 cm"));
    // The width edited in inches comes back to the same centimetres.
    EXPECT_EQ(monitorWidthSpinValue(monitorWidthCmFromSpin(2000, 1), 1), 2000);
    EXPECT_FLOAT_EQ(monitorWidthCmFromSpin(2000, 1), 50.8f);
    EXPECT_FLOAT_EQ(monitorWidthCmFromSpin(4760, 0), 47.6f);
}

TEST(MonitorWidth, EdidMillimetresSurviveTheCentimetreFloat) {
    const float cm = static_cast<float>(476 * 0.1L); // 47.599998
    EXPECT_EQ(monitorWidthMm(cm), 476);
    EXPECT_EQ(monitorWidthMm(0), 0);
    EXPECT_EQ(monitorWidthMm(-3), 0);
}
