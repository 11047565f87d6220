/*
 * Turns a scale's real width and height into ruler tick lines and number labels, then paints them
 * and the magnification text onto a bitmap. rulerRange picks a decade row for the unit and width.
 * layoutRuler feeds the resulting tick counts into the Layout class, which fills a RulerLayout of
 * plain lines and top-left text positions. DrawScale paints that layout with a one-pixel pen, and
 * DrawMagnification then adds the magnification lines. Positions are worked out in long double and
 * truncated toward zero, and font-dependent sizes come from rulerMetrics, which falls back to
 * fixed numbers when no window system is running.
 */
#include "measure/Ruler.h"

#include "measure/Labels.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace measure {

using ld = long double;

namespace {

// One row of the decade table: widths from `below` upward (the first row
// of a unit whose `below` the width is under wins).
struct RangeRow {
    ld below;
    int displayUnitCode;
    int precision;
    ld ticksPerUnit;
    ld labelFactor;
};

constexpr ld kInf = HUGE_VALL;

// Worked example: a 32 mm width skips the first row (32 is not under 10) and takes the second, so
// it is labelled in cm with 3 decimals, spans 32 x 0.1 = 3.2 major ticks of 1 cm each, and its end
// label shows 32 x 0.1 = 3.200.
const RangeRow kMmRows[] = {
    {10, UnitMm, 2, 1, 1},
    {100, UnitCm, 3, 0.1L, 0.1L},
    {1000, UnitCm, 2, 0.01L, 0.1L},
    {kInf, UnitCm, 1, 0.001L, 0.1L},
};
const RangeRow kMicroRows[] = {
    {10, UnitUm, 0, 1, 1},
    {100, UnitUm, 0, 0.1L, 1},
    {1000, UnitUm, 0, 0.01L, 1},
    {10000, UnitMm, 3, 0.001L, 0.001L},
    {100000, UnitMm, 2, 0.0001L, 0.001L},
    {kInf, UnitMm, 1, 0.00001L, 0.001L},
};
const RangeRow kMilRows[] = {
    {10, UnitMil, 0, 1, 1},
    {100, UnitMil, 0, 0.1L, 1},
    {1000, UnitMil, 0, 0.01L, 1},
    {10000, UnitInch, 3, 0.001L, 0.001L},
    {100000, UnitInch, 2, 0.0001L, 0.001L},
    {kInf, UnitInch, 1, 0.00001L, 0.001L},
};
// Inch widths under one inch are shown in mils: 0.0005 inch takes the first row, giving 0.0005 x
// 10000 = 5 major ticks and an end label of 0.0005 x 1000 = 0.5 mil.
const RangeRow kInchRows[] = {
    {0.001L, UnitMil, 1, 10000, 1000}, {0.01L, UnitMil, 1, 1000, 1000},
    {0.1L, UnitMil, 1, 100, 1000},     {1, UnitMil, 1, 10, 1000},
    {10, UnitInch, 4, 1, 1},           {100, UnitInch, 4, 0.1L, 1},
    {kInf, UnitInch, 4, 0.01L, 1},
};

// The last row of every table ends at infinity, so any finite width finds a row; the empty result
// is reached only for an infinite width, which rulerRange rejects before calling.
template <size_t N> std::optional<RulerRange> pick(const RangeRow (&rows)[N], ld width) {
    for (const RangeRow& r : rows)
        if (width < r.below)
            return RulerRange{r.displayUnitCode, r.precision, r.ticksPerUnit, r.labelFactor};
    return std::nullopt;
}

// The end label's reference text per scale unit: the widest label it makes.
const char* const kReferenceTexts[kUnitCount] = {"vh0.00mm", "vh00.0000in", "vh00.00um",
                                                 "vh00.00mil"};

int divToZero(int a, int b) {
    return a / b; // C++ division truncates toward zero, as the layout expects
}

// Positions are truncated toward zero; the widths come from floats, so a
// position meant to be whole (100 pixels for 1 mm of 6.40 mm over 640) can
// arrive as 99.9999985 and is given back the hair it lost first.
int truncToInt(ld v) {
    // The clamp keeps the value well inside int range before the cast, and non-finite input
    // becomes 0 instead of reaching the cast at all.
    constexpr ld kLimit = 1 << 24;
    constexpr ld kFloatNoise = 1e-4L;
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -kLimit, kLimit);
    // The nudge goes away from zero on both sides: 99.9999985 becomes 100.0000985 and truncates to
    // 100, while -0.5 becomes -0.5001 and still truncates to 0.
    return static_cast<int>(std::trunc(v + (v < 0 ? -kFloatNoise : kFloatNoise)));
}

QString wholeNumber(int i) {
    return formatMeasureValue(i, 0);
}

// Collects lines and texts for one bitmap size and one pair of major-tick counts, au_ across the
// width and at_ down the height, either of which may be fractional; only out and unit are used
// from outside.
class Layout {
public:
    Layout(const RulerPlacement& p, QSize size, const RulerMetrics& m, ld au, ld at)
        : p_(p), W(size.width()), Hgt(size.height()), m_(m), au_(au), at_(at) {
        // hv and vv pack position and origin into one number, position + 3 x origin, with 0
        // meaning no ruler: a bottom ruler with its zero at the right gives 3 + 3 x 2 = 9. Later
        // tests read 1, 4 and 7 as position 1 and 2, 5 and 8 as the centred position.
        hv = p.horizontalPosition == 0 ? 0 : p.horizontalPosition + 3 * p.horizontalOrigin;
        vv = p.verticalPosition == 0 ? 0 : p.verticalPosition + 3 * p.verticalOrigin;
        W2 = divToZero(W, 2);
        H2 = divToZero(Hgt, 2);
        // Pixels per major tick: a 640-pixel picture 6.4 mm wide picks the mm row with one tick
        // per unit, so au is 6.4 and hmaj is 100.
        hmaj = W / au_;
        vmaj = Hgt / at_;
    }

    // Three passes over the same origin draw major, half and tenth ticks at 1, 2 and 10 times the
    // major count, each with its own length, so a major position is drawn again by the shorter
    // passes.
    void horizontalTicks() {
        const int pos = p_.horizontalPosition;
        const int y = pos == 1 ? 0 : pos == 2 ? Hgt / 2 : Hgt - 1;
        out.lines.emplace_back(0, y, W, y);
        const struct {
            ld n;
            int len;
        } kinds[] = {{au_, kMajorTick}, {2 * au_, kHalfTick}, {10 * au_, kTenthTick}};
        for (const auto& k : kinds) {
            const ld spacing = W / k.n;
            // Ticks hang from the top edge, are centred on the middle line, or rise from the
            // bottom edge, matching where the baseline was drawn.
            const int start = pos == 1 ? 0 : pos == 2 ? (Hgt - k.len) / 2 : Hgt - k.len;
            for (ld x : positions(p_.horizontalOrigin, W, spacing, k.n))
                vertical(truncToInt(x), start, k.len);
        }
    }

    void verticalTicks() {
        const int pos = p_.verticalPosition;
        int x = pos == 1 ? 0 : pos == 2 ? W / 2 : W - 1;
        if (pos == 2 && p_.verticalOrigin == 2)
            x = W / 2 - 1;
        out.lines.emplace_back(x, 0, x, Hgt);
        const struct {
            ld n;
            int len;
        } kinds[] = {{at_, kMajorTick}, {2 * at_, kHalfTick}, {10 * at_, kTenthTick}};
        for (const auto& k : kinds) {
            const ld spacing = Hgt / k.n;
            const int start = pos == 1 ? 0 : pos == 2 ? (W - k.len) / 2 : W - k.len;
            for (ld y : positions(p_.verticalOrigin, Hgt, spacing, k.n))
                horizontal(start, truncToInt(y), k.len);
        }
    }

    // Each label sits at i x hmaj from the origin, shifted left by half the width of "0" so single
    // digits centre on their tick; with hmaj 100 and the default w0 of 7, label 3 starts at x =
    // 300 - 3 = 297.
    void horizontalLabels(const QString& total) {
        const int pos = p_.horizontalPosition;
        const int fH = m_.fontHeight, h0 = m_.h0, w0 = m_.w0;
        const int numberY = pos == 1   ? 40 + fH + h0
                            : pos == 2 ? divToZero(Hgt + 40, 2) + fH + h0
                                       : Hgt - 40 - h0;
        const int zeroY = pos == 1 ? 20 : pos == 2 ? divToZero(Hgt + 40 - h0, 2) : Hgt - 20 - h0;
        const int totalY = pos == 1   ? 40 + h0
                           : pos == 2 ? divToZero(Hgt + 40, 2) + h0
                                      : Hgt - 40 - h0 + fH;
        // A fractional remainder gets no number: au of 6.4 labels 1 to 6.
        const int count = truncToInt(au_);
        switch (p_.horizontalOrigin) {
        case 0:
            for (int i = 1; i <= count; ++i)
                text(wholeNumber(i), truncToInt(i * hmaj - divToZero(w0, 2)), numberY);
            text(wholeNumber(0), 20, zeroY);
            break;
        case 2:
            for (int i = 1; i <= count; ++i)
                text(wholeNumber(i), truncToInt(W - i * hmaj - divToZero(w0, 2)), numberY);
            text(wholeNumber(0), W - 21, zeroY);
            break;
        default: {
            const int half = truncToInt(au_ * 0.5L);
            for (int i = 1; i <= half; ++i) {
                text(wholeNumber(i), truncToInt(W2 + i * hmaj - divToZero(w0, 2)), numberY);
                text(wholeNumber(i), truncToInt(W2 - i * hmaj - divToZero(w0, 2)), numberY);
            }
            // When a centred vertical ruler runs through the middle, the centre "0" is placed the
            // width of "000" left of the middle and on a row of its own instead of at numberY.
            if (vv == 2 || vv == 5 || vv == 8) {
                const int y = pos == 1   ? 20 + fH + h0
                              : pos == 2 ? divToZero(20 + Hgt, 2) + fH + h0
                                         : Hgt - 20 - h0;
                text(wholeNumber(0), W2 - m_.w000, y);
            } else {
                text(wholeNumber(0), truncToInt(W2 - divToZero(w0, 2)), numberY);
            }
            break;
        }
        }
        // The end label goes to the right edge when the vertical ruler is on the left (vv 1, 4 or
        // 7), stepped in by the unit's widest label width so it stays inside the bitmap; otherwise
        // it starts at x = 1.
        const bool verticalLeft = vv == 1 || vv == 4 || vv == 7;
        text(total, verticalLeft ? W - m_.referenceWidth[unit] - 1 : 1, totalY);
    }

    // Label y values add fH / 2 - 1 to centre the text on its tick; fH is negative, and
    // divToZero(-11, 2) gives -5 where floor division would give -6, so with the default the label
    // top sits 6 pixels above the tick.
    void verticalLabels(const QString& total) {
        const int pos = p_.verticalPosition;
        const int fH = m_.fontHeight, h0 = m_.h0, w0 = m_.w0;
        const int x = pos == 1 ? 40 : pos == 2 ? divToZero(W + 40, 2) : W - 40 - w0;
        const int zeroX = pos == 1 ? 20 : pos == 2 ? divToZero(W + 40, 2) : W - 20 - w0;
        const int count = truncToInt(at_);
        switch (p_.verticalOrigin) {
        case 0:
            for (int i = 1; i <= count; ++i)
                text(wholeNumber(i), x, truncToInt(i * vmaj + divToZero(fH, 2) - 1));
            // The horizontal ruler writes its own "0" in the same corner.
            if (hv != vv)
                text(wholeNumber(0), zeroX, 20);
            break;
        case 2: {
            for (int i = 1; i <= count; ++i)
                text(wholeNumber(i), x, truncToInt(Hgt - i * vmaj + divToZero(fH, 2) - 1));
            // Its "0" at the bottom end, unless a horizontal ruler along
            // the bottom has its own "0" in the same corner.
            const bool sharedCorner =
                p_.horizontalPosition == 3 &&
                ((pos == 1 && p_.horizontalOrigin == 0) || (pos == 3 && p_.horizontalOrigin == 2));
            if (!sharedCorner)
                text(wholeNumber(0), zeroX, Hgt - 21);
            break;
        }
        default: {
            const int half = truncToInt(at_ * 0.5L);
            for (int i = 1; i <= half; ++i) {
                text(wholeNumber(i), x, truncToInt(H2 + i * vmaj + divToZero(fH, 2) - 1));
                text(wholeNumber(i), x, truncToInt(H2 - i * vmaj + divToZero(fH, 2) - 1));
            }
            // A centred horizontal ruler (hv 2, 5 or 8) leaves this ruler without its centre "0".
            if (!(hv == 2 || hv == 5 || hv == 8))
                text(wholeNumber(0), x, truncToInt(H2 + divToZero(fH, 2) - 1));
            break;
        }
        }
        // The total label sits three digits' width past the numbers column on the left and centre
        // rulers, or that far plus the unit's widest label width in from the right edge; it goes
        // to the bottom when the horizontal ruler is at the top.
        int totalX = 1;
        if (pos == 1)
            totalX = 40 + m_.w000;
        else if (pos == 2)
            totalX = p_.verticalOrigin == 1 ? W2 + 10 + m_.w000 : divToZero(W + 40, 2) + m_.w000;
        else
            totalX = W - 40 - m_.referenceWidth[unit] - m_.w000;
        const bool horizontalTop = hv == 1 || hv == 4 || hv == 7;
        text(total, totalX, horizontalTop ? Hgt - h0 : 1);
    }

    RulerLayout out;
    int unit = Millimetre;

private:
    // Tick positions from the origin: k x spacing for k = 0 ... trunc(n),
    // from the middle both ways for k up to trunc(n / 2). The middle is
    // half the extent, not a whole pixel: 320.5 on a 641-pixel picture.
    static std::vector<ld> positions(int origin, int extent, ld spacing, ld n) {
        std::vector<ld> at;
        if (origin == 1) {
            // With n = 12.8 half ticks at 50-pixel spacing on a 641-pixel picture, half is 6,
            // giving 320.5, then 370.5 and 270.5, out to 620.5 and 20.5; the middle position is
            // pushed only once.
            const int half = truncToInt(n / 2);
            const ld middle = static_cast<ld>(extent) / 2;
            for (int k = 0; k <= half; ++k) {
                at.push_back(middle + k * spacing);
                if (k > 0)
                    at.push_back(middle - k * spacing);
            }
            return at;
        }
        // For origin 2 positions count back from extent, k = 0 giving extent itself.
        const int count = truncToInt(n);
        for (int k = 0; k <= count; ++k)
            at.push_back(origin == 0 ? k * spacing : extent - k * spacing);
        return at;
    }
    void vertical(int at, int start, int length) {
        out.lines.emplace_back(at, start, at, start + length);
    }
    void horizontal(int start, int at, int length) {
        out.lines.emplace_back(start, at, start + length, at);
    }
    void text(const QString& t, int x, int y) { out.texts.push_back({t, x, y}); }

    RulerPlacement p_;
    int W, Hgt;
    RulerMetrics m_;
    ld au_, at_;
    int hv = 0, vv = 0, W2 = 0, H2 = 0;
    ld hmaj = 0, vmaj = 0;
};

// Measuring fonts and painting text need a QGuiApplication; under a plain QCoreApplication texts
// are left unpainted and metrics keep their fixed defaults.
bool haveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The low byte is red, the next green and the third blue, so 0x0000FF gives pure red.
QColor colourOf(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont magnificationFont() {
    QFont f = labelFont();
    f.setPointSize(16);
    return f;
}

// Gives text such as "S:12.5X" from prefix "S:" and 12.46.
QString oneDecimal(const char* prefix, float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%0.1fX", prefix, static_cast<double>(v));
    return QString::fromLatin1(buf);
}

// The magnification text(s) at the top right; returns the indicator caption.
QString DrawMagnification(QImage& bitmap, const ScaleState& s, const RulerContext& context) {
    if (!s.ShowMagnification)
        return {};
    // On screen the shown width is the control's, while a rendered image measures against its own
    // pixel width.
    const int c = context.rendering ? bitmap.width() : context.controlWidth;
    const auto m = magnificationOf(s, c, context.mmPerScreenPixel);
    if (!m)
        return magnificationCaption(m);
    QStringList lines;
    if (!context.rendering) {
        lines << oneDecimal("", m->screen);
    } else {
        // Saved-image mode 1 writes the screen value, 2 the print value and 3 both, stacked; any
        // other mode writes nothing, though the caption is still returned.
        const int mode = s.SavedImageMagnificationMode;
        if (mode == 1 || mode == 3)
            lines << oneDecimal("S:", m->screen);
        if (mode == 2 || mode == 3)
            lines << oneDecimal("P:", m->print);
    }
    if (!lines.isEmpty() && haveGui() && !bitmap.isNull()) {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        const QFont font = magnificationFont();
        p.setFont(font);
        p.setPen(QColor(255, 255, 0));
        const QFontMetrics fm(font);
        // Lines are right-aligned to the narrower of the shown width and the bitmap, so text stays
        // inside the bitmap when the control is wider; each further line goes one font height
        // lower.
        const int right = std::min(c, bitmap.width());
        int y = 0;
        for (const QString& line : lines) {
            p.drawText(right - fm.horizontalAdvance(line), y + fm.ascent(), line);
            y += fm.height();
        }
    }
    return magnificationCaption(m);
}

} // namespace

std::optional<RulerRange> rulerRange(int unit, long double width) {
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!std::isfinite(width) || !(width > 0))
        return std::nullopt;
    switch (unit) {
    case Inch:
        return pick(kInchRows, width);
    case Micrometre:
        return pick(kMicroRows, width);
    case Mil:
        return pick(kMilRows, width);
    default:
        return pick(kMmRows, width);
    }
}

RulerMetrics rulerMetrics() {
    RulerMetrics m;
    if (!haveGui())
        return m;
    const QFont font = labelFont();
    const QFontMetrics fm(font);
    // The height value of a font given in points: minus its pixel size at
    // 96 pixels per inch.
    m.fontHeight = -static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    m.h0 = fm.height();
    m.w0 = fm.horizontalAdvance(QStringLiteral("0"));
    m.w000 = fm.horizontalAdvance(QStringLiteral("000"));
    for (int u = 0; u < kUnitCount; ++u)
        m.referenceWidth[u] = fm.horizontalAdvance(QLatin1String(kReferenceTexts[u]));
    return m;
}

RulerPlacement placementOf(const ScaleState& s) {
    // Stored values outside their range fall back to 0, meaning no ruler for a position and the
    // left or top end for an origin.
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi ? v : 0; };
    return {in(s.HorizontalPosition, 0, 3), in(s.VerticalPosition, 0, 3),
            in(s.HorizontalOrigin, 0, 2), in(s.VerticalOrigin, 0, 2)};
}

RulerLayout layoutRuler(const RulerPlacement& place, float lengthH, float lengthV, int unit,
                        QSize size, const RulerMetrics& m) {
    // lengthH is checked inside rulerRange; lengthV is checked here because nothing else looks at
    // it before it is scaled.
    if (size.width() <= 0 || size.height() <= 0 || !std::isfinite(lengthV) || !(lengthV > 0))
        return {};
    if (place.horizontalPosition == 0 && place.verticalPosition == 0)
        return {};
    const auto range = rulerRange(unit, lengthH);
    if (!range)
        return {};
    // A 32 mm by 5 mm scale takes the cm row from its width, so au = 3.2 and at = 0.5: the height
    // is counted in centimetre ticks, not in the millimetre ticks its own size would pick.
    const ld au = lengthH * range->ticksPerUnit;
    // The height uses the width's decade, so both rulers count alike.
    const ld at = lengthV * range->ticksPerUnit;
    // Tenth ticks number ten times the major count, so capping the major count keeps each ruler to
    // about ten times kMaxMajorTicks tick lines.
    if (!(au > 0) || !(at > 0) || au > kMaxMajorTicks || at > kMaxMajorTicks)
        return {};
    Layout layout(place, size, m, au, at);
    // The unit indexes referenceWidth, so an out-of-range unit uses the millimetre entry, as
    // rulerRange's default case uses the millimetre table.
    layout.unit = unit >= 0 && unit < kUnitCount ? unit : Millimetre;
    const QString totalH = labelText(QStringLiteral("H"), range->displayUnitCode, range->precision,
                                     lengthH * range->labelFactor);
    const QString totalV = labelText(QStringLiteral("V"), range->displayUnitCode, range->precision,
                                     lengthV * range->labelFactor);
    if (place.horizontalPosition != 0) {
        layout.horizontalTicks();
        layout.horizontalLabels(totalH);
    }
    if (place.verticalPosition != 0) {
        layout.verticalTicks();
        layout.verticalLabels(totalV);
    }
    return std::move(layout.out);
}

std::optional<Magnification> magnificationOf(const ScaleState& s, int c, float mmPerPixel) {
    struct Row {
        float ScaleState::*width;
        ld screenFactor, printFactor;
    };
    // screenFactor brings shown millimetres into the width's unit (0.03937 inch, 1000 um or 39.37
    // mil per mm); printFactor is one printed pixel at 96 per inch expressed in that unit.
    static const Row kRows[kUnitCount] = {
        {&ScaleState::MmH, 1, 0.26458332L},
        {&ScaleState::InchH, 0.03937L, 0.010416667L},
        {&ScaleState::MicroH, 1000, 0.26458332L * 1000},
        {&ScaleState::MilH, 39.37L, 0.010416667L * 1000},
    };
    // An out-of-range unit uses the first row.
    const Row& r = kRows[s.Unit >= 0 && s.Unit < kUnitCount ? s.Unit : 0];
    const ld width = s.*r.width;
    if (!std::isfinite(width) || !(width > 0) || c <= 0)
        return std::nullopt;
    Magnification m;
    // Worked example: 640 pixels shown, MmH 6.4 and 0.25 mm per screen pixel give 640 / 6.4 x 0.25
    // = 25.0 on screen, and 640 / 6.4 x 0.26458332 = 26.46 in print, shown as 26.5X.
    m.screen = static_cast<float>(c / width * mmPerPixel * r.screenFactor);
    m.print = static_cast<float>(c / width * r.printFactor);
    // A large c over a tiny width can overflow float; such results count as no magnification.
    if (!std::isfinite(m.screen) || !std::isfinite(m.print))
        return std::nullopt;
    return m;
}

QString magnificationCaption(const std::optional<Magnification>& m) {
    return oneDecimal("", m ? m->screen : 0.0f);
}

// MonitorWidthMode 0 takes the detected width, any other value the entered one; a 600 mm monitor
// across 1920 pixels gives 0.3125 mm per pixel.
float mmPerScreenPixel(const ScaleState& s, int screenPixels) {
    const float cm = s.MonitorWidthMode == 0 ? s.DetectedMonitorWidthCm : s.MonitorWidthEditCm;
    const int32_t widthMm = monitorWidthMm(cm);
    if (screenPixels <= 0 || widthMm <= 0)
        return 0;
    return static_cast<float>(static_cast<ld>(widthMm) / screenPixels);
}

QString DrawScale(QImage& bitmap, const ScaleState& s, const RulerContext& context) {
    // The negated comparisons catch NaN as well; an unusable current scale returns the "0.0X"
    // caption even when the magnification is switched off.
    if (!(s.CurrentH > 0) || !(s.CurrentV > 0) || !std::isfinite(s.CurrentH) ||
        !std::isfinite(s.CurrentV))
        return magnificationCaption(std::nullopt);
    // A hidden ruler or an empty bitmap paints nothing but still yields the caption, worked out
    // the same way DrawMagnification does.
    if (context.hidden || bitmap.isNull()) {
        if (!s.ShowMagnification)
            return {};
        const int c = context.rendering ? bitmap.width() : context.controlWidth;
        return magnificationCaption(magnificationOf(s, c, context.mmPerScreenPixel));
    }
    const RulerPlacement place = placementOf(s);
    if (place.horizontalPosition != 0 || place.verticalPosition != 0) {
        const RulerLayout layout =
            layoutRuler(place, s.CurrentH, s.CurrentV, s.Unit, bitmap.size(), rulerMetrics());
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor colour = colourOf(static_cast<uint32_t>(s.RulerColor));
        // Flat caps with no antialiasing keep each tick exactly its pixel length in the ruler
        // colour, with no blended edge pixels.
        p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawLines(layout.lines.data(), static_cast<int>(layout.lines.size()));
        if (haveGui()) {
            const QFont font = labelFont();
            p.setFont(font);
            const int ascent = QFontMetrics(font).ascent();
            // Layout positions are top-left corners while drawText takes a baseline, so the ascent
            // is added.
            for (const RulerText& t : layout.texts)
                p.drawText(t.x, t.y + ascent, t.text);
        }
    }
    // The magnification is drawn last, over any ruler lines in the top-right corner.
    return DrawMagnification(bitmap, s, context);
}

} // namespace measure
