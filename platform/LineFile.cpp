/*
 * Reads and writes text files as lists of lines. Reading goes through readDataFile and decodeText;
 * writing goes through writeFileAtomically.
 */
#include "platform/LineFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <cerrno>

namespace platform {

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR followed directly by LF counts as one line end. So "a\r\nb\n" gives "a" and "b",
        // while "a\n\nb" gives "a", "" and "b".
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QStringList> readLineFile(const QString& path, FileError* error, qint64 maxBytes) {
    const DataFileRead read = readDataFile(path, maxBytes);
    if (read.status == ReadStatus::Ok)
        return splitLines(decodeText(read.bytes));
    if (error)
        *error = read.status == ReadStatus::Missing ? systemError(path, ENOENT, false) : read.error;
    return std::nullopt;
}

bool writeLineFile(const QString& path, const QStringList& lines, FileError* error) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        // Every line is ended, the last one included, so splitLines reads the same list back.
        text += QStringLiteral("\r\n");
    }
    return writeFileAtomically(path, encodeUtf16LeWithBom(text), error);
}

} // namespace platform
