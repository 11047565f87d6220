/*
 * Converts the settings record to profile-file text and back by walking one table of 34 field
 * descriptions. Each description pairs a section and key with a record member, a missing-file
 * default, an absent-key default and an accepted range. readDefData reads every field except the
 * day counters, lets CheckPhotoDate decide whether the file's day is today, reads the counters
 * only then, and finally replaces stored folders that no longer exist. defDataWhenNoFile fills the
 * same table from its missing-file column. parseInteger and storeText check values, and a rejected
 * value falls back to the absent-key default.
 */
#include "app/DefData.h"

#include <stdexcept>

#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cctype>
#include <limits>

namespace app {

namespace {

using R = DefDataRecord;

// Bounds are held as int64_t so one field type can carry the range of any member type, and range
// checks run in 64 bits before the value is narrowed.
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t kI16Max = std::numeric_limits<int16_t>::max();

constexpr DefaultRule lit(const char* text) {
    return DefaultRule{DefaultSource::Literal, text};
}
constexpr DefaultRule from(DefaultSource source) {
    return DefaultRule{source, ""};
}

// A flag's range is 0..1, but storeText never range-checks bool members: any whole number is
// accepted and non-zero becomes true.
constexpr DefDataField flag(const char* section, const char* name, bool R::*member,
                            const char* noFile, const char* absent) {
    return DefDataField{section, name, member, lit(noFile), lit(absent), 0, 1, false};
}

// dayCounter marks the photo counters, which readDefData reads only after the date check.
template <typename T>
constexpr DefDataField number(const char* section, const char* name, T R::*member,
                              DefaultRule noFile, DefaultRule absent, int64_t min, int64_t max,
                              bool dayCounter = false) {
    return DefDataField{section, name, member, noFile, absent, min, max, dayCounter};
}

// Text fields have no range; min and max stay 0 and are never consulted for QString members.
constexpr DefDataField text(const char* section, const char* name, QString R::*member,
                            DefaultRule noFile, DefaultRule absent) {
    return DefDataField{section, name, member, noFile, absent, 0, 0, false};
}

// clang-format off
const std::array<DefDataField, 34> kFields{{
    flag("Initial", "Init", &R::Init, "0", "0"),
    text("ListPath", "BmpPath", &R::BmpPath, from(DefaultSource::DefaultBmpFolder), from(DefaultSource::DefaultBmpFolder)),
    text("ListPath", "JpgPath", &R::JpgPath, from(DefaultSource::DefaultJpgFolder), from(DefaultSource::DefaultJpgFolder)),
    text("ListPath", "AviPath", &R::AviPath, from(DefaultSource::DefaultAviFolder), from(DefaultSource::DefaultAviFolder)),
    text("Language", "Language", &R::Language, lit("English"), lit("English")),
    text("User", "User", &R::User, from(DefaultSource::Profile), lit("")),
    flag("Setting", "Mark", &R::Mark, "0", "0"),
    flag("Setting", "AutoSave", &R::AutoSave, "0", "0"),
    flag("Setting", "MJPG_2M", &R::MJPG_2M, "0", "0"),
    // 0 "Normal" and the twelve other window sizes; anything else is Normal.
    number("Setting", "MainWindowsSize", &R::MainWindowsSize, lit("0"), lit("0"), 0, 12),
    text("PhotoDate", "TodayDate", &R::TodayDate, from(DefaultSource::Today), from(DefaultSource::Held)),
    number("PhotoNumber", "BmpNumber", &R::BmpNumber, lit("0"), from(DefaultSource::Held), 0, kI32Max, true),
    number("PhotoNumber", "JpgNumber", &R::JpgNumber, lit("0"), from(DefaultSource::Held), 0, kI32Max, true),
    number("PhotoNumber", "AviNumber", &R::AviNumber, lit("0"), from(DefaultSource::Held), 0, kI32Max, true),
    flag("MI_Setting", "MI_ImaWithInfo", &R::MI_ImaWithInfo, "0", "0"),
    flag("MI_Setting", "MI_ExtraInfo", &R::MI_ExtraInfo, "0", "0"),
    flag("MI_Setting", "MI_OnTop", &R::MI_OnTop, "0", "0"),
    number("MI_Setting", "MI_OutputFmt", &R::MI_OutputFmt, lit("0"), lit("0"), kI16Min, kI16Max),
    flag("CSD_Setting", "CSD_AutoScan", &R::CSD_AutoScan, "1", "1"),
    number("CSD_Setting", "CSD_ComportIndex", &R::CSD_ComportIndex, lit("2"), lit("2"), kI32Min, kI32Max),
    number("CSD_Setting", "CSD_ReadDelayIndex", &R::CSD_ReadDelayIndex, lit("2"), lit("10"), kI32Min, kI32Max),
    // 0x00BBGGRR: the top byte of a stored colour is always zero.
    number("SMI_Setting", "SMI_TextColor", &R::SMI_TextColor, lit("16711680"), lit("16711680"), 0, 0xFFFFFF),
    number("SMI_Setting", "SMI_Precision", &R::SMI_Precision, lit("3"), lit("3"), 0, 9),
    flag("SMI_Setting", "SMI_DisplayUnit", &R::SMI_DisplayUnit, "1", "1"),
    number("SMI_Setting", "SMI_Line", &R::SMI_Line, lit("1"), lit("1"), kI32Min, kI32Max),
    number("SMI_Setting", "SMI_Polygon", &R::SMI_Polygon, lit("1"), lit("1"), kI32Min, kI32Max),
    number("SMI_Setting", "SMI_Circle", &R::SMI_Circle, lit("1"), lit("1"), kI32Min, kI32Max),
    number("SMI_Setting", "SMI_Ellipse", &R::SMI_Ellipse, lit("1"), lit("1"), kI32Min, kI32Max),
    number("SMI_Setting", "SMI_Arc", &R::SMI_Arc, lit("1"), lit("1"), kI32Min, kI32Max),
    number("SMI_Setting", "SMI_Arch", &R::SMI_Arch, lit("1"), lit("1"), kI32Min, kI32Max),
    number("SMI_Setting", "SMI_DispInfoPosition", &R::SMI_DispInfoPosition, lit("1"), lit("1"), kI32Min, kI32Max),
    number("FMT_Setting", "FMT_Width", &R::FMT_Width, lit("0"), lit("0"), 0, kI32Max),
    number("FMT_Setting", "FMT_Height", &R::FMT_Height, lit("0"), lit("0"), 0, kI32Max),
    text("FMT_Setting", "FMT_MediaSubType", &R::FMT_MediaSubType, lit(""), lit("")),
}};
// clang-format on

// Decimal with an optional sign, or hexadecimal with "0x" or "$", as the
// integer readers of profile files have always accepted.
std::optional<int64_t> parseInteger(const QString& raw) {
    // The text is trimmed first, so surrounding spaces are accepted; empty text or text over 24
    // characters then fails.
    QString t = raw.trimmed();
    if (t.isEmpty() || t.size() > 24)
        return std::nullopt;
    bool negative = false;
    // The sign is stripped before the hex prefix, so "-0x10" gives -16.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    // "0x" in either case, or "$", selects base 16; anything else is read as decimal.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    }
    // A bare sign or prefix such as "-" or "$" leaves nothing to parse and fails.
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    // Magnitudes above the int64 maximum fail, so the negation below cannot overflow; as a result
    // the most negative int64 value is not accepted.
    if (!ok || magnitude > qulonglong(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    const int64_t value = int64_t(magnitude);
    return negative ? -value : value;
}

// Inclusive at both ends, e.g. SMI_Precision accepts 0 and 9 but not 10.
bool inRange(const DefDataField& field, int64_t v) {
    return v >= field.min && v <= field.max;
}

// Puts `text` into the member when it is a valid value for it.
bool storeText(DefDataRecord& data, const DefDataField& field, const QString& text) {
    // Dispatches on the member pointer's type: text is stored as it is, while bool and integer
    // members go through parseInteger. On rejection it returns false and leaves the member
    // untouched, which lets readField fall back to a default.
    return std::visit(
        [&](auto member) -> bool {
            using T = std::remove_reference_t<decltype(data.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                data.*member = text;
                return true;
            } else {
                const std::optional<int64_t> v = parseInteger(text);
                if constexpr (std::is_same_v<T, bool>) {
                    // Any whole number counts; non-zero is true.
                    if (!v)
                        return false;
                    data.*member = *v != 0;
                    return true;
                } else {
                    if (!v || !inRange(field, *v))
                        return false;
                    // The cast only narrows values already inside the field's range, e.g.
                    // SMI_TextColor's 0..0xFFFFFF fits uint32_t and MI_OutputFmt's int16 bounds
                    // fit int16_t.
                    data.*member = static_cast<T>(*v);
                    return true;
                }
            }
        },
        field.member);
}

// Held leaves whatever the record already holds, which for a freshly constructed record is its
// zero or empty initial value. storeText's result is discarded, so a default it rejects leaves the
// member unchanged.
void applyDefault(DefDataRecord& data, const DefDataField& field, const DefaultRule& rule,
                  const SettingsContext& context) {
    switch (rule.source) {
    case DefaultSource::Held:
        return;
    case DefaultSource::Literal:
        storeText(data, field, QString::fromLatin1(rule.literal));
        return;
    case DefaultSource::DefaultBmpFolder:
        storeText(data, field, context.defaultBmpPath);
        return;
    case DefaultSource::DefaultJpgFolder:
        storeText(data, field, context.defaultJpgPath);
        return;
    case DefaultSource::DefaultAviFolder:
        storeText(data, field, context.defaultAviPath);
        return;
    case DefaultSource::Profile:
        storeText(data, field, context.profile);
        return;
    case DefaultSource::Today:
        // Without a clock the date default is empty text; photoDateKey also returns empty text for
        // an invalid date.
        storeText(data, field, context.clock ? photoDateKey(context.clock->today()) : QString());
        return;
    }
}

void readField(const platform::IniFile& ini, DefDataRecord& data, const DefDataField& field,
               const SettingsContext& context, QStringList* problems) {
    // A missing key and a key whose text storeText rejects both take the absent-key default; only
    // the rejected case is reported.
    const std::optional<QString> stored = ini.value(QLatin1String(field.section), field.key());
    if (!stored) {
        applyDefault(data, field, field.whenKeyAbsent, context);
        return;
    }
    if (storeText(data, field, *stored))
        return;
    // The default is applied before the message is built so that %3 shows the value actually used;
    // the stored text is cut to 64 characters.
    applyDefault(data, field, field.whenKeyAbsent, context);
    if (problems)
        problems->append(QStringLiteral("Settings: %1=\"%2\" is not a valid value, using %3")
                             .arg(field.key(), stored->left(64), defDataValueText(data, field)));
}

// An empty path counts as missing, so an empty stored folder is also replaced by its default.
bool folderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

std::span<const DefDataField> defDataFields() {
    return kFields;
}

// Matches the bare member name, not the "DefData."-prefixed key.
const DefDataField* findDefDataField(const QString& name) {
    for (const DefDataField& f : kFields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Compares the whole variant, so both the alternative and the member pointer must match; a member
// missing from the table throws logic_error.
const DefDataField& defDataFieldOf(const DefDataMember& member) {
    for (const DefDataField& f : kFields)
        if (f.member == member)
            return f;
    throw std::logic_error("a settings member without a field");
}

QString photoDateKey(QDate day) {
    if (!day.isValid())
        return {};
    // Each part is zero-padded to 4, 2 and 2 decimal digits, giving a fixed eight-character key
    // that compares the same regardless of locale.
    return QStringLiteral("%1%2%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

bool CheckPhotoDate(DefDataRecord& data, const platform::Clock& clock) {
    const QString today = photoDateKey(clock.today());
    // An empty key never counts as the same day, so an invalid clock date resets the counters and
    // leaves TodayDate empty.
    if (!today.isEmpty() && data.TodayDate == today)
        return true;
    data.TodayDate = today;
    data.BmpNumber = 0;
    data.JpgNumber = 0;
    data.AviNumber = 0;
    return false;
}

DefDataRecord defDataWhenNoFile(const SettingsContext& context) {
    DefDataRecord data;
    for (const DefDataField& field : kFields)
        applyDefault(data, field, field.whenNoFile, context);
    // The Today rule has already stored today's key, so this call normally finds the same day and
    // keeps the literal zero counters.
    if (context.clock)
        CheckPhotoDate(data, *context.clock);
    return data;
}

DefDataRecord readDefData(const platform::IniFile& ini, const SettingsContext& context,
                          QStringList* problems) {
    DefDataRecord data;
    // Counters are skipped in this first pass because whether to trust them depends on TodayDate,
    // which this pass reads.
    for (const DefDataField& field : kFields)
        if (!field.dayCounter)
            readField(ini, data, field, context, problems);

    // Without a clock sameDay is false and CheckPhotoDate is not called, so the counters keep
    // their zero initial values and TodayDate keeps what the file held.
    const bool sameDay = context.clock && CheckPhotoDate(data, *context.clock);
    if (sameDay)
        for (const DefDataField& field : kFields)
            if (field.dayCounter)
                readField(ini, data, field, context, problems);

    // Each member pointer is paired with its default so that all three folders go through one
    // check.
    const std::array<std::pair<QString DefDataRecord::*, const QString*>, 3> folders{{
        {&R::BmpPath, &context.defaultBmpPath},
        {&R::JpgPath, &context.defaultJpgPath},
        {&R::AviPath, &context.defaultAviPath},
    }};
    for (const auto& [member, fallback] : folders)
        if (!folderExists(data.*member)) {
            // An empty stored folder is replaced quietly; only a non-empty folder that vanished is
            // reported.
            if (problems && !(data.*member).isEmpty())
                problems->append(QStringLiteral("Settings: folder %1 no longer exists, using %2")
                                     .arg(data.*member, *fallback));
            data.*member = *fallback;
        }
    return data;
}

bool looksLikeDefDataFile(const platform::IniFile& ini) {
    // Returns true as soon as any key is found under its own section; the same key under another
    // section name does not count.
    for (const DefDataField& field : kFields)
        if (ini.value(QLatin1String(field.section), field.key()))
            return true;
    return false;
}

QString defDataValueText(const DefDataRecord& data, const DefDataField& field) {
    return std::visit(
        [&](auto member) -> QString {
            using T = std::remove_cvref_t<decltype(data.*member)>;
            // Flags are written as 1 or 0 and numbers in decimal, so SMI_TextColor is stored in
            // decimal even though parseInteger also accepts hex.
            if constexpr (std::is_same_v<T, QString>)
                return data.*member;
            else if constexpr (std::is_same_v<T, bool>)
                return data.*member ? QStringLiteral("1") : QStringLiteral("0");
            else
                return QString::number(data.*member);
        },
        field.member);
}

platform::IniFile defDataToIni(const DefDataRecord& data) {
    platform::IniFile ini;
    // The returned file gets one key per table entry, whatever its value, in table order.
    for (const DefDataField& field : kFields)
        ini.setValue(QLatin1String(field.section), field.key(), defDataValueText(data, field));
    return ini;
}

bool isGuidText(const QString& text) {
    // Checks the braced 8-4-4-4-12 layout: 38 characters, dashes at indexes 9, 14, 19 and 24, and
    // hex digits everywhere else between the braces.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const QChar c = text[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        // Characters above 0x7F are refused before toLatin1, so only ASCII 0-9, a-f and A-F pass
        // isxdigit.
        if (dash ? c != u'-'
                 : c.unicode() > 0x7f || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return false;
    }
    return true;
}

PreviewFormat previewFormatFromSettings(const DefDataRecord& data) {
    if (data.FMT_MediaSubType.isEmpty() || !isGuidText(data.FMT_MediaSubType))
        return {};
    // FMT_Width and FMT_Height are passed on as stored, without a check of their own here.
    return PreviewFormat{QUuid::fromString(data.FMT_MediaSubType), data.FMT_Width, data.FMT_Height};
}

} // namespace app
