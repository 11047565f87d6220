/*
 * Converts scale lengths between millimetres, inches, micrometres and mils, each held as an
 * integer count of a fixed step with a per-unit maximum. convertFromSteps takes one unit's counts
 * as the source, derives every unit's lengths and counts through convertAxis, and writes them into
 * the ScaleState through a table of member pointers indexed by unit. Counts are rounded and
 * clamped to 0..maxCount by roundClamp throughout. The same file computes a calibrated scale from
 * a measured line, the following axis for a 4:3 or wide picture, and monitor width values for spin
 * boxes and text.
 */
#include "measure/ScaleUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace measure {

namespace {

// Factors the scale file's counts were always converted with; kept in
// single precision so stored scales read back the same values.
constexpr float kInchPerMm = 0.03937f;
constexpr float kMmPerInch = 25.4f;
constexpr float kMmPerMil = 0.0254f;
constexpr float kMmPerMicro = 0.001f;
constexpr float kInchPerMil = 0.001f;

// The scale file keeps every scale as hundredths of a millimetre, at most
// 16500 (165 mm). The other units accept no more than that holds, so a scale
// entered or calibrated in any unit reads back as it was: 6.4960 in.,
// 165000 um and 6496 mil are the same 165 mm.
const UnitStep kSteps[kUnitCount] = {
    {0.01L, 16500, "%0.2f", " mm"},
    {0.0001L, 64960, "%0.4f", " in."},
    {1.0L, 165000, "%0.0f", " um"},
    {1.0L, 6496, "%0.0f", " mil"},
};

// Steps per unit length, the inverse of the step, exact.
long double stepsPerUnit(int unit) {
    // Exact inverses of the step lengths: 0.01 mm gives 100, 0.0001 in. gives 10000, 1 um or mil
    // gives 1; any other unit takes the millimetre case.
    switch (unit) {
    case Inch:
        return 10000.0L;
    case Micrometre:
    case Mil:
        return 1.0L;
    default:
        return 100.0L;
    }
}

int validUnit(int unit) {
    return unit >= 0 && unit < kUnitCount ? unit : Millimetre;
}

} // namespace

const UnitStep& unitStep(int unit) {
    return kSteps[validUnit(unit)];
}

// Rounding happens before the comparison and in long double, so 16500.4 gives 16500, 1e12 gives hi
// without an overflowing cast, and NaN gives lo.
int32_t roundClamp(long double v, int32_t lo, int32_t hi) {
    if (std::isnan(v))
        return lo;
    const long double r = std::round(v);
    if (r <= lo)
        return lo;
    if (r >= hi)
        return hi;
    return static_cast<int32_t>(r);
}

// Negative counts become 0; e.g. 20000 mm steps become 16500.
int32_t clampStepCount(int unit, long double count) {
    return roundClamp(count, 0, unitStep(unit).maxCount);
}

float lengthFromSteps(int unit, int32_t steps) {
    // 3937 inch steps times 0.0001 give 0.3937.
    return static_cast<float>(steps * unitStep(unit).stepLength);
}

QString formatScaleLength(int unit, long double length) {
    const UnitStep& u = unitStep(unit);
    char buf[64];
    // The length is passed as double because %f takes a double: mm 12.3 prints "12.30 mm", inch
    // 0.25 prints "0.2500 in.".
    std::snprintf(buf, sizeof buf, u.format, static_cast<double>(length));
    return QString::fromLatin1(buf) + QString::fromLatin1(u.suffix);
}

namespace {

// The state's counts and lengths of each unit, indexed by unit.
struct UnitMembers {
    // Member pointers let one code path reach the fields of whichever unit an index names.
    int32_t ScaleState::*stepsH;
    int32_t ScaleState::*stepsV;
    float ScaleState::*lengthH;
    float ScaleState::*lengthV;
};
// Rows must follow the unit order used by kSteps.
const UnitMembers kUnitMembers[kUnitCount] = {
    {&ScaleState::MmStepsH, &ScaleState::MmStepsV, &ScaleState::MmH, &ScaleState::MmV},
    {&ScaleState::InchStepsH, &ScaleState::InchStepsV, &ScaleState::InchH, &ScaleState::InchV},
    {&ScaleState::MicroStepsH, &ScaleState::MicroStepsV, &ScaleState::MicroH, &ScaleState::MicroV},
    {&ScaleState::MilStepsH, &ScaleState::MilStepsV, &ScaleState::MilH, &ScaleState::MilV},
};

const UnitMembers& membersOf(int unit) {
    return kUnitMembers[validUnit(unit)];
}

} // namespace

int32_t ScaleState::stepsH(int unit) const {
    // An invalid unit reads the millimetre fields.
    return this->*membersOf(unit).stepsH;
}

int32_t ScaleState::stepsV(int unit) const {
    return this->*membersOf(unit).stepsV;
}

void ScaleState::setSteps(int unit, int32_t h, int32_t v) {
    const UnitMembers& m = membersOf(unit);
    // Each count is clamped to the maximum of the unit it is stored under.
    this->*m.stepsH = clampStepCount(unit, h);
    this->*m.stepsV = clampStepCount(unit, v);
}

float ScaleState::lengthH(int unit) const {
    return this->*membersOf(unit).lengthH;
}

float ScaleState::lengthV(int unit) const {
    return this->*membersOf(unit).lengthV;
}

void setCurrentFromUnit(ScaleState& s, int unit) {
    s.CurrentH = s.lengthH(unit);
    s.CurrentV = s.lengthV(unit);
}

namespace {

struct AxisValues {
    float mm = 0, inch = 0, micro = 0, mil = 0;
    int32_t mmSteps = 0, inchSteps = 0, microSteps = 0, milSteps = 0;
};

// One axis: every product in extended precision, every length stored as
// float, every count rounded to the nearest step and clamped.
AxisValues convertAxis(int unit, int32_t steps) {
    // The source unit's count is kept as given and the rest follow in a chain: 10000 inch steps
    // give 1 in., 25.4 mm (2540 steps), 25400 um and 1000 mil.
    AxisValues a;
    switch (unit) {
    case Inch:
        a.inchSteps = steps;
        // Two factors of 0.01 make steps / 10000 inches.
        a.inch = static_cast<float>(steps * 0.01L * 0.01L);
        a.mm = static_cast<float>(static_cast<long double>(a.inch) * kMmPerInch);
        a.mmSteps = clampStepCount(Millimetre, a.mm * 100.0L);
        a.micro = static_cast<float>(a.mm * 1000.0L);
        a.microSteps = clampStepCount(Micrometre, a.micro);
        a.mil = static_cast<float>(a.inch * 1000.0L);
        a.milSteps = clampStepCount(Mil, a.mil);
        break;
    case Micrometre:
        a.microSteps = steps;
        a.micro = static_cast<float>(steps);
        a.mm = static_cast<float>(static_cast<long double>(a.micro) * kMmPerMicro);
        a.mmSteps = clampStepCount(Millimetre, a.mm * 100.0L);
        a.inch = static_cast<float>(static_cast<long double>(a.mm) * kInchPerMm);
        a.inchSteps = clampStepCount(Inch, a.inch * 100.0L * 100.0L);
        a.mil = static_cast<float>(a.inch * 1000.0L);
        a.milSteps = clampStepCount(Mil, a.mil);
        break;
    case Mil:
        a.milSteps = steps;
        a.mil = static_cast<float>(steps);
        a.mm = static_cast<float>(static_cast<long double>(a.mil) * kMmPerMil);
        a.mmSteps = clampStepCount(Millimetre, a.mm * 100.0L);
        a.micro = static_cast<float>(a.mm * 1000.0L);
        a.microSteps = clampStepCount(Micrometre, a.micro);
        a.inch = static_cast<float>(static_cast<long double>(a.mil) * kInchPerMil);
        a.inchSteps = clampStepCount(Inch, a.inch * 100.0L * 100.0L);
        break;
    default:
        a.mmSteps = steps;
        a.mm = static_cast<float>(steps * 0.01L);
        a.micro = static_cast<float>(a.mm * 1000.0L);
        a.microSteps = clampStepCount(Micrometre, a.micro);
        a.inch = static_cast<float>(static_cast<long double>(a.mm) * kInchPerMm);
        a.inchSteps = clampStepCount(Inch, a.inch * 100.0L * 100.0L);
        a.mil = static_cast<float>(a.inch * 1000.0L);
        a.milSteps = clampStepCount(Mil, a.mil);
        break;
    }
    return a;
}

} // namespace

void convertFromSteps(ScaleState& s, int unit) {
    unit = validUnit(unit);
    // The source counts are clamped before conversion, so an out-of-range count cannot spread to
    // the other units.
    const AxisValues h = convertAxis(unit, clampStepCount(unit, s.stepsH(unit)));
    const AxisValues v = convertAxis(unit, clampStepCount(unit, s.stepsV(unit)));
    s.MmH = h.mm, s.MmV = v.mm;
    s.InchH = h.inch, s.InchV = v.inch;
    s.MicroH = h.micro, s.MicroV = v.micro;
    s.MilH = h.mil, s.MilV = v.mil;
    s.MmStepsH = h.mmSteps, s.MmStepsV = v.mmSteps;
    s.InchStepsH = h.inchSteps, s.InchStepsV = v.inchSteps;
    s.MicroStepsH = h.microSteps, s.MicroStepsV = v.microSteps;
    s.MilStepsH = h.milSteps, s.MilStepsV = v.milSteps;
    // Current values follow the state's own unit, not the source unit passed in.
    setCurrentFromUnit(s, s.Unit);
}

long double heightRatio(bool wideFormat) {
    // 9/16 for wide pictures, 3/4 otherwise.
    return wideFormat ? 0.5625L : 0.75L;
}

long double widthRatio(bool wideFormat) {
    // Width ratios are single-precision 16/9 and 4/3, widened.
    return wideFormat ? static_cast<long double>(1.7777778f) : static_cast<long double>(1.3333334f);
}

int32_t followingVertical(int unit, int32_t horizontal, bool wideFormat) {
    // 16000 mm steps give 12000 in 4:3 and 9000 when wide.
    return clampStepCount(unit, horizontal * heightRatio(wideFormat));
}

int32_t followingHorizontal(int unit, int32_t vertical, bool wideFormat) {
    // 12000 times 1.3333334 is 16000.0008, which rounds to 16000.
    return clampStepCount(unit, vertical * widthRatio(wideFormat));
}

std::optional<CalibrationResult> computeCalibratedScale(const CalibrationInput& in) {
    // The negated comparisons also reject NaN; a move under one pixel is refused.
    if (!(in.moveDistance >= 1.0L) || !(in.realLength > 0) || in.spaceWidth <= 0 ||
        in.spaceHeight <= 0)
        return std::nullopt;
    const int unit = validUnit(in.unit);
    CalibrationResult r;
    r.minMoveDistance = in.minMoveDistance;
    const long double move = std::max(in.moveDistance, in.minMoveDistance);
    // 10 mm over a 200 pixel line is 0.05 mm per pixel; a 640 by 480 space then gives 32 by 24 mm,
    // 3200 and 2400 steps.
    const float perPixel = static_cast<float>(in.realLength / move);
    float h = static_cast<float>(static_cast<long double>(perPixel) * in.spaceWidth);
    float v = static_cast<float>(static_cast<long double>(perPixel) * in.spaceHeight);
    const long double perUnit = stepsPerUnit(unit);
    const long double maxCount = unitStep(unit).maxCount;
    const long double largest = std::max(h * perUnit, v * perUnit);
    if (!std::isfinite(largest))
        return std::nullopt;
    // At or above the maximum the move length is returned, floored, as the new minimum; below it
    // the caller's minimum is passed back unchanged.
    if (largest >= maxCount) {
        // Scale both axes by the same factor so the clamped scale keeps the
        // picture's proportions; shorter lines no longer raise it.
        if (largest > maxCount) {
            // 200 by 150 mm gives 20000 steps against 16500: f is 0.825, giving 165 by 123.75 mm.
            const long double f = maxCount / largest;
            h = static_cast<float>(h * f);
            v = static_cast<float>(v * f);
            r.clamped = true;
        }
        r.minMoveDistance = std::floor(move);
    }
    r.lengthH = h;
    r.lengthV = v;
    r.stepsH = clampStepCount(unit, h * perUnit);
    r.stepsV = clampStepCount(unit, v * perUnit);
    return r;
}

int32_t monitorWidthSpinValue(float widthCm, int monitorUnit) {
    // Unit 1 is converted with kCmPerInch; the spin holds hundredths, so 34.5 cm in unit 0 gives
    // 3450.
    const long double w = monitorUnit == 1 ? widthCm / kCmPerInch : widthCm;
    return roundClamp(w * 100.0L, 0, 1000000);
}

float monitorWidthCmFromSpin(int32_t spinValue, int monitorUnit) {
    const long double w = spinValue / 100.0L;
    // Inverse of monitorWidthSpinValue: 3450 in unit 0 gives 34.5 cm.
    return static_cast<float>(monitorUnit == 1 ? w * kCmPerInch : w);
}

QString formatMonitorWidth(float widthCm, int monitorUnit) {
    char buf[64];
    if (monitorUnit == 1)
        std::snprintf(buf, sizeof buf, "%0.2f in.", static_cast<double>(widthCm * 0.39370079L));
    else
        std::snprintf(buf, sizeof buf, "%0.2f cm", static_cast<double>(widthCm));
    return QString::fromLatin1(buf);
}

int32_t monitorWidthMm(float widthCm) {
    // Tenths of a centimetre are millimetres: 34.56 cm gives 346, clamped to 0..100000.
    return roundClamp(widthCm * 10.0L, 0, 100000);
}

} // namespace measure
