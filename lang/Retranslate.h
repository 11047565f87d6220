#pragma once

// One language pass for every window: each window keeps a table beside it
// that names which of its objects takes which text, and Retranslate walks
// that table. The walk sets Qt properties by name, so it needs no widget
// types and works on any QObject tree.

#include <QString>
#include <QStringList>

#include <span>

class QObject;

namespace lang {

struct TextBinding {
    const char* objectName; // nullptr or "": the root object itself
    const char* key;        // language key, e.g. "OpenFile->Caption"
    const char* property;   // "text", "toolTip", "title", "windowTitle", ...
};

// The text of `key` in the current language; when the current language
// lacks it, the English text; when English lacks it too, `fallback`. Shown
// texts use this, so a damaged or half-translated file never leaves a blank
// button or message.
QString textOr(const QString& key, const QString& fallback = {});

// Applies every binding under `root`. An object that keeps its text when a
// key is missing everywhere keeps the caption it was built with. Returns the
// object names the table names but the tree lacks (empty when all exist),
// so a mistyped name shows up in tests instead of silently doing nothing.
QStringList Retranslate(QObject& root, std::span<const TextBinding> table);

} // namespace lang
