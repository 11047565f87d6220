// libFuzzer harness for the measurement table's .xls reader: any bytes are
// read as a workbook. libfreexl reads it in a child process, so a workbook
// that crashes or hangs libfreexl must come back as a refusal, never take
// this process with it. A table the reader takes goes through the table
// window's model, and written back by our BIFF8 writer it must read back
// the same. At exit the harness tells how many inputs the child died on.
#include "TableFuzzCommon.h"

#include "measure/SheetNumbers.h"

#include "platform/DiagnosticLog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

extern "C" void __sanitizer_set_report_fd(void* fd);
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

// The reader's child is a copy of this process, sanitizers and fuzzer
// included: when libfreexl trips a sanitizer there, the child must die
// quietly (no report, no crash input written by the fuzzer's handler), and
// the parent counts it.
int devNull = -1;
void dieQuietly() {
    ::_exit(86);
}
void quietChild() {
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(devNull)));
    __sanitizer_set_death_callback(dieQuietly);
}

size_t readerDied = 0;
size_t accepted = 0;

void report() {
    std::fprintf(stderr, "table_xls: %zu inputs accepted, the freexl child died on %zu\n", accepted,
                 readerDied);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        return std::atexit(report) == 0 && ::pthread_atfork(nullptr, nullptr, quietChild) == 0;
    }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The scan of the number formats, in this process, on every input, also
    // on those libfreexl refuses.
    (void)measure::xlsNumberDecimals(bytes);
    QString error;
    const auto content = measure::decodeXlsTable(bytes, &error);
    if (!content) {
        if (error.contains(QLatin1String("failed on it")))
            ++readerDied;
    } else {
        ++accepted;
        fuzzing::exerciseTable(*content, size);
        fuzzing::checkWorkbookRoundTrip(*content, measure::encodeXlsTable, measure::decodeXlsTable);
    }
    platform::DiagnosticLog::clear();
    return 0;
}
