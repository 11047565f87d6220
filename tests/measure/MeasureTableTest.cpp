// The measurement table's rules: where a new value goes, when the sum, mean
// and standard deviation rows appear and what they say, what "Delete"
// removes, and what the table does with rows it did not write itself.

#include "TestData.h"

#include "measure/MeasureTable.h"

#include "lang/LangTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using measure::MeasureRow;
using measure::MeasureTable;

// Builds a data row whose number is zero-padded to two digits inside brackets, so 3 gives "[03]";
// every row made here has the same Type and Item, which is what lets such rows share statistics.
MeasureRow lineRow(int number, const char* value) {
    return {QStringLiteral("[%1]").arg(number, 2, 10, QLatin1Char('0')), QStringLiteral("Line"),
            QStringLiteral("Length(L)"), QLatin1String(value), QStringLiteral("mm")};
}
// A row whose Type and Item differ from lineRow's, used to show that a row of another kind ends
// the statistics.
MeasureRow circleRow(int number, const char* value) {
    return {QStringLiteral("[%1]").arg(number, 2, 10, QLatin1Char('0')), QStringLiteral("Circle"),
            QStringLiteral("Circumference(C)"), QLatin1String(value), QStringLiteral("mm")};
}

// The Number column from row 1 on.
QStringList numbers(const MeasureTable& t) {
    // Row 0 is the header, so collection starts at row 1; statistics rows, when present, are
    // included.
    QStringList out;
    for (int r = 1; r < t.rowCount(); ++r)
        out << t.cell(measure::ColNumber, r);
    return out;
}
QStringList values(const MeasureTable& t) {
    QStringList out;
    for (int r = 1; r < t.rowCount(); ++r)
        out << t.cell(measure::ColValue, r);
    return out;
}

// Fixture holding one table plus the precision and running row number it reads.
class MeasureTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        useBuiltProgramData();
        lang::setCurrentLanguage(QStringLiteral("English"));
        // The lambda reads the member on every call, so a test can change precision before adding
        // rows and the table uses the value in force when it writes.
        table.setPrecisionSource([this] { return precision; });
        table.setHeader({"No.", "Type", "Item", "Value", "Unit"});
    }
    // Pre-increment makes the first added row "[01]" and keeps numbers consecutive across several
    // calls to add.
    void add(std::initializer_list<const char*> lineValues) {
        for (const char* v : lineValues)
            table.addMeasureRow(lineRow(++number, v));
    }

    // The "Extra info" choices the table asks to store while `f` runs.
    template <typename F> std::vector<bool> choicesDuring(F f) {
        // Connects only for the duration of f and disconnects before returning, because the slot
        // holds a reference to this local vector.
        std::vector<bool> chosen;
        const auto c = QObject::connect(&table, &MeasureTable::extraInfoChosen,
                                        [&chosen](bool on) { chosen.push_back(on); });
        f();
        QObject::disconnect(c);
        return chosen;
    }

    MeasureTable table;
    int precision = 3;
    int number = 0;
};

// A fresh table already has the header at row 0 and one empty data row, so the number list is a
// single empty string.
TEST_F(MeasureTableTest, StartsWithTheHeaderAndOneEmptyRow) {
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 5);
    EXPECT_EQ(table.cell(measure::ColType, 0), "Type");
    EXPECT_EQ(numbers(table), QStringList({""}));
}

TEST_F(MeasureTableTest, EachValueTakesTheNextRow) {
    add({"10.000", "20.000"});
    EXPECT_EQ(numbers(table), QStringList({"[01]", "[02]"}));
    EXPECT_EQ(table.rowCells(2), QStringList({"[02]", "Line", "Length(L)", "20.000", "mm"}));
    EXPECT_EQ(table.selectedRow(), 2);
    EXPECT_EQ(table.CurrentTableRow(), 2);
}

// Sum 10+20=30, mean 15, and deviation sqrt(((10-15)^2+(20-15)^2)/2)=5; the six rows are the
// header, two data rows and three statistics rows, and dataRowEnd 3 is the first row after the
// data.
TEST_F(MeasureTableTest, TwoAgreeingRowsGetSumMeanAndDeviation) {
    table.setExtraInfo(true);
    add({"10.000", "20.000"});
    ASSERT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.rowCells(3), QStringList({"[ST]", "Sum", "Line,Length(L)", "30.000", "mm"}));
    EXPECT_EQ(table.rowCells(4), QStringList({"[AA]", "Mean", "Line,Length(L)", "15.000", "mm"}));
    EXPECT_EQ(table.rowCells(5),
              QStringList({"[SD]", "Standard Deviation", "Line,Length(L)", "5.000", "mm"}));
    EXPECT_TRUE(table.StatisticsPresent());
    EXPECT_EQ(table.dataRowEnd(), 3);
    EXPECT_EQ(table.selectedRow(), 2); // the last data row
}

// For 1..4 the mean is 2.5, the squared deviations 2.25, 0.25, 0.25 and 2.25 sum to 5, and
// 5/4=1.25 gives 1.118, whereas dividing by n-1 would give 1.291; the data rows keep their text as
// typed.
TEST_F(MeasureTableTest, DeviationIsThePopulationOne) {
    table.setExtraInfo(true);
    add({"1", "2", "3", "4"});
    EXPECT_EQ(values(table), QStringList({"1", "2", "3", "4", "10.000", "2.500", "1.118"}));
    EXPECT_FLOAT_EQ(table.deviation(), std::sqrt(1.25f));
}

TEST_F(MeasureTableTest, OnlyZerosGiveZeros) {
    table.setExtraInfo(true);
    add({"0.000", "0.000", "0.000"});
    EXPECT_EQ(values(table).mid(3), QStringList({"0.000", "0.000", "0.000"}));
}

// Values that cancel out (a loaded table can hold negative ones): when the
// sum is exactly 0, mean and deviation are both 0.
TEST_F(MeasureTableTest, ASumOfExactlyZeroGivesZeroMeanAndDeviation) {
    // With 1 and -1 the sum is exactly 0; after adding 0.5 the sum is 0.5, the mean 0.5/3=0.167,
    // and the deviation sqrt((0.694+1.361+0.111)/3)=0.850.
    table.setExtraInfo(true);
    add({"1.000", "-1.000"});
    EXPECT_EQ(values(table).mid(2), QStringList({"0.000", "0.000", "0.000"}));
    EXPECT_EQ(table.mean(), 0.0f);
    EXPECT_EQ(table.deviation(), 0.0f);
    // A sum that is only nearly 0 is a sum like any other.
    add({"0.500"});
    EXPECT_EQ(values(table).mid(3), QStringList({"0.500", "0.167", "0.850"}));
}

// Nine decimals expose the float rounding; the expected text follows the same arithmetic path the
// table is expected to take.
TEST_F(MeasureTableTest, SumIsKeptInSinglePrecision) {
    precision = 9;
    table.setExtraInfo(true);
    add({"0.1", "0.2"});
    // 0.1f + 0.2 rounded to float, not the double 0.3.
    const float sum = static_cast<float>(static_cast<long double>(0.0f + 0.1) + 0.2);
    EXPECT_EQ(table.cell(measure::ColValue, 3), QString::asprintf("%.9f", double(sum)));
    EXPECT_EQ(table.cell(measure::ColValue, 3), "0.300000012");
}

// The data rows keep their own text, and only the three statistics rows are printed with one
// decimal.
TEST_F(MeasureTableTest, StatisticsUseThePrecisionInForceWhenWritten) {
    table.setExtraInfo(true);
    precision = 1;
    add({"1.25", "1.30"});
    EXPECT_EQ(values(table).mid(2), QStringList({"2.5", "1.3", "0.0"}));
}

// The third value is written where "[ST]" was and the statistics are rewritten below it: sum 60,
// mean 20, deviation sqrt((100+0+100)/3)=8.165.
TEST_F(MeasureTableTest, AThirdRowTakesTheSumRowAndTheStatisticsMoveDown) {
    table.setExtraInfo(true);
    add({"10.000", "20.000", "30.000"});
    EXPECT_EQ(numbers(table), QStringList({"[01]", "[02]", "[03]", "[ST]", "[AA]", "[SD]"}));
    EXPECT_EQ(values(table),
              QStringList({"10.000", "20.000", "30.000", "60.000", "20.000", "8.165"}));
    EXPECT_EQ(table.selectedRow(), 3);
}

// Statistics need at least two data rows, so turning Extra info on with one row adds nothing until
// the second arrives.
TEST_F(MeasureTableTest, ExtraInfoWithOneRowWaitsForTheSecond) {
    add({"10.000"});
    table.setExtraInfo(true);
    EXPECT_EQ(table.rowCount(), 2);
    add({"20.000"});
    EXPECT_EQ(numbers(table), QStringList({"[01]", "[02]", "[ST]", "[AA]", "[SD]"}));
}

// Both the switch on and the switch off are reported through extraInfoChosen, in that order.
TEST_F(MeasureTableTest, ExtraInfoWithTwoRowsAddsThemAtOnceAndOffRemovesThem) {
    add({"10.000", "20.000"});
    const std::vector<bool> chosen = choicesDuring([&] {
        table.setExtraInfo(true);
        EXPECT_EQ(table.rowCount(), 6);
        table.setExtraInfo(false);
    });
    EXPECT_EQ(numbers(table), QStringList({"[01]", "[02]"}));
    EXPECT_EQ(chosen, std::vector<bool>({true, false}));
}

// Adding a Circle row after Line rows removes the statistics, turns Extra info off, disables it
// and reports the off choice last.
TEST_F(MeasureTableTest, ARowOfAnotherKindEndsTheStatistics) {
    table.setExtraInfo(true);
    add({"10.000", "20.000"});
    const std::vector<bool> chosen =
        choicesDuring([&] { table.addMeasureRow(circleRow(3, "31.416")); });
    EXPECT_EQ(numbers(table), QStringList({"[01]", "[02]", "[03]"}));
    EXPECT_EQ(table.cell(measure::ColType, 3), "Circle");
    EXPECT_FALSE(table.extraInfo());
    EXPECT_FALSE(table.extraInfoEnabled());
    ASSERT_FALSE(chosen.empty());
    EXPECT_FALSE(chosen.back());

    // Deleting a row lets the box be chosen again.
    table.deleteMeasurement(3);
    EXPECT_TRUE(table.extraInfoEnabled());
}

// Mixed kinds disable the box even when it was never on, and clearing the table enables it again.
TEST_F(MeasureTableTest, WithoutExtraInfoADifferentRowStillDisablesTheBox) {
    add({"10.000"});
    table.addMeasureRow(circleRow(2, "3.142"));
    EXPECT_FALSE(table.extraInfoEnabled());
    table.ClearMeasureTable();
    EXPECT_TRUE(table.extraInfoEnabled());
}

// The table holds the header, "[01]", five rows all numbered "[02]" and then "[03]", which makes 8
// rows.
TEST_F(MeasureTableTest, DeleteRemovesEveryRowOfTheMeasurement) {
    add({"1.000"});
    for (const char* v : {"2.000", "3.000", "4.000", "5.000", "6.000"})
        table.addMeasureRow(lineRow(2, v)); // a multiple line of five segments
    table.addMeasureRow(lineRow(3, "9.000"));
    ASSERT_EQ(table.rowCount(), 8);
    // Each pick gets a fresh copy, because deleting changes the table; rows 2, 4 and 6 all fall
    // inside the "[02]" run, so each pick removes all five.
    for (int pick : {2, 4, 6}) {
        MeasureTable copy;
        copy.setLoadedRows([&] {
            QList<QStringList> rows;
            for (int r = 0; r < table.rowCount(); ++r)
                rows << table.rowCells(r);
            return rows;
        }());
        SCOPED_TRACE(pick);
        EXPECT_EQ(copy.deleteMeasurement(pick), 5);
        EXPECT_EQ(numbers(copy), QStringList({"[01]", "[03]"}));
    }
}

// A measurement of many segments is removed whole wherever it is picked.
TEST_F(MeasureTableTest, DeleteRemovesALongRunWhole) {
    // All 100 rows share the number "[01]", so deleting at the last one removes the whole run and
    // leaves only the header and the empty row.
    for (int i = 0; i < 100; ++i)
        table.addMeasureRow(lineRow(1, "1.000"));
    EXPECT_EQ(table.deleteMeasurement(100), 100);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(numbers(table), QStringList({""}));
}

// "Delete" on the empty row of an empty table used to delete it for ever:
// the emptied row still matched the empty number.
TEST_F(MeasureTableTest, DeleteOnAnEmptyRowDoesNothing) {
    // Neither offered nor performed on the empty row, and the table keeps its two rows.
    EXPECT_FALSE(table.canDeleteMeasurement(1, false));
    EXPECT_EQ(table.deleteMeasurement(1), 0);
    EXPECT_EQ(table.rowCount(), 2);
}

TEST_F(MeasureTableTest, DeleteIsNotOfferedWhereItWouldHarm) {
    table.setExtraInfo(true);
    add({"10.000", "20.000"});
    struct Case {
        int row;
        bool overlap;
        bool offered;
    };
    // Row 6 equals rowCount, one past the last statistics row; overlap mode withholds Delete even
    // on a data row.
    const Case cases[] = {
        {0, false, false},                                       // the header
        {1, false, true},  {2, false, true},  {2, true, false},  // overlap mode
        {3, false, false}, {4, false, false}, {5, false, false}, // statistics
        {6, false, false},                                       // no such row
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.canDeleteMeasurement(c.row, c.overlap), c.offered) << c.row;
}

// With one data row left the statistics rows used to be summed as data
// (the sum of 10, 30, 15 and 5); they go until a second row comes back.
TEST_F(MeasureTableTest, StatisticsRowsAreNeverSummedAndGoBelowTwoDataRows) {
    // Deleting row 2 leaves one data row, so the statistics rows go while Extra info stays on;
    // adding 30 brings them back: sum 40, mean 20, deviation 10.
    table.setExtraInfo(true);
    add({"10.000", "20.000"});
    table.deleteMeasurement(2);
    EXPECT_EQ(numbers(table), QStringList({"[01]"}));
    EXPECT_TRUE(table.extraInfo());
    add({"30.000"});
    EXPECT_EQ(values(table), QStringList({"10.000", "30.000", "40.000", "20.000", "10.000"}));
}

TEST_F(MeasureTableTest, StatisticsRowsInTheMiddleOfALoadedTableAreNotData) {
    // The middle "[ST]" row stays as the second of the first three values, and mid(3) skips it;
    // the new statistics count only 1 and 3, giving sum 4, mean 2 and deviation 1.
    table.setLoadedRows({{"No.", "Type", "Item", "Value", "Unit"},
                         {"[01]", "Line", "Length(L)", "1.000", "mm"},
                         {"[ST]", "Sum", "Line,Length(L)", "999.000", "mm"},
                         {"[02]", "Line", "Length(L)", "3.000", "mm"}});
    table.setExtraInfo(true);
    EXPECT_EQ(values(table).mid(3), QStringList({"4.000", "2.000", "1.000"}));
}

// A Value that is no number used to stop the computation with an error.
TEST_F(MeasureTableTest, AValueThatIsNoNumberCountsAsAnEmptyOne) {
    // Each bad text is paired with a good row, and Extra info is refused, so only the header and
    // the two data rows remain.
    for (const char* bad : {"", "abc", "1,5", "12mm", "inf", "nan", "1e999"}) {
        SCOPED_TRACE(bad);
        MeasureTable t;
        t.addMeasureRow(lineRow(1, "1.000"));
        t.addMeasureRow(lineRow(2, bad));
        t.setExtraInfo(true);
        EXPECT_FALSE(t.extraInfo());
        EXPECT_FALSE(t.StatisticsPresent());
        EXPECT_EQ(t.rowCount(), 3);
    }
}

TEST_F(MeasureTableTest, ValuesAreReadInTheCLocaleWithBlanksAround) {
    double v = 0;
    // Blanks around the number are accepted, while a decimal comma or a space inside it is
    // rejected.
    EXPECT_TRUE(measure::parseTableValue(" 12.500 ", &v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_TRUE(measure::parseTableValue("-1e-3", &v));
    EXPECT_FALSE(measure::parseTableValue("12,5", &v));
    EXPECT_FALSE(measure::parseTableValue("1 000", &v));
}

// Clearing also drops the statistics rows, and the next value goes into row 1 again.
TEST_F(MeasureTableTest, ClearKeepsTheHeaderAndOneRow) {
    table.setExtraInfo(true);
    add({"10.000", "20.000"});
    table.ClearMeasureTable();
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(measure::ColNumber, 0), "No.");
    EXPECT_EQ(numbers(table), QStringList({""}));
    table.addMeasureRow(lineRow(1, "5.000"));
    EXPECT_EQ(numbers(table), QStringList({"[01]"}));
}

// Row 0 is never deleted, deleting the only data row leaves an empty five-cell row in its place,
// and a row past the end is ignored.
TEST_F(MeasureTableTest, DeleteTableRowKeepsHeaderAndLastRow) {
    add({"10.000"});
    table.DeleteTableRow(0);
    EXPECT_EQ(table.cell(measure::ColNumber, 0), "No.");
    table.DeleteTableRow(1);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.rowCells(1), QStringList({"", "", "", "", ""}));
    table.DeleteTableRow(7); // no such row
    EXPECT_EQ(table.rowCount(), 2);
}

// The table has rows 0 to 2, so 3 and -1 are ignored and the earlier choice stays.
TEST_F(MeasureTableTest, CurrentRowTakesOnlyRowsOfTheTable) {
    add({"1", "2"});
    table.SetCurrentTableRow(1);
    EXPECT_EQ(table.CurrentTableRow(), 1);
    table.SetCurrentTableRow(3);
    table.SetCurrentTableRow(-1);
    EXPECT_EQ(table.CurrentTableRow(), 1);
}

// A replay starts from row 0: the values go to the end, over nothing.
TEST_F(MeasureTableTest, ANewValueNeverOverwritesARowThatHoldsOne) {
    // With the current row at 0, the empty row 1 is skipped as well as the filled "[07]" row, and
    // the value lands in a new row 3.
    table.setLoadedRows({{"No.", "Type", "Item", "Value", "Unit"},
                         {"", "", "", "", ""},
                         {"[07]", "Line", "Length(L)", "7.000", "mm"}});
    table.SetCurrentTableRow(0);
    add({"1.000"});
    EXPECT_EQ(numbers(table), QStringList({"", "[07]", "[01]"}));
}

// The action is reset to None even when there was nothing to clear; after a save with data in row
// 1, the clear is reported once and then no more.
TEST_F(MeasureTableTest, PendingClearIsConsumedOnce) {
    table.setLastFileAction(measure::FileAction::Loaded);
    EXPECT_FALSE(table.ConsumePendingClear()); // nothing in row 1
    EXPECT_EQ(table.lastFileAction(), measure::FileAction::None);
    add({"1.000"});
    table.setLastFileAction(measure::FileAction::Saved);
    EXPECT_TRUE(table.ConsumePendingClear());
    EXPECT_FALSE(table.ConsumePendingClear());
}

// Each case gives the rows to load, the row and column counts expected afterwards, and whether
// Extra info turns on.
struct LoadCase {
    const char* name;
    QList<QStringList> rows;
    int rowCount;
    int columnCount;
    bool statistics;
};
KQ_PRINTS_BY_NAME(LoadCase)

class LoadedRows : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadedRows, KeepHeaderAndOneRowAndShowTheirStatistics) {
    const LoadCase& c = GetParam();
    MeasureTable t;
    t.setLoadedRows(c.rows);
    EXPECT_EQ(t.rowCount(), c.rowCount);
    EXPECT_EQ(t.columnCount(), c.columnCount);
    EXPECT_EQ(t.extraInfo(), c.statistics);
}

// The two Line rows give sum 30, mean 15 and deviation 5, matching the statistics rows in the last
// case.
const QStringList kHeader{"No.", "Type", "Item", "Value", "Unit"};
const QStringList kLine1{"[01]", "Line", "Length(L)", "10.000", "mm"};
const QStringList kLine2{"[02]", "Line", "Length(L)", "20.000", "mm"};

// Rows that are short or blank at the end still leave the header plus one row; extra columns are
// kept up to kMaxTableColumns; and statistics rows read from a file turn Extra info on.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadedRows,
    ::testing::Values(
        LoadCase{"nothing", {}, 2, 5, false}, LoadCase{"header only", {kHeader}, 2, 5, false},
        LoadCase{"short rows", {{"a"}, {"b", "c"}}, 2, 5, false},
        LoadCase{"one row", {kHeader, kLine1}, 2, 5, false},
        LoadCase{"blank rows at the end", {kHeader, kLine1, {}, {"", ""}}, 2, 5, false},
        LoadCase{"seven columns", {kHeader, kLine1 + QStringList{"x", "y"}}, 2, 7, false},
        LoadCase{"more columns than kept",
                 {kHeader, QStringList(40, QStringLiteral("z"))},
                 2,
                 measure::kMaxTableColumns,
                 false},
        LoadCase{"statistics",
                 {kHeader,
                  kLine1,
                  kLine2,
                  {"[ST]", "Sum", "Line,Length(L)", "30.000", "mm"},
                  {"[AA]", "Mean", "Line,Length(L)", "15.000", "mm"},
                  {"[SD]", "Standard Deviation", "Line,Length(L)", "5.000", "mm"}},
                 6,
                 5,
                 true}),
    KQ_NAMED_CASES);

} // namespace
