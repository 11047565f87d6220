// libFuzzer harness for the settings file: any bytes are parsed as an INI
// file and read as the settings record with a fixed context. The INI text
// written back must parse to the same sections and keys, and the record
// written back must read back unchanged and without complaint.
#include "app/DefData.h"

#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

const app::SettingsContext& context() {
    // Default folders that exist, so the record written back keeps them.
    static const platform::FixedClock clock(QDate(2026, 12, 12));
    static const app::SettingsContext ctx{QStringLiteral("/tmp"), QStringLiteral("/tmp"),
                                          QStringLiteral("/tmp"), QStringLiteral("fuzzuser"),
                                          &clock};
    return ctx;
}

// UTF-8 cannot carry a lone surrogate that a UTF-16 file may hold, so such
// texts come back as U+FFFD and are not expected to survive a round trip.
bool recordTextsAreValid(const app::DefDataRecord& r) {
    for (const app::DefDataField& field : app::defDataFields())
        if (!QStringView(app::defDataValueText(r, field)).isValidUtf16())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::IniFile ini = platform::IniFile::parse(bytes);

    const QByteArray text = ini.serialize();
    const platform::IniFile again = platform::IniFile::parse(text);
    // A UTF-16 file may hold lone surrogates, which UTF-8 turns into U+FFFD.
    if (!bytes.startsWith("\xFF\xFE")) {
        if (again.sections() != ini.sections())
            __builtin_trap();
        for (const QString& section : ini.sections())
            if (again.keys(section) != ini.keys(section))
                __builtin_trap();
    }
    if (again.serialize() != text)
        __builtin_trap();

    (void)app::looksLikeDefDataFile(ini);
    QStringList problems;
    const app::DefDataRecord record = app::readDefData(ini, context(), &problems);
    // A preview format only from a well-formed GUID text, and then that GUID.
    const app::PreviewFormat format = app::previewFormatFromSettings(record);
    if (!app::isGuidText(record.FMT_MediaSubType)) {
        if (!(format == app::PreviewFormat{}))
            __builtin_trap();
    } else if (format.subtype.toString().compare(record.FMT_MediaSubType, Qt::CaseInsensitive) !=
                   0 ||
               format.width != record.FMT_Width || format.height != record.FMT_Height) {
        __builtin_trap();
    }

    if (recordTextsAreValid(record)) {
        const platform::IniFile written =
            platform::IniFile::parse(app::defDataToIni(record).serialize());
        if (!app::looksLikeDefDataFile(written))
            __builtin_trap();
        QStringList rereadProblems;
        const app::DefDataRecord reread = app::readDefData(written, context(), &rereadProblems);
        if (!(reread == record) || !rereadProblems.isEmpty())
            __builtin_trap();
    }
    return 0;
}
