#include "library/StillSaving.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace library {

namespace {

enum class Reserve { Reserved, Taken, Failed };

// Creates an empty file at `path` only when nothing is there yet.
Reserve reserveName(const QString& path, QString& reason) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return Reserve::Taken;
        reason = QStringLiteral("Could not create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Reserve::Failed;
    }
    ::close(fd);
    return Reserve::Reserved;
}

QString cleanFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

bool isInFolder(const QString& path, std::initializer_list<QString> folders) {
    const QString dir = cleanFolder(QFileInfo(path).absolutePath());
    for (const QString& f : folders)
        if (!f.isEmpty() && cleanFolder(f) == dir)
            return true;
    return false;
}

StillSaving::StillSaving(PhotoCounters& counters, const platform::Clock& clock, StillWriter writer,
                         std::function<void()> countersChanged)
    : counters_(counters), clock_(clock), writer_(std::move(writer)),
      countersChanged_(std::move(countersChanged)) {}

SaveOutcome StillSaving::writeNumbered(const QString& path, const QImage& picture,
                                       StillFormat format, int quality, int galleryTab) const {
    SaveOutcome out;
    out.format = format;
    const std::optional<int32_t> first = photoNumberOf(path);
    for (int i = 0; i < kFreeNumberTries; ++i) {
        QString candidate = path;
        if (i > 0) {
            if (!first || *first > std::numeric_limits<int32_t>::max() - i)
                break;
            candidate = *withPhotoNumber(path, *first + i);
        }
        QString reason;
        const Reserve r = reserveName(candidate, reason);
        if (r == Reserve::Taken) {
            if (!first)
                break; // an unnumbered name has no next one
            continue;
        }
        if (r == Reserve::Failed) {
            out.reason = reason;
            return out;
        }
        const WriteResult w = writer_(candidate, picture, format, quality);
        if (!w.ok) {
            QFile::remove(candidate);
            out.reason = w.message;
            out.error = w.error;
            return out;
        }
        // The counter moves past the number taken, so the next save does
        // not walk over the same files again.
        if (i > 0) {
            int32_t& counter = stillCounter(counters_, galleryTab);
            if (counter < *first + i) {
                counter = *first + i;
                if (countersChanged_)
                    countersChanged_();
            }
        }
        out.status = SaveStatus::Written;
        out.path = candidate;
        return out;
    }
    out.reason = QStringLiteral("Every name like %1 is taken").arg(path);
    return out;
}

SaveOutcome StillSaving::save(const QImage& picture, const SaveSettings& s,
                              const SaveDialog& dialog) const {
    SaveOutcome out;
    if (picture.isNull()) {
        out.reason = QStringLiteral("There is no picture to save");
        return out;
    }
    const std::optional<PhotoNumber> number =
        GetPhotoNumber(counters_, NumberKind::Still, s.galleryTab, clock_);
    // The number is spent even when the dialog is cancelled later.
    if (countersChanged_)
        countersChanged_();
    if (!number) {
        out.reason = QStringLiteral("No photo number could be given for today");
        return out;
    }
    out = saveAs(*number, picture, s, dialog);
    // An automatic save's number was never shown: when no file got it, the
    // next save takes it. One the save dialog proposed stays spent, as the
    // user saw it (like a cancelled dialog's).
    if (out.status == SaveStatus::Failed && s.automatic)
        giveBack(*number, s.galleryTab);
    return out;
}

void StillSaving::giveBack(const PhotoNumber& number, int galleryTab) const {
    // Only while nothing counted on past it: a number a later save took
    // (or a new day) stays as it is.
    int32_t& counter = stillCounter(counters_, galleryTab);
    if (counter != number.number ||
        counters_.TodayDate != number.day.toString(QStringLiteral("yyyyMMdd")))
        return;
    counter = number.number - 1;
    if (countersChanged_)
        countersChanged_();
}

SaveOutcome StillSaving::saveAs(const PhotoNumber& number, const QImage& picture,
                                const SaveSettings& s, const SaveDialog& dialog) const {
    SaveOutcome out;
    const StillNames names =
        stillNames({s.galleryTab, number.stamp, s.drawingPrefix, s.bmpFolder, s.jpgFolder});

    if (s.automatic)
        return writeNumbered(names.automaticPath, picture, names.format, s.jpegQuality,
                             s.galleryTab);

    const std::optional<QString> chosen =
        dialog ? dialog({names.filterIndex, names.folder, names.proposedName}) : std::nullopt;
    if (!chosen || chosen->isEmpty()) {
        out.status = SaveStatus::Cancelled;
        return out;
    }
    const std::optional<StillFormat> format = stillFormatOfPath(*chosen);
    if (!format) {
        out.status = SaveStatus::UnknownType;
        out.path = *chosen;
        return out;
    }
    // A still of one kind chosen inside the other kind's library goes to
    // its own library under its automatic name, where the gallery shows it.
    if (*format == StillFormat::Bmp && isInFolder(*chosen, {s.jpgFolder, s.defaultJpgFolder}) &&
        !isInFolder(*chosen, {s.bmpFolder}))
        return writeNumbered(names.bmpRedirect, picture, *format, s.jpegQuality, s.galleryTab);
    if (*format == StillFormat::Jpeg && isInFolder(*chosen, {s.bmpFolder, s.defaultBmpFolder}) &&
        !isInFolder(*chosen, {s.jpgFolder}))
        return writeNumbered(names.jpgRedirect, picture, *format, s.jpegQuality, s.galleryTab);

    // A name the user typed: the dialog asked before replacing a file.
    const WriteResult w = writer_(*chosen, picture, *format, s.jpegQuality);
    out.format = *format;
    if (!w.ok) {
        out.reason = w.message;
        out.error = w.error;
        return out;
    }
    out.status = SaveStatus::Written;
    out.path = *chosen;
    return out;
}

} // namespace library
