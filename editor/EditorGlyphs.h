#pragma once

// The pictures of the editor's and the processing toolbar's buttons and
// of the style menus' items, drawn here so they scale with no image files.

#include "editor/EditorTypes.h"

#include <QColor>
#include <QPixmap>

namespace editor {

constexpr int kGlyphSize = 20;

// The glyph of a toolbar button, by the button's object name; a plain
// square for a name it does not know.
QPixmap buttonGlyph(const char* objectName);
// The colour buttons show their colour.
QPixmap colourGlyph(const QColor& colour, const char* objectName);
// The items of the three style menus and the draw-style button.
QPixmap lineStyleGlyph(const LineStyleItem& item);
QPixmap brushStyleGlyph(const BrushStyleItem& item);
QPixmap drawStyleGlyph(EditTool tool);

} // namespace editor
