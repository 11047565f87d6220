/*
 * Keeps an INI file in memory and moves it between bytes and disk. parse turns decoded text into
 * ordered sections of key/value entries, and load wraps it around readDataFile. value and setValue
 * look names up case-insensitively through findSection, and serialize and save write the whole
 * structure back. writeKey chains load, setValue and save, so comments and skipped lines of the
 * original file are not carried into the rewritten one.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString cutValue(QString value) {
    value = value.trimmed();
    // Trimming comes first, so the 2047-character limit counts only the value without its
    // surrounding spaces.
    if (value.size() > IniFile::kMaxValueLength)
        value.truncate(IniFile::kMaxValueLength);
    return value;
}

} // namespace

IniFile IniFile::parse(const QByteArray& bytes) {
    IniFile ini;
    Section* current = nullptr;
    for (const QString& raw : splitLines(decodeText(bytes))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A line that opens with '[' but has no ']' is dropped; any text after ']' is ignored.
            if (close < 0)
                continue;
            const QString name = line.mid(1, close - 1).trimmed();
            // A repeated section name reopens the first section of that name, so its keys merge
            // into it.
            current = ini.findSection(name);
            if (!current) {
                ini.sections_.push_back(Section{name, {}});
                // current is taken only after the push_back, because growing sections_ may move
                // every Section it holds.
                current = &ini.sections_.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Keys before any section header are dropped. An eq of 0 means the line starts with '='
        // and has no key. Example: "Width = 52 " gives key "Width" and value "52".
        if (eq <= 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = cutValue(line.mid(eq + 1));
        // The first occurrence of a key wins, as with the profile functions.
        bool seen = false;
        for (const Entry& e : current->entries)
            seen = seen || sameName(e.key, key);
        if (!seen && !key.isEmpty())
            current->entries.push_back(Entry{key, value});
    }
    return ini;
}

IniFile IniFile::load(const QString& path, DataFileRead* read) {
    DataFileRead result = readDataFile(path, kMaxFileBytes);
    IniFile ini = result.status == ReadStatus::Ok ? parse(result.bytes) : IniFile{};
    if (read) {
        // The caller learns only the status and the error; the bytes are dropped rather than
        // handed back.
        result.bytes.clear();
        *read = std::move(result);
    }
    return ini;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    for (const Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (sameName(e.key, key))
                return e.value;
    // A key that is present with an empty value still returns an empty string, not nullopt.
    return std::nullopt;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    // Line breaks inside a value would split it into lines of their own.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    clean = cutValue(clean);
    for (Entry& e : s->entries)
        if (sameName(e.key, key)) {
            e.value = clean;
            return;
        }
    s->entries.push_back(Entry{key, clean});
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            names << e.key;
    return names;
}

QByteArray IniFile::serialize() const {
    QString text;
    for (const Section& s : sections_) {
        // Lines end in LF only, and an empty section still gets its header line.
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries)
            text += e.key + u'=' + e.value + u'\n';
    }
    return text.toUtf8();
}

bool IniFile::save(const QString& path, FileError* error) const {
    return writeFileAtomically(path, serialize(), error);
}

bool IniFile::writeKey(const QString& path, const QString& section, const QString& key,
                       const QString& value, FileError* error) {
    DataFileRead read;
    IniFile ini = load(path, &read);
    // A missing file is treated as empty, so the key creates it. Any other failure returns the
    // read error and writes nothing.
    if (read.status != ReadStatus::Ok && read.status != ReadStatus::Missing) {
        if (error)
            *error = read.error;
        return false;
    }
    ini.setValue(section, key, value);
    return ini.save(path, error);
}

} // namespace platform
