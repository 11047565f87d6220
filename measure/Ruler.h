#pragma once

// The rulers over the picture and the magnification at its top right. A
// horizontal and a vertical ruler, each placed (none, top/left, centre,
// bottom/right) with its zero at one end or in the middle, graduated in
// the active scale's unit with the decade chosen from the picture's real
// width. The layout is worked out as plain lines and texts first, so it can
// be checked without painting; painting is the last, small step.

#include "measure/ScaleUnits.h"

#include <QLine>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QImage;

namespace measure {

// Tick lengths.
constexpr int kMajorTick = 40;
constexpr int kHalfTick = 20;
constexpr int kTenthTick = 10;

// How a scale width is shown: the unit of the end label ("H=3.200cm"), its
// precision, how many major ticks the width spans (au = H x ticksPerUnit)
// and the label length (HL = H x labelFactor).
struct RulerRange {
    int displayUnitCode = 0; // a label unit code (UnitMm, UnitCm, ...)
    int precision = 0;
    long double ticksPerUnit = 0;
    long double labelFactor = 1;
};
// Nothing for a width that is not a positive finite number.
std::optional<RulerRange> rulerRange(int unit, long double width);

// Sizes of the label font the layout needs: the font's height value as the
// program has always used it (negative for a font given in points), the
// height and width of "0", the width of "000" and of the end label's
// reference text per scale unit.
struct RulerMetrics {
    int fontHeight = -11;
    int h0 = 13, w0 = 7, w000 = 21;
    int referenceWidth[kUnitCount] = {56, 75, 63, 61};
};
// From the ruler font when there is a window system, else fixed numbers.
RulerMetrics rulerMetrics();

struct RulerText {
    QString text;
    int x = 0, y = 0; // top left
};

struct RulerLayout {
    std::vector<QLine> lines;
    std::vector<RulerText> texts;
};

struct RulerPlacement {
    int horizontalPosition = 0; // 0 none, 1 top, 2 centre, 3 bottom
    int verticalPosition = 0;   // 0 none, 1 left, 2 centre, 3 right
    int horizontalOrigin = 0;   // 0 left, 1 centre, 2 right
    int verticalOrigin = 0;     // 0 top, 1 centre, 2 bottom
};
RulerPlacement placementOf(const ScaleState& s);

// The most ticks of one kind a ruler may have; a scale that would need more
// is absurd and draws no ruler.
constexpr long double kMaxMajorTicks = 1000;

// The rulers for a bitmap of `size` whose full width and height are
// `lengthH` by `lengthV` in `unit`. Empty for a non-positive, non-finite or
// absurd scale, an empty bitmap or both positions None.
RulerLayout layoutRuler(const RulerPlacement& place, float lengthH, float lengthV, int unit,
                        QSize size, const RulerMetrics& m);

// Screen and printed magnification (printing assumes 96 pixels per inch).
struct Magnification {
    float screen = 0, print = 0;
};
// `c` is the width of the picture as shown (the control, or the image
// being rendered); nothing when the unit's full width is 0.
std::optional<Magnification> magnificationOf(const ScaleState& s, int c, float mmPerScreenPixel);
// "%0.1fX" of the screen magnification ("0.0X" when there is none).
QString magnificationCaption(const std::optional<Magnification>& m);
// Millimetres per screen pixel from the monitor width in force (detected or
// manual) and the screen's horizontal pixel count; 0 when either is 0.
float mmPerScreenPixel(const ScaleState& s, int screenPixels);

// Where the drawing goes: on screen, or burnt into a saved image (whose
// magnification text follows SavedImageMagnificationMode).
struct RulerContext {
    int controlWidth = 0;
    float mmPerScreenPixel = 0;
    bool rendering = false;
    bool hidden = false; // the calibration window's "Display ruler" off
};

// Draws the rulers and the magnification into `bitmap` (white is the
// overlay's transparent key; nothing is antialiased). Returns the caption
// of the magnification indicator.
QString DrawScale(QImage& bitmap, const ScaleState& s, const RulerContext& context);

} // namespace measure
