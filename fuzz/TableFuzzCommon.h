#pragma once

// What every table-file harness checks on a table a reader accepted: the
// table window's model takes it and keeps its rules (header and one row at
// least, five columns at least, no row beyond the limit), and the commands
// the user and the drawing run on it end.

#include "measure/MeasureTable.h"
#include "measure/MeasureTableFiles.h"

#include <cstddef>
#include <optional>

namespace fuzzing {

inline void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The rows without the empty cells at their ends, as a workbook keeps them.
inline QList<QStringList> trimmed(QList<QStringList> rows) {
    for (QStringList& row : rows)
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    return rows;
}

inline void exerciseTable(const measure::TableContent& content, size_t seed) {
    check(content.charset >= 0 && content.charset <= 255);
    check(content.rows.size() <= measure::kMaxTableRows);
    measure::MeasureTable table;
    table.setPrecisionSource([seed] { return int(seed % 12) - 1; });
    table.setLoadedRows(content.rows);
    check(table.rowCount() >= 2 && table.rowCount() <= measure::kMaxTableRows);
    check(table.columnCount() >= measure::kTableColumns &&
          table.columnCount() <= measure::kMaxTableColumns);
    table.setExtraInfo(!table.extraInfo());
    table.setExtraInfo(true);
    table.addMeasureRow({"[99]", table.cell(measure::ColType, 1), table.cell(measure::ColInfo, 1),
                         "1.5", table.cell(measure::ColUnit, 1)});
    const int row = int(seed % size_t(table.rowCount()));
    table.selectRow(row);
    if (table.canDeleteMeasurement(row, false))
        table.deleteMeasurement(row);
    table.DeleteTableRow(table.rowCount() - 1);
    table.SetCurrentTableRow(int(seed % 7));
    table.addMeasureRow({"[98]", "Line", "Length(L)", "2", "mm"});
    check(table.rowCount() >= 2);
    (void)table.ConsumePendingClear();
    table.ClearMeasureTable();
    check(table.rowCount() == 2);
}

// A workbook written from an accepted table reads back as the same table,
// less the empty cells at the rows' ends that a workbook does not keep.
inline void checkWorkbookRoundTrip(
    const measure::TableContent& content,
    QByteArray (*encode)(const measure::TableContent&, QString*),
    std::optional<measure::TableContent> (*decode)(const QByteArray&, QString*,
                                                   const measure::TableReadControl&)) {
    const QByteArray written = encode(content, nullptr);
    check(!written.isEmpty());
    const auto again = decode(written, nullptr, {});
    check(again.has_value());
    check(again->charset == content.charset);
    check(again->fontName == content.fontName);
    check(trimmed(again->rows) == trimmed(content.rows));
}

} // namespace fuzzing
