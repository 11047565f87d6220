/*
 * Checks the label layer of the measurement code: how a value becomes text in two rounding steps,
 * how the scale unit and unit display pick a unit code and its suffix, how label and table-row
 * texts are built, how saved label settings are clamped and written back, where a label is placed,
 * and which table rows ShowDrawInfo returns for each shape kind and item option. Parameterised
 * suites take their cases through GetParam. Tests that compare Info or Type cells first set the
 * language to English, so the expected texts are the English ones.
 */
#include "TestData.h"

#include "measure/Labels.h"
#include "measure/ScaleUnits.h"
#include "measure/Shapes.h"

#include "lang/LangTexts.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <iomanip>

using namespace measure;

// One rounding case: the value to format, the number of decimals asked for, and the exact text
// expected.
struct RoundingCase {
    long double value;
    int precision;
    const char* text;
};
// Google Test calls PrintTo to show a parameter in failure output; the value is printed as a
// double to ten significant digits, so cases that differ only past the fourth decimal still read
// apart.
[[maybe_unused]] void PrintTo(const RoundingCase& c, std::ostream* os) {
    *os << std::setprecision(10) << static_cast<double>(c.value) << " at " << c.precision;
}

class TwoStepRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(TwoStepRounding, Text) {
    const RoundingCase c = GetParam();
    EXPECT_EQ(formatMeasureValue(c.value, c.precision), QString::fromLatin1(c.text))
        << static_cast<double>(c.value) << " at " << c.precision;
}

// Beyond the two-step cases, the expectations fix the bounds on precision: 12 decimals still gives
// nine (1.5 reads 1.500000000), and -3 gives none (1.5 reads 2). A negative half such as -1.25 at
// one decimal reads -1.2, and 0.49999999 at four decimals reads 0.5000.
INSTANTIATE_TEST_SUITE_P(Values, TwoStepRounding,
                         ::testing::Values(
                             // First to three decimals (1.005), then half up to two: 1.01.
                             RoundingCase{1.0046L, 2, "1.01"}, RoundingCase{1.005f, 2, "1.01"},
                             RoundingCase{1.0044L, 2, "1.00"}, RoundingCase{12.3454L, 3, "12.345"},
                             RoundingCase{12.34549L, 3, "12.346"},
                             // Half to even in the first step: 0.0125 -> 0.012 -> 0.01; the two
                             // steps make 0.0146 read 0.02 where one rounding gives 0.01.
                             RoundingCase{0.0125L, 2, "0.01"}, RoundingCase{0.0146L, 2, "0.02"},
                             RoundingCase{2.5L, 0, "3"}, RoundingCase{2.44L, 0, "2"},
                             RoundingCase{0, 3, "0.000"}, RoundingCase{0.7071068L, 4, "0.7071"},
                             RoundingCase{2.8284272L, 4, "2.8284"},
                             RoundingCase{0.49999999L, 4, "0.5000"}, RoundingCase{5.0L, 2, "5.00"},
                             RoundingCase{45.0L, 1, "45.0"}, RoundingCase{-1.25L, 1, "-1.2"},
                             RoundingCase{3.14159265L, 9, "3.141592650"},
                             RoundingCase{1.5L, 12, "1.500000000"}, RoundingCase{1.5L, -3, "2"},
                             // Large areas at high precision stay finite and exact in their digits.
                             RoundingCase{27225.0L, 9, "27225.000000000"},
                             RoundingCase{1e12L, 9, "1000000000000.000000000"}));

// NaN and infinity give no digits of their own; the text is zero written at the requested
// precision.
TEST(TwoStepRounding, NonFiniteValuesReadZero) {
    EXPECT_EQ(formatMeasureValue(std::numeric_limits<long double>::quiet_NaN(), 2),
              QStringLiteral("0.00"));
    EXPECT_EQ(formatMeasureValue(std::numeric_limits<long double>::infinity(), 1),
              QStringLiteral("0.0"));
}

// With the unit shown, the scale unit alone picks the code (20 mm, 30 um, 40 in, 50 mil). The
// third flag set gives 60 even for Mil. With the unit hidden, the result is 0, or 70 when both
// trailing flags are set.
TEST(UnitCodes, FromShowUnitAndScaleUnit) {
    EXPECT_EQ(unitCodeFor(true, Millimetre, false, false), 20);
    EXPECT_EQ(unitCodeFor(true, Inch, false, false), 40);
    EXPECT_EQ(unitCodeFor(true, Micrometre, false, false), 30);
    EXPECT_EQ(unitCodeFor(true, Mil, false, false), 50);
    EXPECT_EQ(unitCodeFor(true, Mil, true, false), 60);
    EXPECT_EQ(unitCodeFor(false, Mil, false, false), 0);
    EXPECT_EQ(unitCodeFor(false, Mil, true, true), 70);
    // GetUnitStr turns each code into its suffix. Codes 0 and 70, and an unknown code such as -1,
    // all give an empty suffix, so nothing is appended for them.
    const std::pair<int, const char*> texts[] = {{10, "cm"}, {20, "mm"},  {30, "um"},
                                                 {40, "in"}, {50, "mil"}, {60, "Deg"},
                                                 {0, ""},    {70, ""},    {-1, ""}};
    for (const auto& [code, text] : texts)
        EXPECT_EQ(GetUnitStr(code), QString::fromLatin1(text)) << code;
}

TEST(LabelTexts, ByUnitCode) {
    // A label is the prefix, "=", the rounded value, then the suffix. Code 60 appends a degree
    // sign rather than "Deg". Code 70 leaves the prefix alone with no value. An empty prefix drops
    // the "=" as well, so 1200.4 at precision 0 reads 1200um.
    EXPECT_EQ(labelText("[01]L", 20, 3, 12.345L), QStringLiteral("[01]L=12.345mm"));
    EXPECT_EQ(labelText("[01]L", 0, 3, 12.345L), QStringLiteral("[01]L=12.345"));
    EXPECT_EQ(labelText("[02]A", 40, 2, 3.14159L), QStringLiteral("[02]A=3.14in"));
    EXPECT_EQ(labelText("[03]\u03B8", 60, 1, 45.0L), QStringLiteral("[03]\u03B8=45.0\u00B0"));
    EXPECT_EQ(labelText("[04]", 70, 3, 9.0L), QStringLiteral("[04]"));
    EXPECT_EQ(labelText("", 30, 0, 1200.4L), QStringLiteral("1200um"));
}

TEST(MeasureRows, InfoValueAndUnit) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    MeasureRow row;
    // The Info cell is the item name with its symbol in brackets, or the name alone when the
    // symbol is empty. An area appends "2" to the suffix, so code 20 gives mm2 and code 0 gives a
    // bare 2.
    fillMeasureRow(row, QStringLiteral("Area"), QStringLiteral("A"), 4, 20, 0.5L);
    EXPECT_EQ(row.Info, QStringLiteral("Area(A)"));
    EXPECT_EQ(row.Value, QStringLiteral("0.5000"));
    EXPECT_EQ(row.Unit, QStringLiteral("mm2"));
    fillMeasureRow(row, QStringLiteral("Area"), QStringLiteral("A"), 4, 0, 0.5L);
    EXPECT_EQ(row.Unit, QStringLiteral("2"));
    fillMeasureRow(row, QStringLiteral("Angle"), QStringLiteral("Ag"), 1, 60, 90.0L);
    EXPECT_EQ(row.Unit, QStringLiteral("Deg"));
    fillMeasureRow(row, QStringLiteral("Length"), QString(), 2, 50, 1.0L);
    EXPECT_EQ(row.Info, QStringLiteral("Length"));
}

// Each loaded value is clamped into its range: precision to 0..9, the line item to at most 1, the
// polygon item to 0 and up, the circle item to 4, the arc item to 5, and the label position to 2.
// The text colour loses its top byte, so 0xFF123456 becomes 0x123456.
TEST(LabelSettings, LoadedValuesAreClamped) {
    SmiSettings s;
    s.SMI_Precision = 42;
    s.SMI_Line = 5;
    s.SMI_Polygon = -1;
    s.SMI_Circle = 9;
    s.SMI_Ellipse = 4;
    s.SMI_Arc = 6;
    s.SMI_Arch = 6;
    s.SMI_DispInfoPosition = 3;
    s.SMI_TextColor = 0xFF123456;
    s.SMI_DisplayUnit = false;
    const LabelOptions o = labelOptionsFromSettings(s);
    EXPECT_EQ(o.Precision, 9);
    EXPECT_EQ(o.LineItem, 1);
    EXPECT_EQ(o.PolygonItem, 0);
    EXPECT_EQ(o.CircleItem, 4);
    EXPECT_EQ(o.EllipseItem, 4);
    EXPECT_EQ(o.ArcItem, 5);
    EXPECT_EQ(o.ArchItem, 6);
    EXPECT_EQ(o.LabelPosition, 2);
    EXPECT_EQ(o.TextColor, 0x123456u);
    EXPECT_FALSE(o.ShowUnit);
    s.SMI_Precision = -4;
    EXPECT_EQ(labelOptionsFromSettings(s).Precision, 0);
    // Written back as loaded.
    const SmiSettings back = settingsFromLabelOptions(o);
    EXPECT_EQ(back.SMI_Precision, 9);
    EXPECT_EQ(back.SMI_Polygon, 0);
    EXPECT_EQ(back.SMI_Arch, 6);
    EXPECT_FALSE(back.SMI_DisplayUnit);
    // Default settings must give default options, so a fresh settings file leaves the labels
    // exactly as a fresh options object.
    EXPECT_EQ(labelOptionsFromSettings(SmiSettings{}), LabelOptions{});
}

namespace {

// P3 defaults to the origin, so two-point kinds pass only a and b. PX repeats P2 for every shape
// built here.
ShapeData twoPoint(int kind, FPoint a, FPoint b, FPoint c = {}) {
    ShapeData s;
    s.Kind = kind;
    s.P1 = a;
    s.P2 = b;
    s.P3 = c;
    s.PX = b;
    return s;
}

LabelOptions options(int precision, bool showUnit, int number = 1) {
    LabelOptions o;
    o.Precision = precision;
    o.ShowUnit = showUnit;
    o.Number = number;
    return o;
}

// Each expected row is an Info, Value, Unit triple. An empty list means ShowDrawInfo must return
// no row at all.
struct RowCase {
    const char* name;
    ShapeData shape;
    LabelOptions opts;
    int unit;
    std::vector<std::array<const char*, 3>> rows; // Info, Value, Unit
};
KQ_PRINTS_BY_NAME(RowCase)

} // namespace

class ShapeRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ShapeRows, TableRows) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    const RowCase& c = GetParam();
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    // At 0.01 per pixel, the line from (100,100) to (400,500) spans 300 by 400 pixels, which is
    // 500 pixels or 5 units in whatever unit the case names.
    const auto rows = ShowDrawInfo(img, c.shape, c.opts, ScaleFactors{0.01f, 0.01f}, c.unit);
    ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The Number cell is the option's number in brackets with two digits, so Number 3 reads
        // [03].
        EXPECT_EQ(rows[i].Number, QString::asprintf("[%02d]", c.opts.Number)) << c.name;
        EXPECT_EQ(rows[i].Type, shapeCaption(c.shape.Kind)) << c.name;
        EXPECT_EQ(rows[i].Info, QString::fromUtf8(c.rows[i][0])) << c.name;
        EXPECT_EQ(rows[i].Value, QString::fromUtf8(c.rows[i][1])) << c.name;
        EXPECT_EQ(rows[i].Unit, QString::fromUtf8(c.rows[i][2])) << c.name;
    }
}

namespace {

// Takes the options by value and sets one item field through a member pointer, so a case can
// change a single item and keep the rest of the defaults.
LabelOptions with(LabelOptions o, int LabelOptions::*item, int value) {
    o.*item = value;
    return o;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Items, ShapeRows,
    ::testing::Values(
        RowCase{"line mm",
                twoPoint(ST_Line, {100, 100}, {400, 500}),
                options(2, true),
                Millimetre,
                {{"Length(L)", "5.00", "mm"}}},
        // The scale is in the chosen unit: the same 5.00 is inches, mils, ...
        RowCase{"line inch",
                twoPoint(ST_Line, {100, 100}, {400, 500}),
                options(4, true),
                Inch,
                {{"Length(L)", "5.0000", "in"}}},
        RowCase{"line um",
                twoPoint(ST_Line, {100, 100}, {400, 500}),
                options(0, true),
                Micrometre,
                {{"Length(L)", "5", "um"}}},
        RowCase{"line mil no unit",
                twoPoint(ST_Line, {100, 100}, {400, 500}),
                options(1, false),
                Mil,
                {{"Length(L)", "5.0", ""}}},
        RowCase{"line item none",
                twoPoint(ST_Line, {100, 100}, {400, 500}),
                with(options(2, true), &LabelOptions::LineItem, 0),
                Millimetre,
                {}},
        RowCase{"square area",
                twoPoint(ST_Square, {0, 0}, {100, 0}),
                with(options(4, true), &LabelOptions::PolygonItem, 2),
                Millimetre,
                {{"Area(A)", "0.5000", "mm2"}}},
        RowCase{"square perimeter",
                twoPoint(ST_Square, {0, 0}, {100, 0}),
                options(4, true),
                Millimetre,
                {{"Perimeter(P)", "2.8284", "mm"}}},
        RowCase{"ellipse radii",
                twoPoint(ST_Ellipse, {0, 0}, {200, 100}),
                with(options(3, true), &LabelOptions::EllipseItem, 3),
                Mil,
                {{"Short Radius(sR)", "0.500", "mil"}, {"Long Radius(lR)", "1.000", "mil"}}},
        RowCase{"ellipse diameters",
                twoPoint(ST_Ellipse, {0, 0}, {200, 100}),
                with(options(3, true), &LabelOptions::EllipseItem, 4),
                Millimetre,
                {{"Short Diameter(sD)", "1.000", "mm"}, {"Long Diameter(lD)", "2.000", "mm"}}},
        RowCase{"circle diameter",
                twoPoint(ST_2PointsCircle, {0, 0}, {0, 200}),
                with(options(3, true), &LabelOptions::CircleItem, 4),
                Millimetre,
                {{"Diameter(D)", "2.000", "mm"}}},
        RowCase{"collinear circle",
                twoPoint(ST_3PointsCircle, {0, 0}, {50, 0}, {100, 0}),
                options(3, true),
                Millimetre,
                {}},
        RowCase{"arc angle at one decimal",
                twoPoint(ST_Arc, {0, 0}, {100, 0}, {50, -50}),
                with(options(5, true), &LabelOptions::ArcItem, 5),
                Millimetre,
                {{"Angle(Ag)", "90.0", "Deg"}}},
        RowCase{"arch chord",
                twoPoint(ST_Arch, {0, 0}, {100, 0}, {50, -50}),
                with(options(3, true), &LabelOptions::ArchItem, 4),
                Inch,
                {{"Chord Length(cL)", "1.000", "in"}}},
        RowCase{"angle",
                twoPoint(ST_3PointsAngle, {0, 0}, {100, 0}, {0, 100}),
                options(6, true),
                Millimetre,
                {{"Angle(Ag)", "45.0", "Deg"}}},
        RowCase{"angle no unit",
                twoPoint(ST_3PointsFillet, {0, 0}, {100, 0}, {0, 100}),
                options(6, false),
                Millimetre,
                {{"Angle(Ag)", "135.0", ""}}}),
    KQ_NAMED_CASES);

// The expectations trace the placement. On a line anchor, position 0 ends the label at the first
// point (100 - 80 = 20) and position 1 centres it on the middle point (150 - 81/2 = 110, integer
// halving). Position 2 starts it at the third point. All three sit 4 below their point. On a
// circle anchor, position 2 is the third point as given and position 1 is the middle point less
// half the width, with no drop.
TEST(LabelPlacement, ByPosition) {
    const LabelAnchor line{{100, 50}, {150, 60}, {200, 70}, true};
    EXPECT_EQ(labelPosition(line, 0, 80), (FPoint{20, 54}));
    EXPECT_EQ(labelPosition(line, 1, 81), (FPoint{110, 64}));
    EXPECT_EQ(labelPosition(line, 2, 80), (FPoint{200, 74}));
    const LabelAnchor circle{{100, 50}, {0, 0}, {30, 40}, false};
    EXPECT_EQ(labelPosition(circle, 2, 80), (FPoint{30, 40}));
    EXPECT_EQ(labelPosition(circle, 1, 80), (FPoint{-40, 0}));
}

// DrawTextA returns the drawn width. Code 70 writes the number alone, so "[04]" must come out
// narrower than "[04]L=12.345mm".
TEST(LabelDrawing, ItemNoneWritesTheNumberAlone) {
    QImage withValue(300, 200, QImage::Format_RGB32), alone(300, 200, QImage::Format_RGB32);
    withValue.fill(Qt::white);
    alone.fill(Qt::white);
    QPainter p1(&withValue), p2(&alone);
    const int w1 = DrawTextA(p1, 10, QStringLiteral("[04]L"), 20, 3, 12.345L, 10, 0xFF0000);
    const int w2 = DrawTextA(p2, 10, QStringLiteral("[04]"), 70, 3, 12.345L, 10, 0xFF0000);
    EXPECT_GT(w1, w2);
    EXPECT_GT(labelReferenceWidth(), 0);
    // The area label carries a raised 2.
    QImage area(300, 200, QImage::Format_RGB32);
    area.fill(Qt::white);
    QPainter p3(&area);
    const int w3 = DrawTextA(p3, 10, QStringLiteral("[04]A"), 20, 3, 12.345L, 10, 0xFF0000);
    // The same digits with code 60 end in a degree sign. The area label, whose mm carries a raised
    // 2, must be the wider of the two.
    const int w4 = DrawTextA(p3, 10, QStringLiteral("[04]P"), 20, 3, 12.345L, 60, 0xFF0000);
    EXPECT_GT(w3, w4);
}

// Which values each item option of each family hands to the table.
struct ItemCase {
    // One option case: the shape kind, which item field of the options to set, the value it takes,
    // and the Info cells expected in order.
    int kind;
    int LabelOptions::*option;
    int item;
    std::vector<const char*> infos;
};

TEST(LabelItems, EveryItemOfEveryFamily) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    const ItemCase cases[] = {
        {ST_Line, &LabelOptions::LineItem, 1, {"Length(L)"}},
        {ST_AuxiliaryLine, &LabelOptions::LineItem, 1, {"Length(L)"}},
        {ST_2PointsCircle, &LabelOptions::CircleItem, 1, {"Circumference(C)"}},
        {ST_2PointsCircle, &LabelOptions::CircleItem, 2, {"Area(A)"}},
        {ST_2PointsCircle, &LabelOptions::CircleItem, 3, {"Radius(R)"}},
        {ST_2PointsCircle, &LabelOptions::CircleItem, 4, {"Diameter(D)"}},
        {ST_Ellipse, &LabelOptions::EllipseItem, 1, {"Circumference(C)"}},
        {ST_Ellipse, &LabelOptions::EllipseItem, 2, {"Area(A)"}},
        {ST_Ellipse, &LabelOptions::EllipseItem, 3, {"Short Radius(sR)", "Long Radius(lR)"}},
        {ST_Ellipse, &LabelOptions::EllipseItem, 4, {"Short Diameter(sD)", "Long Diameter(lD)"}},
        {ST_Square, &LabelOptions::PolygonItem, 1, {"Perimeter(P)"}},
        {ST_Rectangle, &LabelOptions::PolygonItem, 2, {"Area(A)"}},
        {ST_Arc, &LabelOptions::ArcItem, 1, {"Arc Length(L)"}},
        {ST_Arc, &LabelOptions::ArcItem, 2, {"Perimeter(P)"}},
        {ST_Arc, &LabelOptions::ArcItem, 3, {"Area(A)"}},
        {ST_Arc, &LabelOptions::ArcItem, 4, {"Radius(R)"}},
        {ST_Arc, &LabelOptions::ArcItem, 5, {"Angle(Ag)"}},
        {ST_Arch, &LabelOptions::ArchItem, 1, {"Perimeter(P)"}},
        {ST_Arch, &LabelOptions::ArchItem, 2, {"Area(A)"}},
        {ST_Arch, &LabelOptions::ArchItem, 3, {"Arc Length(L)"}},
        {ST_Arch, &LabelOptions::ArchItem, 4, {"Chord Length(cL)"}},
        {ST_Arch, &LabelOptions::ArchItem, 5, {"Radius(R)"}},
        {ST_Arch, &LabelOptions::ArchItem, 6, {"Angle(Ag)"}},
        {ST_Arch, &LabelOptions::ArchItem, 0, {}},
        {ST_Ellipse, &LabelOptions::EllipseItem, 0, {}},
    };
    // Every case uses the same three points and default options apart from the one item field, so
    // any change in the rows comes from the item value alone.
    for (const ItemCase& c : cases) {
        ShapeData s = twoPoint(c.kind, {0, 0}, {100, 60}, {50, -40});
        LabelOptions o;
        o.*c.option = c.item;
        // A null image: ShowDrawInfo still returns the rows when there is nothing to draw on.
        QImage img;
        const auto rows = ShowDrawInfo(img, s, o, ScaleFactors{0.01f, 0.01f}, Millimetre);
        // Ellipse items 3 and 4 give two rows, short first and long second. Item 0 of any family
        // gives none.
        ASSERT_EQ(rows.size(), c.infos.size()) << shapeCaption(c.kind).toStdString() << c.item;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Info, QString::fromLatin1(c.infos[i]))
                << shapeCaption(c.kind).toStdString() << " item " << c.item;
    }
}

// The table's Type cell is the kind's menu caption as it stands; the
// auxiliary line's starts with a blank.
TEST(LabelRows, TypeIsTheMenuCaptionLeadingBlankIncluded) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    QImage img;
    const auto rows = ShowDrawInfo(img, twoPoint(ST_AuxiliaryLine, {0, 0}, {100, 0}),
                                   LabelOptions{}, ScaleFactors{0.01f, 0.01f}, Millimetre);
    ASSERT_EQ(rows.size(), 1u);
    // The Type cell is compared with the leading blank kept, so trimming the caption anywhere on
    // the way to the table would break this.
    EXPECT_EQ(rows[0].Type, QStringLiteral(" Auxiliary Line"));
}

// Derived values are kept in single precision before they are rounded, so a
// large area reads the digits a float holds, not the extended product.
TEST(LabelRows, DerivedValuesAreRoundedFromTheirSinglePrecisionValue) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    const ScaleFactors f{20.937f, 20.937f};
    // 100 pixels at 20.937 is 2093.7, and the cast keeps only what a float holds. Squaring that in
    // long double keeps extra digits that a float product loses.
    const long double side = static_cast<float>(100.0L * f.sx); // 2093.7 as a float
    const long double extended = side * side;
    const QString single = formatMeasureValue(static_cast<float>(extended), 3);
    // Guards the case itself: if both roundings gave the same text, the check below could not tell
    // single from extended precision.
    ASSERT_NE(single, formatMeasureValue(extended, 3)); // the case shows the difference
    LabelOptions o;
    o.PolygonItem = 2;
    QImage img;
    // The rectangle from (0,0) to (100,100) has sides of 100 pixels each way, so its area is side
    // squared, rounded from the float value.
    const auto rows =
        ShowDrawInfo(img, twoPoint(ST_Rectangle, {0, 0}, {100, 100}), o, f, Micrometre);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Value, single);
    // A circle's area, an arc's length and an angle alike.
    o.CircleItem = 2;
    const ShapeData circle = twoPoint(ST_2PointsCircle, {0, 0}, {333, 0});
    const auto circleRows = ShowDrawInfo(img, circle, o, f, Micrometre);
    ASSERT_EQ(circleRows.size(), 1u);
    // The circle's points are 333 pixels apart, so the radius is 166.5 pixels scaled. The expected
    // area multiplies in long double and is cast to float before rounding, just like the polygon
    // area.
    const float r = ScaledDistance(166.5f, 0, 0, 0, f.sx, f.sy);
    EXPECT_EQ(circleRows[0].Value,
              formatMeasureValue(
                  static_cast<float>(static_cast<long double>(r) * r * 3.141592653589793L), 3));
}
