#pragma once

// Numbers in the table's workbooks. A cell whose whole text is a plain
// decimal number ("10.000", "-2.5", "134") is written as a number with a
// number format that shows the same decimals, so a spreadsheet can add it
// up and still shows "10.000"; every other cell stays a string, never a
// formula. Reading gives back the text: a number cell whose format shows a
// fixed count of decimals reads with those decimals.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace measure {

struct SheetNumber {
    double value = 0;
    int decimals = 0;
};
// The number a cell text stands for, when the text is exactly how that
// number is written with its decimals: digits, at most one point with
// digits after it, an optional leading minus, no leading zeros, at most 15
// significant digits, not a negative zero. Anything else (blanks, a plus,
// an exponent, "=1+2") is no number.
std::optional<SheetNumber> sheetNumberOf(const QString& text);

// "0" for 0 decimals, "0.000" for 3.
QByteArray sheetNumberFormat(int decimals);
// The decimals a number format code shows when it is one of those; -1 for
// any other format ("General", "#,##0.00", dates).
int decimalsOfNumberFormat(const QString& code);
// A number cell's text: with fixed decimals when `decimals` >= 0, else with
// up to 15 significant digits.
QString sheetNumberText(double value, int decimals);

// The decimals of the number cells of the first sheet of an .xls workbook
// whose number format shows a fixed count of them, by (row, column) from
// 0. Empty when the file is no readable BIFF8 workbook; the cells then
// read with 15 significant digits. Bounded by the file's size.
using CellDecimals = QHash<QPair<int, int>, int>;
CellDecimals xlsNumberDecimals(const QByteArray& file);
// Writes the number texts of `sheet` (as a reader gave them, from 0) again
// with the decimals of their cells' formats.
void showCellDecimals(QList<QStringList>& sheet, const CellDecimals& cells);

} // namespace measure
