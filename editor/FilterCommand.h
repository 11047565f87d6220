#pragma once

// The filter command without a window:
//   kq --filter grey|complement=P|edge|binary=P|highpass IN OUT
// reads a BMP or JPEG still, runs the filter the image-processing toolbar
// runs (P is its scroll-bar value, 0..255), writes OUT as BMP or JPEG by
// its extension (atomically: a failed write leaves an older OUT intact),
// prints OUT's absolute path and returns 0; otherwise prints one line why
// and returns a non-zero code.

#include "editor/Filters.h"

#include <QString>

#include <optional>

class QTextStream;

namespace editor {

enum FilterExit {
    kFilterOk = 0,
    kFilterUsage = 1, // the filter or a file name is not what is asked
    kFilterWrite = 4, // OUT could not be written
    kFilterInput = 5, // IN could not be read as a BMP or JPEG still
};

struct FilterSpec {
    ProcMode mode = ProcMode::None;
    int parameter = 0;
};

// "grey", "complement=P", "edge", "binary=P" or "highpass", exactly; P is
// a whole number 0..255. Nothing, with `why` set, for anything else.
std::optional<FilterSpec> parseFilterSpec(const QString& text, QString* why = nullptr);

// JPEG stills are written at this quality, as the capture command does.
constexpr int kFilterJpegQuality = 90;

int runFilterCommand(const QString& filter, const QString& input, const QString& output,
                     QTextStream& out, QTextStream& err);

} // namespace editor
