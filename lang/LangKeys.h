#pragma once

// The fixed keys of the language files: every text the code shows by name
// at run time (messages, dialog texts, state-dependent hints, list items),
// in the order the language pass reads them. The texts of controls named
// "<control>->Caption" or "->Hint" come from each window's text table
// instead. A test checks that every shipped language has all of them and
// that the code uses no key missing here.

#include <span>

namespace lang {

std::span<const char* const> fixedKeys();

} // namespace lang
