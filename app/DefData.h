#pragma once

// The per-user settings record and its file "UserSysInfo.ini". Every member
// is declared once in defDataFields(); reading, writing, the two default
// columns, the file order and the checks of damaged values all walk that one
// table.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <span>
#include <variant>

namespace platform {
class Clock;
class IniFile;
} // namespace platform

namespace app {

struct DefDataRecord {
    bool Init{};
    QString BmpPath;
    QString JpgPath;
    QString AviPath;
    QString Language;
    QString User;
    bool Mark{};
    bool AutoSave{};
    bool MJPG_2M{};
    int32_t MainWindowsSize{};
    QString TodayDate; // "yyyymmdd" of the day the counters below belong to
    int32_t BmpNumber{};
    int32_t JpgNumber{};
    int32_t AviNumber{};
    bool MI_ImaWithInfo{};
    bool MI_ExtraInfo{};
    bool MI_OnTop{};
    int16_t MI_OutputFmt{};
    bool CSD_AutoScan{};
    int32_t CSD_ComportIndex{};
    int32_t CSD_ReadDelayIndex{};
    uint32_t SMI_TextColor{}; // 0x00BBGGRR
    int32_t SMI_Precision{};
    bool SMI_DisplayUnit{};
    int32_t SMI_Line{};
    int32_t SMI_Polygon{};
    int32_t SMI_Circle{};
    int32_t SMI_Ellipse{};
    int32_t SMI_Arc{};
    int32_t SMI_Arch{};
    int32_t SMI_DispInfoPosition{};
    int32_t FMT_Width{};
    int32_t FMT_Height{};
    QString FMT_MediaSubType; // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" or empty

    bool operator==(const DefDataRecord&) const = default;
};

// Where a default value comes from.
enum class DefaultSource {
    Literal,          // the field's text
    DefaultBmpFolder, // the per-user default folders
    DefaultJpgFolder,
    DefaultAviFolder,
    Profile, // the user's profile folder
    Today,   // today's counter date
    Held,    // keep what the record held before reading
};

struct DefaultRule {
    DefaultSource source = DefaultSource::Literal;
    const char* literal = "";
};

using DefDataMember =
    std::variant<bool DefDataRecord::*, int16_t DefDataRecord::*, int32_t DefDataRecord::*,
                 uint32_t DefDataRecord::*, QString DefDataRecord::*>;

struct DefDataField {
    const char* section;
    const char* name; // member name; the key is "DefData." + name
    DefDataMember member;
    DefaultRule whenNoFile;
    DefaultRule whenKeyAbsent;
    // Accepted range of a number; a value outside it, or a text that is not
    // a number, takes the absent-key default.
    int64_t min = 0;
    int64_t max = 0;
    // The three counters are only read when the file's day is today.
    bool dayCounter = false;

    QString key() const { return QStringLiteral("DefData.") + QLatin1String(name); }
};

// The 34 members in file order.
std::span<const DefDataField> defDataFields();
const DefDataField* findDefDataField(const QString& name);
// The field of a member; every member of the record has one.
const DefDataField& defDataFieldOf(const DefDataMember& member);

// What the defaults depend on at run time.
struct SettingsContext {
    QString defaultBmpPath;
    QString defaultJpgPath;
    QString defaultAviPath;
    QString profile;
    const platform::Clock* clock = nullptr;
};

// The counter date as stored: "yyyymmdd", the same in every locale.
QString photoDateKey(QDate day);

// Equal day: true, nothing changes. Another day (or a stored text that is
// not today's key, such as an old locale-formatted date): TodayDate becomes
// today, the three counters 0, false.
bool CheckPhotoDate(DefDataRecord& data, const platform::Clock& clock);

// The record of a first start: every member from the missing-file column
// and today's date with zero counters.
DefDataRecord defDataWhenNoFile(const SettingsContext& context);

// Reads a settings file that exists: the absent-key column for keys it
// lacks, counters only when its day is today, and each stored folder that
// no longer exists replaced by its default. `problems` collects one line per
// value that was damaged and replaced.
DefDataRecord readDefData(const platform::IniFile& ini, const SettingsContext& context,
                          QStringList* problems = nullptr);

// True when the file holds at least one key of the record, i.e. it is a
// settings file and not some other or destroyed content.
bool looksLikeDefDataFile(const platform::IniFile& ini);

// The whole record as the file holds it, sections and keys in table order.
platform::IniFile defDataToIni(const DefDataRecord& data);

// The stored text of one member.
QString defDataValueText(const DefDataRecord& data, const DefDataField& field);

// The preview format the camera is given at start. A subtype that is empty
// or not a well-formed GUID text gives the null GUID and 0 by 0, which the
// camera reads as "its own default".
struct PreviewFormat {
    QUuid subtype;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PreviewFormat&) const = default;
};
PreviewFormat previewFormatFromSettings(const DefDataRecord& data);
bool isGuidText(const QString& text);

} // namespace app
