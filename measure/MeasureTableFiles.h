#pragma once

// The files of the measurement table, written beside a measurement picture
// and read back with it:
//  - ".txt": a line file (UTF-16LE, byte order mark, CR LF): the table font's
//    character set number, the font's name, then one line per row with a tab
//    after every cell;
//  - ".xls" and ".xlsx": a workbook whose first sheet holds the character
//    set in A1, the font name in A2 and the rows from row 3, column A on.
// A cell whose text is a plain decimal number is written as a number shown
// with the same decimals, every other cell as text, so nothing in a cell is
// ever taken for a formula (SheetNumbers.h). Reading decides the format by
// what the file holds, not by its name, and accepts only what fits the
// table's limits.

#include "measure/MeasureTable.h"

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace measure {

// The output format choice, in the order the window lists it.
enum class TableFormat { Text = 0, Xls = 1, Xlsx = 2 };
inline constexpr int kTableFormatCount = 3;
// ".txt", ".xls", ".xlsx"; an index outside the list counts as ".txt".
QString tableFormatExtension(int formatIndex);

// Largest file the readers take.
inline constexpr qint64 kMaxTableFileBytes = 64 * 1024 * 1024;

// How much a table holds, as its readers count it while they read and its
// writers check it before they write: the same limits both ways, so every
// table that loads can be saved and every saved table loads.
struct TableSize {
    qint64 rows = 0;       // below the two font rows of a file
    qint64 columns = 0;    // of the widest row
    qint64 characters = 0; // in all cells of those rows
};
TableSize tableSizeOf(const QList<QStringList>& rows);
// Whether a table of `size` is within kMaxTableRows, kMaxTableColumns and
// kMaxTableCharacters; otherwise false and the reason for the user.
bool tableFits(const TableSize& size, QString* why = nullptr);

// What a long read is told and asked while it runs: how far it got, and
// whether the user gave up on it. Both are called from the reading thread.
struct TableReadControl {
    std::function<bool()> cancelled;           // true: stop as soon as possible
    std::function<void(int percent)> progress; // 0..100
    bool isCancelled() const { return cancelled && cancelled(); }
    void report(int percent) const {
        if (progress)
            progress(percent);
    }
};
// The error text of a read that was cancelled.
QString tableReadCancelled();

// Writes `content` to `path` in `format`, atomically (an existing file stays
// as it was when the write fails). On failure `error` holds the file and
// the reason (a table too large for the format is FileProblem::TooBig).
bool writeTableFile(const QString& path, TableFormat format, const TableContent& content,
                    platform::FileError* error = nullptr);
// Reads a table file of any of the three formats. Only a regular file is
// read, and none larger than kMaxTableFileBytes. On failure `error` says
// which file and why, in the user's language where the system gives the
// reason.
std::optional<TableContent> readTableFile(const QString& path, QString* error = nullptr,
                                          const TableReadControl& control = {});

// --- the formats one by one (the readers take the file's bytes) ---
QByteArray encodeTableText(const TableContent& content);
std::optional<TableContent> decodeTableText(const QByteArray& bytes, QString* error = nullptr,
                                            const TableReadControl& control = {});
QByteArray encodeXlsTable(const TableContent& content, QString* error = nullptr);
std::optional<TableContent> decodeXlsTable(const QByteArray& bytes, QString* error = nullptr,
                                           const TableReadControl& control = {});
QByteArray encodeXlsxTable(const TableContent& content, QString* error = nullptr);
std::optional<TableContent> decodeXlsxTable(const QByteArray& bytes, QString* error = nullptr,
                                            const TableReadControl& control = {});

// The sheet layout shared by both workbooks: A1 the character set, A2 the
// font name, the rows from row 3 on.
QList<QStringList> sheetRowsOf(const TableContent& content);
// The reverse; fails unless A1 holds a character set number, and for a
// table that does not fit (tableFits).
std::optional<TableContent> contentOfSheetRows(const QList<QStringList>& sheet,
                                               QString* error = nullptr);

// --- the measurement files of a folder and the pictures beside them ---
// The files of `folder` whose name ends exactly (case and all) in the
// extension of `formatIndex`, sorted by name; full paths.
QStringList listMeasureFiles(const QString& folder, int formatIndex);
// The picture saved with a measurement file: its path with ".jpg" in place
// of its extension when that file exists, else with ".bmp"; empty when
// neither exists. Opening and loading prefer the JPEG.
QString measurePictureToOpen(const QString& measureFile);
// The same, preferring the BMP: the picture deleted with the table file.
QString FindMeasureImageFile(const QString& measureFile);

} // namespace measure
