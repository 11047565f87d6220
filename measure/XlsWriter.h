#pragma once

// A small writer of Excel 97-2003 workbooks (BIFF8 in a compound file), for
// the one thing the measurement table needs: a single sheet of texts and
// numbers. No library for this exists on Debian; the format is the
// published one: the compound file holds one stream, "Workbook", whose
// records are the workbook globals (code page, window, fonts, number and
// cell formats, the sheet's place and the shared strings) followed by the
// sheet (its size, window and one cell per non-empty text: a number cell
// for a plain decimal number, a string cell for anything else).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace measure::xls {

inline constexpr int kMaxSheetRows = 65536;
inline constexpr int kMaxSheetColumns = 256;
inline constexpr int kMaxStringLength = 32767;

// The "Workbook" stream of a workbook with one sheet: row r, column c of
// `cells` in the sheet's row r + 1, column c + 1; empty texts stay empty
// cells, plain decimal numbers are numbers shown with their decimals
// (SheetNumbers.h). Empty result with `error` set when the cells do not fit a sheet.
QByteArray workbookStream(const QList<QStringList>& cells, QString* error = nullptr);

// A compound file (version 3, 512-byte sectors) with `workbook` as its
// "Workbook" stream. Streams below 4096 bytes are padded to it, so the
// file needs no mini stream.
QByteArray compoundFile(const QByteArray& workbook);

} // namespace measure::xls
