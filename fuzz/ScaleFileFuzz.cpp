// libFuzzer harness for the scale-file reader: any bytes are decoded as the
// line file they claim to be, every record is read and put in force, and a
// record written back must read back the same.
#include "measure/ScaleFile.h"
#include "measure/ScaleLibrary.h"
#include "measure/ScaleUnits.h"

#include "platform/DiagnosticLog.h"
#include "platform/LineFile.h"
#include "platform/TextCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = platform::splitLines(platform::decodeText(bytes));

    measure::ScaleStore store(QStringLiteral("/nonexistent-fuzz-dir/"),
                              QStringLiteral("/nonexistent-fuzz-dir/Sys/DefScaleData.ini"));
    store.setLines(lines);
    (void)measure::looksLikeScaleFile(lines);
    (void)store.names();
    store.repairDefaults(size % 2 == 0);
    for (int i = 0; i < store.recordCount() && i < 64; ++i) {
        QStringList problems;
        const measure::ScaleRecord r = store.record(i, &problems);
        measure::ScaleState state;
        state.DetectedMonitorWidthCm = static_cast<float>(size % 100);
        measure::applyScaleRecord(state, r);
        for (int unit = 0; unit < measure::kUnitCount; ++unit)
            (void)measure::formatScaleLength(unit, state.lengthH(unit));
        (void)measure::monitorWidthSpinValue(state.MonitorWidthCm, state.MonitorWidthUnit);

        // What is written must read back unchanged and without complaint.
        const QStringList written = r.toLines();
        if (written.size() != measure::kLinesPerScaleRecord)
            __builtin_trap();
        QStringList again;
        const measure::ScaleRecord reread = measure::ScaleRecord::fromLines(written, 0, &again);
        measure::ScaleRecord expected = r;
        expected.ScaleNumber = 1;
        if (!(reread == expected) || !again.isEmpty())
            __builtin_trap();
    }
    if (store.recordCount() > 3) {
        store.renameRecord(3, QString::fromUtf8(bytes.left(40)));
        store.deleteRecord(3);
    }
    store.appendRecord(store.record(0));
    if (store.lines().size() % measure::kLinesPerScaleRecord != 0)
        __builtin_trap();
    platform::DiagnosticLog::clear();
    return 0;
}
