/*
 * Holds the results table as rows of strings, row 0 the header and rows from 1 the measurements,
 * within limits on rows, cell length and total characters. Editing methods open a Change guard, so
 * nested edits only set dirty_ and one rowsChanged signal goes out when the outermost guard ends.
 * An added measurement takes the empty last row or a new one, then RefreshStatistics writes sum,
 * mean and deviation into three labelled rows at the end while every data row agrees with row 1 in
 * type and info. A disagreeing or non-numeric row turns extra info off, which removes those rows.
 */
#include "measure/MeasureTable.h"

#include "lang/Retranslate.h"
#include "platform/DiagnosticLog.h"

#include <algorithm>
#include <cmath>

namespace measure {

namespace {

// Counts the UTF-16 units of every cell, the measure characters_ keeps in step with.
qint64 charactersOf(const QStringList& row) {
    qint64 n = 0;
    for (const QString& cell : row)
        n += cell.size();
    return n;
}

QStringList emptyRow(int columns) {
    QStringList row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row.append(QString());
    return row;
}

} // namespace

bool isStatisticsLabel(const QString& number) {
    return number == QLatin1String(kSumLabel) || number == QLatin1String(kMeanLabel) ||
           number == QLatin1String(kDeviationLabel);
}

bool parseTableValue(const QString& text, double* value) {
    bool ok = false;
    // QString::toDouble reads the C locale's notation whatever the user's
    // locale, and takes no group separators.
    const double v = text.trimmed().toDouble(&ok);
    // NaN and infinities are refused; on any failure *value is left as it was.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Collects the changes of one operation into one rowsChanged signal, so a
// view redraws once per command rather than once per cell.
class MeasureTable::Change {
public:
    explicit Change(MeasureTable& table) : table_(table) { ++table_.changeDepth_; }
    ~Change() {
        // Only the outermost guard emits, and only when something changed; inner guards opened by
        // called methods just count.
        if (--table_.changeDepth_ == 0 && table_.dirty_) {
            table_.dirty_ = false;
            emit table_.rowsChanged();
        }
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    MeasureTable& table_;
};

MeasureTable::MeasureTable(QObject* parent) : QObject(parent) {
    // The table never has fewer than the header and one row; DeleteTableRow and setLoadedRows keep
    // that minimum.
    rows_ = {emptyRow(columns_), emptyRow(columns_)};
}

QString MeasureTable::cell(int column, int row) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return {};
    return rows_[row][column];
}

QStringList MeasureTable::rowCells(int row) const {
    if (row < 0 || row >= rowCount())
        return emptyRow(columns_);
    return rows_[row];
}

void MeasureTable::setCell(int column, int row, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return;
    QString& stored = rows_[row][column];
    // A full table takes no more text than every file format can hold.
    const qint64 room = kMaxTableCharacters - (characters_ - stored.size());
    const QString kept = text.left(qsizetype(std::min<qint64>(kMaxCellLength, room)));
    // An unchanged cell leaves dirty_ alone, so no signal follows.
    if (stored == kept)
        return;
    characters_ += kept.size() - stored.size();
    stored = kept;
    dirty_ = true;
}

void MeasureTable::setHeader(const QStringList& texts) {
    Change change(*this);
    for (int c = 0; c < columns_ && c < texts.size(); ++c)
        setCell(c, 0, texts[c]);
}

void MeasureTable::appendRow() {
    rows_.append(emptyRow(columns_));
    dirty_ = true;
}

void MeasureTable::SetCurrentTableRow(int row) {
    if (row >= 0 && row < rowCount())
        currentRow_ = row;
}

void MeasureTable::selectRow(int row) {
    // Anything out of range means no selection (-1); the signal goes out only on a change.
    if (row < -1 || row >= rowCount())
        row = -1;
    if (row == selectedRow_)
        return;
    selectedRow_ = row;
    emit rowSelected(row);
}

void MeasureTable::NewTableRow() {
    Change change(*this);
    // Row 0 is the header and never takes a value.
    if (currentRow_ < 1)
        currentRow_ = 1;
    // A value goes to the empty row at the end, or to a new one; never over
    // a row that holds something.
    if (!cell(ColNumber, rowCount() - 1).isEmpty())
        appendRow();
    // Example: header, rows 1 and 2, then sum, mean and deviation; the filled deviation row makes
    // a new row, so the last three read mean, deviation, empty, the statistics test passes and the
    // value goes to row 3, the old sum row.
    currentRow_ = rowCount() - 1;
    // Below the statistics rows: the value takes the first of them, and
    // the statistics are written again one row lower.
    if (StatisticsPresent())
        currentRow_ = std::max(1, rowCount() - 4);
    selectRow(currentRow_);
}

void MeasureTable::SetTableCell(int column, const QString& text) {
    Change change(*this);
    setCell(column, currentRow_, text);
}

void MeasureTable::addMeasureRow(const MeasureRow& row) {
    Change change(*this);
    const qint64 size = qint64(row.Number.size()) + row.Type.size() + row.Info.size() +
                        row.Value.size() + row.Unit.size();
    // Refused when the row cap is reached with a filled last row (an empty last row could still
    // take it) or when the row's text would pass the character total; the refusal is only logged.
    if ((rowCount() >= kMaxTableRows && !cell(ColNumber, rowCount() - 1).isEmpty()) ||
        characters_ + size > kMaxTableCharacters) {
        platform::DiagnosticLog::append(
            QStringLiteral("Measurement table full: %1 not listed").arg(row.Number));
        return;
    }
    NewTableRow();
    SetTableCell(ColNumber, row.Number);
    SetTableCell(ColType, row.Type);
    SetTableCell(ColInfo, row.Info);
    SetTableCell(ColValue, row.Value);
    SetTableCell(ColUnit, row.Unit);
    // Runs after every added row so the statistics block stays after the data.
    RefreshStatistics();
}

void MeasureTable::ClearMeasureTable() {
    Change change(*this);
    // The header survives a clear and its characters stay counted.
    const QStringList header = rows_.first();
    rows_ = {header, emptyRow(columns_)};
    characters_ = charactersOf(header);
    dirty_ = true;
    currentRow_ = 0;
    if (selectedRow_ >= rowCount())
        selectRow(-1);
    // The rows that disagreed are gone, so the extra-info choice is offered again.
    setExtraInfoEnabled(true);
}

bool MeasureTable::RowAgrees(int row) {
    // Row 1 is the reference the other data rows are compared with.
    if (row <= 1)
        return true;
    if (isStatisticsLabel(cell(ColNumber, row)))
        return true;
    if (cell(ColType, row) == cell(ColType, 1) && cell(ColInfo, row) == cell(ColInfo, 1))
        return true;
    // The option stays greyed until a clear or a deleted measurement enables it again.
    setExtraInfoEnabled(false);
    return false;
}

bool MeasureTable::StatisticsPresent() const {
    const int n = rowCount();
    // Three statistics rows need the header in front of them, hence at least four rows.
    if (n < 4)
        return false;
    auto number = [this](int row) { return cell(ColNumber, row); };
    if (number(n - 3) == QLatin1String(kSumLabel) && number(n - 2) == QLatin1String(kMeanLabel) &&
        number(n - 1) == QLatin1String(kDeviationLabel))
        return true;
    // Right after a new row took the place of the sum row.
    return number(n - 3) == QLatin1String(kMeanLabel) &&
           number(n - 2) == QLatin1String(kDeviationLabel) && number(n - 1).isEmpty();
}

int MeasureTable::dataRowEnd() const {
    return StatisticsPresent() ? rowCount() - 3 : rowCount();
}

void MeasureTable::UpdateStatisticsRows() {
    Change change(*this);
    if (!extraInfo_) {
        removeStatisticsRows();
        return;
    }
    // Fewer than three rows means fewer than two data rows, too few for statistics.
    if (StatisticsPresent() || rowCount() < 3)
        return;
    // Each label takes the empty last row or a new one through NewTableRow, so the three land at
    // the end in order.
    for (const char* label : {kSumLabel, kMeanLabel, kDeviationLabel}) {
        NewTableRow();
        setCell(ColNumber, currentRow_, QLatin1String(label));
    }
}

void MeasureTable::removeStatisticsRows() {
    if (!StatisticsPresent())
        return;
    const int first = rowCount() - 3;
    // Each deletion at the same index takes the row that moved up into it.
    for (int i = 0; i < 3; ++i)
        DeleteTableRow(first);
}

int MeasureTable::precision() const {
    // Without a precision callback the default label options' precision is used; the digits are
    // kept to 0..9.
    const int p = precision_ ? precision_() : LabelOptions{}.Precision;
    return std::clamp(p, 0, 9);
}

void MeasureTable::writeStatisticsRow(int row, const char* label, const char* typeKey,
                                      float value) {
    SetCurrentTableRow(row);
    SetTableCell(ColNumber, QLatin1String(label));
    SetTableCell(ColType, lang::textOr(QLatin1String(typeKey)));
    // The info cell joins row 1's type and info with a comma, since every data row agrees with
    // them.
    SetTableCell(ColInfo, cell(ColType, 1) + u',' + cell(ColInfo, 1));
    // The digit count is passed to %.*f; precision 2 turns 3.14159 into 3.14.
    SetTableCell(ColValue, QString::asprintf("%.*f", precision(), double(value)));
    SetTableCell(ColUnit, cell(ColUnit, 1));
}

void MeasureTable::RefreshStatistics() {
    Change change(*this);
    if (!extraInfo_) {
        // With extra info off only the row just written is checked, which may grey the option.
        RowAgrees(currentRow_);
        return;
    }
    // An existing block is recomputed even when the table is short.
    if (!StatisticsPresent() && rowCount() < 3)
        return;

    // The data rows, in single precision as the labels keep their values.
    // A row labelled as statistics is never data, wherever it stands.
    QList<double> values;
    float sum = 0;
    const int end = dataRowEnd();
    for (int r = 1; r < end; ++r) {
        if (isStatisticsLabel(cell(ColNumber, r)))
            continue;
        double v = 0;
        if (!RowAgrees(r) || !parseTableValue(cell(ColValue, r), &v)) {
            // A row of another kind, or one without a number: no
            // statistics, and "Extra info" goes off.
            sum_ = 0;
            // setExtraInfo(false) runs extraInfoClicked, which removes the statistics rows.
            setExtraInfo(false);
            return;
        }
        values.append(v);
        // Each addition is done in long double and rounded back to float, giving a float running
        // total.
        sum = static_cast<float>(static_cast<long double>(sum) + v);
    }
    // Statistics need two data rows; with fewer they go (and come back
    // with the next agreeing row, "Extra info" stays on).
    if (values.size() < 2) {
        removeStatisticsRows();
        return;
    }
    const long double n = values.size();
    sum_ = sum;
    mean_ = 0;
    deviation_ = 0;
    // A sum of exactly 0 gives 0 for both.
    if (sum != 0) {
        mean_ = static_cast<float>(sum / n);
        float squares = 0;
        for (double v : values) {
            const long double d = v - static_cast<long double>(mean_);
            squares = static_cast<float>(squares + d * d);
        }
        // The population deviation, divided by n. Example: values 2 and 4 give sum 6, mean 3,
        // squares 2 and deviation sqrt(2/2) = 1.
        deviation_ = static_cast<float>(std::sqrt(static_cast<long double>(squares) / n));
    }

    if (!StatisticsPresent())
        UpdateStatisticsRows();
    // UpdateStatisticsRows has just put the block last; in the form mean, deviation, empty the
    // writes shift it down one row, the sum taking the old mean row.
    const int count = rowCount();
    writeStatisticsRow(count - 3, kSumLabel, "MI_SumTotal", sum_);
    writeStatisticsRow(count - 2, kMeanLabel, "MI_ArithAvg", mean_);
    writeStatisticsRow(count - 1, kDeviationLabel, "MI_StdDev", deviation_);
    // The row just above the block is the last data row.
    selectRow(count - 4);
}

void MeasureTable::DeleteTableRow(int row) {
    Change change(*this);
    if (row < 1 || row >= rowCount())
        return;
    // The characters leave the total before the row goes, keeping characters_ exact.
    characters_ -= charactersOf(rows_[row]);
    // With only the header and one row left, that row is blanked instead, keeping the two-row
    // minimum.
    if (rowCount() > 2)
        rows_.removeAt(row);
    else
        rows_[row] = emptyRow(columns_);
    dirty_ = true;
    if (selectedRow_ >= rowCount())
        selectRow(rowCount() - 1);
    if (currentRow_ >= rowCount())
        currentRow_ = rowCount() - 1;
    // The current row moves to the one above the deleted row, which may be the header.
    SetCurrentTableRow(row - 1);
}

bool MeasureTable::canDeleteMeasurement(int row, bool overlapMode) const {
    if (overlapMode || row < 1 || row >= rowCount())
        return false;
    const QString number = cell(ColNumber, row);
    return !number.isEmpty() && !isStatisticsLabel(number);
}

int MeasureTable::deleteMeasurement(int row) {
    Change change(*this);
    if (!canDeleteMeasurement(row, false))
        return 0;
    const QString number = cell(ColNumber, row);
    int first = row;
    // One measurement can span several consecutive rows with the same number. Example: rows 3 to 5
    // numbered 2 and row 4 chosen, first becomes 3 and all three go.
    while (first > 1 && cell(ColNumber, first - 1) == number)
        --first;
    platform::DiagnosticLog::append(QStringLiteral("r=%1").arg(first));
    int removed = 0;
    const int most = rowCount();
    // A blanked last row no longer matches, and the starting row count caps the loop.
    while (removed < most && first < rowCount() && cell(ColNumber, first) == number) {
        DeleteTableRow(first);
        ++removed;
    }
    selectRow(std::min(first, rowCount() - 1));
    setExtraInfoEnabled(true);
    RefreshStatistics();
    return removed;
}

void MeasureTable::showExtraInfo() {
    emit extraInfoShown(extraInfo_, extraInfoEnabled_);
}

void MeasureTable::setExtraInfoEnabled(bool enabled) {
    if (enabled == extraInfoEnabled_)
        return;
    extraInfoEnabled_ = enabled;
    showExtraInfo();
}

void MeasureTable::setExtraInfo(bool on) {
    if (on == extraInfo_)
        return;
    extraInfo_ = on;
    showExtraInfo();
    // The change adds or removes the statistics rows and recomputes them.
    extraInfoClicked();
}

void MeasureTable::extraInfoClicked() {
    Change change(*this);
    UpdateStatisticsRows();
    RefreshStatistics();
    emit extraInfoChosen(extraInfo_);
}

bool MeasureTable::ConsumePendingClear() {
    // True only after a file action with row 1 holding a measurement; the flag is reset either
    // way, so it answers true once.
    const bool pending = lastFileAction_ != FileAction::None && !cell(ColNumber, 1).isEmpty();
    lastFileAction_ = FileAction::None;
    return pending;
}

QList<QStringList> MeasureTable::rowsForFile() const {
    return rows_;
}

void MeasureTable::setLoadedRows(const QList<QStringList>& rows) {
    Change change(*this);
    int columns = kTableColumns;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    // The column count grows to the widest loaded row, at least the standard count and at most the
    // cap.
    columns_ = std::min(columns, kMaxTableColumns);

    rows_.clear();
    characters_ = 0;
    for (const QStringList& row : rows) {
        if (rowCount() >= kMaxTableRows)
            break;
        QStringList kept = emptyRow(columns_);
        for (int c = 0; c < columns_ && c < row.size(); ++c) {
            // The character total caps the loaded text as it does for edits.
            const qint64 room = kMaxTableCharacters - characters_;
            kept[c] = row[c].left(qsizetype(std::min<qint64>(kMaxCellLength, room)));
            characters_ += kept[c].size();
        }
        rows_.append(kept);
    }
    // Blank rows at the end are no measurements; the header and one row stay.
    while (rowCount() > 2 && rows_.last().join(QString()).isEmpty())
        rows_.removeLast();
    while (rowCount() < 2)
        rows_.append(emptyRow(columns_));
    dirty_ = true;
    currentRow_ = 1;
    selectRow(-1);
    // Extra info comes on exactly when the loaded rows end in a statistics block, which is then
    // recomputed.
    setExtraInfo(StatisticsPresent());
}

} // namespace measure
