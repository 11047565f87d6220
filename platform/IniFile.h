#pragma once

#include "platform/DataFile.h"

#include <QString>
#include <optional>
#include <vector>

namespace platform {

// An INI file held in memory with its sections and keys in file order.
// Section and key names compare case-insensitively, as profile files always
// have; values are trimmed and cut at kMaxValueLength characters. Written as
// UTF-8, read as UTF-8 or UTF-16LE with byte order mark.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;
    // No real INI file of the program comes near this; a bigger one is
    // refused unread.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // Parses any bytes; lines that are neither a section, a key nor a
    // comment are skipped, so a damaged file yields whatever is readable.
    static IniFile parse(const QByteArray& bytes);

    // Reads the file at `path` as readDataFile does. A file that does not
    // exist or cannot be read yields an empty IniFile; `read` (when given)
    // tells which, with the reason.
    static IniFile load(const QString& path, DataFileRead* read = nullptr);

    std::optional<QString> value(const QString& section, const QString& key) const;
    // Sets a value, keeping the place of an existing key; a new key goes to
    // the end of its section, a new section to the end of the file.
    void setValue(const QString& section, const QString& key, const QString& value);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QByteArray serialize() const;
    bool save(const QString& path, FileError* error = nullptr) const;

    // Reads, changes one key and writes the file back atomically. A file
    // that is there but cannot be read is left alone.
    static bool writeKey(const QString& path, const QString& section, const QString& key,
                         const QString& value, FileError* error = nullptr);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    std::vector<Section> sections_;
};

} // namespace platform
