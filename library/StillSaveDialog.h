#pragma once

// The save dialog of a still: BMP and JPEG filters, the proposed name in
// the proposed folder, a question before replacing a file.

#include "library/StillSaving.h"

class QWidget;

namespace library {

std::optional<QString> runStillSaveDialog(QWidget* parent, const SaveDialogRequest& request);

} // namespace library
