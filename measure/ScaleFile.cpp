/*
 * Stores measuring scales as fixed blocks of text lines, one value per line, in
 * DATA/ScaleData_Temp.txt under a data directory. ScaleRecord turns a block into typed fields and
 * back into lines, range-checking each field and keeping its default for any bad line. ScaleStore
 * keeps the whole file as lines in memory and edits blocks in place. The first kDefaultScaleCount
 * blocks are default scales whose names start with "@"; they cannot be deleted or renamed and are
 * rebuilt when damaged if a marker file exists. load creates, repairs or sets aside the file
 * before edits, and save writes only when the lines differ from the last read or write.
 */
#include "measure/ScaleFile.h"

#include "lang/LangTexts.h"
#include "platform/DataFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/LineFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace measure {

namespace {

constexpr int kMaxMonitorWidthCm = 1000;

struct IntField {
    int line;
    const char* name;
    // Inclusive bounds; a value outside them keeps the record's default and is reported.
    int lo, hi;
    int ScaleRecord::*field; // null for ShowMagnification, a flag
};

// Integer lines of a record, their ranges. Line 0 is the name, line 11 the
// monitor width (a real number).
const IntField kIntFields[] = {
    {2, "Unit", 0, 3, &ScaleRecord::Unit},
    {3, "MmStepsH", 0, 16500, &ScaleRecord::MmStepsH},
    {4, "MmStepsV", 0, 16500, &ScaleRecord::MmStepsV},
    {5, "HorizontalPosition", 0, 3, &ScaleRecord::HorizontalPosition},
    {6, "VerticalPosition", 0, 3, &ScaleRecord::VerticalPosition},
    {7, "HorizontalOrigin", 0, 2, &ScaleRecord::HorizontalOrigin},
    {8, "VerticalOrigin", 0, 2, &ScaleRecord::VerticalOrigin},
    {9, "RulerColor", 0, 0xFFFFFF, &ScaleRecord::RulerColor},
    {10, "MonitorWidthMode", 0, 1, &ScaleRecord::MonitorWidthMode},
    {12, "MonitorWidthUnit", 0, 1, &ScaleRecord::MonitorWidthUnit},
    {13, "ShowMagnification", 0, 1, nullptr},
    {14, "SavedImageMagnificationMode", 0, 3, &ScaleRecord::SavedImageMagnificationMode},
};

// Reads into long long so a value too big for int, such as 99999999999, still parses and is then
// refused by the range check rather than wrapping.
bool parseInteger(const QString& text, long long* value) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (ok)
        *value = v;
    return ok;
}

QString formatReal(float v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString labelText(const char* key) {
    return lang::text(QString::fromLatin1(key));
}

} // namespace

// fromLines adds one problem per bad integer field or bad width, 13 checks per record, and only
// the default records' blocks are read; the lines pass while problems are at most half of all
// checks, so three records could have up to 19 of 39 bad.
bool looksLikeScaleFile(const QStringList& lines) {
    if (lines.size() < kDefaultScaleCount * kLinesPerScaleRecord)
        return false;
    // Each record checks its integer fields and the monitor width.
    constexpr int kCheckedPerRecord = int(std::size(kIntFields)) + 1;
    QStringList problems;
    for (int i = 0; i < kDefaultScaleCount; ++i)
        ScaleRecord::fromLines(lines, qsizetype(i) * kLinesPerScaleRecord, &problems);
    return problems.size() * 2 <= kDefaultScaleCount * kCheckedPerRecord;
}

bool parseScaleReal(const QString& text, long double* value) {
    QString t = text.trimmed();
    // A single comma with no dot is taken as a decimal comma, so "60,5" reads as 60.5.
    if (t.count(u',') == 1 && !t.contains(u'.'))
        t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok); // QString::toDouble always uses the C locale
    // A text that parses to a non-finite value is refused as well.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Writes 15 lines in the order fromLines reads them: name at 0, number at 1, the monitor width at
// 11; the name is cleaned again so a line break cannot split it and shift every later line of the
// file.
QStringList ScaleRecord::toLines() const {
    return {sanitizeScaleName(ScaleName),
            QString::number(ScaleNumber),
            QString::number(Unit),
            QString::number(MmStepsH),
            QString::number(MmStepsV),
            QString::number(HorizontalPosition),
            QString::number(VerticalPosition),
            QString::number(HorizontalOrigin),
            QString::number(VerticalOrigin),
            QString::number(RulerColor),
            QString::number(MonitorWidthMode),
            formatReal(MonitorWidthCm),
            QString::number(MonitorWidthUnit),
            QString::number(ShowMagnification ? 1 : 0),
            QString::number(SavedImageMagnificationMode)};
}

// first is the index of the record's first line; indices past the end read as empty text, which
// fails to parse, so a cut-off record keeps its defaults field by field.
ScaleRecord ScaleRecord::fromLines(const QStringList& lines, qsizetype first,
                                   QStringList* problems) {
    ScaleRecord r;
    auto line = [&](int i) {
        const qsizetype at = first + i;
        return at >= 0 && at < lines.size() ? lines.at(at) : QString();
    };
    auto complain = [&](const char* field, const QString& text) {
        if (problems)
            problems->append(QStringLiteral("Scale record %1: %2 \"%3\" replaced by its default")
                                 .arg(first / kLinesPerScaleRecord + 1)
                                 .arg(QLatin1String(field), text.left(40)));
    };
    r.ScaleName = sanitizeScaleName(line(0));
    r.ScaleNumber = static_cast<int32_t>(first / kLinesPerScaleRecord + 1);
    for (const IntField& f : kIntFields) {
        const QString text = line(f.line);
        long long v = 0;
        if (!parseInteger(text, &v) || v < f.lo || v > f.hi) {
            complain(f.name, text);
            continue;
        }
        if (f.field)
            r.*f.field = static_cast<int>(v);
        else
            r.ShowMagnification = v != 0;
    }
    // White is the overlay's transparent key, so a white ruler colour read from the file is kept
    // as 0xFFFFFE.
    r.RulerColor = storedColor(r.RulerColor);
    long double width = 0;
    // A width that does not parse or lies outside 0 to 1000 cm keeps the default.
    if (parseScaleReal(line(11), &width) && width >= 0 && width <= kMaxMonitorWidthCm)
        r.MonitorWidthCm = static_cast<float>(width);
    else
        complain("MonitorWidthCm", line(11));
    return r;
}

QString sanitizeScaleName(const QString& name) {
    QString out;
    out.reserve(name.size());
    // Each name fills one line of the file, so control characters and line or paragraph separators
    // are dropped: "Lens\nA " becomes "LensA".
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            continue;
        out.append(c);
    }
    return out.trimmed();
}

int storedColor(int color) {
    // Only the low 24 bits are kept, and white, the overlay's transparent key, moves one step off
    // white so the ruler stays visible.
    color &= 0xFFFFFF;
    return color == 0xFFFFFF ? 0xFFFFFE : color;
}

QString formatWorkingDistance(long double cm) {
    // The negated test also turns NaN into 0. 14.2 prints as "14.2cm" and 1.16 as "1.16cm": one
    // decimal from 10 cm up, two below.
    if (!(cm > 0))
        cm = 0;
    if (cm > 1e6L)
        cm = 1e6L;
    char buf[64];
    std::snprintf(buf, sizeof buf, cm >= 10 ? "%2.1f%s" : "%1.2f%s", static_cast<double>(cm), "cm");
    return QString::fromLatin1(buf);
}

namespace {

struct DefaultScale {
    const char* labelKey;
    long double distanceCm;
    int32_t mmStepsH;
};
// The third entry, with no distance or steps, is the one setCurrentLensScale overwrites; the
// others carry fixed working distances and horizontal step counts.
const DefaultScale kDefaults[kDefaultScaleCount] = {
    {"DrawRulerTB_Low", 14.2L, 3000},
    {"DrawRulerTB_High", 1.16L, 120},
    {"DrawRulerTB_Current", 0.0L, 0},
};

} // namespace

QString defaultScaleName(int index) {
    if (index < 0 || index >= kDefaultScaleCount)
        return {};
    const DefaultScale& d = kDefaults[index];
    // The leading "@" marks a default name, which repairDefaults looks for.
    return QStringLiteral("@") + labelText(d.labelKey) + u'[' +
           formatWorkingDistance(d.distanceCm) + u',' + labelText("DrawRulerTB_NonContact") + u']';
}

QString currentLensScaleName(long double distanceCm) {
    return QStringLiteral("@ ") + labelText("DrawRulerTB_Current") + u'[' +
           formatWorkingDistance(distanceCm) + u',' + labelText("DrawRulerTB_NonContact") + u']';
}

ScaleRecord defaultScaleRecord(int index, bool wideFormat) {
    ScaleRecord r;
    if (index < 0 || index >= kDefaultScaleCount)
        return r;
    r.ScaleName = defaultScaleName(index);
    r.ScaleNumber = index + 1;
    r.MmStepsH = kDefaults[index].mmStepsH;
    // The vertical step count follows from the horizontal one and the picture's height ratio,
    // clamped to the unit's range.
    r.MmStepsV = clampStepCount(Millimetre, r.MmStepsH * heightRatio(wideFormat));
    return r;
}

ScaleStore::ScaleStore(QString dataDir, QString markerPath)
    : dataDir_(std::move(dataDir)), markerPath_(std::move(markerPath)) {
    // The trailing slash lets filePath append "DATA/..." directly; an empty data directory leaves
    // a path relative to the working directory.
    if (!dataDir_.isEmpty() && !dataDir_.endsWith(u'/'))
        dataDir_ += u'/';
}

QString ScaleStore::filePath() const {
    return dataDir_ + QStringLiteral("DATA/ScaleData_Temp.txt");
}

bool ScaleStore::fileExists() const {
    return QFileInfo(filePath()).isFile();
}

bool ScaleStore::markerExists() const {
    return !markerPath_.isEmpty() && QFileInfo::exists(markerPath_);
}

int ScaleStore::recordCount() const {
    // Lines after the last whole record are not counted.
    return static_cast<int>(lines_.size() / kLinesPerScaleRecord);
}

QStringList ScaleStore::names() const {
    QStringList out;
    for (int i = 0; i < recordCount(); ++i)
        out.append(lines_.at(static_cast<qsizetype>(i) * kLinesPerScaleRecord));
    return out;
}

ScaleRecord ScaleStore::record(int index, QStringList* problems) const {
    if (index < 0 || index >= recordCount())
        return {};
    return ScaleRecord::fromLines(lines_, static_cast<qsizetype>(index) * kLinesPerScaleRecord,
                                  problems);
}

bool ScaleStore::setRecord(int index, const ScaleRecord& record) {
    if (index < 0 || index >= recordCount())
        return false;
    ScaleRecord r = record;
    // The stored number always matches the record's position, whatever the caller passed.
    r.ScaleNumber = index + 1;
    const QStringList l = r.toLines();
    for (int i = 0; i < kLinesPerScaleRecord; ++i)
        lines_[static_cast<qsizetype>(index) * kLinesPerScaleRecord + i] = l.at(i);
    return true;
}

int ScaleStore::appendRecord(ScaleRecord record) {
    // Dropping trailing partial lines first keeps the new block aligned with the record
    // boundaries.
    lines_.resize(static_cast<qsizetype>(recordCount()) * kLinesPerScaleRecord);
    record.ScaleNumber = recordCount() + 1;
    lines_.append(record.toLines());
    return recordCount() - 1;
}

bool ScaleStore::deleteRecord(int index) {
    if (index < kDefaultScaleCount || index >= recordCount())
        return false;
    lines_.remove(static_cast<qsizetype>(index) * kLinesPerScaleRecord, kLinesPerScaleRecord);
    for (int i = index; i < recordCount(); ++i)
        lines_[static_cast<qsizetype>(i) * kLinesPerScaleRecord + 1] = QString::number(i + 1);
    return true;
}

bool ScaleStore::renameRecord(int index, const QString& name) {
    const QString clean = sanitizeScaleName(name);
    // A name that is empty after cleaning is refused.
    if (index < kDefaultScaleCount || index >= recordCount() || clean.isEmpty())
        return false;
    lines_[static_cast<qsizetype>(index) * kLinesPerScaleRecord] = clean;
    return true;
}

void ScaleStore::buildDefaults(bool wideFormat) {
    lines_.clear();
    for (int i = 0; i < kDefaultScaleCount; ++i)
        appendRecord(defaultScaleRecord(i, wideFormat));
    // -1 means no lens distance has been set, so renameDefaults keeps the stock name for the third
    // record.
    lensDistanceCm_ = -1;
}

void ScaleStore::renameDefaults() {
    for (int i = 0; i < kDefaultScaleCount && i < recordCount(); ++i) {
        QString name = defaultScaleName(i);
        // The third record shows the lens distance once setCurrentLensScale has run.
        if (i == 2 && lensDistanceCm_ >= 0)
            name = currentLensScaleName(lensDistanceCm_);
        lines_[static_cast<qsizetype>(i) * kLinesPerScaleRecord] = name;
    }
}

int ScaleStore::repairDefaults(bool wideFormat) {
    int repaired = 0;
    for (int i = 0; i < kDefaultScaleCount && i < recordCount(); ++i) {
        // A default slot whose name still holds "@" counts as intact; one without it is rebuilt
        // only when the marker file exists, and otherwise only logged.
        if (lines_.at(static_cast<qsizetype>(i) * kLinesPerScaleRecord).contains(u'@'))
            continue;
        if (!markerExists()) {
            platform::DiagnosticLog::append(
                QStringLiteral("Scale record %1 lacks its default marker; kept as it is")
                    .arg(i + 1));
            continue;
        }
        setRecord(i, defaultScaleRecord(i, wideFormat));
        platform::DiagnosticLog::append(
            QStringLiteral("Scale record %1 rebuilt as a default record").arg(i + 1));
        ++repaired;
    }
    return repaired;
}

void ScaleStore::setCurrentLensScale(long double distanceCm, int32_t stepsH, int32_t stepsV) {
    if (recordCount() < kDefaultScaleCount)
        return;
    lensDistanceCm_ = distanceCm > 0 ? distanceCm : 0;
    const qsizetype base = 2 * kLinesPerScaleRecord;
    lines_[base] = currentLensScaleName(lensDistanceCm_);
    lines_[base + 3] = QString::number(clampStepCount(Millimetre, stepsH));
    lines_[base + 4] = QString::number(clampStepCount(Millimetre, stepsV));
}

ScaleStore::LoadResult ScaleStore::replaceWithDefaults(bool wideFormat, const QString& why,
                                                       LoadResult result) {
    platform::FileError error;
    // The damaged file is moved aside before the defaults are built; if that fails, save is
    // skipped so the file stays untouched, and Unreadable replaces the caller's result.
    const QString aside = platform::setFileAside(filePath(), &error);
    buildDefaults(wideFormat);
    if (aside.isEmpty()) {
        // Still in the way: the defaults live in memory only.
        platform::DiagnosticLog::append(
            QStringLiteral("Scales: %1 (%2); left in place, default scales used for this run: %3")
                .arg(filePath(), why, error.reason()));
        return LoadResult::Unreadable;
    }
    platform::DiagnosticLog::append(
        QStringLiteral("Scales: %1 (%2); kept as %3, default scales used")
            .arg(filePath(), why, aside));
    save();
    return result;
}

ScaleStore::LoadResult ScaleStore::load(bool wideFormat) {
    // Clearing the saved state makes the next save write the file whatever it holds.
    savedOnce_ = false;
    savedLines_.clear();
    const platform::DataFileRead read = platform::readDataFile(filePath(), kMaxScaleFileBytes);
    if (read.status == platform::ReadStatus::Missing) {
        buildDefaults(wideFormat);
        save();
        return LoadResult::Created;
    }
    if (read.status != platform::ReadStatus::Ok)
        return replaceWithDefaults(wideFormat, read.error.reason(),
                                   LoadResult::ReplacedDamagedFile);
    const QStringList lines = platform::splitLines(platform::decodeText(read.bytes));
    if (lines.size() < kDefaultScaleCount * kLinesPerScaleRecord) {
        platform::DiagnosticLog::append(QStringLiteral("Lines Count error"));
        // A file holding only whitespace has nothing worth keeping, so it is overwritten without
        // being set aside.
        if (!read.bytes.trimmed().isEmpty())
            return replaceWithDefaults(wideFormat, QStringLiteral("too few lines"),
                                       LoadResult::ReplacedShortFile);
        buildDefaults(wideFormat);
        save();
        return LoadResult::ReplacedShortFile;
    }
    if (!looksLikeScaleFile(lines))
        return replaceWithDefaults(wideFormat, QStringLiteral("not a scale file"),
                                   LoadResult::ReplacedDamagedFile);
    lines_ = lines;
    // Recording the lines as saved lets a later save with no edits return without writing.
    savedLines_ = lines_;
    savedOnce_ = true;
    if (repairDefaults(wideFormat) > 0) {
        save();
        return LoadResult::RepairedDefaults;
    }
    return LoadResult::Loaded;
}

bool ScaleStore::save(SaveAsked asked) {
    // The file must still exist: if it was removed since, the unchanged lines are written again.
    if (savedOnce_ && lines_ == savedLines_ && fileExists())
        return true;
    // Creates the DATA directory when missing; a failure there shows up as the write's error.
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    platform::FileError error;
    if (!platform::writeLineFile(filePath(), lines_, &error)) {
        // The failure record is told whether the user asked for this save.
        saveFailures_.failed(error, asked == SaveAsked::ByUser);
        return false;
    }
    saveFailures_.succeeded();
    savedLines_ = lines_;
    savedOnce_ = true;
    return true;
}

} // namespace measure
