#pragma once

#include "measure/ScaleUnits.h"

#include "lang/SaveFailureNotice.h"

#include <QString>
#include <QStringList>

namespace measure {

constexpr int kLinesPerScaleRecord = 15;
constexpr int kDefaultScaleCount = 3;
// A scale record takes a few hundred bytes: a file of this size would hold
// thousands of scales, so a bigger one is not a scale file.
constexpr qint64 kMaxScaleFileBytes = 2 * 1024 * 1024;

// One named scale as the scale file holds it (15 lines).
struct ScaleRecord {
    QString ScaleName;
    int32_t ScaleNumber = 1;
    int Unit = Millimetre;
    int32_t MmStepsH = 0, MmStepsV = 0;
    int HorizontalPosition = 2, VerticalPosition = 2;
    int HorizontalOrigin = 1, VerticalOrigin = 1;
    int RulerColor = 255;
    int MonitorWidthMode = 0;
    float MonitorWidthCm = 0;
    int MonitorWidthUnit = 0;
    bool ShowMagnification = true;
    int SavedImageMagnificationMode = 3;

    QStringList toLines() const;
    // Reads the record at lines[first ... first + 14]. A field that is not
    // a number or out of its range takes the default value and adds a
    // sentence to `problems`.
    static ScaleRecord fromLines(const QStringList& lines, qsizetype first,
                                 QStringList* problems = nullptr);

    bool operator==(const ScaleRecord&) const = default;
};

// Names lose control characters (a CR or LF would split the record) and
// surrounding blanks.
QString sanitizeScaleName(const QString& name);
// Pure white is the overlay's transparent key, so it is kept one step off.
int storedColor(int color);
// "14.2cm", "1.16cm", "0.00cm".
QString formatWorkingDistance(long double cm);
// "@" + label + "[" + distance + "," + mode + "]" for default records 0..2.
QString defaultScaleName(int index);
// Record 3 as rewritten from the lens position: "@ " + label + "[...]".
QString currentLensScaleName(long double distanceCm);
// Default record 0..2 for a 4:3 or wide picture.
ScaleRecord defaultScaleRecord(int index, bool wideFormat);

// Parses a number written with "." or "," as the decimal mark.
bool parseScaleReal(const QString& text, long double* value);

// Whether lines read from the scale file are a scale file at all: enough
// lines for the three default records, and most of their number fields
// numbers. A few damaged fields fall back one by one; a file that is mostly
// not numbers (another file, random bytes) is not mended field by field.
bool looksLikeScaleFile(const QStringList& lines);

// Who asked for a save: a failure of a save the user asked for is shown
// every time; one of a save the program makes on its own (start, lens
// position, language) once, until a save succeeds again.
enum class SaveAsked { ByProgram, ByUser };

// The scale file held in memory: a plain list of lines, 15 per record,
// surplus lines kept but ignored.
class ScaleStore {
public:
    ScaleStore(QString dataDir, QString markerPath);

    enum class LoadResult {
        Loaded,
        Created,
        ReplacedShortFile,   // too short for the defaults: kept as .damaged, defaults saved
        ReplacedDamagedFile, // not a scale file, or not a file: kept as .damaged, defaults saved
        RepairedDefaults,
        Unreadable, // could not be read nor moved aside: defaults in memory only
    };
    // Reads the file, or builds and saves the defaults when it is missing
    // or too short to hold them; damaged default records are rebuilt in
    // place when the marker file allows it, user records are kept. What is
    // not a scale file is moved aside to "<name>.damaged" before the
    // defaults are saved; it is never read whole when it is not a regular
    // file or far too big.
    LoadResult load(bool wideFormat);
    // Writes the file atomically when the lines differ from what was last
    // read or written, or when the file is missing. A failure is logged and
    // shown in the message box with the file and the reason.
    bool save(SaveAsked asked = SaveAsked::ByProgram);

    QString filePath() const;
    bool fileExists() const;
    bool markerExists() const;

    int recordCount() const;
    QStringList names() const;
    const QStringList& lines() const { return lines_; }
    void setLines(const QStringList& lines) { lines_ = lines; }

    ScaleRecord record(int index, QStringList* problems = nullptr) const;
    bool setRecord(int index, const ScaleRecord& record);
    // Appends a record numbered count + 1 and returns its index. Lines left
    // over after the last whole record are dropped first so that the new
    // record stays aligned.
    int appendRecord(ScaleRecord record);
    // Only user records (index 3 and later); the following records are
    // renumbered.
    bool deleteRecord(int index);
    // Only user records; false for an empty name.
    bool renameRecord(int index, const QString& name);

    // The three default records, in memory only.
    void buildDefaults(bool wideFormat);
    // Puts the current language's names on the three default records.
    void renameDefaults();
    // Rebuilds, in place, default records whose name lacks the "@" marker.
    // Returns how many were rebuilt; none without the marker file.
    int repairDefaults(bool wideFormat);
    // Record 3 from the lens position.
    void setCurrentLensScale(long double distanceCm, int32_t stepsH, int32_t stepsV);

private:
    LoadResult replaceWithDefaults(bool wideFormat, const QString& why, LoadResult result);

    QString dataDir_;
    QString markerPath_;
    QStringList lines_;
    QStringList savedLines_;
    bool savedOnce_ = false;
    long double lensDistanceCm_ = -1;
    lang::SaveFailureNotice saveFailures_{"ScalesNotSaved_MsgBox"};
};

} // namespace measure
