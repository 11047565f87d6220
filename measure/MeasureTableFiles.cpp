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
                          "and %2 columns)")
        .arg(kMaxTableRows)
        .arg(kMaxTableColumns);
}

// A cell in a text line: a tab or a line break inside it would split it.
QString textCell(const QString& cell) {
    QString out = cell;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

QString decodeAnyUtf(const QByteArray& bytes) {
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        const qsizetype evenSize = (bytes.size() - 2) & ~qsizetype(1);
        return decoder.decode(QByteArrayView(bytes.constData() + 2, evenSize));
    }
    return platform::decodeText(bytes);
}

} // namespace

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

std::optional<TableContent> decodeTableText(const QByteArray& bytes, QString* error) {
    const QStringList lines = platform::splitLines(decodeAnyUtf(bytes));
    if (lines.isEmpty()) {
        failWith(error, notATable());
        return std::nullopt;
    }
    const std::optional<int> charset = parseCharset(lines[0]);
    if (!charset) {
        failWith(error, notATable());
        return std::nullopt;
    }
    TableContent content;
    content.charset = *charset;
    if (lines.size() > 1)
        content.fontName = lines[1].left(kMaxFontNameLength);
    const qsizetype rowLines = std::max<qsizetype>(0, lines.size() - 2);
    if (rowLines > kMaxTableRows) {
        failWith(error, tooLarge());
        return std::nullopt;
    }
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Every cell is followed by a tab: empty cells keep their place and
        // the tab after the last cell ends the line.
        QStringList cells = lines[i].split(u'\t', Qt::KeepEmptyParts);
        if (lines[i].endsWith(u'\t'))
            cells.removeLast();
        if (cells.size() > kMaxTableColumns) {
            failWith(error, tooLarge());
            return std::nullopt;
        }
        content.rows.append(cells);
    }
    return content;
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
    int columns = 0;
    for (const QStringList& row : sheet)
        columns = std::max(columns, int(row.size()));
    const qsizetype rows = std::max<qsizetype>(0, sheet.size() - 2);
    if (rows > kMaxTableRows || columns > kMaxTableColumns) {
        failWith(error, tooLarge());
        return std::nullopt;
    }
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
    QByteArray bytes;
    QString why;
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

std::optional<TableContent> readTableFile(const QString& path, QString* error) {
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
        content = decodeXlsTable(read.bytes, &why);
    else if (read.bytes.startsWith(QByteArrayView("PK\x03\x04", 4)))
        content = decodeXlsxTable(read.bytes, &why);
    else
        content = decodeTableText(read.bytes, &why);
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
