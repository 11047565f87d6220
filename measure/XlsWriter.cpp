#include "measure/XlsWriter.h"

#include "measure/SheetNumbers.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace measure::xls {

namespace {

// ---- bytes ----

void put8(QByteArray& out, unsigned v) {
    out.append(char(v & 0xFF));
}
void put16(QByteArray& out, unsigned v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(QByteArray& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void set32(QByteArray& out, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// ---- BIFF8 records ----

constexpr int kMaxRecordData = 8224;

enum RecordType : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kLabelSst = 0x00FD,
    kFormat = 0x041E,
    kNumber = 0x0203,
};

void record(QByteArray& out, uint16_t type, const QByteArray& data) {
    put16(out, type);
    put16(out, uint16_t(data.size()));
    out.append(data);
}

QByteArray bof(uint16_t substream) {
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, substream);
    put16(d, 0x0DBB); // build
    put16(d, 0x07CC); // year
    put32(d, 0);      // file history flags
    put32(d, 0x0006); // lowest version that can read it: Excel 97
    return d;
}

bool latin1Only(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// A short string (font and sheet names): 8-bit length, then compressed text.
void putShortString(QByteArray& out, const char* latin1) {
    const QByteArray text(latin1);
    put8(out, unsigned(text.size()));
    put8(out, 0);
    out.append(text);
}

void putChars(QByteArray& out, const QString& s, qsizetype from, qsizetype count, bool wide) {
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (wide)
            put16(out, c);
        else
            put8(out, c);
    }
}

QByteArray font() {
    QByteArray d;
    put16(d, 200);    // 10 points, in twentieths
    put16(d, 0);      // not italic, not struck out
    put16(d, 0x7FFF); // the window text colour
    put16(d, 400);    // normal weight
    put16(d, 0);      // no super- or subscript
    put8(d, 0);       // no underline
    put8(d, 0);       // family
    put8(d, 0);       // character set
    put8(d, 0);
    putShortString(d, "Arial");
    return d;
}

// Cell format: style formats have no parent (0xFFF) and the style bit; the
// cell formats take everything from style 0, "Normal", but their number
// format ("General" for the text cells).
QByteArray xf(bool style, uint16_t numberFormat = 0) {
    QByteArray d;
    put16(d, 0);                       // font 0
    put16(d, numberFormat);            // number format
    put16(d, style ? 0xFFF5 : 0x0001); // locked; style: parent 0xFFF and the style bit
    put8(d, 0x20);                     // general alignment, bottom
    put8(d, 0);                        // no rotation
    put8(d, 0);                        // no indent
    put8(d, numberFormat ? 0x04 : 0);  // its own number format, the rest as the parent's
    put32(d, 0);                       // no borders
    put32(d, 0);                       // border colours, no fill
    put16(d, 0x20C0);                  // pattern colours: system foreground and background
    return d;
}

// The shared strings: one SST record continued as often as needed, a
// string's characters split between records with the encoding flag
// repeated at the start of the continuation, as the format asks.
struct SharedStrings {
    QList<QString> strings;
    QHash<QString, uint32_t> index;
    uint32_t uses = 0;

    uint32_t add(const QString& s) {
        ++uses;
        auto it = index.constFind(s);
        if (it != index.constEnd())
            return *it;
        const uint32_t i = uint32_t(strings.size());
        strings.append(s);
        index.insert(s, i);
        return i;
    }

    // Writes SST, its CONTINUE records and EXTSST at the end of `out`.
    void write(QByteArray& out) const {
        QList<QByteArray> records{QByteArray()};
        put32(records[0], uses);
        put32(records[0], uint32_t(strings.size()));

        const int perBucket = std::max<int>(8, (int(strings.size()) + 127) / 128);
        struct BucketStart {
            qsizetype record;
            qsizetype offset;
        };
        QList<BucketStart> buckets;

        for (qsizetype k = 0; k < strings.size(); ++k) {
            const QString& s = strings[k];
            const bool wide = !latin1Only(s);
            const int width = wide ? 2 : 1;
            // The string's header and its first character stay together.
            const qsizetype need = 3 + (s.isEmpty() ? 0 : width);
            if (records.last().size() + need > kMaxRecordData)
                records.append(QByteArray());
            if (k % perBucket == 0)
                buckets.append({records.size() - 1, records.last().size()});
            put16(records.last(), uint16_t(s.size()));
            put8(records.last(), wide ? 1 : 0);
            qsizetype done = 0;
            while (done < s.size()) {
                qsizetype room = (kMaxRecordData - records.last().size()) / width;
                if (room == 0) {
                    records.append(QByteArray());
                    put8(records.last(), wide ? 1 : 0);
                    room = (kMaxRecordData - 1) / width;
                }
                const qsizetype n = std::min(room, s.size() - done);
                putChars(records.last(), s, done, n, wide);
                done += n;
            }
        }

        QList<qsizetype> recordAt;
        for (qsizetype i = 0; i < records.size(); ++i) {
            recordAt.append(out.size());
            record(out, i == 0 ? kSst : kContinue, records[i]);
        }
        QByteArray ext;
        put16(ext, uint16_t(perBucket));
        for (const BucketStart& b : buckets) {
            put32(ext, uint32_t(recordAt[b.record] + 4 + b.offset)); // place in the stream
            put16(ext, uint16_t(4 + b.offset));                      // place in its record
            put16(ext, 0);
        }
        record(out, kExtSst, ext);
    }
};

} // namespace

QByteArray workbookStream(const QList<QStringList>& cells, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    int columns = 0;
    for (const QStringList& row : cells)
        columns = std::max(columns, int(row.size()));
    if (cells.size() > kMaxSheetRows)
        return fail(QStringLiteral("%1 rows do not fit an .xls sheet (%2 at most)")
                        .arg(cells.size())
                        .arg(kMaxSheetRows));
    if (columns > kMaxSheetColumns)
        return fail(QStringLiteral("%1 columns do not fit an .xls sheet (%2 at most)")
                        .arg(columns)
                        .arg(kMaxSheetColumns));

    SharedStrings sst;
    // A plain decimal number is a number cell whose format shows its
    // decimals; every other text a string cell.
    struct Cell {
        uint16_t row, column;
        uint32_t string = 0;
        std::optional<SheetNumber> number;
    };
    QList<Cell> cellRecords;
    QList<int> numberDecimals; // the number formats in use, in order
    for (qsizetype r = 0; r < cells.size(); ++r)
        for (qsizetype c = 0; c < cells[r].size(); ++c) {
            const QString& text = cells[r][c];
            if (text.isEmpty())
                continue;
            if (const std::optional<SheetNumber> n = sheetNumberOf(text)) {
                if (!numberDecimals.contains(n->decimals))
                    numberDecimals.append(n->decimals);
                cellRecords.append({uint16_t(r), uint16_t(c), 0, n});
                continue;
            }
            cellRecords.append(
                {uint16_t(r), uint16_t(c), sst.add(text.left(kMaxStringLength)), {}});
        }

    QByteArray out;
    // Workbook globals.
    record(out, kBof, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200); // UTF-16
        record(out, kCodePage, d);
    }
    {
        QByteArray d;
        put16(d, 0);      // left
        put16(d, 0);      // top
        put16(d, 0x4000); // width
        put16(d, 0x2000); // height
        put16(d, 0x0038); // horizontal and vertical scroll bars, sheet tabs
        put16(d, 0);      // the sheet shown
        put16(d, 0);      // the first tab shown
        put16(d, 1);      // one tab selected
        put16(d, 600);    // tab bar width, per mille
        record(out, kWindow1, d);
    }
    for (int i = 0; i < 4; ++i) // fonts 0 to 3 (the format has no font 4)
        record(out, kFont, font());
    // Number formats "0", "0.0", "0.00", ... as user formats from 164 on.
    auto numberFormatIndex = [](int decimals) { return uint16_t(164 + decimals); };
    for (int decimals : numberDecimals) {
        QByteArray d;
        const QByteArray code = sheetNumberFormat(decimals);
        put16(d, numberFormatIndex(decimals));
        put16(d, uint16_t(code.size()));
        put8(d, 0); // one byte a character
        d.append(code);
        record(out, kFormat, d);
    }
    for (int i = 0; i < 15; ++i) // the 15 style formats a workbook starts with
        record(out, kXf, xf(true));
    record(out, kXf, xf(false));        // format 15: every text cell
    for (int decimals : numberDecimals) // formats 16 on: the number cells
        record(out, kXf, xf(false, numberFormatIndex(decimals)));
    {
        QByteArray d;
        put16(d, 0x8000); // built-in style of format 0
        put8(d, 0);       // "Normal"
        put8(d, 0xFF);
        record(out, kStyle, d);
    }
    qsizetype sheetPositionAt = 0;
    {
        QByteArray d;
        put32(d, 0); // where the sheet starts, filled in below
        put8(d, 0);  // visible
        put8(d, 0);  // a worksheet
        putShortString(d, "Sheet1");
        sheetPositionAt = out.size() + 4;
        record(out, kBoundSheet, d);
    }
    sst.write(out);
    record(out, kEof, {});

    // The sheet.
    set32(out, sheetPositionAt, uint32_t(out.size()));
    record(out, kBof, bof(0x0010));
    {
        QByteArray d;
        put32(d, 0);
        put32(d, uint32_t(cells.size())); // one past the last row
        put16(d, 0);
        put16(d, uint16_t(columns)); // one past the last column
        put16(d, 0);
        record(out, kDimensions, d);
    }
    {
        QByteArray d;
        put16(d, 0x06B6); // grid, headers, zeros, outline symbols; selected and shown
        put16(d, 0);      // top row
        put16(d, 0);      // left column
        put16(d, 64);     // grid colour: automatic
        put16(d, 0);
        put16(d, 0); // zoom of the page break preview: default
        put16(d, 0); // zoom: default
        put32(d, 0);
        record(out, kWindow2, d);
    }
    for (const Cell& cell : cellRecords) {
        QByteArray d;
        put16(d, cell.row);
        put16(d, cell.column);
        if (cell.number) {
            put16(d, uint16_t(16 + numberDecimals.indexOf(cell.number->decimals)));
            uint64_t bits = 0;
            std::memcpy(&bits, &cell.number->value, sizeof bits);
            put32(d, uint32_t(bits));
            put32(d, uint32_t(bits >> 32));
            record(out, kNumber, d);
            continue;
        }
        put16(d, 15);
        put32(d, cell.string);
        record(out, kLabelSst, d);
    }
    record(out, kEof, {});
    return out;
}

// ---- the compound file ----

namespace {

constexpr int kSector = 512;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;
constexpr int kEntriesPerSector = kSector / 4;
constexpr qsizetype kMiniStreamCutoff = 4096;

qsizetype sectorsFor(qsizetype bytes) {
    return (bytes + kSector - 1) / kSector;
}

void directoryEntry(QByteArray& out, const QString& name, int type, uint32_t child, uint32_t start,
                    uint32_t size) {
    QByteArray e;
    for (QChar c : name)
        put16(e, c.unicode());
    put16(e, 0);
    e.append(64 - e.size(), '\0');
    put16(e, uint16_t(name.size() + 1) * 2);
    put8(e, type);
    put8(e, 1);          // black
    put32(e, kNoStream); // left sibling
    put32(e, kNoStream); // right sibling
    put32(e, child);     // child
    e.append(16, '\0');  // class id
    put32(e, 0);         // state bits
    e.append(16, '\0');  // creation and modification times
    put32(e, start);
    put32(e, size);
    put32(e, 0); // high half of the size
    out.append(e);
}

void unusedEntry(QByteArray& out) {
    QByteArray e(128, '\0');
    set32(e, 68, kNoStream);
    set32(e, 72, kNoStream);
    set32(e, 76, kNoStream);
    out.append(e);
}

} // namespace

QByteArray compoundFile(const QByteArray& workbook) {
    QByteArray stream = workbook;
    if (stream.size() < kMiniStreamCutoff)
        stream.append(kMiniStreamCutoff - stream.size(), '\0');

    const qsizetype streamSectors = sectorsFor(stream.size());
    const qsizetype directorySectors = 1;
    // The allocation table covers every sector including its own and those
    // of the table of its places beyond the first 109.
    qsizetype fatSectors = 1;
    qsizetype difatSectors = 0;
    for (;;) {
        const qsizetype total = streamSectors + directorySectors + fatSectors + difatSectors;
        const qsizetype needFat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        const qsizetype needDifat =
            needFat > kHeaderDifat
                ? (needFat - kHeaderDifat + kEntriesPerSector - 2) / (kEntriesPerSector - 1)
                : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const uint32_t directoryStart = uint32_t(streamSectors);
    const uint32_t fatStart = directoryStart + uint32_t(directorySectors);
    const uint32_t difatStart = fatStart + uint32_t(fatSectors);

    QByteArray out;
    // Header.
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0'); // class id
    put16(out, 0x003E);   // minor version
    put16(out, 0x0003);   // major version 3
    put16(out, 0xFFFE);   // little endian
    put16(out, 9);        // 512-byte sectors
    put16(out, 6);        // 64-byte mini sectors
    out.append(6, '\0');
    put32(out, 0); // directory sectors (always 0 in version 3)
    put32(out, uint32_t(fatSectors));
    put32(out, directoryStart);
    put32(out, 0); // transactions
    put32(out, uint32_t(kMiniStreamCutoff));
    put32(out, kEndOfChain); // no mini allocation table
    put32(out, 0);
    put32(out, difatSectors ? difatStart : kEndOfChain);
    put32(out, uint32_t(difatSectors));
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(out, i < fatSectors ? fatStart + uint32_t(i) : kFreeSector);

    // The stream.
    out.append(stream);
    out.append(streamSectors * kSector - stream.size(), '\0');

    // The directory: the root, the stream, two unused entries.
    directoryEntry(out, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directoryEntry(out, QStringLiteral("Workbook"), 2, kNoStream, 0, uint32_t(stream.size()));
    unusedEntry(out);
    unusedEntry(out);

    // The allocation table.
    QByteArray fat;
    for (qsizetype i = 0; i < streamSectors; ++i)
        put32(fat, i + 1 < streamSectors ? uint32_t(i + 1) : kEndOfChain);
    put32(fat, kEndOfChain); // the directory
    for (qsizetype i = 0; i < fatSectors; ++i)
        put32(fat, kFatSector);
    for (qsizetype i = 0; i < difatSectors; ++i)
        put32(fat, kDifatSector);
    while (fat.size() < fatSectors * kSector)
        put32(fat, kFreeSector);
    out.append(fat);

    // The places of the allocation table's sectors beyond the first 109.
    for (qsizetype d = 0; d < difatSectors; ++d) {
        QByteArray sector;
        for (qsizetype i = 0; i < kEntriesPerSector - 1; ++i) {
            const qsizetype fatIndex = kHeaderDifat + d * (kEntriesPerSector - 1) + i;
            put32(sector, fatIndex < fatSectors ? fatStart + uint32_t(fatIndex) : kFreeSector);
        }
        put32(sector, d + 1 < difatSectors ? difatStart + uint32_t(d + 1) : kEndOfChain);
        out.append(sector);
    }
    return out;
}

} // namespace measure::xls
