// The ".xlsx" table: written by libxlsxwriter, read with libzip and pugixml.

#include "measure/MeasureTableFiles.h"
#include "measure/SheetNumbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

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

// The largest part of a workbook the reader unpacks: far above any table's
// sheet, far below what a crafted archive could claim.
constexpr zip_uint64_t kMaxPartBytes = 256 * 1024 * 1024;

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

// ---- reading ----

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class Archive {
public:
    bool open(const QByteArray& bytes, QString* error) {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* source =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
        if (source) {
            zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &ze);
            if (z)
                zip_.reset(z);
            else
                zip_source_free(source);
        }
        if (!zip_)
            failWith(error, QStringLiteral("not a readable workbook (%1)")
                                .arg(QString::fromUtf8(zip_error_strerror(&ze))));
        zip_error_fini(&ze);
        return bool(zip_);
    }

    // A part by name (names compare without case, as the format has them).
    std::optional<QByteArray> part(const QString& name, QString* error) const {
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_name_locate(zip_.get(), utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0) {
            failWith(error, QStringLiteral("the workbook has no part %1").arg(name));
            return std::nullopt;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(zip_.get(), zip_uint64_t(index), 0));
        if (!file) {
            failWith(error, QStringLiteral("the part %1 cannot be unpacked").arg(name));
            return std::nullopt;
        }
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0) {
                failWith(error, QStringLiteral("the part %1 is damaged").arg(name));
                return std::nullopt;
            }
            if (n == 0)
                break;
            if (zip_uint64_t(data.size()) + zip_uint64_t(n) > kMaxPartBytes) {
                failWith(error, QStringLiteral("the part %1 is too large").arg(name));
                return std::nullopt;
            }
            data.append(buffer, qsizetype(n));
        }
        return data;
    }

    bool has(const QString& name) const {
        return zip_name_locate(zip_.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

private:
    std::unique_ptr<zip_t, ZipCloser> zip_;
};

// Element and attribute names without their namespace prefix.
bool isNamed(const char* name, const char* local) {
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

pugi::xml_attribute attributeNamed(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_attribute a : node.attributes())
        if (isNamed(a.name(), local))
            return a;
    return {};
}

pugi::xml_node childNamed(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element && isNamed(c.name(), local))
            return c;
    return {};
}

bool parseXml(pugi::xml_document& doc, const QByteArray& bytes) {
    // No entity expansion or external access exists in pugixml; keep
    // whitespace-only text, since a cell may hold just a space.
    const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single;
    return doc.load_buffer(bytes.constData(), size_t(bytes.size()), flags, pugi::encoding_auto);
}

// "_x000D_" and the like stand for characters XML cannot carry.
QString unescapeXString(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = true;
            for (qsizetype h = i + 2; h < i + 6; ++h)
                ok = ok && text[h].unicode() < 0x80 && isxdigit(text[h].toLatin1());
            const uint code = ok ? text.mid(i + 2, 4).toUInt(nullptr, 16) : 0;
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a string item: its <t> pieces, without phonetic runs.
void collectText(const pugi::xml_node& node, QString& out, int depth = 0) {
    if (depth > 16)
        return;
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        if (isNamed(c.name(), "t"))
            out += QString::fromUtf8(c.child_value());
        else if (!isNamed(c.name(), "rPh"))
            collectText(c, out, depth + 1);
    }
}

// Relationship targets by id, resolved against the folder of the part.
QHash<QString, QString> relationships(const Archive& zip, const QString& partPath,
                                      QHash<QString, QString>* types) {
    QHash<QString, QString> targets;
    const qsizetype slash = partPath.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : partPath.left(slash);
    const QString name = slash < 0 ? partPath : partPath.mid(slash + 1);
    const QString relsPath =
        (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + ".rels";
    const std::optional<QByteArray> bytes =
        zip.has(relsPath) ? zip.part(relsPath, nullptr) : std::nullopt;
    pugi::xml_document doc;
    if (!bytes || !parseXml(doc, *bytes))
        return targets;
    for (pugi::xml_node r : doc.document_element().children()) {
        if (r.type() != pugi::node_element || !isNamed(r.name(), "Relationship"))
            continue;
        const QString id = QString::fromUtf8(r.attribute("Id").value());
        QString target = QString::fromUtf8(r.attribute("Target").value());
        if (target.startsWith(u'/'))
            target = target.mid(1);
        else if (!folder.isEmpty())
            target = folder + u'/' + target;
        target = QDir::cleanPath(target);
        if (target.startsWith(QLatin1String("..")))
            continue;
        targets.insert(id, target);
        if (types)
            types->insert(id, QString::fromUtf8(r.attribute("Type").value()));
    }
    return targets;
}

// "BC12" -> column 54 (0-based), row 11 (0-based); false for anything else.
bool parseCellReference(const char* ref, qint64* row, qint64* column) {
    qint64 c = 0, r = 0;
    const char* p = ref;
    int letters = 0, digits = 0;
    for (; *p >= 'A' && *p <= 'Z'; ++p, ++letters)
        c = c * 26 + (*p - 'A' + 1);
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
        r = r * 10 + (*p - '0');
    if (*p || letters == 0 || letters > 3 || digits == 0 || digits > 7 || r == 0)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// The decimals each cell format of the styles part shows, in the order of
// its cell formats: those of "0", "0.00" and the workbook's own formats of
// that form; -1 for any other format.
QList<int> cellFormatDecimals(const Archive& zip, const QString& stylesPath) {
    QList<int> decimals;
    const std::optional<QByteArray> bytes =
        zip.has(stylesPath) ? zip.part(stylesPath, nullptr) : std::nullopt;
    pugi::xml_document doc;
    if (!bytes || !parseXml(doc, *bytes))
        return decimals;
    QHash<long long, int> formats{{1, 0}, {2, 2}};
    for (pugi::xml_node f : childNamed(doc.document_element(), "numFmts").children())
        if (f.type() == pugi::node_element && isNamed(f.name(), "numFmt"))
            formats.insert(
                attributeNamed(f, "numFmtId").as_llong(-1),
                decimalsOfNumberFormat(QString::fromUtf8(attributeNamed(f, "formatCode").value())));
    for (pugi::xml_node xf : childNamed(doc.document_element(), "cellXfs").children())
        if (xf.type() == pugi::node_element && isNamed(xf.name(), "xf"))
            decimals.append(formats.value(attributeNamed(xf, "numFmtId").as_llong(0), -1));
    return decimals;
}

QString cellText(const pugi::xml_node& cell, const QStringList& shared,
                 const QList<int>& formatDecimals) {
    const QString type = QString::fromUtf8(attributeNamed(cell, "t").value());
    const pugi::xml_node v = childNamed(cell, "v");
    const QString value = QString::fromUtf8(v.child_value());
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qsizetype index = value.trimmed().toLongLong(&ok);
        return ok && index >= 0 && index < shared.size() ? shared[index] : QString();
    }
    if (type == QLatin1String("inlineStr")) {
        QString text;
        collectText(childNamed(cell, "is"), text);
        return unescapeXString(text);
    }
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE")
                                                     : QStringLiteral("FALSE");
    if (type.isEmpty() || type == QLatin1String("n")) {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            return value;
        // With the decimals its format shows, as a spreadsheet shows it.
        const long long style = attributeNamed(cell, "s").as_llong(0);
        return sheetNumberText(number, style >= 0 && style < formatDecimals.size()
                                           ? formatDecimals[qsizetype(style)]
                                           : -1);
    }
    return value; // "str" (a formula's text) and "e" (an error value)
}

} // namespace

std::optional<TableContent> decodeXlsxTable(const QByteArray& bytes, QString* error) {
    Archive zip;
    if (!zip.open(bytes, error))
        return std::nullopt;

    // The workbook part, its first sheet and its shared strings, found
    // through the package's relationships (with the usual names as fallback).
    QString workbookPath = QStringLiteral("xl/workbook.xml");
    {
        QHash<QString, QString> types;
        const QHash<QString, QString> root = relationships(zip, QString(), &types);
        for (auto it = root.constBegin(); it != root.constEnd(); ++it)
            if (types.value(it.key()).endsWith(QLatin1String("/officeDocument")))
                workbookPath = it.value();
    }
    QHash<QString, QString> types;
    const QHash<QString, QString> links = relationships(zip, workbookPath, &types);
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    QString stringsPath = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPath = QStringLiteral("xl/styles.xml");
    for (auto it = links.constBegin(); it != links.constEnd(); ++it) {
        if (types.value(it.key()).endsWith(QLatin1String("/sharedStrings")))
            stringsPath = it.value();
        else if (types.value(it.key()).endsWith(QLatin1String("/styles")))
            stylesPath = it.value();
    }
    if (const std::optional<QByteArray> wb =
            zip.has(workbookPath) ? zip.part(workbookPath, nullptr) : std::nullopt) {
        pugi::xml_document doc;
        if (parseXml(doc, *wb)) {
            const pugi::xml_node sheet =
                childNamed(childNamed(doc.document_element(), "sheets"), "sheet");
            const QString id = QString::fromUtf8(attributeNamed(sheet, "id").value());
            if (links.contains(id))
                sheetPath = links.value(id);
        }
    }

    QStringList shared;
    if (zip.has(stringsPath)) {
        const std::optional<QByteArray> sst = zip.part(stringsPath, error);
        if (!sst)
            return std::nullopt;
        pugi::xml_document doc;
        if (!parseXml(doc, *sst)) {
            failWith(error, QStringLiteral("the shared strings are damaged"));
            return std::nullopt;
        }
        for (pugi::xml_node si : doc.document_element().children()) {
            if (si.type() != pugi::node_element || !isNamed(si.name(), "si"))
                continue;
            QString text;
            collectText(si, text);
            shared.append(unescapeXString(text).left(kMaxCellLength));
        }
    }

    const QList<int> formatDecimals = cellFormatDecimals(zip, stylesPath);

    const std::optional<QByteArray> sheetBytes = zip.part(sheetPath, error);
    if (!sheetBytes)
        return std::nullopt;
    pugi::xml_document doc;
    if (!parseXml(doc, *sheetBytes)) {
        failWith(error, QStringLiteral("the sheet is damaged"));
        return std::nullopt;
    }
    const qint64 maxRows = qint64(kMaxTableRows) + 2;
    QList<QStringList> sheet;
    qint64 nextRow = 0;
    for (pugi::xml_node row : childNamed(doc.document_element(), "sheetData").children()) {
        if (row.type() != pugi::node_element || !isNamed(row.name(), "row"))
            continue;
        qint64 r = nextRow;
        if (const pugi::xml_attribute a = attributeNamed(row, "r")) {
            r = a.as_llong(-1) - 1;
            if (r < 0 || r > 1048575) {
                failWith(error, QStringLiteral("the sheet has a damaged row number"));
                return std::nullopt;
            }
        }
        nextRow = r + 1;
        qint64 nextColumn = 0;
        for (pugi::xml_node c : row.children()) {
            if (c.type() != pugi::node_element || !isNamed(c.name(), "c"))
                continue;
            qint64 cr = r, cc = nextColumn;
            if (const pugi::xml_attribute a = attributeNamed(c, "r")) {
                if (!parseCellReference(a.value(), &cr, &cc)) {
                    failWith(error, QStringLiteral("the sheet has a damaged cell reference"));
                    return std::nullopt;
                }
            }
            nextColumn = cc + 1;
            const QString text = cellText(c, shared, formatDecimals).left(kMaxCellLength);
            if (text.isEmpty())
                continue;
            if (cr >= maxRows || cc >= kMaxTableColumns) {
                failWith(error, QStringLiteral("the table is too large (a measurement table "
                                               "holds at most %1 rows and %2 columns)")
                                    .arg(kMaxTableRows)
                                    .arg(kMaxTableColumns));
                return std::nullopt;
            }
            while (sheet.size() <= cr)
                sheet.append(QStringList());
            QStringList& cells = sheet[cr];
            while (cells.size() <= cc)
                cells.append(QString());
            cells[cc] = text;
        }
    }
    return contentOfSheetRows(sheet, error);
}

} // namespace measure
