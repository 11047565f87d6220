// The values derived from a shape (lengths, radii, areas, perimeters) read
// to the last digit as the measuring has always computed them: every named
// value is kept in single precision and the arithmetic between is extended.
// A 640 x 480 picture with a 12.34 x 5.67 mm scale, each shape drawn with
// the mouse in every unit at three precisions; the table's Value and the
// label on the picture show the same text.
#include "TestData.h"

#include "measure/MeasureEngine.h"
#include "measure/MeasureTableSink.h"

#include "lang/LangTexts.h"

#include <gtest/gtest.h>

#include <array>

using namespace measure;

namespace {

// A MeasureTableSink that keeps every row the engine adds, so the test can read each row's Value
// text. Clearing empties the list, a pending clear is never reported, and saving returns true
// without writing anything.
class Rows : public MeasureTableSink {
public:
    void SetCurrentTableRow(int) override {}
    void addMeasureRow(const MeasureRow& row) override { rows.push_back(row); }
    void ClearMeasureTable() override { rows.clear(); }
    bool ConsumePendingClear() override { return false; }
    bool SaveMeasureInfo(const QString&) override { return true; }
    std::vector<MeasureRow> rows;
};

// One mouse click in picture pixels. right is set only on the last click of the node line,
// pentagon and triangle; after the clicks the test asserts that no shape is still in progress.
struct Click {
    int x, y;
    bool right = false;
};

// The whole 640 x 480 picture spans 12.34 x 5.67 mm, so a pixel is 0.01928125 mm across and
// 0.0118125 mm down. This line runs 300 by 250 px, which is 5.784375 by 2.953125 mm, so its length
// is sqrt(33.45899 + 8.72095) = 6.49461 mm.
const std::vector<Click> kLine{{100, 100}, {400, 350}};
// Three points make two segments: 2.91382 mm for (150, 30) px and 2.84462 mm for (60, 220) px.
// They sum to the expected 5.75844, so the right click counts as a point.
const std::vector<Click> kNodeLine{{50, 50}, {200, 80}, {260, 300, true}};
// The two clicks end a diameter: 150 x 200 px is 2.8921875 by 2.3625 mm. That gives a diameter of
// 3.73446, a radius of 1.86723, a circumference of pi x 3.73446 = 11.73214 and an area of pi x
// 1.86723 squared = 10.95328.
const std::vector<Click> kCircle2{{100, 100}, {250, 300}};
// The expected radius, 2.10702 mm, gives a circumference of 2 pi r = 13.23879 and an area of pi r
// squared = 13.94719.
const std::vector<Click> kCircle3{{50, 60}, {250, 90}, {120, 310}};
// Two ends of a horizontal 200 px chord and a third point 60 px below its middle. The arc and arch
// cases share these clicks but expect different values.
const std::vector<Click> kChord{{100, 200}, {300, 200}, {200, 260}};
// A 200 x 120 px box has semi-axes of 1.928125 and 0.70875 mm, which the radii item lists vertical
// first. Their area, pi a b, is about 4.29317. The circumference matches pi (3(a + b) - sqrt((3a +
// b)(a + 3b))) = 8.73294.
const std::vector<Click> kEllipseBox{{100, 100}, {300, 220}};
// 200 x 80 px is 3.85625 by 0.945 mm, giving the rectangle an area of 3.644156 and a perimeter of
// 9.6025. For the square, the expected area 7.88184 is close to the square of 2.80746 mm, which is
// the box's 3.97035 mm diagonal divided by the square root of 2.
const std::vector<Click> kBox{{100, 100}, {300, 180}};
// The shoelace formula gives 88100 square pixels for these five points. Times 0.01928125 x
// 0.0118125 mm per pixel, that is the expected 20.06563 square millimetres.
const std::vector<Click> kPentagon{{10, 20}, {200, 5}, {330, 140}, {250, 400}, {40, 300, true}};
// A base of 200 px = 3.85625 mm and a height of 200 px = 2.3625 mm give an area of 4.55520. Each
// slanted side is sqrt(1.928125 squared + 2.3625 squared) = 3.04944, so the perimeter is 9.95513.
const std::vector<Click> kTriangle{{100, 100}, {300, 100}, {200, 300, true}};

// Digits after the decimal point; texts[unit][p] holds the expected text for kPrecisions[p].
constexpr int kPrecisions[] = {0, 3, 5};

// The texts of the item's values (space between two values) in mm, inch,
// um and mil, each at the precisions 0, 3 and 5.
struct DerivedCase {
    const char* name;
    int kind;
    std::vector<Click> clicks;
    // chooseItem copies this into the kind's item option, where it selects the derived value the
    // rows hold; for a circle, 1 to 4 are circumference, area, radius and diameter.
    int item;
    // Indexed by unit, then by precision. Micrometre areas show single precision: near 4.3 million
    // a float steps by 0.5, so the ellipse reads 4293170.500, and above 8388608 it steps by 1.
    std::array<std::array<const char*, 3>, kUnitCount> texts;
};
KQ_PRINTS_BY_NAME(DerivedCase)

void chooseItem(LabelOptions& o, int kind, int item) {
    // Kinds listed together share one option, so both circles set CircleItem, and square,
    // rectangle and polygon set PolygonItem. Every other kind, line and node line among them,
    // falls through to LineItem.
    switch (kind) {
    case ST_2PointsCircle:
    case ST_3PointsCircle:
        o.CircleItem = item;
        break;
    case ST_Arc:
        o.ArcItem = item;
        break;
    case ST_Arch:
        o.ArchItem = item;
        break;
    case ST_Ellipse:
        o.EllipseItem = item;
        break;
    case ST_Square:
    case ST_Rectangle:
    case ST_Polygon:
        o.PolygonItem = item;
        break;
    default:
        o.LineItem = item;
        break;
    }
}

// 12.34 mm by 5.67 mm, shown in `unit`.
ScaleState scaleIn(int unit) {
    // MmStepsH and MmStepsV hold the span in hundredths of a millimetre, 1234 for 12.34. They are
    // converted as millimetres, then the unit is stored and setCurrentFromUnit derives the current
    // scale for it.
    ScaleState s;
    s.MmStepsH = 1234;
    s.MmStepsV = 567;
    convertFromSteps(s, Millimetre);
    s.Unit = static_cast<int16_t>(unit);
    setCurrentFromUnit(s, unit);
    s.HorizontalPosition = s.VerticalPosition = 0;
    return s;
}

class DerivedValues : public ::testing::TestWithParam<DerivedCase> {
protected:
    // The unit names and texts come from one fixed language, so the expected Latin-1 strings
    // apply.
    void SetUp() override { lang::setCurrentLanguage(QStringLiteral("English")); }
};

} // namespace

TEST_P(DerivedValues, ReadAlikeInTheTableAndOnThePicture) {
    const DerivedCase& c = GetParam();
    // For every unit and each of the three precisions, a fresh scale, options, table and engine
    // are built, so nothing carries over between runs.
    for (int unit = 0; unit < kUnitCount; ++unit) {
        for (int p = 0; p < 3; ++p) {
            const int precision = kPrecisions[p];
            SCOPED_TRACE(testing::Message() << "unit " << unit << ", precision " << precision);
            ScaleState scale = scaleIn(unit);
            LabelOptions options;
            options.Precision = precision;
            chooseItem(options, c.kind, c.item);
            Rows table;
            MeasureEngine engine(scale, options);
            engine.setTableSink(&table);
            // View and picture are both 640 x 480, so a clicked point is a picture pixel and 12.34
            // mm spread over 640 of them.
            engine.setViewSizes({640, 480}, {640, 480});
            engine.setSelectedKind(c.kind);
            for (const Click& k : c.clicks) {
                MouseInput in;
                in.x = k.x;
                in.y = k.y;
                in.button = k.right ? MouseInput::Right : MouseInput::Left;
                // Each click is a press and a release at the same point.
                engine.mousePress(in);
                engine.mouseRelease(in);
            }
            ASSERT_FALSE(engine.ShapeInProgress());

            QStringList values;
            for (const MeasureRow& row : table.rows)
                values << row.Value;
            // Rows are joined with single spaces, the way the two ellipse radii are written in the
            // cases.
            EXPECT_EQ(values.join(u' '), QString::fromLatin1(c.texts[unit][p]));

            // The labels: the same values in the label's own text.
            const ScaleFactors f =
                scaleFactorsFor(scale.CurrentH, scale.CurrentV, 640, 480, 640, 480);
            const auto labels = shapeModel(c.kind)->labels(engine.currentShape(), f, options);
            // There is one label per table row, paired by index.
            ASSERT_EQ(labels.size(), table.rows.size());
            for (size_t i = 0; i < labels.size(); ++i) {
                const bool angle = labels[i].angle;
                // Angles are written with precision 1 whatever the run's precision, and they end
                // in the character 0xB0 instead of a unit string; so the arc angle reads 241.9 in
                // every column.
                const int code = unitCodeFor(true, unit, angle, false);
                const QString letter = itemLetter(labels[i].value.item);
                // The label must read "[01]", the item letter, "=", the row's Value text and the
                // unit, so label and table show one text.
                EXPECT_EQ(labelText(QStringLiteral("[01]") + letter, code, angle ? 1 : precision,
                                    labels[i].value.value),
                          QStringLiteral("[01]") + letter + u'=' + values.value(int(i)) +
                              (angle ? QString(QChar(0xB0)) : GetUnitStr(code)));
            }
        }
    }
}

// In other units, 6.49461 mm is 6.49461 / 25.4 = 0.25569 inch, 6494.6084 um and 255.693 mil at
// 25.4 um each. Areas scale by the square: 10.95328 square mm is 10953284 square um and 10.95328 /
// 645.16 = 0.01698 square inch. Precision 0 rounds, so 6.49461 reads 7 and 0.25569 reads 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DerivedValues,
    ::testing::Values(DerivedCase{"line length",
                                  ST_Line,
                                  kLine,
                                  1,
                                  {{{{"7", "6.495", "6.49461"}},
                                    {{"0", "0.256", "0.25569"}},
                                    {{"6495", "6494.608", "6494.60840"}},
                                    {{"256", "255.693", "255.69275"}}}}},
                      DerivedCase{"node line length",
                                  ST_NodeLine,
                                  kNodeLine,
                                  1,
                                  {{{{"6", "5.758", "5.75844"}},
                                    {{"0", "0.227", "0.22671"}},
                                    {{"5758", "5758.437", "5758.43652"}},
                                    {{"227", "226.710", "226.70966"}}}}},
                      DerivedCase{"2-point circle circumference",
                                  ST_2PointsCircle,
                                  kCircle2,
                                  1,
                                  {{{{"12", "11.732", "11.73214"}},
                                    {{"1", "0.462", "0.46189"}},
                                    {{"11732", "11732.137", "11732.13672"}},
                                    {{"462", "461.894", "461.89423"}}}}},
                      DerivedCase{"2-point circle area",
                                  ST_2PointsCircle,
                                  kCircle2,
                                  2,
                                  {{{{"11", "10.953", "10.95328"}},
                                    {{"0", "0.017", "0.01698"}},
                                    {{"10953284", "10953284.000", "10953284.00000"}},
                                    {{"16978", "16977.557", "16977.55664"}}}}},
                      DerivedCase{"2-point circle radius",
                                  ST_2PointsCircle,
                                  kCircle2,
                                  3,
                                  {{{{"2", "1.867", "1.86723"}},
                                    {{"0", "0.074", "0.07351"}},
                                    {{"1867", "1867.228", "1867.22754"}},
                                    {{"74", "73.513", "73.51275"}}}}},
                      DerivedCase{"2-point circle diameter",
                                  ST_2PointsCircle,
                                  kCircle2,
                                  4,
                                  {{{{"4", "3.735", "3.73446"}},
                                    {{"0", "0.147", "0.14703"}},
                                    {{"3735", "3734.455", "3734.45508"}},
                                    {{"147", "147.026", "147.02550"}}}}},
                      DerivedCase{"3-point circle circumference",
                                  ST_3PointsCircle,
                                  kCircle3,
                                  1,
                                  {{{{"13", "13.239", "13.23879"}},
                                    {{"1", "0.521", "0.52121"}},
                                    {{"13239", "13238.788", "13238.78809"}},
                                    {{"521", "521.211", "521.21112"}}}}},
                      DerivedCase{"3-point circle area",
                                  ST_3PointsCircle,
                                  kCircle3,
                                  2,
                                  {{{{"14", "13.947", "13.94719"}},
                                    {{"0", "0.022", "0.02162"}},
                                    {{"13947186", "13947186.000", "13947186.00000"}},
                                    {{"21618", "21618.096", "21618.09570"}}}}},
                      DerivedCase{"3-point circle radius",
                                  ST_3PointsCircle,
                                  kCircle3,
                                  3,
                                  {{{{"2", "2.107", "2.10702"}},
                                    {{"0", "0.083", "0.08295"}},
                                    {{"2107", "2107.019", "2107.01856"}},
                                    {{"83", "82.953", "82.95332"}}}}},
                      DerivedCase{"arc arc length",
                                  ST_Arc,
                                  kChord,
                                  1,
                                  {{{{"9", "8.674", "8.67398"}},
                                    {{"0", "0.342", "0.34150"}},
                                    {{"8674", "8673.981", "8673.98047"}},
                                    {{"342", "341.495", "341.49463"}}}}},
                      DerivedCase{"arc perimeter",
                                  ST_Arc,
                                  kChord,
                                  2,
                                  {{{{"13", "12.783", "12.78251"}},
                                    {{"1", "0.503", "0.50325"}},
                                    {{"12783", "12782.504", "12782.50391"}},
                                    {{"503", "503.247", "503.24722"}}}}},
                      DerivedCase{"arc area",
                                  ST_Arc,
                                  kChord,
                                  3,
                                  {{{{"9", "8.909", "8.90931"}},
                                    {{"0", "0.014", "0.01381"}},
                                    {{"8909314", "8909314.000", "8909314.00000"}},
                                    {{"13809", "13809.410", "13809.41016"}}}}},
                      DerivedCase{"arc angle",
                                  ST_Arc,
                                  kChord,
                                  5,
                                  {{{{"241.9", "241.9", "241.9"}},
                                    {{"241.9", "241.9", "241.9"}},
                                    {{"241.9", "241.9", "241.9"}},
                                    {{"241.9", "241.9", "241.9"}}}}},
                      DerivedCase{"arch perimeter",
                                  ST_Arch,
                                  kChord,
                                  1,
                                  {{{{"12", "12.197", "12.19701"}},
                                    {{"1", "0.480", "0.48020"}},
                                    {{"12197", "12197.011", "12197.01074"}},
                                    {{"480", "480.196", "480.19635"}}}}},
                      DerivedCase{"arch area",
                                  ST_Arch,
                                  kChord,
                                  2,
                                  {{{{"11", "10.771", "10.77108"}},
                                    {{"0", "0.017", "0.01670"}},
                                    {{"10771075", "10771075.000", "10771075.00000"}},
                                    {{"16695", "16695.135", "16695.13477"}}}}},
                      DerivedCase{"arch chord",
                                  ST_Arch,
                                  kChord,
                                  4,
                                  {{{{"4", "3.523", "3.52303"}},
                                    {{"0", "0.139", "0.13870"}},
                                    {{"3523", "3523.030", "3523.03027"}},
                                    {{"139", "138.702", "138.70171"}}}}},
                      DerivedCase{"ellipse circumference",
                                  ST_Ellipse,
                                  kEllipseBox,
                                  1,
                                  {{{{"9", "8.733", "8.73294"}},
                                    {{"0", "0.344", "0.34382"}},
                                    {{"8733", "8732.939", "8732.93848"}},
                                    {{"344", "343.816", "343.81577"}}}}},
                      DerivedCase{"ellipse area",
                                  ST_Ellipse,
                                  kEllipseBox,
                                  2,
                                  {{{{"4", "4.293", "4.29317"}},
                                    {{"0", "0.007", "0.00665"}},
                                    {{"4293171", "4293170.500", "4293170.50000"}},
                                    {{"6654", "6654.401", "6654.40088"}}}}},
                      DerivedCase{"ellipse radii",
                                  ST_Ellipse,
                                  kEllipseBox,
                                  3,
                                  {{{{"1 2", "0.709 1.928", "0.70875 1.92813"}},
                                    {{"0 0", "0.028 0.076", "0.02790 0.07591"}},
                                    {{"709 1928", "708.750 1928.125", "708.75000 1928.12500"}},
                                    {{"28 76", "27.904 75.910", "27.90349 75.91028"}}}}},
                      DerivedCase{"square perimeter",
                                  ST_Square,
                                  kBox,
                                  1,
                                  {{{{"11", "11.230", "11.22985"}},
                                    {{"0", "0.442", "0.44212"}},
                                    {{"11230", "11229.850", "11229.84961"}},
                                    {{"442", "442.119", "442.11914"}}}}},
                      DerivedCase{"square area",
                                  ST_Square,
                                  kBox,
                                  2,
                                  {{{{"8", "7.882", "7.88184"}},
                                    {{"0", "0.012", "0.01222"}},
                                    {{"7881845", "7881845.000", "7881845.00000"}},
                                    {{"12217", "12216.833", "12216.83301"}}}}},
                      DerivedCase{"rectangle perimeter",
                                  ST_Rectangle,
                                  kBox,
                                  1,
                                  {{{{"10", "9.603", "9.60250"}},
                                    {{"0", "0.378", "0.37805"}},
                                    {{"9603", "9602.500", "9602.50000"}},
                                    {{"378", "378.050", "378.05042"}}}}},
                      DerivedCase{"rectangle area",
                                  ST_Rectangle,
                                  kBox,
                                  2,
                                  {{{{"4", "3.644", "3.64416"}},
                                    {{"0", "0.006", "0.00565"}},
                                    {{"3644156", "3644156.250", "3644156.25000"}},
                                    {{"5648", "5648.431", "5648.43066"}}}}},
                      DerivedCase{"pentagon perimeter",
                                  ST_Polygon,
                                  kPentagon,
                                  1,
                                  {{{{"18", "17.651", "17.65095"}},
                                    {{"1", "0.695", "0.69492"}},
                                    {{"17651", "17650.949", "17650.94922"}},
                                    {{"695", "694.918", "694.91791"}}}}},
                      DerivedCase{"pentagon area",
                                  ST_Polygon,
                                  kPentagon,
                                  2,
                                  {{{{"20", "20.066", "20.06563"}},
                                    {{"0", "0.031", "0.03110"}},
                                    {{"20065636", "20065636.000", "20065636.00000"}},
                                    {{"31102", "31101.674", "31101.67383"}}}}},
                      DerivedCase{"triangle perimeter",
                                  ST_Polygon,
                                  kTriangle,
                                  1,
                                  {{{{"10", "9.955", "9.95513"}},
                                    {{"0", "0.392", "0.39193"}},
                                    {{"9955", "9955.126", "9955.12598"}},
                                    {{"392", "391.933", "391.93335"}}}}},
                      DerivedCase{"triangle area",
                                  ST_Polygon,
                                  kTriangle,
                                  2,
                                  {{{{"5", "4.555", "4.55520"}},
                                    {{"0", "0.007", "0.00706"}},
                                    {{"4555196", "4555195.500", "4555195.50000"}},
                                    {{"7061", "7060.539", "7060.53906"}}}}}),
    KQ_NAMED_CASES);
