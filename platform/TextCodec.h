#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes a text file's bytes: UTF-16LE when it starts with the FF FE byte
// order mark, otherwise UTF-8 (with or without its BOM). Invalid sequences
// become U+FFFD; nothing here can fail on arbitrary input.
QString decodeText(const QByteArray& bytes);

// UTF-16LE with byte order mark, the form of the program's line files.
QByteArray encodeUtf16LeWithBom(const QString& text);

} // namespace platform
