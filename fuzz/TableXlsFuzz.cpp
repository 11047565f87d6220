// libFuzzer harness for the measurement table's .xls reader: any bytes are
// read as a workbook. libfreexl reads it in a child process, so a workbook
// that crashes or hangs libfreexl must come back as a refusal, never take
// this process with it. A table the reader takes goes through the table
// window's model, and written back by our BIFF8 writer it must read back
// the same. At exit the harness tells how many inputs the child died on.
#include "TableFuzzCommon.h"

#include "platform/DiagnosticLog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

size_t readerDied = 0;
size_t accepted = 0;

void report() {
    std::fprintf(stderr, "table_xls: %zu inputs accepted, the freexl child died on %zu\n", accepted,
                 readerDied);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] { return std::atexit(report) == 0; }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto content = measure::decodeXlsTable(bytes, &error);
    if (!content) {
        if (error.contains(QLatin1String("failed on it")))
            ++readerDied;
    } else {
        ++accepted;
        fuzzing::exerciseTable(*content, size);
        const QByteArray written = measure::encodeXlsTable(*content);
        fuzzing::check(!written.isEmpty());
        const auto again = measure::decodeXlsTable(written);
        fuzzing::check(again.has_value());
        fuzzing::check(again->charset == content->charset);
        fuzzing::check(again->fontName == content->fontName);
        fuzzing::check(fuzzing::trimmed(again->rows) == fuzzing::trimmed(content->rows));
    }
    platform::DiagnosticLog::clear();
    return 0;
}
