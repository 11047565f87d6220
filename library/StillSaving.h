#pragma once

// Saving a still under the naming rules (Save_ImageFile without its
// window): a number for the day, the automatic name or the save dialog's
// choice, the redirect of a BMP chosen inside the JPG library (and the
// mirror image), and never a numbered name over an existing file: the next
// free number is taken instead. The caller gives the file writer, the
// dialog and what to do when the counters moved.

#include "library/NamingRules.h"

#include "platform/FileError.h"
#include <QImage>

#include <QString>

#include <functional>
#include <optional>

namespace platform {
class Clock;
}

namespace library {

struct WriteResult {
    bool ok = false;
    QString message;           // why it failed
    platform::FileError error; // the file and the system's reason, when the file system refused
};
// Writes `picture` to `path` (replacing what is there) as BMP or as JPEG at
// `quality`.
using StillWriter = std::function<WriteResult(const QString& path, const QImage& picture,
                                              StillFormat format, int quality)>;

struct SaveDialogRequest {
    int filterIndex = 2; // 1 BMP, 2 JPG
    QString folder;
    QString proposedName; // without extension
};
// The chosen full path, or nothing when the user cancelled.
using SaveDialog = std::function<std::optional<QString>(const SaveDialogRequest&)>;

struct SaveSettings {
    int galleryTab = kJpgTab;
    bool automatic = false; // auto save or timed capture: no dialog
    QString drawingPrefix;  // the scale mark of a measurement drawing
    QString bmpFolder;      // the current library folders
    QString jpgFolder;
    QString defaultBmpFolder; // the default ones, also redirected from
    QString defaultJpgFolder;
    int jpegQuality = 90;
};

enum class SaveStatus {
    Written,
    Cancelled,   // the dialog was cancelled (the number is spent all the same)
    UnknownType, // the chosen name is neither .bmp nor .jpg/.jpeg (the same)
    Failed,      // no number, no free name, or the write failed: `reason`;
                 // an automatic save gives its number back, so the next
                 // save takes it (one the dialog showed stays spent)
};

struct SaveOutcome {
    SaveStatus status = SaveStatus::Failed;
    QString path; // the file written
    StillFormat format = StillFormat::Jpeg;
    QString reason;
    platform::FileError error; // set when the file system refused the write
    bool written() const { return status == SaveStatus::Written; }
};

// How many numbers past a taken one are tried before giving up.
inline constexpr int kFreeNumberTries = 10000;

class StillSaving {
public:
    StillSaving(PhotoCounters& counters, const platform::Clock& clock, StillWriter writer,
                std::function<void()> countersChanged);

    SaveOutcome save(const QImage& picture, const SaveSettings& settings,
                     const SaveDialog& dialog) const;

    // Writes a numbered file that must not replace one: the path itself, or
    // the same name with the next number that names no file. The name is
    // reserved by creating it exclusively before the picture is written,
    // so two writers never get the same one; a failed write removes it.
    SaveOutcome writeNumbered(const QString& path, const QImage& picture, StillFormat format,
                              int quality, int galleryTab) const;

private:
    SaveOutcome saveAs(const PhotoNumber& number, const QImage& picture,
                       const SaveSettings& settings, const SaveDialog& dialog) const;
    // Undoes the counting of a number no file got.
    void giveBack(const PhotoNumber& number, int galleryTab) const;

    PhotoCounters& counters_;
    const platform::Clock& clock_;
    StillWriter writer_;
    std::function<void()> countersChanged_;
};

// Whether `path` lies directly in one of the folders (compared as clean
// absolute paths).
bool isInFolder(const QString& path, std::initializer_list<QString> folders);

} // namespace library
