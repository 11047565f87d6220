#pragma once

// Measurement tables made to cost a reader gigabytes: small files whose
// parts inflate to hundreds of megabytes of XML, nest millions of elements
// deep, or name one long text in every cell; and text tables of nothing but
// line ends or tabs. The workbooks are zipped from generated streams, so
// making them costs no memory.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace hostile {

// A part's bytes: head, then `unit` `count` times, then tail.
struct PartStream {
    QByteArray head, unit, tail;
    qint64 count = 0;
    qint64 total() const { return head.size() + unit.size() * count + tail.size(); }
};

struct StreamState {
    PartStream part;
    qint64 at = 0;
};

inline zip_int64_t streamPart(void* user, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* s = static_cast<StreamState*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        zip_uint64_t done = 0;
        const qint64 total = s->part.total();
        while (done < length && s->at < total) {
            const qint64 headEnd = s->part.head.size();
            const qint64 unitsEnd = headEnd + s->part.unit.size() * s->part.count;
            const QByteArray* piece;
            qint64 offset;
            if (s->at < headEnd) {
                piece = &s->part.head;
                offset = s->at;
            } else if (s->at < unitsEnd) {
                piece = &s->part.unit;
                offset = (s->at - headEnd) % s->part.unit.size();
            } else {
                piece = &s->part.tail;
                offset = s->at - unitsEnd;
            }
            const qint64 n = std::min<qint64>(piece->size() - offset, qint64(length - done));
            std::memcpy(out + done, piece->constData() + offset, size_t(n));
            done += zip_uint64_t(n);
            s->at += n;
        }
        return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(s->part.total());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// A zip archive of the named parts, in memory.
inline QByteArray zipParts(const std::vector<std::pair<const char*, PartStream>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, part] : parts) {
        zip_source_t* source =
            zip_source_function_create(streamPart, new StreamState{part, 0}, &error);
        zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QByteArray bytes;
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    bytes.resize(qsizetype(st.size));
    zip_source_open(buffer);
    zip_source_read(buffer, bytes.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

inline PartStream plain(const QByteArray& text) {
    return {text, QByteArray(" "), QByteArray(), 0};
}

inline const QByteArray kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
    "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
inline const QByteArray kSheetTail = "</sheetData></worksheet>";
inline const QByteArray kCharsetRows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>0</t></is>"
                                       "</c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>"
                                       "Sans</t></is></c></row>";

// sharedStrings.xml of `<si><t>a</t></si>` repeated to 250 MiB.
inline QByteArray sharedStringsBomb() {
    const QByteArray unit = "<si><t>a</t></si>";
    PartStream sst{"<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                   "spreadsheetml/2006/main\">",
                   unit, "</sst>", (qint64(250) << 20) / unit.size()};
    return zipParts({{"xl/sharedStrings.xml", sst},
                     {"xl/worksheets/sheet1.xml", plain(kSheetHead + kCharsetRows + kSheetTail)}});
}

// A 250 MiB sheet1.xml: one row after another, each with one text cell.
inline QByteArray sheetBomb() {
    const QByteArray unit = "<row><c t=\"inlineStr\"><is><t>1.5</t></is></c></row>";
    return zipParts(
        {{"xl/worksheets/sheet1.xml",
          {kSheetHead + kCharsetRows, unit, kSheetTail, (qint64(250) << 20) / unit.size()}}});
}

// A sheet nested 33 million elements deep.
inline QByteArray nestingBomb() {
    return zipParts({{"xl/worksheets/sheet1.xml",
                      {kSheetHead + kCharsetRows, "<x>", QByteArray(), 33'000'000}}});
}

// 65,533 rows of 32 cells, every one naming the same 32,767-character
// shared string: a small file that loaded into a table which could not be
// saved.
inline QByteArray longSharedStringTable() {
    const QByteArray sst = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats."
                           "org/spreadsheetml/2006/main\"><si><t>" +
                           QByteArray(32767, 'w') + "</t></si></sst>";
    QByteArray row = "<row>";
    for (int c = 0; c < 32; ++c)
        row += "<c t=\"s\"><v>0</v></c>";
    row += "</row>";
    return zipParts(
        {{"xl/sharedStrings.xml", plain(sst)},
         {"xl/worksheets/sheet1.xml", {kSheetHead + kCharsetRows, row, kSheetTail, 65533}}});
}

// A text table whose rows are 63 MiB of line feeds, or one line of tabs.
inline QByteArray textOf(char filler) {
    QByteArray bytes = "0\r\nSans\r\n";
    bytes += QByteArray(63 << 20, filler);
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace hostile
