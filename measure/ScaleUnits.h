#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace measure {

// Index of the unit box ("mm", "inch", "um", "mil"); stored in the scale file.
enum MeasureUnit : int { Millimetre = 0, Inch = 1, Micrometre = 2, Mil = 3 };
constexpr int kUnitCount = 4;

// Every length the user enters or the scale file holds is a whole count of
// the unit's step.
struct UnitStep {
    long double stepLength; // length of one step in the unit
    int32_t maxCount;       // largest accepted count
    const char* format;     // printf format of a length in the unit
    const char* suffix;     // text after the length
};
const UnitStep& unitStep(int unit);

// Clamps a count to 0 ... the unit's maximum.
int32_t clampStepCount(int unit, long double count);
// The real length of a step count.
float lengthFromSteps(int unit, int32_t steps);
// "3.20 mm", "1.0000 in.", ...
QString formatScaleLength(int unit, long double length);

// The scale in force for the whole process: the real width and height of
// the full picture, the ruler placement and the magnification options.
struct ScaleState {
    QString ScaleName;
    int32_t ScaleNumber = 1;
    int16_t Unit = Millimetre;
    float CurrentH = 0, CurrentV = 0;
    float MmH = 0, MmV = 0, InchH = 0, InchV = 0, MicroH = 0, MicroV = 0, MilH = 0, MilV = 0;
    int32_t MmStepsH = 0, MmStepsV = 0, InchStepsH = 0, InchStepsV = 0;
    int32_t MicroStepsH = 0, MicroStepsV = 0, MilStepsH = 0, MilStepsV = 0;
    int HorizontalPosition = 2, VerticalPosition = 2;
    int HorizontalOrigin = 1, VerticalOrigin = 1;
    int RulerColor = 255;
    int MonitorWidthMode = 0, SavedMonitorWidthMode = 0;
    float MonitorWidthCm = 0, MonitorWidthEditCm = 0, DetectedMonitorWidthCm = 0;
    int MonitorWidthUnit = 0;
    bool ShowMagnification = true;
    int SavedImageMagnificationMode = 3;

    // Step counts of one unit, horizontal and vertical.
    int32_t stepsH(int unit) const;
    int32_t stepsV(int unit) const;
    void setSteps(int unit, int32_t h, int32_t v);
    float lengthH(int unit) const;
    float lengthV(int unit) const;
};

// CurrentH/V from the lengths of `unit`.
void setCurrentFromUnit(ScaleState& s, int unit);
// Derives every unit's lengths and counts from `unit`'s step counts (the
// conversion factors are the single-precision ones the stored files were
// made with), then sets CurrentH/V for s.Unit.
void convertFromSteps(ScaleState& s, int unit);

// Ratio of picture height to width used wherever a height is derived from
// a width.
long double heightRatio(bool wideFormat);
long double widthRatio(bool wideFormat);
// The other spin value when the ratio is fixed, rounded and clamped.
int32_t followingVertical(int unit, int32_t horizontal, bool wideFormat);
int32_t followingHorizontal(int unit, int32_t vertical, bool wideFormat);

// Calibration from a line of known length.
struct CalibrationInput {
    int unit = Millimetre;
    long double realLength = 0;   // known length in the unit
    long double moveDistance = 0; // pixel length of the drawn line
    long double minMoveDistance = 0;
    int spaceWidth = 640, spaceHeight = 480; // coordinate space of the points
};
struct CalibrationResult {
    float lengthH = 0, lengthV = 0;
    int32_t stepsH = 0, stepsV = 0;
    bool clamped = false;            // the line was too short for the unit's maximum
    long double minMoveDistance = 0; // carried to the next line
};
// Nothing for a line shorter than one pixel, a non-positive length or an
// empty coordinate space. When a count would pass the unit maximum both
// axes are scaled down together so the picture keeps its proportions.
std::optional<CalibrationResult> computeCalibratedScale(const CalibrationInput& in);

// Monitor width: centimetres stay the authoritative value; the spin edit
// shows hundredths in the chosen unit (0 cm, 1 inch), rounded for display.
constexpr long double kCmPerInch = 2.54L;
int32_t monitorWidthSpinValue(float widthCm, int monitorUnit);
float monitorWidthCmFromSpin(int32_t spinValue, int monitorUnit);
QString formatMonitorWidth(float widthCm, int monitorUnit);
// Whole millimetres of a width in centimetres, rounded (an EDID width of
// 476 mm is stored as 47.599998 cm and must come back as 476).
int32_t monitorWidthMm(float widthCm);

// Float-to-integer with rounding to nearest and clamping; NaN gives lo.
int32_t roundClamp(long double v, int32_t lo, int32_t hi);

} // namespace measure
