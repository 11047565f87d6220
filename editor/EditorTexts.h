#pragma once

// The language tables of the processing toolbar, the editor's toolbars
// and menus, and the view's popup menu: which control takes which text.

#include "lang/Retranslate.h"

#include <span>

namespace editor {

std::span<const lang::TextBinding> imageProcessTexts();
std::span<const lang::TextBinding> imageEditTexts();
std::span<const lang::TextBinding> editorViewTexts();

// Keys the editor reads by name at run time (dialog titles, questions).
std::span<const char* const> editorFixedKeys();

} // namespace editor
