#pragma once

// The rows of the measurement table. Every value a finished shape shows
// becomes one row (number, type, item, value, unit); while "Extra info" is
// on and every row measures the same thing, three rows with the sum, the
// mean and the standard deviation follow the data rows. Row 0 is the
// header; the table always keeps it and at least one more row, which may be
// empty. No widgets here: the window shows this model and the files save it.

#include "measure/Labels.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace measure {

enum TableColumn : int { ColNumber = 0, ColType, ColInfo, ColValue, ColUnit };
inline constexpr int kTableColumns = 5;

// Limits of what a table holds, so that any table fits every file format:
// an .xls sheet has 65536 rows, two of which carry the font. Together the
// cells hold at most kMaxTableCharacters: far more than the measurements of
// a full table (a few dozen characters a row), and little enough that
// every file of such a table is read and written in bounded memory and
// time. The readers refuse what passes a limit, the writers never meet
// one, since the table itself keeps them.
inline constexpr int kMaxTableRows = 65533;
inline constexpr int kMaxTableColumns = 32;
inline constexpr int kMaxCellLength = 32767;
inline constexpr qint64 kMaxTableCharacters = qint64(8) << 20;

// The Number cells of the statistics rows.
inline constexpr char kSumLabel[] = "[ST]";
inline constexpr char kMeanLabel[] = "[AA]";
inline constexpr char kDeviationLabel[] = "[SD]";
bool isStatisticsLabel(const QString& number);

// The table as its files keep it: the table font and the rows, header first.
struct TableContent {
    int charset = 0; // character set number of the table's font, 0..255
    QString fontName;
    QList<QStringList> rows;

    bool operator==(const TableContent&) const = default;
};

// What last happened to the table through a file.
enum class FileAction { None = 0, Saved = 1, Loaded = 2, Opened = 3 };

// A Value cell as a number: a decimal in the C locale's notation, blanks
// around it allowed. Anything else, and infinities, are no number.
bool parseTableValue(const QString& text, double* value);

class MeasureTable final : public QObject {
    Q_OBJECT
public:
    explicit MeasureTable(QObject* parent = nullptr);

    int rowCount() const { return int(rows_.size()); }
    int columnCount() const { return columns_; }
    // Characters in all cells, header included; never above
    // kMaxTableCharacters.
    qint64 characterCount() const { return characters_; }
    // Empty outside the table.
    QString cell(int column, int row) const;
    QStringList rowCells(int row) const;
    void setHeader(const QStringList& texts);

    // --- what the drawing calls ---
    int CurrentTableRow() const { return currentRow_; }
    // Takes `row` when it is a row of the table.
    void SetCurrentTableRow(int row);
    // Picks the row a new value goes to: the empty row at the end, or the
    // first statistics row, which then moves down.
    void NewTableRow();
    // Writes a cell of the current row.
    void SetTableCell(int column, const QString& text);
    void RefreshStatistics();
    // NewTableRow, the five cells, RefreshStatistics.
    void addMeasureRow(const MeasureRow& row);
    // Header and one empty row; "Extra info" can be chosen again.
    void ClearMeasureTable();

    // --- the rules ---
    // True for the header, row 1, a statistics row and a row that measures
    // what row 1 measures (same Type and Info); otherwise "Extra info" can no
    // longer be chosen and the answer is false.
    bool RowAgrees(int row);
    // The three statistics rows stand at the end (or, right after a new row
    // was opened below them, end one row above it).
    bool StatisticsPresent() const;
    // One past the last data row.
    int dataRowEnd() const;
    // Adds the statistics rows while "Extra info" is on and they are
    // missing; removes them while it is off.
    void UpdateStatisticsRows();
    // Removes one row; the rows below move up. The header and the last
    // remaining row stay (the last one emptied).
    void DeleteTableRow(int row);

    // --- the table's "Delete" command ---
    // Whether the command may remove the measurement on `row`: not in the
    // overlap mode, not the header, not a statistics row, not an empty row.
    bool canDeleteMeasurement(int row, bool overlapMode) const;
    // Removes every row of the measurement on `row` (the run of rows with
    // its Number), then lets "Extra info" be chosen again and brings the
    // statistics up to date. Returns how many rows went.
    int deleteMeasurement(int row);

    // --- "Extra info" ---
    bool extraInfo() const { return extraInfo_; }
    bool extraInfoEnabled() const { return extraInfoEnabled_; }
    // Turning it on or off adds or removes the statistics rows, brings them
    // up to date and asks for the choice to be stored.
    void setExtraInfo(bool on);
    void setExtraInfoEnabled(bool enabled);

    // The results of the last statistics computation.
    float sum() const { return sum_; }
    float mean() const { return mean_; }
    float deviation() const { return deviation_; }

    // --- files ---
    FileAction lastFileAction() const { return lastFileAction_; }
    void setLastFileAction(FileAction action) { lastFileAction_ = action; }
    // Asked at every press on the video: true once after a save, load or
    // open through a file while row 1 holds a measurement.
    bool ConsumePendingClear();
    // The rows as a file keeps them.
    QList<QStringList> rowsForFile() const;
    // Shows the rows of a loaded file: at least the header and one row, at
    // least five columns; "Extra info" shows whether it holds statistics.
    void setLoadedRows(const QList<QStringList>& rows);

    // The row the window shows selected; -1 for none.
    int selectedRow() const { return selectedRow_; }
    void selectRow(int row);

    // Decimals of the statistics values; the label precision by default.
    void setPrecisionSource(std::function<int()> precision) { precision_ = std::move(precision); }

signals:
    // Cells or the row or column count changed.
    void rowsChanged();
    void rowSelected(int row);
    // The "Extra info" box should show this.
    void extraInfoShown(bool on, bool enabled);
    // "Extra info" was turned on or off: store the choice.
    void extraInfoChosen(bool on);

private:
    class Change;
    friend class Change;

    void setCell(int column, int row, const QString& text);
    void appendRow();
    void extraInfoClicked();
    void writeStatisticsRow(int row, const char* label, const char* typeKey, float value);
    void removeStatisticsRows();
    void showExtraInfo();
    int precision() const;

    QList<QStringList> rows_;
    int columns_ = kTableColumns;
    qint64 characters_ = 0;
    int currentRow_ = 0;
    int selectedRow_ = -1;
    bool extraInfo_ = false;
    bool extraInfoEnabled_ = true;
    float sum_ = 0;
    float mean_ = 0;
    float deviation_ = 0;
    FileAction lastFileAction_ = FileAction::None;
    std::function<int()> precision_;
    int changeDepth_ = 0;
    bool dirty_ = false;
};

} // namespace measure
