// The ".xlsx" table written by libxlsxwriter (XlsxReader.cpp reads it).

#include "measure/MeasureTableFiles.h"
#include "measure/SheetNumbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace measure {

namespace {

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

// ---- writing ----

namespace {

// "_x0041_" in a cell would read back as "A": the format escapes such a
// text's underscore as "_x005F_" (libxlsxwriter leaves that to us).
bool looksLikeEscape(const QString& text, qsizetype at) {
    if (at + 6 >= text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!isxdigit(text[i].toLatin1()) || text[i].unicode() > 0x7F)
            return false;
    return true;
}

QString escapeLikeTexts(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (looksLikeEscape(text, i))
            out += QLatin1String("_x005F");
        out += text[i];
    }
    return out;
}

} // namespace

QByteArray encodeXlsxTable(const TableContent& content, QString* error) {
    // libxlsxwriter writes to a named file; it is made in a private folder
    // and its bytes go to the real place through the atomic writer.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        failWith(error, QStringLiteral("no temporary folder: %1").arg(folder.errorString()));
        return {};
    }
    const QByteArray target = QFile::encodeName(folder.filePath(QStringLiteral("table.xlsx")));
    QByteArray scratch = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = scratch.data();
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(target.constData(), &options);
    if (!workbook) {
        failWith(error, QStringLiteral("the workbook could not be started"));
        return {};
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error failed = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The number formats "0", "0.0", ... by decimals, made as they are needed
    // (the workbook owns them).
    QHash<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) {
        lxw_format*& format = numberFormats[decimals];
        if (!format && (format = workbook_add_format(workbook)))
            format_set_num_format(format, sheetNumberFormat(decimals).constData());
        return format;
    };
    const QList<QStringList> rows = sheetRowsOf(content);
    for (qsizetype r = 0; r < rows.size() && failed == LXW_NO_ERROR; ++r)
        for (qsizetype c = 0; c < rows[r].size() && failed == LXW_NO_ERROR; ++c) {
            if (rows[r][c].isEmpty())
                continue;
            // A plain decimal number is a number, shown with its decimals.
            if (const std::optional<SheetNumber> n = sheetNumberOf(rows[r][c])) {
                lxw_format* format = numberFormat(n->decimals);
                failed = format ? worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c),
                                                         n->value, format)
                                : LXW_ERROR_MEMORY_MALLOC_FAILED;
                continue;
            }
            // Anything else a string cell: "=1+1" stays the text "=1+1".
            const QByteArray text = escapeLikeTexts(rows[r][c].left(kMaxCellLength)).toUtf8();
            failed = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(),
                                            nullptr);
        }
    const lxw_error closed = workbook_close(workbook);
    if (failed == LXW_NO_ERROR)
        failed = closed;
    if (failed != LXW_NO_ERROR) {
        failWith(error, QString::fromUtf8(lxw_strerror(failed)));
        return {};
    }
    QFile written(QFile::decodeName(target));
    if (!written.open(QIODevice::ReadOnly)) {
        failWith(error, written.errorString());
        return {};
    }
    return written.readAll();
}

} // namespace measure
