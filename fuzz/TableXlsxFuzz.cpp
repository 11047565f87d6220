// libFuzzer harness for the measurement table's .xlsx reader (libzip and
// pugixml): any bytes are read as a workbook; a table the reader takes goes
// through the table window's model, and written back with libxlsxwriter it
// must read back the same.
#include "TableFuzzCommon.h"

#include "platform/DiagnosticLog.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto content = measure::decodeXlsxTable(bytes);
    if (content) {
        fuzzing::exerciseTable(*content, size);
        fuzzing::checkWorkbookRoundTrip(*content, measure::encodeXlsxTable,
                                        measure::decodeXlsxTable);
    }
    platform::DiagnosticLog::clear();
    return 0;
}
