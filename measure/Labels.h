#pragma once

#include "measure/Geometry.h"

#include <QFont>
#include <QString>
#include <cstdint>

class QPainter;

namespace measure {

// What a label shows, per shape family.
struct LabelOptions {
    int LineItem = 1;    // 0 none, 1 length
    int CircleItem = 1;  // 0 none, 1 circumference, 2 area, 3 radius, 4 diameter
    int EllipseItem = 1; // as CircleItem; radius and diameter show two values
    int PolygonItem = 1; // 0 none, 1 perimeter, 2 area
    int ArcItem = 1;     // 0 none, 1 arc length, 2 perimeter, 3 area, 4 radius, 5 angle
    int ArchItem = 1;    // 0 none, 1 perimeter, 2 area, 3 arc length, 4 chord, 5 radius, 6 angle
    bool ShowUnit = true;
    int Precision = 3;
    uint32_t TextColor = 0xFF0000; // 0x00BBGGRR
    int Number = 0;
    int LabelPosition = 1; // 0 start, 1 centre, 2 end

    bool operator==(const LabelOptions&) const = default;
};

// The label options as the settings file keeps them (DefData.SMI_*).
struct SmiSettings {
    uint32_t SMI_TextColor = 0xFF0000;
    int32_t SMI_Precision = 3;
    bool SMI_DisplayUnit = true;
    int32_t SMI_Line = 1;
    int32_t SMI_Polygon = 1;
    int32_t SMI_Circle = 1;
    int32_t SMI_Ellipse = 1;
    int32_t SMI_Arc = 1;
    int32_t SMI_Arch = 1;
    int32_t SMI_DispInfoPosition = 1;
};
// Loads the options from settings values, clamping precision to 0..9 and
// every item and the position to its range; the number starts at 0.
LabelOptions labelOptionsFromSettings(const SmiSettings& s);
SmiSettings settingsFromLabelOptions(const LabelOptions& o);

// A value a shape can show.
enum class MeasureItem {
    None,
    Length,
    ArcLength,
    Perimeter,
    Area,
    Circumference,
    Radius,
    Diameter,
    ShortRadius,
    LongRadius,
    ShortDiameter,
    LongDiameter,
    ChordLength,
    Angle,
};
// "L", "A", "sR", ... ("Ag" for angles; the picture shows theta instead).
QString itemLetter(MeasureItem item);
// Language key of the item's name in the table ("SMI_LengthItem_Dlg").
QString itemNameKey(MeasureItem item);

// Unit codes of labels and table rows.
enum UnitCode : int {
    UnitNone = 0,
    UnitCm = 10,
    UnitMm = 20,
    UnitUm = 30,
    UnitInch = 40,
    UnitMil = 50,
    UnitDegree = 60,
    UnitItemNone = 70,
};
int unitCodeFor(bool showUnit, int measureUnit, bool angle, bool itemNone);
QString GetUnitStr(int unitCode);

// Two-step display rounding: to precision + 1 decimals (half to even), then
// half up to `precision` decimals. Returns the printf-style text.
QString formatMeasureValue(long double value, int precision);

// One row of the measurement table.
struct MeasureRow {
    QString Number; // "[03]"
    QString Type;   // the kind's caption
    QString Info;   // item name + "(" + letter + ")"
    QString Value;
    QString Unit;
};
// Info, Value and Unit of a row for one value.
void fillMeasureRow(MeasureRow& row, const QString& itemName, const QString& letter, int precision,
                    int unitCode, long double value);

// The label text without the area superscript: "[01]L=12.345mm",
// "[03]θ=45.0°", "[04]".
QString labelText(const QString& label, int unitCode, int precision, long double value);

// Label drawing: font size 8 bold, no antialiasing so the overlay's white
// key stays exact.
QFont labelFont();
// Writes the label at (x, y) (the text's top left) and, for areas, the
// raised "2"; returns the width written.
int DrawTextA(QPainter& painter, int x, const QString& label, int unitCode, int precision,
              long double value, int y, uint32_t textColor);

// Where a label goes for the position option.
struct LabelAnchor {
    FPoint start, mid, end;
    bool line = false; // lines sit 4 pixels lower
};
FPoint labelPosition(const LabelAnchor& a, int position, int referenceWidth);
// Width of "[00]X=000.000mm" in the label font.
int labelReferenceWidth();
int labelTextHeight();

} // namespace measure
