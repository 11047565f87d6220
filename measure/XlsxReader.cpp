// The ".xlsx" table read with libzip, streaming. A workbook is outside
// input, and a few hundred kilobytes of it can inflate to gigabytes of XML
// (a shared string repeated millions of times, a sheet nested millions of
// elements deep). So the big parts, the sheet and its shared strings, are
// parsed while they are inflated, piece by piece, and counted against what
// a measurement table can hold: the read stops at the first limit passed,
// before the rest is inflated. Only the small parts (the package's
// relationships, the workbook's list of sheets) are parsed whole, and only
// up to a size no honest one comes near.

#include "measure/MeasureTableFiles.h"
#include "measure/SheetNumbers.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <zip.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>

namespace measure {

namespace {

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// Far above what any table's parts need, far below what a crafted archive
// can claim.
constexpr zip_uint64_t kMaxBigPartBytes = 128 * 1024 * 1024;
constexpr zip_uint64_t kMaxSmallPartBytes = 1024 * 1024;
constexpr int kMaxArchiveEntries = 4096;
// A sheet is worksheet > sheetData > row > c > is > r > t: a few levels.
constexpr int kMaxXmlDepth = 32;
// Every cell of a full table, each written once.
constexpr qint64 kMaxSheetCells = qint64(kMaxTableRows + 2) * kMaxTableColumns;
// A shared string for every cell of a full table's five columns: a
// measurement table's texts repeat (types, items, units), its numbers do
// not.
constexpr qint64 kMaxSharedStrings = qint64(kMaxTableRows + 2) * kTableColumns;
// Tokens of a part: a few per cell, and then some.
constexpr qint64 kMaxXmlTokens = kMaxSheetCells * 8;
// The shared strings of a full table: the table's text and the two cells
// of the font.
constexpr qint64 kMaxSharedCharacters = kMaxTableCharacters + 1024;
constexpr qsizetype kChunk = 64 * 1024;

QString tooLarge() {
    QString why;
    tableFits({kMaxTableRows + 1, 0, 0}, &why);
    return why;
}

quint16 le16(const QByteArray& b, qsizetype at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// The number of entries the archive's end record claims, before libzip
// reads them all: a large table's workbook has a dozen parts, a crafted
// one can claim millions. -1 when there is no end record.
int claimedEntries(const QByteArray& bytes) {
    const qsizetype lowest = std::max<qsizetype>(0, bytes.size() - 22 - 65535);
    for (qsizetype at = bytes.size() - 22; at >= lowest; --at)
        if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 5 && bytes[at + 3] == 6)
            return le16(bytes, at + 10);
    return -1;
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class Archive {
public:
    bool open(const QByteArray& bytes, QString* error) {
        const int entries = claimedEntries(bytes);
        if (entries > kMaxArchiveEntries)
            return failWith(error, QStringLiteral("not a measurement table: the workbook claims "
                                                  "%1 parts")
                                       .arg(entries));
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

    bool has(const QString& name) const { return index(name) >= 0; }

    // Inflates a part piece by piece into `sink`, which answers false to
    // stop. At most `limit` bytes; `size` gets the size the archive claims.
    bool stream(const QString& name, zip_uint64_t limit, QString* error,
                const std::function<bool(QByteArrayView piece)>& sink,
                zip_uint64_t* size = nullptr) const {
        const zip_int64_t at = index(name);
        if (at < 0)
            return failWith(error, QStringLiteral("the workbook has no part %1").arg(name));
        if (size) {
            zip_stat_t st;
            zip_stat_init(&st);
            *size = zip_stat_index(zip_.get(), zip_uint64_t(at), 0, &st) == 0 &&
                            (st.valid & ZIP_STAT_SIZE)
                        ? st.size
                        : 0;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(zip_.get(), zip_uint64_t(at), 0));
        if (!file)
            return failWith(error, QStringLiteral("the part %1 cannot be unpacked").arg(name));
        char buffer[kChunk];
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                return failWith(error, QStringLiteral("the part %1 is damaged").arg(name));
            total += zip_uint64_t(n);
            if (total > limit)
                return failWith(error, QStringLiteral("the part %1 is too large").arg(name));
            if (!sink(QByteArrayView(buffer, qsizetype(n))))
                return false;
            if (n == 0)
                return true;
        }
    }

    // A small part whole.
    std::optional<QByteArray> part(const QString& name) const {
        QByteArray data;
        const bool read = stream(name, kMaxSmallPartBytes, nullptr, [&](QByteArrayView piece) {
            data.append(piece);
            return true;
        });
        return read ? std::optional<QByteArray>(data) : std::nullopt;
    }

private:
    zip_int64_t index(const QString& name) const {
        return zip_name_locate(zip_.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    std::unique_ptr<zip_t, ZipCloser> zip_;
};

// ---- the small parts, whole ----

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
    // No entity expansion or external access exists in pugixml.
    return doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                           pugi::encoding_auto);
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
    const std::optional<QByteArray> bytes = zip.has(relsPath) ? zip.part(relsPath) : std::nullopt;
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

// The decimals each cell format of the styles part shows, in the order of
// its cell formats: those of "0", "0.00" and the workbook's own formats of
// that form; -1 for any other format. A styles part is small; one with
// more formats than a workbook of ours could use is read no further.
QList<int> cellFormatDecimals(const Archive& zip, const QString& stylesPath) {
    constexpr qsizetype kMostFormats = 65536;
    QList<int> decimals;
    const std::optional<QByteArray> bytes =
        zip.has(stylesPath) ? zip.part(stylesPath) : std::nullopt;
    pugi::xml_document doc;
    if (!bytes || !parseXml(doc, *bytes))
        return decimals;
    QHash<long long, int> formats{{1, 0}, {2, 2}};
    for (pugi::xml_node f : childNamed(doc.document_element(), "numFmts").children()) {
        if (formats.size() > kMostFormats)
            break;
        if (f.type() == pugi::node_element && isNamed(f.name(), "numFmt"))
            formats.insert(
                attributeNamed(f, "numFmtId").as_llong(-1),
                decimalsOfNumberFormat(QString::fromUtf8(attributeNamed(f, "formatCode").value())));
    }
    for (pugi::xml_node xf : childNamed(doc.document_element(), "cellXfs").children()) {
        if (decimals.size() >= kMostFormats)
            break;
        if (xf.type() == pugi::node_element && isNamed(xf.name(), "xf"))
            decimals.append(formats.value(attributeNamed(xf, "numFmtId").as_llong(0), -1));
    }
    return decimals;
}

// ---- the big parts, streamed ----

// A local name: the qualified name without its prefix.
QStringView localName(QStringView qualified) {
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

QStringView attributeOf(const QXmlStreamReader& xml, QStringView local) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (localName(a.qualifiedName()) == local)
            return a.value();
    return {};
}

// What the parse of one part is told, token by token. Answers false (and
// sets the error) to stop the read.
class PartHandler {
public:
    virtual ~PartHandler() = default;
    virtual bool start(const QXmlStreamReader& xml, QStringView name) = 0;
    virtual bool end(QStringView name) = 0;
    virtual bool text(QStringView text) = 0;
    QString error;
};

// Parses a part as it is inflated. Refuses a document type declaration
// (no workbook has one, and it is where entity tricks live), nesting
// deeper than a sheet ever goes, and more tokens than a full table has.
bool parsePart(const Archive& zip, const QString& name, PartHandler& handler,
               const TableReadControl& control, int firstPercent, int lastPercent, QString* error) {
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    int depth = 0;
    bool rootClosed = false;
    qint64 tokens = 0;
    zip_uint64_t claimed = 0, inflated = 0;
    QString why;
    auto consume = [&]() -> bool {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return true; // wants the next piece
                return failWith(
                    &why,
                    QStringLiteral("the part %1 is damaged (%2)").arg(name, xml.errorString()));
            }
            if (++tokens > kMaxXmlTokens)
                return failWith(&why, tooLarge());
            switch (token) {
            case QXmlStreamReader::DTD:
                return failWith(&why, QStringLiteral("the part %1 declares a document type, "
                                                     "which no workbook does")
                                          .arg(name));
            case QXmlStreamReader::StartElement:
                if (++depth > kMaxXmlDepth)
                    return failWith(&why,
                                    QStringLiteral("the part %1 is nested too deeply").arg(name));
                if (!handler.start(xml, localName(xml.qualifiedName())))
                    return failWith(&why, handler.error);
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                rootClosed = depth == 0;
                if (!handler.end(localName(xml.qualifiedName())))
                    return failWith(&why, handler.error);
                break;
            case QXmlStreamReader::Characters:
                if (!handler.text(xml.text()))
                    return failWith(&why, handler.error);
                break;
            case QXmlStreamReader::EndDocument:
                return true;
            default:
                break;
            }
        }
    };
    const bool read = zip.stream(
        name, kMaxBigPartBytes, &why,
        [&](QByteArrayView piece) {
            if (control.isCancelled())
                return failWith(&why, tableReadCancelled());
            inflated += zip_uint64_t(piece.size());
            if (claimed > 0)
                control.report(firstPercent +
                               int(std::min<zip_uint64_t>(inflated, claimed) *
                                   zip_uint64_t(lastPercent - firstPercent) / claimed));
            if (piece.isEmpty())
                return true;
            xml.addData(piece.toByteArray());
            return consume();
        },
        &claimed);
    if (!read)
        return failWith(error, why);
    if (!rootClosed)
        return failWith(error, QStringLiteral("the part %1 is damaged (it ends early)").arg(name));
    return true;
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

// The text of a string item as it streams by: its <t> pieces, without
// phonetic runs, kept up to a cell's length (all of it counted).
class StringItem {
public:
    void clear() {
        text_.clear();
        tDepth_ = phoneticDepth_ = 0;
    }
    void start(QStringView name) {
        if (name == u"rPh")
            ++phoneticDepth_;
        else if (name == u"t")
            ++tDepth_;
    }
    void end(QStringView name) {
        if (name == u"rPh" && phoneticDepth_ > 0)
            --phoneticDepth_;
        else if (name == u"t" && tDepth_ > 0)
            --tDepth_;
    }
    // Characters taken into the count.
    qsizetype text(QStringView piece) {
        if (tDepth_ == 0 || phoneticDepth_ > 0)
            return 0;
        // Escapes are seven characters: keep a little more than a cell so
        // that the cell unescapes whole.
        const qsizetype room = qsizetype(kMaxCellLength) * 7 + 7 - text_.size();
        if (room > 0)
            text_ += piece.first(std::min(room, piece.size()));
        return piece.size();
    }
    QString value() const { return unescapeXString(text_).left(kMaxCellLength); }

private:
    QString text_;
    int tDepth_ = 0;
    int phoneticDepth_ = 0;
};

class SharedStrings final : public PartHandler {
public:
    bool start(const QXmlStreamReader&, QStringView name) override {
        if (name == u"si") {
            inItem_ = true;
            item_.clear();
        } else if (inItem_) {
            item_.start(name);
        }
        return true;
    }
    bool end(QStringView name) override {
        if (name == u"si" && inItem_) {
            inItem_ = false;
            if (strings.size() >= kMaxSharedStrings)
                return fail();
            strings.append(item_.value());
        } else if (inItem_) {
            item_.end(name);
        }
        return true;
    }
    bool text(QStringView piece) override {
        if (!inItem_)
            return true;
        characters_ += item_.text(piece);
        return characters_ <= kMaxSharedCharacters || fail();
    }

    QStringList strings;

private:
    bool fail() {
        error = tooLarge();
        return false;
    }
    bool inItem_ = false;
    StringItem item_;
    qint64 characters_ = 0;
};

// "BC12" -> column 54 (0-based), row 11 (0-based); false for anything else.
bool parseCellReference(QStringView ref, qint64* row, qint64* column) {
    qint64 c = 0, r = 0;
    qsizetype i = 0;
    int letters = 0, digits = 0;
    for (; i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z'; ++i, ++letters)
        c = c * 26 + (ref[i].unicode() - 'A' + 1);
    for (; i < ref.size() && ref[i] >= u'0' && ref[i] <= u'9'; ++i, ++digits)
        r = r * 10 + (ref[i].unicode() - '0');
    if (i != ref.size() || letters == 0 || letters > 3 || digits == 0 || digits > 7 || r == 0)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// The rows of the sheet as they stream by, each cell placed and counted as
// soon as it ends.
class SheetCells final : public PartHandler {
public:
    SheetCells(const QStringList& shared, QList<int> formatDecimals)
        : shared_(shared), formatDecimals_(std::move(formatDecimals)) {}

    bool start(const QXmlStreamReader& xml, QStringView name) override {
        if (inCell_) {
            if (name == u"v")
                inValue_ = true;
            else if (name == u"is")
                inInline_ = true;
            else if (inInline_)
                inline_.start(name);
            return true;
        }
        if (name == u"sheetData") {
            inData_ = true;
        } else if (inData_ && name == u"row") {
            qint64 r = nextRow_;
            const QStringView number = attributeOf(xml, u"r");
            if (!number.isNull()) {
                bool ok = false;
                r = number.trimmed().toLongLong(&ok) - 1;
                if (!ok || r < 0 || r > 1048575)
                    return fail(QStringLiteral("the sheet has a damaged row number"));
            }
            row_ = r;
            nextRow_ = r + 1;
            nextColumn_ = 0;
        } else if (inData_ && name == u"c") {
            qint64 cr = row_, cc = nextColumn_;
            const QStringView ref = attributeOf(xml, u"r");
            if (!ref.isNull() && !parseCellReference(ref, &cr, &cc))
                return fail(QStringLiteral("the sheet has a damaged cell reference"));
            nextColumn_ = cc + 1;
            cellRow_ = cr;
            cellColumn_ = cc;
            type_ = attributeOf(xml, u"t").toString();
            bool styled = false;
            style_ = attributeOf(xml, u"s").toLongLong(&styled);
            if (!styled)
                style_ = 0;
            value_.clear();
            inline_.clear();
            inCell_ = true;
        }
        return true;
    }

    bool end(QStringView name) override {
        if (!inCell_) {
            if (name == u"sheetData")
                inData_ = false;
            return true;
        }
        if (name == u"v")
            inValue_ = false;
        else if (name == u"is")
            inInline_ = false;
        else if (inInline_)
            inline_.end(name);
        else if (name == u"c")
            return placeCell();
        return true;
    }

    bool text(QStringView piece) override {
        if (!inCell_)
            return true;
        if (inValue_) {
            // A value is a number or an index: nothing honest is longer.
            if (value_.size() + piece.size() > 1024)
                return fail(QStringLiteral("the sheet has a damaged value"));
            value_ += piece;
        } else if (inInline_) {
            read_ += inline_.text(piece);
            if (read_ > kMaxSharedCharacters)
                return fail(tooLarge());
        }
        return true;
    }

    QList<QStringList> sheet;

private:
    bool fail(const QString& why) {
        error = why;
        return false;
    }

    QString cellText() const {
        if (type_ == u"s") {
            bool ok = false;
            const qsizetype index = value_.trimmed().toLongLong(&ok);
            return ok && index >= 0 && index < shared_.size() ? shared_[index] : QString();
        }
        if (type_ == u"inlineStr")
            return inline_.value();
        if (type_ == u"b")
            return value_.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type_.isEmpty() || type_ == u"n") {
            bool ok = false;
            const double number = value_.trimmed().toDouble(&ok);
            if (!ok)
                return value_;
            // With the decimals its format shows, as a spreadsheet shows it.
            return sheetNumberText(number, style_ >= 0 && style_ < formatDecimals_.size()
                                               ? formatDecimals_[qsizetype(style_)]
                                               : -1);
        }
        return value_; // "str" (a formula's text) and "e" (an error value)
    }

    bool placeCell() {
        inCell_ = inValue_ = inInline_ = false;
        if (++cells_ > kMaxSheetCells)
            return fail(tooLarge());
        const QString text = cellText().left(kMaxCellLength);
        if (text.isEmpty())
            return true;
        if (cellRow_ >= qint64(kMaxTableRows) + 2 || cellColumn_ >= kMaxTableColumns)
            return fail(tooLarge());
        // Every cell's text counts, as often as it is written: one long
        // shared string in every cell is as large as it looks.
        characters_ += text.size();
        if (characters_ > kMaxSharedCharacters)
            return fail(tooLarge());
        while (sheet.size() <= cellRow_)
            sheet.append(QStringList());
        QStringList& cells = sheet[cellRow_];
        while (cells.size() <= cellColumn_)
            cells.append(QString());
        cells[cellColumn_] = text;
        return true;
    }

    const QStringList& shared_;
    const QList<int> formatDecimals_;
    bool inData_ = false, inCell_ = false, inValue_ = false, inInline_ = false;
    qint64 nextRow_ = 0, row_ = 0, nextColumn_ = 0, cellRow_ = 0, cellColumn_ = 0;
    QString type_, value_;
    qint64 style_ = 0;
    StringItem inline_;
    qint64 cells_ = 0, characters_ = 0, read_ = 0;
};

} // namespace

std::optional<TableContent> decodeXlsxTable(const QByteArray& bytes, QString* error,
                                            const TableReadControl& control) {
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
            zip.has(workbookPath) ? zip.part(workbookPath) : std::nullopt) {
        pugi::xml_document doc;
        if (parseXml(doc, *wb)) {
            const pugi::xml_node sheet =
                childNamed(childNamed(doc.document_element(), "sheets"), "sheet");
            const QString id = QString::fromUtf8(attributeNamed(sheet, "id").value());
            if (links.contains(id))
                sheetPath = links.value(id);
        }
    }

    SharedStrings shared;
    if (zip.has(stringsPath) && !parsePart(zip, stringsPath, shared, control, 0, 30, error))
        return std::nullopt;
    SheetCells sheet(shared.strings, cellFormatDecimals(zip, stylesPath));
    if (!parsePart(zip, sheetPath, sheet, control, 30, 100, error))
        return std::nullopt;
    return contentOfSheetRows(sheet.sheet, error);
}

} // namespace measure
