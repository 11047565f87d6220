// Measurement tables from outside that used to cost gigabytes and a frozen
// window: each is refused through the reader the window uses, within a
// stated memory and time, and what the readers accept and what the writers
// write are the same tables.

#include "HostileTables.h"

#include "measure/MeasureTable.h"
#include "measure/MeasureTableFiles.h"

#include "../common/ResourceProbe.h"
#include "../common/SanitizerQuarantine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// What a refused file may cost above what the program had before: far
// below the gigabytes these files took, and far above what their refusal
// needs. The time is for unoptimised sanitizer builds on a busy machine
// (a release build refuses each in well under a second).
constexpr long long kPeakLimit = 256 * kMiB;
constexpr long long kTimeLimitMs = 15000;

struct HostileTable {
    const char* what;
    QByteArray (*make)();
    const char* name;
    const char* because; // a part of the refusal's text
};

QByteArray lineFeeds() {
    return hostile::textOf('\n');
}
QByteArray tabs() {
    return hostile::textOf('\t');
}

const HostileTable kHostileTables[] = {
    {"sharedStrings.xml of 250 MiB", hostile::sharedStringsBomb, "sst.xlsx", "too large"},
    {"sheet1.xml of 250 MiB", hostile::sheetBomb, "sheet.xlsx", "too large"},
    {"a sheet nested 33 M elements deep", hostile::nestingBomb, "nested.xlsx", "nested"},
    {"65533 x 32 cells of one 32767-character string", hostile::longSharedStringTable, "long.xlsx",
     "too large"},
    {"63 MiB of line feeds", lineFeeds, "feeds.txt", "too large"},
    {"63 MiB of tabs", tabs, "tabs.txt", "too large"},
};

class HostileTableFiles : public ::testing::TestWithParam<HostileTable> {};

std::string caseName(const ::testing::TestParamInfo<HostileTable>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

} // namespace

TEST_P(HostileTableFiles, AreRefusedWithinTheirMemoryAndTime) {
    const HostileTable& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.name));
    {
        const QByteArray bytes = c.make();
        ASSERT_LT(bytes.size(), 64 << 20) << c.what;
        ASSERT_TRUE(hostile::writeFile(path, bytes));
    }
    QString error;
    std::optional<measure::TableContent> content;
    const Cost cost = measureCost([&] { content = measure::readTableFile(path, &error); });
    EXPECT_FALSE(content.has_value()) << c.what;
    EXPECT_TRUE(error.contains(QLatin1String(c.because))) << c.what << ": " << error.toStdString();
    EXPECT_LT(cost.peakGrowthBytes, kPeakLimit) << c.what;
    EXPECT_LT(cost.milliseconds, kTimeLimitMs) << c.what;
    std::printf("%-50s peak +%lld MiB, %lld ms\n", c.what, cost.peakGrowthBytes / kMiB,
                cost.milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileTableFiles, ::testing::ValuesIn(kHostileTables),
                         caseName);

namespace {

// A table of exactly `characters` characters in rows of five cells.
measure::TableContent tableOf(qint64 characters) {
    measure::TableContent t;
    t.fontName = QStringLiteral("Sans");
    t.rows.append({"No.", "Type", "Item", "Value", "Unit"});
    characters -= 3 + 4 + 4 + 5 + 4;
    while (characters > 0) {
        QStringList row;
        for (int c = 0; c < 5 && characters > 0; ++c) {
            const qint64 n = std::min<qint64>(4000, characters);
            row << QString(qsizetype(n), QChar(u'a' + c));
            characters -= n;
        }
        t.rows.append(row);
    }
    return t;
}

} // namespace

// The fixture above loaded and then could not be saved (the text save grew
// without end). Now whatever a reader takes, every writer writes, and the
// writers refuse the first character past the same limit.
TEST(TableLimits, ReadersAndWritersAgreeOnTheLargestTable) {
    QTemporaryDir dir;
    const measure::TableContent largest = tableOf(measure::kMaxTableCharacters);
    ASSERT_EQ(measure::tableSizeOf(largest.rows).characters, measure::kMaxTableCharacters);
    const measure::TableContent tooLarge = tableOf(measure::kMaxTableCharacters + 1);
    struct Format {
        measure::TableFormat format;
        const char* name;
        QByteArray (*encode)(const measure::TableContent&);
    };
    const Format formats[] = {
        {measure::TableFormat::Text, "t.txt",
         [](const measure::TableContent& t) { return measure::encodeTableText(t); }},
        {measure::TableFormat::Xls, "t.xls",
         [](const measure::TableContent& t) { return measure::encodeXlsTable(t); }},
        {measure::TableFormat::Xlsx, "t.xlsx",
         [](const measure::TableContent& t) { return measure::encodeXlsxTable(t); }},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QLatin1String(f.name));
        ASSERT_TRUE(measure::writeTableFile(path, f.format, largest));
        QString error;
        const auto back = measure::readTableFile(path, &error);
        ASSERT_TRUE(back.has_value()) << error.toStdString();
        EXPECT_EQ(back->rows, largest.rows);

        platform::FileError refused;
        EXPECT_FALSE(measure::writeTableFile(path, f.format, tooLarge, &refused));
        EXPECT_EQ(refused.problem, platform::FileProblem::TooBig);
        // Made anyway, past the writer: the reader refuses it.
        const QString forced = dir.filePath(QStringLiteral("forced-") + QLatin1String(f.name));
        ASSERT_TRUE(hostile::writeFile(forced, f.encode(tooLarge)));
        EXPECT_FALSE(measure::readTableFile(forced, &error).has_value());
        EXPECT_TRUE(error.contains(QLatin1String("too large"))) << error.toStdString();
    }
}

TEST(TableLimits, TheTableItselfNeverHoldsMoreThanAFileCan) {
    measure::MeasureTable table;
    table.setLoadedRows(tableOf(measure::kMaxTableCharacters).rows);
    EXPECT_EQ(table.characterCount(), measure::kMaxTableCharacters);
    const int rows = table.rowCount();
    table.addMeasureRow({"[01]", "Line", "Length(L)", "1.000", "mm"});
    EXPECT_EQ(table.rowCount(), rows) << "a row past the limit was taken";
    EXPECT_EQ(table.characterCount(), measure::kMaxTableCharacters);
    // Rows that go make room again.
    table.DeleteTableRow(rows - 1);
    EXPECT_LT(table.characterCount(), measure::kMaxTableCharacters);
    table.ClearMeasureTable();
    table.addMeasureRow({"[01]", "Line", "Length(L)", "1.000", "mm"});
    EXPECT_EQ(table.cell(measure::ColValue, 1), "1.000");
}

// The text reader decodes piece by piece: a line end or a character split
// between two pieces reads as if it were whole.
TEST(TableLimits, TextSplitAcrossTheReadersPiecesReadsWhole) {
    for (int shift = -3; shift <= 3; ++shift) {
        SCOPED_TRACE(shift);
        QByteArray bytes = "7\r\nSans\r\n";
        // Fill so that a CR LF, then a three-byte character, straddle the
        // first 256 KiB boundary.
        const qsizetype boundary = 256 * 1024;
        QByteArray filler(boundary - bytes.size() - 1 + shift, 'x');
        bytes += filler + "\r\n" + "a\t\xE2\x82\xAC\tb\t\r\n" + "c\t\r\n";
        const auto content = measure::decodeTableText(bytes);
        ASSERT_TRUE(content.has_value());
        ASSERT_EQ(content->rows.size(), 3);
        EXPECT_EQ(content->rows[0], QStringList{QString(filler)});
        EXPECT_EQ(content->rows[1], (QStringList{"a", QStringLiteral("\u20AC"), "b"}));
        EXPECT_EQ(content->rows[2], QStringList{"c"});
    }
}
