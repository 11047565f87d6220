// libFuzzer harness for the measurement table's text file: any bytes are
// decoded as the line file they claim to be; a table the reader takes goes
// through the table window's model, and written back it must read back the
// same.
#include "TableFuzzCommon.h"

#include "platform/DiagnosticLog.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto content = measure::decodeTableText(bytes);
    if (content) {
        fuzzing::exerciseTable(*content, size);
        const auto again = measure::decodeTableText(measure::encodeTableText(*content));
        fuzzing::check(again.has_value());
        fuzzing::check(again->charset == content->charset);
        fuzzing::check(again->rows == content->rows);
        QString font = content->fontName;
        font.replace(u'\t', u' ');
        fuzzing::check(again->fontName == font);
    }
    platform::DiagnosticLog::clear();
    return 0;
}
