#include "measure/MeasureTableFiles.h"

#include "measure/XlsWriter.h"

#include "lang/SaveFailureNotice.h"
#include "platform/AtomicFile.h"
#include "platform/DataFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/LineFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace measure {

namespace {

constexpr int kMaxFontNameLength = 256;

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// The character set number of line 1 or cell A1: a whole number 0..255.
std::optional<int> parseCharset(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

QString notATable() {
    return QStringLiteral("the file is not a measurement table (its first line or cell A1 "
                          "holds no character set number)");
}

QString tooLarge() {
    return QStringLiteral("the table is too large (a measurement table holds at most %1 rows "
                          "and %2 columns of at most %3 characters in all)")
        .arg(kMaxTableRows)
        .arg(kMaxTableColumns)
        .arg(kMaxTableCharacters);
}

// The longest text line a table that fits can have: every column full.
constexpr qint64 kMaxTextLine = qint64(kMaxTableColumns) * (kMaxCellLength + 1);
// Bytes decoded at a time.
constexpr qsizetype kTextChunk = 256 * 1024;

// A cell in a text line: a tab or a line break inside it would split it.
QString textCell(const QString& cell) {
    QString out = cell;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

// The encoding of a table's text by its byte order mark (UTF-8 without
// one), and the bytes after the mark. An odd last byte of UTF-16 text is
// half a character and is dropped.
QByteArrayView textBody(const QByteArray& bytes, QStringDecoder::Encoding* encoding) {
    QByteArrayView view(bytes);
    if (view.size() >= 2 && uchar(view[0]) == 0xFE && uchar(view[1]) == 0xFF) {
        *encoding = QStringDecoder::Utf16BE;
        return view.sliced(2, (view.size() - 2) & ~qsizetype(1));
    }
    if (view.size() >= 2 && uchar(view[0]) == 0xFF && uchar(view[1]) == 0xFE) {
        *encoding = QStringDecoder::Utf16LE;
        return view.sliced(2, (view.size() - 2) & ~qsizetype(1));
    }
    *encoding = QStringDecoder::Utf8;
    return view.startsWith("\xEF\xBB\xBF") ? view.sliced(3) : view;
}

// Collects the text file's lines into a table while the text is decoded,
// checking the limits line by line: a file of nothing but line ends or
// tabs is refused at the first line past a limit, not after it was split
// whole.
class TextTableBuilder {
public:
    // False once the table is no measurement table or too large.
    bool line(const QString& text) {
        ++lines_;
        if (lines_ == 1) {
            const std::optional<int> charset = parseCharset(text);
            if (!charset)
                return fail(notATable());
            content_.charset = *charset;
            return true;
        }
        if (lines_ == 2) {
            content_.fontName = text.left(kMaxFontNameLength);
            return true;
        }
        // Every cell is followed by a tab: empty cells keep their place and
        // the tab after the last cell ends the line.
        QStringList cells = text.split(u'\t', Qt::KeepEmptyParts);
        if (text.endsWith(u'\t'))
            cells.removeLast();
        size_.rows += 1;
        size_.columns = std::max<qint64>(size_.columns, cells.size());
        for (const QString& cell : cells)
            size_.characters += cell.size();
        if (!tableFits(size_, &error_))
            return false;
        content_.rows.append(cells);
        return true;
    }
    bool empty() const { return lines_ == 0; }
    const QString& error() const { return error_; }
    TableContent take() { return std::move(content_); }

private:
    bool fail(const QString& why) {
        error_ = why;
        return false;
    }
    qint64 lines_ = 0;
    TableSize size_;
    TableContent content_;
    QString error_;
};

} // namespace

TableSize tableSizeOf(const QList<QStringList>& rows) {
    TableSize size;
    size.rows = rows.size();
    for (const QStringList& row : rows) {
        size.columns = std::max<qint64>(size.columns, row.size());
        for (const QString& cell : row)
            size.characters += cell.size();
    }
    return size;
}

bool tableFits(const TableSize& size, QString* why) {
    if (size.rows <= kMaxTableRows && size.columns <= kMaxTableColumns &&
        size.characters <= kMaxTableCharacters)
        return true;
    return failWith(why, tooLarge());
}

QString tableReadCancelled() {
    return QStringLiteral("the reading was cancelled");
}

QString tableFormatExtension(int formatIndex) {
    switch (formatIndex) {
    case int(TableFormat::Xls):
        return QStringLiteral(".xls");
    case int(TableFormat::Xlsx):
        return QStringLiteral(".xlsx");
    default:
        return QStringLiteral(".txt");
    }
}

// ---- text ----

QByteArray encodeTableText(const TableContent& content) {
    QString text;
    auto line = [&text](const QString& s) {
        text += s;
        text += QStringLiteral("\r\n");
    };
    line(QString::number(content.charset));
    line(textCell(content.fontName));
    for (const QStringList& row : content.rows) {
        QString l;
        for (const QString& cell : row) {
            l += textCell(cell);
            l += u'\t';
        }
        line(l);
    }
    return platform::encodeUtf16LeWithBom(text);
}

std::optional<TableContent> decodeTableText(const QByteArray& bytes, QString* error,
                                            const TableReadControl& control) {
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    const QByteArrayView body = textBody(bytes, &encoding);
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Default);
    TextTableBuilder table;
    QString pending;     // the line being read
    bool skipLf = false; // a piece ended in CR: an LF starting the next belongs to it
    for (qsizetype at = 0; at < body.size(); at += kTextChunk) {
        if (control.isCancelled()) {
            failWith(error, tableReadCancelled());
            return std::nullopt;
        }
        control.report(int(at * 100 / body.size()));
        const QString text =
            decoder.decode(body.sliced(at, std::min(kTextChunk, body.size() - at)));
        const qsizetype n = text.size();
        qsizetype i = 0;
        if (skipLf && n > 0) {
            if (text[0] == u'\n')
                i = 1;
            skipLf = false;
        }
        qsizetype start = i;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (c != u'\r' && c != u'\n')
                continue;
            pending += QStringView(text).sliced(start, i - start);
            if (!table.line(pending)) {
                failWith(error, table.error());
                return std::nullopt;
            }
            pending.clear();
            if (c == u'\r') {
                if (i + 1 == n)
                    skipLf = true;
                else if (text[i + 1] == u'\n')
                    ++i;
            }
            start = i + 1;
        }
        pending += QStringView(text).sliced(start);
        if (pending.size() > kMaxTextLine) {
            failWith(error, tooLarge());
            return std::nullopt;
        }
    }
    if (!pending.isEmpty() && !table.line(pending)) {
        failWith(error, table.error());
        return std::nullopt;
    }
    if (table.empty()) {
        failWith(error, notATable());
        return std::nullopt;
    }
    return table.take();
}

// ---- the sheet layout of both workbooks ----

QList<QStringList> sheetRowsOf(const TableContent& content) {
    QList<QStringList> sheet;
    sheet.append({QString::number(content.charset)});
    sheet.append({content.fontName});
    for (const QStringList& row : content.rows)
        sheet.append(row);
    return sheet;
}

std::optional<TableContent> contentOfSheetRows(const QList<QStringList>& sheet, QString* error) {
    const std::optional<int> charset =
        sheet.isEmpty() || sheet[0].isEmpty() ? std::nullopt : parseCharset(sheet[0][0]);
    if (!charset) {
        failWith(error, notATable());
        return std::nullopt;
    }
    TableSize size = tableSizeOf(sheet.mid(std::min<qsizetype>(2, sheet.size())));
    for (qsizetype r = 0; r < 2 && r < sheet.size(); ++r)
        size.columns = std::max<qint64>(size.columns, sheet[r].size());
    if (!tableFits(size, error))
        return std::nullopt;
    TableContent content;
    content.charset = *charset;
    if (sheet.size() > 1 && !sheet[1].isEmpty())
        content.fontName = sheet[1][0].left(kMaxFontNameLength);
    for (qsizetype r = 2; r < sheet.size(); ++r)
        content.rows.append(sheet[r]);
    return content;
}

QByteArray encodeXlsTable(const TableContent& content, QString* error) {
    const QByteArray stream = xls::workbookStream(sheetRowsOf(content), error);
    if (stream.isEmpty())
        return {};
    return xls::compoundFile(stream);
}

// ---- files ----

bool writeTableFile(const QString& path, TableFormat format, const TableContent& content,
                    platform::FileError* error) {
    QString why;
    // What could not be read back is not written: a save is as bounded as
    // a load.
    if (!tableFits(tableSizeOf(content.rows), &why)) {
        platform::DiagnosticLog::append(QStringLiteral("Table for %1: %2").arg(path, why));
        if (error)
            *error = platform::fileProblem(path, platform::FileProblem::TooBig, true);
        return false;
    }
    QByteArray bytes;
    switch (format) {
    case TableFormat::Text:
        bytes = encodeTableText(content);
        break;
    case TableFormat::Xls:
        bytes = encodeXlsTable(content, &why);
        break;
    case TableFormat::Xlsx:
        bytes = encodeXlsxTable(content, &why);
        break;
    }
    if (bytes.isEmpty()) {
        // Only a table an .xls sheet cannot hold, or a workbook that could
        // not be put together in the temporary folder, ends here.
        platform::DiagnosticLog::append(QStringLiteral("Table for %1: %2").arg(path, why));
        if (error)
            *error = format == TableFormat::Xls
                         ? platform::fileProblem(path, platform::FileProblem::TooBig, true)
                         : platform::systemError(path, EIO, true);
        return false;
    }
    return platform::writeFileAtomically(path, bytes, error);
}

std::optional<TableContent> readTableFile(const QString& path, QString* error,
                                          const TableReadControl& control) {
    const platform::DataFileRead read = platform::readDataFile(path, kMaxTableFileBytes);
    if (read.status != platform::ReadStatus::Ok) {
        const platform::FileError problem = read.status == platform::ReadStatus::Missing
                                                ? platform::systemError(path, ENOENT, false)
                                                : read.error;
        failWith(error, QStringLiteral("%1: %2").arg(path, lang::fileErrorReason(problem)));
        return std::nullopt;
    }
    QString why;
    std::optional<TableContent> content;
    // The content decides the reader, whatever the name says.
    if (read.bytes.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        content = decodeXlsTable(read.bytes, &why, control);
    else if (read.bytes.startsWith(QByteArrayView("PK\x03\x04", 4)))
        content = decodeXlsxTable(read.bytes, &why, control);
    else
        content = decodeTableText(read.bytes, &why, control);
    if (!content)
        failWith(error, QStringLiteral("%1: %2").arg(path, why));
    return content;
}

// ---- the folder ----

QStringList listMeasureFiles(const QString& folder, int formatIndex) {
    const QString extension = tableFormatExtension(formatIndex);
    QStringList files;
    if (folder.isEmpty())
        return files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.fileName().endsWith(extension, Qt::CaseSensitive) &&
            entry.fileName().size() > extension.size())
            files.append(entry.filePath());
    return files;
}

namespace {

QString pictureBeside(const QString& measureFile, std::initializer_list<const char*> order) {
    if (measureFile.isEmpty())
        return {};
    const QFileInfo file(measureFile);
    const QString stem = file.path() + u'/' + file.completeBaseName();
    for (const char* extension : order) {
        const QFileInfo picture(stem + QLatin1String(extension));
        if (picture.isFile())
            return picture.filePath();
    }
    return {};
}

} // namespace

QString measurePictureToOpen(const QString& measureFile) {
    return pictureBeside(measureFile, {".jpg", ".bmp"});
}

QString FindMeasureImageFile(const QString& measureFile) {
    return pictureBeside(measureFile, {".bmp", ".jpg"});
}

} // namespace measure
