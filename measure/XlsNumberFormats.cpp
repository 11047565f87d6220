// The number formats of an .xls workbook's first sheet, for the number
// cells that show a fixed count of decimals. libfreexl reads the cells'
// values but not their formats, so the workbook stream is found in the
// compound file and its format, cell-format and number-cell records are
// read here. The file is outside input: every place and every length is
// checked against what the file holds, every sector chain is cut at the
// file's sector count, and anything odd gives no formats (the numbers then
// read with 15 significant digits) rather than a guess.

#include "measure/SheetNumbers.h"

#include "measure/MeasureTable.h"

#include <QList>

#include <cstdint>
#include <cstring>

namespace measure {

namespace {

uint16_t get16(const QByteArray& b, qsizetype at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t get32(const QByteArray& b, qsizetype at) {
    return uint32_t(get16(b, at)) | uint32_t(get16(b, at + 2)) << 16;
}

// ---- the compound file ----

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr qsizetype kHeaderSize = 512;
constexpr int kHeaderDifat = 109;
constexpr qsizetype kDirectoryEntry = 128;
constexpr uint8_t kStreamEntry = 2;
constexpr uint8_t kRootEntry = 5;

class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& file) : file_(file) {}

    // The bytes of the stream `name`; nothing when the file is no compound
    // file, the stream is missing or a chain is broken.
    std::optional<QByteArray> stream(const QString& name) {
        if (!readHeader() || !readFat())
            return std::nullopt;
        const std::optional<QByteArray> directory = sectors(firstDirectory_, file_.size(), false);
        if (!directory || directory->size() < kDirectoryEntry)
            return std::nullopt;
        const qsizetype entries = directory->size() / kDirectoryEntry;
        if (uint8_t((*directory)[66]) != kRootEntry)
            return std::nullopt;
        const uint32_t rootStart = get32(*directory, 116);
        const uint32_t rootSize = get32(*directory, 120);
        for (qsizetype e = 1; e < entries; ++e) {
            const qsizetype at = e * kDirectoryEntry;
            if (uint8_t((*directory)[at + 66]) != kStreamEntry)
                continue;
            const int nameBytes = get16(*directory, at + 64);
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2)
                continue;
            QString entryName;
            for (int i = 0; i + 2 < nameBytes; i += 2)
                entryName += QChar(char16_t(get16(*directory, at + i)));
            if (entryName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const uint32_t start = get32(*directory, at + 116);
            const uint32_t size = get32(*directory, at + 120);
            if (size > file_.size() || rootSize > file_.size())
                return std::nullopt;
            if (size >= miniCutoff_)
                return sectors(start, size, true);
            return miniStream(rootStart, rootSize, start, size);
        }
        return std::nullopt;
    }

private:
    bool readHeader() {
        if (file_.size() < kHeaderSize ||
            std::memcmp(file_.constData(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return false;
        const int shift = get16(file_, 30);
        if (shift != 9 && shift != 12)
            return false;
        sectorSize_ = qsizetype(1) << shift;
        if (get16(file_, 32) != 6)
            return false;
        sectors_ = file_.size() / sectorSize_ - 1;
        if (sectors_ <= 0)
            return false;
        fatSectors_ = get32(file_, 44);
        firstDirectory_ = get32(file_, 48);
        miniCutoff_ = get32(file_, 56);
        firstMiniFat_ = get32(file_, 60);
        firstDifat_ = get32(file_, 68);
        return fatSectors_ > 0 && fatSectors_ <= uint32_t(sectors_);
    }

    // One whole sector; nothing for a sector outside the file.
    std::optional<QByteArray> sector(uint32_t s) const {
        if (qsizetype(s) >= sectors_)
            return std::nullopt;
        return file_.mid((qsizetype(s) + 1) * sectorSize_, sectorSize_);
    }

    bool readFat() {
        QList<uint32_t> fatSectors;
        for (int i = 0; i < kHeaderDifat && uint32_t(fatSectors.size()) < fatSectors_; ++i)
            fatSectors.append(get32(file_, 76 + 4 * i));
        uint32_t next = firstDifat_;
        const int perSector = int(sectorSize_ / 4);
        for (qsizetype steps = 0;
             uint32_t(fatSectors.size()) < fatSectors_ && next <= kMaxRegularSector; ++steps) {
            const std::optional<QByteArray> difat = sector(next);
            if (!difat || steps >= sectors_)
                return false;
            for (int i = 0; i < perSector - 1 && uint32_t(fatSectors.size()) < fatSectors_; ++i)
                fatSectors.append(get32(*difat, 4 * i));
            next = get32(*difat, 4 * (perSector - 1));
        }
        if (uint32_t(fatSectors.size()) < fatSectors_)
            return false;
        // Entries past the file's last sector could only name sectors that
        // do not exist.
        fat_.reserve(sectors_);
        for (uint32_t s : fatSectors) {
            const std::optional<QByteArray> bytes = sector(s);
            if (!bytes)
                return false;
            for (int i = 0; i < perSector && fat_.size() < sectors_; ++i)
                fat_.append(get32(*bytes, 4 * i));
        }
        return true;
    }

    // The sectors of a chain, up to `limit` bytes; with `whole` the chain
    // must hold that many. A chain of more steps than the file has sectors
    // runs in a loop.
    std::optional<QByteArray> sectors(uint32_t start, qsizetype limit, bool whole) const {
        QByteArray out;
        uint32_t s = start;
        for (qsizetype steps = 0; s != kEndOfChain && out.size() < limit; ++steps) {
            const std::optional<QByteArray> bytes = sector(s);
            if (!bytes || steps >= sectors_ || qsizetype(s) >= fat_.size())
                return std::nullopt;
            out.append(*bytes);
            s = fat_[s];
        }
        if (whole && out.size() < limit)
            return std::nullopt;
        out.truncate(std::min(out.size(), limit));
        return out;
    }

    // A small stream lives in 64-byte pieces of the mini stream, which is
    // the root entry's stream, chained by the mini allocation table.
    std::optional<QByteArray> miniStream(uint32_t rootStart, uint32_t rootSize, uint32_t start,
                                         uint32_t size) const {
        constexpr qsizetype kMiniSector = 64;
        const std::optional<QByteArray> container = sectors(rootStart, rootSize, true);
        const std::optional<QByteArray> table = sectors(firstMiniFat_, file_.size(), false);
        if (!container || !table)
            return std::nullopt;
        const qsizetype pieces = container->size() / kMiniSector;
        QByteArray out;
        uint32_t s = start;
        for (qsizetype steps = 0; s != kEndOfChain && out.size() < size; ++steps) {
            if (steps >= pieces || qsizetype(s) >= pieces || 4 * (qsizetype(s) + 1) > table->size())
                return std::nullopt;
            out.append(container->constData() + qsizetype(s) * kMiniSector, kMiniSector);
            s = get32(*table, 4 * qsizetype(s));
        }
        if (out.size() < size)
            return std::nullopt;
        out.truncate(size);
        return out;
    }

    const QByteArray& file_;
    qsizetype sectorSize_ = 512;
    qsizetype sectors_ = 0;
    uint32_t fatSectors_ = 0;
    uint32_t firstDirectory_ = kEndOfChain;
    uint32_t miniCutoff_ = 4096;
    uint32_t firstMiniFat_ = kEndOfChain;
    uint32_t firstDifat_ = kEndOfChain;
    QList<uint32_t> fat_;
};

// ---- the workbook stream ----

enum Record : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kBoundSheet = 0x0085,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
};
constexpr qsizetype kMaxRecordData = 8224;

// The built-in formats that show fixed decimals: 1 "0", 2 "0.00".
int builtInDecimals(int format) {
    return format == 1 ? 0 : format == 2 ? 2 : -1;
}

// A FORMAT record's text: its index, then a string of 16-bit length with
// one flag byte (bit 0: two bytes a character).
std::optional<QString> formatCode(const QByteArray& d) {
    if (d.size() < 5)
        return std::nullopt;
    const int length = get16(d, 2);
    const bool wide = uint8_t(d[4]) & 1;
    if (5 + qsizetype(length) * (wide ? 2 : 1) > d.size())
        return std::nullopt;
    QString code;
    for (int i = 0; i < length; ++i)
        code += wide ? QChar(char16_t(get16(d, 5 + 2 * i))) : QChar(uint8_t(d[5 + i]));
    return code;
}

} // namespace

CellDecimals xlsNumberDecimals(const QByteArray& file) {
    CellDecimals cells;
    CompoundFile compound(file);
    const std::optional<QByteArray> stream = compound.stream(QStringLiteral("Workbook"));
    if (!stream)
        return cells;
    const QByteArray& w = *stream;

    // The globals: formats by index, cell formats in order, the first sheet.
    QHash<int, int> formatDecimals;
    QList<int> xfDecimals;
    qsizetype firstSheet = -1;
    qsizetype at = 0;
    auto next = [&w, &at](uint16_t* type, QByteArray* data) {
        if (at + 4 > w.size())
            return false;
        *type = get16(w, at);
        const qsizetype size = get16(w, at + 2);
        if (size > kMaxRecordData || at + 4 + size > w.size())
            return false;
        *data = w.mid(at + 4, size);
        at += 4 + size;
        return true;
    };
    uint16_t type = 0;
    QByteArray data;
    if (!next(&type, &data) || type != kBof || data.size() < 4 || get16(data, 0) != 0x0600)
        return cells; // no BIFF8 workbook
    while (next(&type, &data) && type != kEof) {
        if (type == kFormat && data.size() >= 2) {
            if (const std::optional<QString> code = formatCode(data))
                formatDecimals.insert(get16(data, 0), decimalsOfNumberFormat(*code));
        } else if (type == kXf && data.size() >= 4) {
            const int format = get16(data, 2);
            xfDecimals.append(formatDecimals.value(format, builtInDecimals(format)));
        } else if (type == kBoundSheet && data.size() >= 4 && firstSheet < 0) {
            firstSheet = get32(data, 0);
        }
        if (xfDecimals.size() > 65536)
            return cells;
    }
    if (firstSheet < 0 || firstSheet >= w.size())
        return cells;

    // The first sheet's number cells.
    at = firstSheet;
    if (!next(&type, &data) || type != kBof)
        return {};
    const qsizetype maxRow = qsizetype(kMaxTableRows) + 2;
    auto note = [&](int row, int column, int xf) {
        const int decimals = xf < xfDecimals.size() ? xfDecimals[xf] : -1;
        if (decimals >= 0 && row < maxRow && column < kMaxTableColumns)
            cells.insert({row, column}, decimals);
    };
    while (next(&type, &data) && type != kEof) {
        if ((type == kNumber && data.size() >= 14) || (type == kRk && data.size() >= 10)) {
            note(get16(data, 0), get16(data, 2), get16(data, 4));
        } else if (type == kMulRk && data.size() >= 12) {
            const int row = get16(data, 0), first = get16(data, 2);
            const qsizetype count = (data.size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i)
                note(row, first + int(i), get16(data, 4 + 6 * i));
        }
    }
    return cells;
}

} // namespace measure
