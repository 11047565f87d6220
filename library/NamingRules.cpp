/*
 * Turns a day counter and the calendar into still file names. GetPhotoNumber zeroes the counters
 * when the stored day key differs from today, raises the counter of the kind being saved and
 * returns the stamp that photoStamp builds. stillNames joins that stamp with a sanitized drawing
 * prefix and the library folders into the dialog's proposal, the automatic path and both redirect
 * paths. withPhotoNumber and photoNumberOf match the same expression, so any name one reads the
 * other can renumber.
 */
#include "library/NamingRules.h"

#include "measure/ScaleUnits.h"
#include "platform/Clock.h"

#include <QRegularExpression>

#include <limits>

namespace library {

namespace {

// Trailing slashes are dropped while more than one character remains, so "pics//" and "a.jpg" give
// "pics/a.jpg".
QString joined(const QString& folder, const QString& name) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f + u'/' + name;
}

// "Jpg_20240131_00007.jpg": everything up to the last "_", the digits, the
// extension.
const QRegularExpression& numberedName() {
    // The greedy first group ends at the last "_" that is followed by 1 to 10 digits and an
    // extension holding no "." or "/"; "a_b_042.jpg" splits into "a_b_", "042" and ".jpg".
    static const QRegularExpression re(QStringLiteral("^(.*_)([0-9]{1,10})(\\.[^./]+)$"));
    return re;
}

} // namespace

// The number is zero-padded to at least five digits but never cut: 7 gives "_00007" and 123456
// gives "_123456".
QString photoStamp(QDate day, int32_t number) {
    return day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("_%1").arg(number, 5, 10, QLatin1Char('0'));
}

int32_t& stillCounter(PhotoCounters& counters, int galleryTab) {
    return galleryTab == kBmpTab ? counters.BmpNumber : counters.JpgNumber;
}

std::optional<PhotoNumber> GetPhotoNumber(PhotoCounters& counters, NumberKind kind, int galleryTab,
                                          const platform::Clock& clock) {
    // One reading of the calendar for the rollover and the stamp alike.
    const QDate today = clock.today();
    if (!today.isValid())
        return std::nullopt;
    const QString key = today.toString(QStringLiteral("yyyyMMdd"));
    // An empty TodayDate also differs from the key, so the first call zeroes all three counters,
    // not only the one being counted.
    if (counters.TodayDate != key) {
        counters.TodayDate = key;
        counters.BmpNumber = 0;
        counters.JpgNumber = 0;
        counters.AviNumber = 0;
    }
    int32_t& counter =
        kind == NumberKind::Video ? counters.AviNumber : stillCounter(counters, galleryTab);
    if (counter < 0)
        counter = 0;
    // Raising the maximum would overflow, so the counter stays there and no number is handed out;
    // otherwise a stored 6 becomes 7 and the stamp ends "_00007".
    if (counter == std::numeric_limits<int32_t>::max())
        return std::nullopt;
    ++counter;
    return PhotoNumber{today, counter, photoStamp(today, counter)};
}

QString sanitizeNamePart(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'/' || c == u'\\')
            continue;
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format ||
            cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            continue;
        out += c;
    }
    // Leading dots and spaces are stripped after the filtering, so "\n..x" becomes "x"; the
    // 64-character cut comes last.
    qsizetype lead = 0;
    while (lead < out.size() && (out[lead] == u'.' || out[lead].isSpace()))
        ++lead;
    return out.mid(lead).left(64);
}

QString ScaleNamePrefix(const measure::ScaleState& scale) {
    const int unit = scale.Unit >= 0 && scale.Unit < measure::kUnitCount ? int(scale.Unit)
                                                                         : int(measure::Millimetre);
    const char* ending = "mm_";
    switch (unit) {
    case measure::Inch:
        ending = "in_";
        break;
    case measure::Micrometre:
        ending = "um_";
        break;
    case measure::Mil:
        ending = "mil_";
        break;
    default:
        break;
    }
    return sanitizeNamePart(QStringLiteral("h%1v%2%3")
                                .arg(scale.stepsH(unit))
                                .arg(scale.stepsV(unit))
                                .arg(QLatin1String(ending)));
}

StillNames stillNames(const NamingInput& in) {
    StillNames n;
    // A drawing is recognised by the raw prefix, so a prefix that sanitizes to nothing still
    // leaves "Bmp_" or "Jpg_" out of the proposal.
    const bool drawing = !in.drawingPrefix.isEmpty();
    const QString prefix = sanitizeNamePart(in.drawingPrefix);
    const QString bmpStem = QStringLiteral("Bmp_") + prefix + in.stamp;
    const QString jpgStem = QStringLiteral("Jpg_") + prefix + in.stamp;
    if (in.galleryTab == kBmpTab) {
        n.format = StillFormat::Bmp;
        n.filterIndex = 1;
        n.folder = in.bmpFolder;
        n.proposedName = drawing ? prefix + in.stamp : bmpStem;
        n.automaticPath = joined(in.bmpFolder, bmpStem + QStringLiteral(".bmp"));
    } else {
        n.format = StillFormat::Jpeg;
        n.filterIndex = 2;
        n.folder = in.jpgFolder;
        // With prefix "h12v3mm_" and stamp S on the JPG tab, the proposal is "h12v3mm_S", while
        // the automatic path is the JPG folder plus "Jpg_h12v3mm_S.jpg".
        n.proposedName = drawing ? prefix + in.stamp : jpgStem;
        n.automaticPath = joined(in.jpgFolder, jpgStem + QStringLiteral(".jpg"));
    }
    // Both redirects are built whatever the tab; a drawing's redirect has no "Bmp_" or "Jpg_"
    // start, unlike its automatic path.
    n.bmpRedirect =
        joined(in.bmpFolder, (drawing ? prefix + in.stamp : QStringLiteral("Bmp_") + in.stamp) +
                                 QStringLiteral(".bmp"));
    n.jpgRedirect =
        joined(in.jpgFolder, (drawing ? prefix + in.stamp : QStringLiteral("Jpg_") + in.stamp) +
                                 QStringLiteral(".jpg"));
    return n;
}

std::optional<StillFormat> stillFormatOfPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == QLatin1String("bmp"))
        return StillFormat::Bmp;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return StillFormat::Jpeg;
    return std::nullopt;
}

std::optional<QString> withPhotoNumber(const QString& numberedPath, int32_t number) {
    const qsizetype slash = numberedPath.lastIndexOf(u'/');
    const QRegularExpressionMatch m = numberedName().match(numberedPath.mid(slash + 1));
    if (!m.hasMatch() || number < 0)
        return std::nullopt;
    // Only the file name is matched, so folders containing "_" or digits stay as they are;
    // "a_042.jpg" with 43 gives "a_00043.jpg".
    return numberedPath.left(slash + 1) + m.captured(1) +
           QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')) + m.captured(3);
}

std::optional<int32_t> photoNumberOf(const QString& numberedPath) {
    const qsizetype slash = numberedPath.lastIndexOf(u'/');
    const QRegularExpressionMatch m = numberedName().match(numberedPath.mid(slash + 1));
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = m.captured(2).toLongLong(&ok);
    // Ten digits can exceed int32_t, so the value is read as a long long and checked before
    // narrowing.
    if (!ok || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(v);
}

} // namespace library
