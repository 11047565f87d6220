// The table's three file formats: what is written, that it reads back the
// same through our readers and through readers that share no code with our
// writers (freexl for .xls, unzip and an XML parse for .xlsx, LibreOffice
// for both when it is installed), and how odd files are handled.

#include "TestData.h"

#include "measure/MeasureTableFiles.h"
#include "measure/SheetNumbers.h"
#include "measure/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtEndian>
#include <freexl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using measure::TableContent;
using measure::TableFormat;

const QStringList kHeader{"No.", "Type", "Item", "Value", "Unit"};

// A table with what the program writes and what it must not take for more
// than text: formulas, other scripts, empty cells; and the numbers a
// spreadsheet must take as numbers.
TableContent sampleTable() {
    TableContent t;
    t.charset = 134;
    t.fontName = QStringLiteral("Noto Sans CJK SC");
    t.rows = {kHeader,
              {"[01]", "Line", "Length(L)", "10.000", "mm"},
              {"[02]", " Auxiliary Line", "Length(L)", "20.000", ""},
              {"[03]", "Circle", "Area(A)", "3.142", "mm2"},
              {"[04]", "=1+2", "+A1", "-2+3", "@SUM(A1:A2)"},
              {"[05]", "Kreis", "Durchmesser(D)", "0.500", "µm"},
              {"[06]", "円", "面積(A)", "12.000", "°"},
              {"[ST]", "Sum", "Line,Length(L)", "30.000", "mm"}};
    return t;
}

// A cell a workbook holds as a number: a plain decimal, written as the
// program writes numbers.
bool isPlainNumber(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    return plain.match(text).hasMatch();
}

QString writeSample(const QTemporaryDir& dir, TableFormat format, const TableContent& table,
                    const char* name = "table") {
    const QString path =
        dir.filePath(QLatin1String(name) + measure::tableFormatExtension(int(format)));
    platform::FileError error;
    EXPECT_TRUE(measure::writeTableFile(path, format, table, &error))
        << error.message().toStdString();
    return path;
}

// The same table as a reader gives it back: rows without trailing empty
// cells (a workbook does not keep those).
QList<QStringList> trimmed(const QList<QStringList>& rows) {
    QList<QStringList> out;
    for (QStringList row : rows) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        out << row;
    }
    return out;
}

class TableFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// ---- text ----

TEST_F(TableFilesTest, TextIsUtf16WithTabsAfterEveryCellAndCrLf) {
    TableContent t;
    t.charset = 0;
    t.fontName = QStringLiteral("Sans Serif");
    t.rows = {kHeader, {"[01]", "Line", "Length(L)", "10.000", ""}};
    const QByteArray bytes = measure::encodeTableText(t);
    const QString expected = QStringLiteral("0\r\nSans Serif\r\nNo.\tType\tItem\tValue\tUnit\t\r\n"
                                            "[01]\tLine\tLength(L)\t10.000\t\t\r\n");
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                 (bytes.size() - 2) / 2),
              expected);
}

TEST_F(TableFilesTest, TextRoundTrip) {
    const TableContent t = sampleTable();
    const QString path = writeSample(dir, TableFormat::Text, t);
    QString error;
    const auto back = measure::readTableFile(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, t);
}

// Splitting at tabs used to drop the empty cells, so an empty Unit pulled
// nothing and an empty Type pulled the Info into its column.
TEST_F(TableFilesTest, EmptyTextCellsKeepTheirColumns) {
    const QString text = QStringLiteral("0\r\nArial\r\nNo.\tType\tItem\tValue\tUnit\t\r\n"
                                        "[01]\t\tLength(L)\t10.000\t\t\r\n");
    const auto back = measure::decodeTableText(text.toUtf8());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->rows.size(), 2);
    EXPECT_EQ(back->rows[1], QStringList({"[01]", "", "Length(L)", "10.000", ""}));
}

TEST_F(TableFilesTest, TextReaderTakesOtherEncodingsAndLineEnds) {
    const QString text = QStringLiteral("1\nArial\nNo.\tType\tItem\tValue\tUnit\t\n[01]\tLine\t");
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : text) {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xFF));
    }
    for (const QByteArray& bytes : {text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), utf16be}) {
        const auto back = measure::decodeTableText(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->charset, 1);
        EXPECT_EQ(back->rows.size(), 2);
        EXPECT_EQ(back->rows[1], QStringList({"[01]", "Line"}));
    }
}

TEST_F(TableFilesTest, TextCellsNeverSplitALine) {
    TableContent t;
    t.rows = {kHeader, {"[01]", "a\tb", "c\r\nd", "1", "mm"}};
    const auto back = measure::decodeTableText(measure::encodeTableText(t));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->rows.size(), 2);
    EXPECT_EQ(back->rows[1], QStringList({"[01]", "a b", "c  d", "1", "mm"}));
}

struct BadText {
    const char* name;
    QByteArray bytes;
    bool accepted;
    int rows;
};
KQ_PRINTS_BY_NAME(BadText)
class TextFiles : public ::testing::TestWithParam<BadText> {};

TEST_P(TextFiles, AreTakenOrRefusedWithAReason) {
    QString error;
    const auto back = measure::decodeTableText(GetParam().bytes, &error);
    EXPECT_EQ(bool(back), GetParam().accepted) << error.toStdString();
    if (back)
        EXPECT_EQ(back->rows.size(), GetParam().rows);
    else
        EXPECT_FALSE(error.isEmpty());
}

QByteArray manyLines(int rows) {
    QByteArray b = "0\r\nArial\r\n";
    for (int i = 0; i < rows; ++i)
        b += "x\t\r\n";
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFiles,
    ::testing::Values(
        BadText{"empty", "", false, 0}, BadText{"charset only", "0\r\n", true, 0},
        BadText{"charset and font", "0\r\nArial\r\n", true, 0},
        BadText{"charset not a number", "Arial\r\n0\r\nNo.\t", false, 0},
        BadText{"charset out of range", "256\r\nArial\r\n", false, 0},
        BadText{"binary", QByteArray("\x00\x01\x02\xff\xfe", 5), false, 0},
        BadText{"too many columns", "0\r\nA\r\n" + QByteArray(40, '\t') + "x", false, 0},
        BadText{"largest", manyLines(measure::kMaxTableRows), true, measure::kMaxTableRows},
        BadText{"too many rows", manyLines(measure::kMaxTableRows + 1), false, 0}),
    KQ_NAMED_CASES);

// ---- numbers in the workbooks ----

struct NumberText {
    const char* text;
    bool number;
    int decimals;
};
[[maybe_unused]] void PrintTo(const NumberText& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}
class SheetNumberTexts : public ::testing::TestWithParam<NumberText> {};

// Only a text that is exactly how its number is written becomes a number:
// it must read back the same, and nothing that starts a formula may be one.
TEST_P(SheetNumberTexts, AreNumbersOnlyWhenPlain) {
    const NumberText& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const auto n = measure::sheetNumberOf(text);
    ASSERT_EQ(bool(n), c.number);
    if (!n)
        return;
    EXPECT_EQ(n->decimals, c.decimals);
    EXPECT_EQ(n->value, text.toDouble());
    EXPECT_EQ(measure::sheetNumberText(n->value, n->decimals), text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SheetNumberTexts,
    ::testing::Values(
        NumberText{"10.000", true, 3}, NumberText{"0.500", true, 3}, NumberText{"134", true, 0},
        NumberText{"0", true, 0}, NumberText{"-2.5", true, 1}, NumberText{"10953284.312", true, 3},
        NumberText{"123456789012345", true, 0}, NumberText{"0.000000000000001", true, 15},
        NumberText{"1234567890123456", false, 0}, NumberText{"0.0000000000000001", false, 0},
        NumberText{"-0", false, 0}, NumberText{"-0.000", false, 0}, NumberText{"007", false, 0},
        NumberText{"1.", false, 0}, NumberText{".5", false, 0}, NumberText{"+5", false, 0},
        NumberText{"1e3", false, 0}, NumberText{" 1", false, 0}, NumberText{"1 ", false, 0},
        NumberText{"1,5", false, 0}, NumberText{"", false, 0}, NumberText{"-", false, 0},
        NumberText{"=1+2", false, 0}, NumberText{"-2+3", false, 0},
        NumberText{"@SUM(A1:A2)", false, 0}, NumberText{"--1", false, 0},
        NumberText{"\u0661", false, 0}, NumberText{"inf", false, 0}));

TEST(SheetNumberFormats, ShowFixedDecimalsOrNothing) {
    EXPECT_EQ(measure::sheetNumberFormat(0), "0");
    EXPECT_EQ(measure::sheetNumberFormat(3), "0.000");
    EXPECT_EQ(measure::decimalsOfNumberFormat("0"), 0);
    EXPECT_EQ(measure::decimalsOfNumberFormat("0.000"), 3);
    for (const char* other : {"General", "0.", "00", "#,##0.00", "0.00%", "0.0E+00", "yyyy-mm-dd",
                              "0.00;[Red]-0.00", ""})
        EXPECT_EQ(measure::decimalsOfNumberFormat(QString::fromLatin1(other)), -1) << other;
    // No format with fixed decimals: up to 15 significant digits, as before.
    EXPECT_EQ(measure::sheetNumberText(10.5, -1), "10.5");
    EXPECT_EQ(measure::sheetNumberText(0.1 + 0.2, -1), "0.3");
}

// ---- .xls ----

// Both workbooks read back as written, less the empty cells at the rows'
// ends that a workbook does not keep.
struct Workbook {
    const char* name;
    TableFormat format;
};
KQ_PRINTS_BY_NAME(Workbook)
class WorkbookRoundTrip : public TableFilesTest, public ::testing::WithParamInterface<Workbook> {};

TEST_P(WorkbookRoundTrip, ReadsBackAsWritten) {
    const TableContent t = sampleTable();
    const QString path = writeSample(dir, GetParam().format, t);
    QString error;
    const auto back = measure::readTableFile(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->charset, t.charset);
    EXPECT_EQ(back->fontName, t.fontName);
    EXPECT_EQ(back->rows, trimmed(t.rows));
}

// Texts at and beyond the edge of a plain number read back as they were,
// whichever way they were written.
TEST_P(WorkbookRoundTrip, NumbersAndNearNumbersReadBackAsTheirTexts) {
    TableContent t;
    t.rows = {kHeader,
              {"[01]", "0", "-1.250", "123456789012345", "0.000000001"},
              {"[02]", "007", "-0.000", "1e3", "1234567890123456"},
              {"[03]", "99.0", "+5", " 5", "0.1"}};
    const QString path = writeSample(dir, GetParam().format, t, "numbers");
    QString error;
    const auto back = measure::readTableFile(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->rows, t.rows);
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkbookRoundTrip,
                         ::testing::Values(Workbook{"xls", TableFormat::Xls},
                                           Workbook{"xlsx", TableFormat::Xlsx}),
                         KQ_NAMED_CASES);

// freexl straight on the file: every plain number a number cell, every
// other text a shared string, where it belongs.
TEST_F(TableFilesTest, XlsCellsAreNumbersOrStringsForAnIndependentReader) {
    const TableContent t = sampleTable();
    const QString path = writeSample(dir, TableFormat::Xls, t);
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(QFile::encodeName(path).constData(), &handle), FREEXL_OK);
    unsigned int biff = 0, sheets = 0, codepage = 0;
    EXPECT_EQ(freexl_get_info(handle, FREEXL_BIFF_VERSION, &biff), FREEXL_OK);
    EXPECT_EQ(biff, unsigned(FREEXL_BIFF_VER_8));
    EXPECT_EQ(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets), FREEXL_OK);
    EXPECT_EQ(sheets, 1u);
    EXPECT_EQ(freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, &codepage), FREEXL_OK);
    EXPECT_EQ(codepage, unsigned(FREEXL_BIFF_UTF16LE));
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short columns = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &columns), FREEXL_OK);
    EXPECT_EQ(rows, unsigned(t.rows.size() + 2));
    EXPECT_EQ(columns, 5);
    const QList<QStringList> sheet = measure::sheetRowsOf(t);
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            ASSERT_EQ(freexl_get_cell_value(handle, r, c, &cell), FREEXL_OK);
            const QString expected = c < sheet[r].size() ? sheet[r][c] : QString();
            if (expected.isEmpty()) {
                EXPECT_EQ(cell.type, FREEXL_CELL_NULL) << r << "," << c;
                continue;
            }
            if (isPlainNumber(expected)) {
                const double value =
                    cell.type == FREEXL_CELL_INT ? cell.value.int_value : cell.value.double_value;
                EXPECT_TRUE(cell.type == FREEXL_CELL_DOUBLE || cell.type == FREEXL_CELL_INT)
                    << r << "," << c;
                EXPECT_EQ(value, expected.toDouble()) << r << "," << c;
                continue;
            }
            ASSERT_EQ(cell.type, FREEXL_CELL_SST_TEXT) << r << "," << c;
            EXPECT_EQ(QString::fromUtf8(cell.value.text_value), expected) << r << "," << c;
        }
    freexl_close(handle);
}

// Long and many texts: the shared strings continue over many records, a
// string split between two of them, and the allocation table needs more
// than the 109 places of the file header.
TEST_F(TableFilesTest, XlsOfTheLargestTableReadsBack) {
    TableContent t;
    t.rows << kHeader;
    for (int r = 1; r < measure::kMaxTableRows; ++r)
        t.rows << QStringList{
            QStringLiteral("[%1]").arg(r), QStringLiteral("Polygon ") + QString(r % 40, u'Ж'),
            QStringLiteral("Perimeter of the polygon (P) %1").arg(r),
            QString::number(r * 0.125, 'f', 3), r % 3 ? QStringLiteral("mm") : QString()};
    t.rows[5][1] = QString(8000, u'é'); // strings split between two records
    t.rows[6][1] = QString(8200, u'e');
    QString error;
    const QByteArray bytes = measure::encodeXlsTable(t, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const auto fatSectors = qFromLittleEndian<quint32>(bytes.constData() + 44);
    EXPECT_GT(fatSectors, 109u);
    const auto back = measure::decodeXlsTable(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->rows, trimmed(t.rows));
}

// libfreexl 1.0.6 crashes on a shared string that runs over three records
// (a valid workbook; LibreOffice reads it). The reader's own process takes
// the crash, and the table reports a file it cannot read.
TEST_F(TableFilesTest, AnXlsThatCrashesFreexlIsRefusedAndTheProgramLives) {
    TableContent t;
    t.rows = {kHeader, {"[01]", QString(16000, u'Ж'), "Length(L)", "1.000", "mm"}};
    QString error;
    const QByteArray bytes = measure::encodeXlsTable(t, &error);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(measure::decodeXlsTable(bytes, &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
}

// The decimals of the number cells, found in the workbook itself; a cut or
// scrambled file gives fewer or none, never a crash.
TEST_F(TableFilesTest, XlsNumberFormatsAreFoundOrNothing) {
    const QByteArray bytes = measure::encodeXlsTable(sampleTable());
    const measure::CellDecimals cells = measure::xlsNumberDecimals(bytes);
    EXPECT_EQ(cells.value({0, 0}, -1), 0); // A1, the character set "134"
    EXPECT_EQ(cells.value({3, 3}, -1), 3); // D4, "10.000"
    EXPECT_EQ(cells.value({7, 3}, -1), 3); // D8, "0.500"
    EXPECT_FALSE(cells.contains({3, 0}));  // "[01]", a text
    EXPECT_FALSE(cells.contains({6, 3}));  // "-2+3", a text
    for (const qsizetype cut : {qsizetype(0), qsizetype(8), qsizetype(512), qsizetype(600),
                                bytes.size() / 2, bytes.size() - 1})
        EXPECT_TRUE(measure::xlsNumberDecimals(bytes.left(cut)).isEmpty()) << cut;
    QByteArray scrambled = bytes;
    for (qsizetype i = 0; i < scrambled.size(); i += 97)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    EXPECT_LE(measure::xlsNumberDecimals(scrambled).size(), cells.size());
}

TEST_F(TableFilesTest, XlsCompoundFileHeader) {
    const QByteArray stream = measure::xls::workbookStream({{"a"}});
    const QByteArray file = measure::xls::compoundFile(stream);
    EXPECT_TRUE(file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    // Header, at least 4096 bytes of stream (no mini stream), directory, table.
    EXPECT_EQ(file.size(), 512 + 4096 + 512 + 512);
    EXPECT_EQ(file.size() % 512, 0);
}

TEST_F(TableFilesTest, XlsWriterRefusesWhatASheetCannotHold) {
    QString error;
    EXPECT_TRUE(measure::xls::workbookStream({QStringList(257, "x")}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// ---- .xlsx ----

// Texts that look like the format's own escapes, control characters and
// blanks come back as they were written.
TEST_F(TableFilesTest, XlsxKeepsTextsThatLookLikeEscapes) {
    TableContent t;
    t.rows = {kHeader,
              {"_x0041_", "a_x000D_b", "_x005F_x0041_", "tab\there", " "},
              {QString(QChar(1)) + "ctl", "line\nbreak", "<&>\"'", "_x00", "x_"}};
    const auto back = measure::decodeXlsxTable(measure::encodeXlsxTable(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rows, t.rows);
}

QByteArray unzipPart(const QString& archive, const char* part) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QLatin1String(part)});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// unzip and Qt's XML reader, sharing nothing with our libzip and pugixml
// reader: every plain number is a number cell whose format shows its
// decimals, every other text a shared string, none carries a formula.
TEST_F(TableFilesTest, XlsxCellsAreNumbersOrStringsForAnIndependentReader) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps installs it)";
    const TableContent t = sampleTable();
    const QString path = writeSample(dir, TableFormat::Xlsx, t);

    QStringList shared;
    {
        QXmlStreamReader xml(unzipPart(path, "xl/sharedStrings.xml"));
        QString current;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                current.clear();
            else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                current += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == QLatin1String("si"))
                shared << current;
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    // The number format codes of the cell formats, by the cells' style index.
    QStringList cellFormatCodes;
    {
        QXmlStreamReader xml(unzipPart(path, "xl/styles.xml"));
        QMap<QString, QString> codes{{"0", "General"}};
        bool inCellFormats = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("numFmt"))
                codes[xml.attributes().value("numFmtId").toString()] =
                    xml.attributes().value("formatCode").toString();
            else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs"))
                inCellFormats = true;
            else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                inCellFormats = false;
            else if (inCellFormats && xml.isStartElement() && xml.name() == QLatin1String("xf"))
                cellFormatCodes << codes.value(xml.attributes().value("numFmtId").toString());
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    struct Cell {
        QString text, type, formatCode;
    };
    QMap<QString, Cell> cells;
    int formulas = 0;
    {
        QXmlStreamReader xml(unzipPart(path, "xl/worksheets/sheet1.xml"));
        QString ref;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("c")) {
                ref = xml.attributes().value("r").toString();
                cells[ref].type = xml.attributes().value("t").toString();
                cells[ref].formatCode = cellFormatCodes.value(xml.attributes().value("s").toInt());
            } else if (xml.name() == QLatin1String("f")) {
                ++formulas;
            } else if (xml.name() == QLatin1String("v")) {
                const QString v = xml.readElementText();
                cells[ref].text = cells[ref].type == "s" ? shared.value(v.toInt()) : v;
            }
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    EXPECT_EQ(formulas, 0);
    const QList<QStringList> sheet = measure::sheetRowsOf(t);
    for (qsizetype r = 0; r < sheet.size(); ++r)
        for (qsizetype c = 0; c < sheet[r].size(); ++c) {
            const QString ref = QChar(char16_t(u'A' + c)) + QString::number(r + 1);
            const QString expected = sheet[r][c];
            SCOPED_TRACE(ref.toStdString());
            if (expected.isEmpty()) {
                EXPECT_FALSE(cells.contains(ref)); // the empty unit stays an empty cell
            } else if (isPlainNumber(expected)) {
                EXPECT_TRUE(cells[ref].type.isEmpty() || cells[ref].type == "n");
                EXPECT_EQ(cells[ref].text.toDouble(), expected.toDouble());
                const qsizetype point = expected.indexOf(u'.');
                EXPECT_EQ(cells[ref].formatCode,
                          point < 0 ? QString("0")
                                    : "0." + QString(expected.size() - point - 1, u'0'));
            } else {
                EXPECT_EQ(cells[ref].type, "s");
                EXPECT_EQ(cells[ref].text, expected);
            }
        }
    EXPECT_EQ(cells["A1"].text, "134");
    EXPECT_EQ(cells["B7"].text, "=1+2");
    EXPECT_EQ(cells["D7"].text, "-2+3");
    EXPECT_EQ(cells["D8"].formatCode, "0.000"); // 0.500
}

// ---- LibreOffice, when it is installed ----

// Converts `file` to CSV (UTF-8, comma, double quotes) with LibreOffice.
std::optional<QString> libreOfficeCsv(const QString& file, const QTemporaryDir& dir) {
    QProcess soffice;
    const QString profile = QUrl::fromLocalFile(dir.filePath("lo-profile")).toString();
    soffice.start(QStringLiteral("soffice"),
                  {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--convert-to",
                   "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", dir.filePath("csv"),
                   file});
    if (!soffice.waitForFinished(180000) || soffice.exitCode() != 0)
        return std::nullopt;
    QFile csv(dir.filePath("csv/" + QFileInfo(file).completeBaseName() + ".csv"));
    if (!csv.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(csv.readAll());
}

// LibreOffice quotes every text cell and no number, and writes a number as
// its format shows it: the plain numbers bare with their decimals, all
// other cells but the empty ones quoted.
QString csvOf(const TableContent& t) {
    QString out;
    for (const QStringList& row : measure::sheetRowsOf(t)) {
        QStringList cells;
        for (int c = 0; c < 5; ++c) {
            const QString cell = row.value(c);
            cells << (cell.isEmpty() || isPlainNumber(cell)
                          ? cell
                          : u'"' + QString(cell).replace("\"", "\"\"") + u'"');
        }
        out += cells.join(u',') + u'\n';
    }
    return out;
}

// The sum LibreOffice makes of column D (the Value column) of `file`: the
// workbook converted to a flat ODF sheet, a SUM below the table, that
// sheet converted to CSV; the last line's first cell.
std::optional<QString> libreOfficeValueSum(const QString& file, const QTemporaryDir& dir) {
    const QString profile = QUrl::fromLocalFile(dir.filePath("lo-profile")).toString();
    const QString flat = dir.filePath("flat");
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"),
                  {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--convert-to",
                   "fods", "--outdir", flat, file});
    if (!soffice.waitForFinished(180000) || soffice.exitCode() != 0)
        return std::nullopt;
    QFile fods(flat + "/" + QFileInfo(file).completeBaseName() + ".fods");
    if (!fods.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString xml = QString::fromUtf8(fods.readAll());
    fods.close();
    // Right below the last row with a text (the sheet's empty rows fill it
    // to its last row, so nothing could follow them).
    const qsizetype end = xml.indexOf(QLatin1String("</table:table>"));
    const qsizetype lastText = xml.lastIndexOf(QLatin1String("</text:p>"), end);
    const QLatin1String rowEnd("</table:table-row>");
    const qsizetype below = lastText < 0 ? -1 : xml.indexOf(rowEnd, lastText);
    if (end < 0 || below < 0 || below > end)
        return std::nullopt;
    xml.insert(below + rowEnd.size(),
               QLatin1String("<table:table-row><table:table-cell "
                             "table:formula=\"of:=SUM([.D1:.D1000])\"/></table:table-row>"));
    const QString summed = flat + "/summed.fods";
    QFile out(summed);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0)
        return std::nullopt;
    out.close();
    const auto csv = libreOfficeCsv(summed, dir);
    if (!csv)
        return std::nullopt;
    const QStringList lines = csv->trimmed().split(u'\n');
    return lines.last().section(u',', 0, 0);
}

class LibreOfficeTest : public TableFilesTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/install-deps "
                            "installs libreoffice-calc-nogui";
    }
};

// LibreOffice shows the window's texts: "10.000" as the number 10 shown
// with three decimals, "=1+2" as the text, not 3. And it can add up the
// Value column: 10 + 20 + 3.142 + 0.5 + 12 + 30, the text "-2+3" left out.
TEST_F(LibreOfficeTest, ReadsOurXlsAndXlsxAsNumbersAndTexts) {
    const TableContent t = sampleTable();
    for (TableFormat format : {TableFormat::Xls, TableFormat::Xlsx}) {
        SCOPED_TRACE(int(format));
        const QString path =
            writeSample(dir, format, t, format == TableFormat::Xls ? "ours_xls" : "ours_xlsx");
        const auto csv = libreOfficeCsv(path, dir);
        ASSERT_TRUE(csv) << "soffice could not convert " << path.toStdString();
        EXPECT_EQ(*csv, csvOf(t));
        const auto sum = libreOfficeValueSum(path, dir);
        ASSERT_TRUE(sum) << "soffice could not sum " << path.toStdString();
        EXPECT_EQ(*sum, "75.642");
    }
}

// A workbook of ours that LibreOffice saved again, in the other format: its
// numbers come back with their decimals through our readers.
TEST_F(LibreOfficeTest, NumbersKeepTheirDecimalsInWorkbooksLibreOfficeRewrote) {
    const TableContent t = sampleTable();
    const struct {
        TableFormat ours;
        const char* target;
    } rewrites[] = {{TableFormat::Xlsx, "xls:MS Excel 97"},
                    {TableFormat::Xls, "xlsx:Calc MS Excel 2007 XML"}};
    for (const auto& r : rewrites) {
        SCOPED_TRACE(r.target);
        const QString ours = writeSample(dir, r.ours, t, "rewrite");
        const QString out = dir.filePath("rewritten");
        QProcess soffice;
        soffice.start(
            QStringLiteral("soffice"),
            {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("lo-profile")).toString(),
             "--headless", "--norestore", "--convert-to", QLatin1String(r.target), "--outdir", out,
             ours});
        ASSERT_TRUE(soffice.waitForFinished(180000));
        const QString extension = QString::fromLatin1(r.target).section(u':', 0, 0);
        QString error;
        const auto back = measure::readTableFile(out + "/rewrite." + extension, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(back->charset, t.charset);
        EXPECT_EQ(back->rows, trimmed(t.rows));
    }
}

// Strings of the longest length, split over several records of the shared
// string table, as another program reads them.
TEST_F(LibreOfficeTest, ReadsTheLongestStringsOfOurXls) {
    TableContent t;
    t.rows = {kHeader,
              {"[01]", QString(measure::kMaxCellLength, u'e'), "x", "1", "mm"},
              {"[02]", QString(measure::kMaxCellLength, u'Ж'), "y", "2", "mm"},
              {"[03]", QString(9000, u'é') + QString(9000, u'a'), "z", "3", "mm"}};
    const auto csv = libreOfficeCsv(writeSample(dir, TableFormat::Xls, t, "long"), dir);
    ASSERT_TRUE(csv);
    EXPECT_EQ(*csv, csvOf(t));
}

// A workbook LibreOffice wrote, numbers and all, reads as a table.
TEST_F(LibreOfficeTest, OurReadersTakeWorkbooksLibreOfficeWrote) {
    QFile csv(dir.filePath("theirs.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("0\nDejaVu Sans\nNo.,Type,Item,Value,Unit\n[01],Line,Length(L),10.5,mm\n"
              "[02],Line,Length(L),20,\n");
    csv.close();
    for (const char* target : {"xls:MS Excel 97", "xlsx:Calc MS Excel 2007 XML"}) {
        SCOPED_TRACE(target);
        QProcess soffice;
        soffice.start(
            QStringLiteral("soffice"),
            {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("lo-profile")).toString(),
             "--headless", "--norestore", "--infilter=CSV:44,34,76,1", "--convert-to",
             QLatin1String(target), "--outdir", dir.path(), csv.fileName()});
        ASSERT_TRUE(soffice.waitForFinished(180000));
        const QString extension = QString::fromLatin1(target).section(u':', 0, 0);
        QString error;
        const auto back = measure::readTableFile(dir.filePath("theirs." + extension), &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(back->charset, 0);
        EXPECT_EQ(back->fontName, "DejaVu Sans");
        EXPECT_EQ(back->rows, (QList<QStringList>{kHeader,
                                                  {"[01]", "Line", "Length(L)", "10.5", "mm"},
                                                  {"[02]", "Line", "Length(L)", "20"}}));
    }
}

// ---- reading any file ----

// The content decides the reader: a workbook under another name reads.
TEST_F(TableFilesTest, TheContentChoosesTheReader) {
    const TableContent t = sampleTable();
    const QString xlsx = writeSample(dir, TableFormat::Xlsx, t);
    const QString misnamed = dir.filePath("misnamed.txt");
    ASSERT_TRUE(QFile::copy(xlsx, misnamed));
    const auto back = measure::readTableFile(misnamed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rows, trimmed(t.rows));
}

TEST_F(TableFilesTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    const QString fifo = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(measure::readTableFile(fifo, &error)); // would block on open or read
    EXPECT_TRUE(error.contains("Not a regular file")) << error.toStdString();
    EXPECT_FALSE(measure::readTableFile(dir.path(), &error));
    EXPECT_FALSE(measure::readTableFile(dir.filePath("missing.txt"), &error));

    QFile big(dir.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(measure::kMaxTableFileBytes + 1));
    big.close();
    EXPECT_FALSE(measure::readTableFile(big.fileName(), &error));
    EXPECT_TRUE(error.contains("Too large")) << error.toStdString();
}

TEST_F(TableFilesTest, DamagedWorkbooksAreRefusedWithAReason) {
    const TableContent t = sampleTable();
    for (TableFormat format : {TableFormat::Xls, TableFormat::Xlsx}) {
        QFile f(writeSample(dir, format, t));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        for (const qsizetype cut : {qsizetype(8), bytes.size() / 2}) {
            SCOPED_TRACE(cut);
            QString error;
            const QByteArray part = bytes.left(cut);
            const auto back = format == TableFormat::Xls ? measure::decodeXlsTable(part, &error)
                                                         : measure::decodeXlsxTable(part, &error);
            EXPECT_FALSE(back);
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// A small real disk, filled up: every format's write fails, says why, and
// the table saved before stays as it was.
TEST_F(TableFilesTest, AWriteOnAFullDiskLeavesTheOldFileAndSaysWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString disk = dir.filePath("disk");
    QDir().mkpath(disk);
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};

    TableContent small;
    small.rows = {kHeader, {"[01]", "Line", "Length(L)", "1.000", "mm"}};
    TableContent large = sampleTable();
    for (int i = 0; i < 4000; ++i)
        large.rows << QStringList{QStringLiteral("[%1]").arg(i), "Line", "Length(L)",
                                  QString::number(i), "mm"};
    for (TableFormat format : {TableFormat::Text, TableFormat::Xls, TableFormat::Xlsx}) {
        SCOPED_TRACE(int(format));
        const QString path = disk + "/table" + measure::tableFormatExtension(int(format));
        ASSERT_TRUE(measure::writeTableFile(path, format, small));
    }
    {
        QFile filler(disk + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    for (TableFormat format : {TableFormat::Text, TableFormat::Xls, TableFormat::Xlsx}) {
        SCOPED_TRACE(int(format));
        const QString path = disk + "/table" + measure::tableFormatExtension(int(format));
        platform::FileError error;
        EXPECT_FALSE(measure::writeTableFile(path, format, large, &error));
        EXPECT_EQ(error.path, path);
        EXPECT_EQ(error.problem, platform::FileProblem::System);
        EXPECT_EQ(error.code, ENOSPC) << error.message().toStdString();
        const auto kept = measure::readTableFile(path);
        ASSERT_TRUE(kept);
        EXPECT_EQ(trimmed(kept->rows), trimmed(small.rows));
    }
}

// ---- the folder ----

TEST_F(TableFilesTest, ListsOnlyTheChosenExtensionExactly) {
    for (const char* name : {"b.xls", "a.xlsx", "c.txt", "d.TXT", "e.xls.bak", ".xls", "f.xls"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("g.xls");
    auto names = [&](int format) {
        QStringList out;
        for (const QString& p : measure::listMeasureFiles(dir.path(), format))
            out << QFileInfo(p).fileName();
        return out;
    };
    EXPECT_EQ(names(0), QStringList({"c.txt"}));
    EXPECT_EQ(names(1), QStringList({"b.xls", "f.xls"}));
    EXPECT_EQ(names(2), QStringList({"a.xlsx"}));
    EXPECT_TRUE(measure::listMeasureFiles(dir.filePath("missing"), 0).isEmpty());
    EXPECT_TRUE(measure::listMeasureFiles(QString(), 0).isEmpty());
}

TEST_F(TableFilesTest, ThePictureBesideAMeasurementFile) {
    const QString table = dir.filePath("Jpg_20240101_00001.txt");
    EXPECT_EQ(measure::measurePictureToOpen(table), QString());
    EXPECT_EQ(measure::FindMeasureImageFile(table), QString());
    QFile(dir.filePath("Jpg_20240101_00001.bmp")).open(QIODevice::WriteOnly);
    EXPECT_EQ(measure::measurePictureToOpen(table), dir.filePath("Jpg_20240101_00001.bmp"));
    QFile(dir.filePath("Jpg_20240101_00001.jpg")).open(QIODevice::WriteOnly);
    EXPECT_EQ(measure::measurePictureToOpen(table), dir.filePath("Jpg_20240101_00001.jpg"));
    EXPECT_EQ(measure::FindMeasureImageFile(table), dir.filePath("Jpg_20240101_00001.bmp"));
}

} // namespace
