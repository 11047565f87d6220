/*
 * Turns measured values into label and table text and draws the labels. Settings values become
 * LabelOptions with every field clamped, and the options can be turned back into settings;
 * itemLetter and itemNameKey look items up in one table; unitCodeFor picks a unit code and
 * GetUnitStr names it. formatMeasureValue rounds in two steps on whole numbers, and labelText and
 * fillMeasureRow build on it. Fonts are measured and text drawn only when the application is a
 * QGuiApplication; otherwise fixed sizes stand in and nothing is drawn.
 */
#include "measure/Labels.h"

#include "measure/ScaleUnits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace measure {

namespace {

int clampInt(int v, int lo, int hi) {
    return std::clamp(v, lo, hi);
}

// Letter and language key per item. The lookup scans the table, and an item missing from it falls
// back to the None entry, whose letter is empty.
struct ItemInfo {
    MeasureItem item;
    const char* letter;
    const char* key;
};
const ItemInfo kItems[] = {
    {MeasureItem::None, "", "SMI_NoneItem_Dlg"},
    {MeasureItem::Length, "L", "SMI_LengthItem_Dlg"},
    {MeasureItem::ArcLength, "L", "SMI_ArcLengthItem_Dlg"},
    {MeasureItem::Perimeter, "P", "SMI_PerimeterItem_Dlg"},
    {MeasureItem::Area, "A", "SMI_AreaItem_Dlg"},
    {MeasureItem::Circumference, "C", "SMI_CircumferenceItem_Dlg"},
    {MeasureItem::Radius, "R", "SMI_RadiusItem_Dlg"},
    {MeasureItem::Diameter, "D", "SMI_DiameterItem_Dlg"},
    {MeasureItem::ShortRadius, "sR", "SMI_ShortRadiusItem_Dlg"},
    {MeasureItem::LongRadius, "lR", "SMI_LongRadiusItem_Dlg"},
    {MeasureItem::ShortDiameter, "sD", "SMI_ShortDiameterItem_Dlg"},
    {MeasureItem::LongDiameter, "lD", "SMI_LongDiameterItem_Dlg"},
    {MeasureItem::ChordLength, "cL", "SMI_ChordLengthItem_Dlg"},
    {MeasureItem::Angle, "Ag", "SMI_AngleItem_Dlg"},
};

const ItemInfo& info(MeasureItem item) {
    for (const ItemInfo& i : kItems)
        if (i.item == item)
            return i;
    return kItems[0];
}

} // namespace

LabelOptions labelOptionsFromSettings(const SmiSettings& s) {
    LabelOptions o;
    // Only the low 24 bits, 0x00BBGGRR, are kept.
    o.TextColor = s.SMI_TextColor & 0xFFFFFFu;
    o.Precision = clampInt(s.SMI_Precision, 0, 9);
    o.ShowUnit = s.SMI_DisplayUnit;
    o.LineItem = clampInt(s.SMI_Line, 0, 1);
    o.PolygonItem = clampInt(s.SMI_Polygon, 0, 2);
    o.CircleItem = clampInt(s.SMI_Circle, 0, 4);
    o.EllipseItem = clampInt(s.SMI_Ellipse, 0, 4);
    o.ArcItem = clampInt(s.SMI_Arc, 0, 5);
    o.ArchItem = clampInt(s.SMI_Arch, 0, 6);
    o.LabelPosition = clampInt(s.SMI_DispInfoPosition, 0, 2);
    // The number is not part of the settings and starts at 0 on every load.
    o.Number = 0;
    return o;
}

// Writing back clamps only the colour and the precision; item and position values are stored as
// they are.
SmiSettings settingsFromLabelOptions(const LabelOptions& o) {
    SmiSettings s;
    s.SMI_TextColor = o.TextColor & 0xFFFFFFu;
    s.SMI_Precision = clampInt(o.Precision, 0, 9);
    s.SMI_DisplayUnit = o.ShowUnit;
    s.SMI_Line = o.LineItem;
    s.SMI_Polygon = o.PolygonItem;
    s.SMI_Circle = o.CircleItem;
    s.SMI_Ellipse = o.EllipseItem;
    s.SMI_Arc = o.ArcItem;
    s.SMI_Arch = o.ArchItem;
    s.SMI_DispInfoPosition = o.LabelPosition;
    return s;
}

QString itemLetter(MeasureItem item) {
    return QString::fromLatin1(info(item).letter);
}
QString itemNameKey(MeasureItem item) {
    return QString::fromLatin1(info(item).key);
}

// itemNone wins over showUnit, which wins over angle. Any measureUnit other than Inch, Micrometre
// and Mil gives UnitMm, so UnitCm never comes from here.
int unitCodeFor(bool showUnit, int measureUnit, bool angle, bool itemNone) {
    if (itemNone)
        return UnitItemNone;
    if (!showUnit)
        return UnitNone;
    if (angle)
        return UnitDegree;
    switch (measureUnit) {
    case Inch:
        return UnitInch;
    case Micrometre:
        return UnitUm;
    case Mil:
        return UnitMil;
    default:
        return UnitMm;
    }
}

// UnitNone, UnitItemNone and unknown codes give an empty string.
QString GetUnitStr(int unitCode) {
    switch (unitCode) {
    case UnitCm:
        return QStringLiteral("cm");
    case UnitMm:
        return QStringLiteral("mm");
    case UnitUm:
        return QStringLiteral("um");
    case UnitInch:
        return QStringLiteral("in");
    case UnitMil:
        return QStringLiteral("mil");
    case UnitDegree:
        return QStringLiteral("Deg");
    default:
        return {};
    }
}

QString formatMeasureValue(long double value, int precision) {
    precision = clampInt(precision, 0, 9);
    // Infinite and NaN values print as zero.
    if (!std::isfinite(value))
        value = 0;
    // One decimal more than shown: 12.3456 at precision 3 becomes 123456, the steps below give
    // 12346, and the point makes it 12.346.
    const long double scaled = value * std::pow(10.0L, precision + 1);
    // Beyond 2^62 the value has no digits left to round; print it as it is.
    if (!(std::fabs(scaled) < 4.0e18L)) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*Lf", precision, value);
        return QString::fromLatin1(buf);
    }
    // Whole numbers from here on, so neither step adds binary noise.
    const long double first = std::nearbyint(scaled); // half to even
    // Adding 5 and flooring rounds half up towards plus infinity, for negatives too: -1.235 at
    // precision 2 gives -1235, then floor(-123) = -123, printed -1.23.
    const long long second = static_cast<long long>(std::floor((first + 5.0L) / 10.0L));
    const bool negative = second < 0;
    QString digits = QString::number(negative ? -second : second);
    // Leading zeros keep a digit before the point: 0.005 at precision 3 gives 5, padded to 0005,
    // printed 0.005.
    if (digits.size() < precision + 1)
        digits.prepend(QString(precision + 1 - digits.size(), u'0'));
    if (precision > 0)
        digits.insert(digits.size() - precision, u'.');
    // A negative value that rounds to zero has second 0 and prints without a sign: -0.0004 at
    // precision 3 prints 0.000.
    if (negative)
        digits.prepend(u'-');
    return digits;
}

void fillMeasureRow(MeasureRow& row, const QString& itemName, const QString& letter, int precision,
                    int unitCode, long double value) {
    row.Value = formatMeasureValue(value, precision);
    row.Info = letter.isEmpty() ? itemName : itemName + u'(' + letter + u')';
    row.Unit = GetUnitStr(unitCode);
    // Only the area letter "A" gets a 2 after its unit, giving for instance mm2.
    if (letter == QLatin1String("A"))
        row.Unit += u'2';
}

QString labelText(const QString& label, int unitCode, int precision, long double value) {
    // UnitItemNone shows the label alone, such as "[04]".
    if (unitCode == UnitItemNone)
        return label;
    QString text = label;
    // An empty label gives the bare value with no '='.
    if (!label.isEmpty())
        text += u'=';
    text += formatMeasureValue(value, precision);
    // Labels show angles with the degree sign, while table rows from fillMeasureRow get
    // GetUnitStr's "Deg".
    text += unitCode == UnitDegree ? QString(QChar(0xB0)) : GetUnitStr(unitCode);
    return text;
}

QFont labelFont() {
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSize(8);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

namespace {
// Fonts need a QGuiApplication; under a plain QCoreApplication (a headless
// command, an engine test) labels are placed with fixed metrics and not
// written. QGuiApplication::instance() is QCoreApplication's and so is not
// null there: the type of the instance is what tells.
bool haveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

int labelReferenceWidth() {
    // Without a GUI these fixed sizes stand in for the font's metrics, so labels can still be
    // placed.
    if (!haveGui())
        return 100;
    return QFontMetrics(labelFont()).horizontalAdvance(QStringLiteral("[00]X=000.000mm"));
}

int labelTextHeight() {
    if (!haveGui())
        return 13;
    return QFontMetrics(labelFont()).height();
}

int DrawTextA(QPainter& painter, int x, const QString& label, int unitCode, int precision,
              long double value, int y, uint32_t textColor) {
    if (!haveGui())
        return 0;
    const QString text = labelText(label, unitCode, precision, value);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const QFont font = labelFont();
    painter.setFont(font);
    // textColor is 0x00BBGGRR, so red is the low byte.
    painter.setPen(QColor(textColor & 0xFF, (textColor >> 8) & 0xFF, (textColor >> 16) & 0xFF));
    painter.setBrush(Qt::NoBrush);
    const QFontMetrics fm(font);
    painter.drawText(x, y + fm.ascent(), text);
    int width = fm.horizontalAdvance(text);
    // The raised "2" follows when the label text contains an 'A'. It sits half the height of an
    // "m" above the line and adds its width to the result.
    if (unitCode != UnitItemNone && label.contains(u'A')) {
        const int raise = fm.boundingRect(QStringLiteral("m")).height() / 2;
        painter.drawText(x + width, y - raise + fm.ascent(), QStringLiteral("2"));
        width += fm.horizontalAdvance(QStringLiteral("2"));
    }
    // save and restore leave the painter's hints, font, pen and brush as the caller set them.
    painter.restore();
    return width;
}

FPoint labelPosition(const LabelAnchor& a, int position, int referenceWidth) {
    FPoint p;
    // 0 puts the label one reference width left of the start, 2 at the end, and any other value
    // centred on mid: with width 100 it starts 50 pixels left of mid.
    switch (position) {
    case 0:
        p = {a.start.x - referenceWidth, a.start.y};
        break;
    case 2:
        p = a.end;
        break;
    default:
        p = {a.mid.x - std::trunc(referenceWidth / 2.0f), a.mid.y};
        break;
    }
    if (a.line)
        p.y += 4;
    return p;
}

} // namespace measure
